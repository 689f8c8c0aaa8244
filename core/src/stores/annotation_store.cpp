/*
 * The annotation commands over the shared data-file helpers: reads load the whole list and filter
 * it in memory, and each change runs as an edit inside update_data_file, which reads the file,
 * applies the edit and writes the file back. The stored list keeps its order; upsert replaces in
 * place or appends. Every helper call is given no_annotations as its fallback value and one of the
 * serialize or deserialize functions for AnnotationsData.
 */
#include "stores/annotation_store.h"

#include <algorithm>
#include <utility>


namespace tessary {
namespace {

AnnotationsData no_annotations() { return AnnotationsData{}; }

}  // namespace

// Only the list leaves this function, moved out of the loaded data rather than copied.
Result<std::vector<SentenceAnnotationRecord>> load_annotations(const DataFileContext& context) {
  auto data = load_data_file(context, kAnnotationsFile, deserialize_annotations_data,
                             no_annotations);
  if (!data) return std::move(data).take_error();
  return std::move(data->annotations);
}

Status save_annotations(const DataFileContext& context,
                        const std::vector<SentenceAnnotationRecord>& annotations) {
  return save_data_file(context, kAnnotationsFile, AnnotationsData{annotations},
                        serialize_annotations_data_pretty);
}

size_t drop_annotation(std::vector<SentenceAnnotationRecord>& annotations,
                       std::string_view doc_id, std::string_view annotation_id) {
  // erase_if returns how many it removed, and delete_annotation tests that count for zero.
  return std::erase_if(annotations, [&](const SentenceAnnotationRecord& annotation) {
    return annotation.doc_id == doc_id && annotation.id == annotation_id;
  });
}

// Every book's annotations are loaded and the others dropped here; an empty doc_id keeps only
// annotations whose doc_id is also empty. A load error is handed back unchanged.
Result<std::vector<SentenceAnnotationRecord>> get_annotations(const DataFileContext& context,
                                                              std::string_view doc_id) {
  auto annotations = load_annotations(context);
  if (!annotations) return annotations;
  std::erase_if(*annotations, [&](const SentenceAnnotationRecord& annotation) {
    return annotation.doc_id != doc_id;
  });
  return annotations;
}

Result<SentenceAnnotationRecord> upsert_annotation(const DataFileContext& context,
                                                   const Clock& clock,
                                                   SentenceAnnotationRecord incoming) {
  return update_data_file(
      context, kAnnotationsFile, deserialize_annotations_data, no_annotations,
      serialize_annotations_data_pretty,
      [&](AnnotationsData& data) -> Result<SentenceAnnotationRecord> {
        std::vector<SentenceAnnotationRecord>& annotations = data.annotations;
        // One reading of the clock for both stamps of a new annotation.
        const Timestamp now = clock.now();
        // The match is by id alone, not doc_id, so an incoming annotation with a known id but
        // another doc_id replaces the stored one and moves it to that document.
        const auto found = std::find_if(
            annotations.begin(), annotations.end(),
            [&](const SentenceAnnotationRecord& stored) { return stored.id == incoming.id; });
        if (found != annotations.end()) {
          // The times the interface sent are never stored: `createdAt` stays, `updatedAt` is
          // now. Everything else comes from the incoming annotation, a missing note included.
          incoming.created_at = found->created_at;
          incoming.updated_at = now;
          *found = std::move(incoming);
          // A copy is returned because the stored record stays in `data` for serialising. For
          // example, if the stored annotation has createdAt T1 and the clock reads T2, the result
          // has createdAt T1 and updatedAt T2.
          return clone_sentence_annotation_record(*found);
        }
        // A new annotation gets the same value for both stamps and goes to the end of the list.
        incoming.created_at = now;
        incoming.updated_at = now;
        annotations.push_back(std::move(incoming));
        return clone_sentence_annotation_record(annotations.back());
      });
}

Status delete_annotation(const DataFileContext& context, std::string_view doc_id,
                         std::string_view annotation_id) {
  return update_data_file(context, kAnnotationsFile, deserialize_annotations_data, no_annotations,
                          serialize_annotations_data_pretty, [&](AnnotationsData& data) -> Status {
                            // Nothing matched: fail, so the file is not written.
                            if (drop_annotation(data.annotations, doc_id, annotation_id) == 0) {
                              return make_error(std::string(kAnnotationNotFound));
                            }
                            return Status::success();
                          });
}

}  // namespace tessary
