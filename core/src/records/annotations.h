// Annotations: a user's note on one sentence, kept with the sentence as it stood when the note
// was made (id, page, index, text and hash, rectangles) so the interface can find it again
// after the page is cut anew. Nothing here is validated; the store replaces the timestamps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "common/result.h"
#include "json/record.h"
#include "json/timestamp.h"
#include "json/value.h"

namespace tessary {

// A rectangle in the interface's page coordinates, stored and returned unchanged.
struct RectRecord {
  uint32_t page = 0;
  double x = 0;
  double y = 0;
  double w = 0;
  double h = 0;

  friend bool operator==(const RectRecord&, const RectRecord&) = default;
};

struct SentenceAnnotationRecord {
  std::string id;
  std::string doc_id;
  uint32_t page = 0;
  std::string pid;
  uint64_t sentence_index = 0;
  std::string source_snapshot;
  std::string source_hash;
  std::vector<RectRecord> rects_snapshot;
  std::optional<std::string> note;  // an empty note stays present; none is not written at all
  std::string status;               // free text of the interface
  Timestamp created_at;
  Timestamp updated_at;

  friend bool operator==(const SentenceAnnotationRecord&, const SentenceAnnotationRecord&) = default;
};

// "annotations.json": every annotation of every document, in the order they were appended.
struct AnnotationsData {
  std::vector<SentenceAnnotationRecord> annotations;

  friend bool operator==(const AnnotationsData&, const AnnotationsData&) = default;
};

std::string serialize_rect_record_pretty(const RectRecord& rect);
std::string serialize_rect_record(const RectRecord& rect);
[[nodiscard]] Result<RectRecord> deserialize_rect_record(std::string_view text);
[[nodiscard]] Result<RectRecord> rect_record_from_object(const json::Value& value);
[[nodiscard]] Result<RectRecord> rect_record_from_array(const json::Value& value);

std::string serialize_sentence_annotation_record_pretty(const SentenceAnnotationRecord& record);
std::string serialize_sentence_annotation_record(const SentenceAnnotationRecord& record);
[[nodiscard]] Result<SentenceAnnotationRecord> deserialize_sentence_annotation_record(std::string_view text);
[[nodiscard]] Result<SentenceAnnotationRecord> sentence_annotation_record_from_object(const json::Value& value);
[[nodiscard]] Result<SentenceAnnotationRecord> sentence_annotation_record_from_array(const json::Value& value);
std::optional<size_t> identify_sentence_annotation_field(std::string_view key);
SentenceAnnotationRecord clone_sentence_annotation_record(const SentenceAnnotationRecord& record);
// The reply of `upsert_annotation`; takes the record and releases it.
std::string encode_sentence_annotation_reply(SentenceAnnotationRecord record);

[[nodiscard]] Result<AnnotationsData> deserialize_annotations_data(std::string_view text);
std::string serialize_annotations_data_pretty(const AnnotationsData& data);

}  // namespace tessary

namespace tessary::json {

template <>
struct RecordTraits<RectRecord> {
  using T = RectRecord;
  static constexpr std::string_view kName = "RectRecord";
  static constexpr auto kFields = std::tuple{
      field("page", &T::page), field("x", &T::x), field("y", &T::y),
      field("w", &T::w),       field("h", &T::h),
  };
};

template <>
struct RecordTraits<SentenceAnnotationRecord> {
  using T = SentenceAnnotationRecord;
  static constexpr std::string_view kName = "SentenceAnnotationRecord";
  static constexpr auto kFields = std::tuple{
      field("id", &T::id),
      field("docId", &T::doc_id),
      field("page", &T::page),
      field("pid", &T::pid),
      field("sentenceIndex", &T::sentence_index),
      field("sourceSnapshot", &T::source_snapshot),
      field("sourceHash", &T::source_hash),
      field("rectsSnapshot", &T::rects_snapshot),
      field("note", &T::note, Presence::OptionalOmitted),
      field("status", &T::status),
      field("createdAt", &T::created_at),
      field("updatedAt", &T::updated_at),
  };
};

template <>
struct RecordTraits<AnnotationsData> {
  static constexpr std::string_view kName = "AnnotationsData";
  static constexpr auto kFields = std::tuple{field("annotations", &AnnotationsData::annotations)};
};

}  // namespace tessary::json
