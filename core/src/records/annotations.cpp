/*
 * Thin entry points that write and read annotation records through the generic JSON record
 * functions. Field names and their order come from each type's RecordTraits. The pretty and
 * compact writers differ only in layout. The _from_object and _from_array readers take an already
 * parsed value in its two accepted shapes, keyed by name or by field position.
 */
#include "records/annotations.h"

#include "records/field_lookup.h"

namespace tessary {

std::string serialize_rect_record_pretty(const RectRecord& rect) { return json::write_pretty(rect); }
std::string serialize_rect_record(const RectRecord& rect) { return json::write_compact(rect); }
Result<RectRecord> deserialize_rect_record(std::string_view text) {
  return json::read_text<RectRecord>(text);
}
Result<RectRecord> rect_record_from_object(const json::Value& value) {
  return json::read_object_value<RectRecord>(value);
}
Result<RectRecord> rect_record_from_array(const json::Value& value) {
  return json::read_array_value<RectRecord>(value);
}

std::string serialize_sentence_annotation_record_pretty(const SentenceAnnotationRecord& record) {
  return json::write_pretty(record);
}
std::string serialize_sentence_annotation_record(const SentenceAnnotationRecord& record) {
  return json::write_compact(record);
}
Result<SentenceAnnotationRecord> deserialize_sentence_annotation_record(std::string_view text) {
  return json::read_text<SentenceAnnotationRecord>(text);
}
Result<SentenceAnnotationRecord> sentence_annotation_record_from_object(const json::Value& value) {
  return json::read_object_value<SentenceAnnotationRecord>(value);
}
Result<SentenceAnnotationRecord> sentence_annotation_record_from_array(const json::Value& value) {
  return json::read_array_value<SentenceAnnotationRecord>(value);
}
std::optional<size_t> identify_sentence_annotation_field(std::string_view key) {
  // The key is matched against the JSON field names listed in RecordTraits, such as "docId", not
  // the C++ member names.
  return records_detail::identify_field<SentenceAnnotationRecord>(key);
}

// Texts, a list of plain rectangles and timestamps: a plain copy is deep.
SentenceAnnotationRecord clone_sentence_annotation_record(const SentenceAnnotationRecord& record) {
  return record;
}

// Taken by value so the caller can move the record in. It is written compact, and a note that is
// none is left out.
std::string encode_sentence_annotation_reply(SentenceAnnotationRecord record) {
  return json::write_compact(record);
}

Result<AnnotationsData> deserialize_annotations_data(std::string_view text) {
  return json::read_text<AnnotationsData>(text);
}
// Only the whole file is written pretty.
std::string serialize_annotations_data_pretty(const AnnotationsData& data) {
  return json::write_pretty(data);
}

}  // namespace tessary
