// Every annotation of every book in one file, "annotations.json", in the order first stored.
// The store lists them per document, inserts or replaces one by its id, deletes one by its
// document and id, and stamps both times with its own clock.
#pragma once

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/clock.h"
#include "platform/data_file.h"
#include "records/annotations.h"

namespace tessary {

inline constexpr std::string_view kAnnotationsFile = "annotations.json";
inline constexpr std::string_view kAnnotationNotFound = "Annotation not found.";

[[nodiscard]] Result<std::vector<SentenceAnnotationRecord>> load_annotations(
    const DataFileContext& context);
// Saves also an empty list: the annotation store never removes its file.
Status save_annotations(const DataFileContext& context,
                        const std::vector<SentenceAnnotationRecord>& annotations);

// Removes every annotation with both this document id and this id; the others keep their
// order. Returns how many went.
size_t drop_annotation(std::vector<SentenceAnnotationRecord>& annotations,
                       std::string_view doc_id, std::string_view annotation_id);

// The commands.
[[nodiscard]] Result<std::vector<SentenceAnnotationRecord>> get_annotations(
    const DataFileContext& context, std::string_view doc_id);
// Replaces the first annotation with the same id in its place (its `createdAt` kept), or
// appends a new one; `updatedAt` (and a new one's `createdAt`) is now. Returns it as stored.
[[nodiscard]] Result<SentenceAnnotationRecord> upsert_annotation(const DataFileContext& context,
                                                                 const Clock& clock,
                                                                 SentenceAnnotationRecord annotation);
// "Annotation not found." when nothing matched; the file is then not written.
Status delete_annotation(const DataFileContext& context, std::string_view doc_id,
                         std::string_view annotation_id);

}  // namespace tessary
