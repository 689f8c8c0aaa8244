// Reading what models answer to the JSON prompts. Models wrap JSON in code fences and prose
// however strictly they are told not to, so the JSON is cut out first and only then read
// strictly: the array of a sentence batch, the object of a word look-up.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "records/replies.h"

namespace tessary {

// Replies quoted in messages are cut to this many bytes (then "..." follows).
inline constexpr size_t kReplyPreviewLimit = 200;

// The text when it has at most 200 bytes; otherwise its longest prefix of at most 200 bytes
// that ends on a character boundary, followed by "...".
std::string preview_reply(std::string_view text);

// Where the last "```" of the text begins.
std::optional<size_t> find_last_code_fence(std::string_view text);

// The (sid, translation) pairs of a sentence-batch reply in reply order, items without a
// translation (or with null) dropped. The array is taken from the whole trimmed reply when it
// starts with "[", else from a "```json" fence, else from any fence (its tag line dropped),
// else from the first "[" to the last "]". Failure: "{reader's message} (content: {preview})".
Result<std::vector<SentenceTranslation>> parse_translation_reply(std::string_view reply);

// The JSON object of a look-up reply: the whole trimmed reply when it starts with "{", else
// the inside of a "```json" fence, else the first "{" to the last "}", else the trimmed reply.
std::string extract_json_object(std::string_view reply);

}  // namespace tessary
