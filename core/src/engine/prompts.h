// What the translating commands say to a model: the system prompts and the user prompts of
// sentence batches (and their one repair request), pages, selections, word look-ups, preset
// tests and chat. The wording is part of what the models were tuned against; keep every
// character.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "records/arguments.h"

namespace tessary {

inline constexpr std::string_view kSentenceSystemPrompt =
    "You are a translation engine. Translate into the specified target language. "
    "Output STRICT JSON ONLY. No markdown, no explanations, no extra text.";

inline constexpr std::string_view kPageSystemPrompt =
    "You are a book page translation engine. "
    "Translate only the main page text into the requested target language. "
    "Use the neighboring page text only as context for spillover sentences. "
    "Return plain reading text only. "
    "Do not add notes, labels, markdown, or explanations.";

// Selection translations and preset tests share it.
inline constexpr std::string_view kSelectionSystemPrompt =
    "You are a translation helper. Translate the selected text into the requested target "
    "language and return only the translation.";

inline constexpr std::string_view kWordLookupSystemPrompt =
    "You are a dictionary lookup engine. Provide word definitions in dictionary format. "
    "Output STRICT JSON ONLY. No markdown, no explanations, no extra text.";

inline constexpr std::string_view kChatSystemPrompt =
    "You are a helpful reading assistant. Answer questions about the provided text context "
    "clearly and concisely. If the answer cannot be found in the context, say so.";

// What a preset test asks to have translated.
inline constexpr std::string_view kPresetTestText = "This is a short translation test.";

// Stands in for a neighbouring page that has no text.
inline constexpr std::string_view kNoPageContext = "(none)";

// How every prompt names the target language: "{label} ({code})", or the label alone when the
// code is blank, a custom one ("custom:...") or the label itself in other letter case; the
// code alone when the label is blank. Both are trimmed.
std::string format_target_language(const TargetLanguage& language);

// The batch's user prompt; the sentences go in as one compact JSON array after "Input JSON: ".
std::string build_sentence_prompt(const TargetLanguage& language,
                                  std::span<const TranslateSentence> sentences);

// The one repair request after an unreadable batch reply. It names the language by its label
// and code as received, not in the display form.
std::string build_repair_prompt(const TargetLanguage& language,
                                std::span<const TranslateSentence> sentences);

// The page's user prompt; an empty context becomes "(none)". The texts are used as given (the
// caller trims them).
std::string build_page_prompt(const TargetLanguage& language, std::string_view text,
                              std::string_view previous_context, std::string_view next_context);

// "Target language: {}\nSelected text:\n{}", for selections and preset tests.
std::string build_selection_prompt(const TargetLanguage& language, std::string_view text);

// The dictionary prompt, the word exactly as received; the meanings are asked for in the
// language's trimmed label (its display form when the label is blank).
std::string build_word_lookup_prompt(std::string_view word, const TargetLanguage& language);

std::string build_chat_prompt(std::string_view context, std::string_view question);

}  // namespace tessary
