/*
 * Fills the prompt templates with the target language and the caller's texts. Each builder passes
 * its holes to fill_placeholders in the order the template reads them. Most builders name the
 * language through format_target_language. The repair prompt instead passes the raw label and
 * code. The word look-up joins its fixed format block by concatenation, so the JSON braces in that
 * block are never filled as holes.
 */
#include "engine/prompts.h"

#include "common/text.h"
#include "engine/engine_messages.h"

namespace tessary {
namespace {

// The prefix check is case-sensitive. Code "custom:x" with label "Elvish" gives plain "Elvish".
constexpr std::string_view kCustomLanguagePrefix = "custom:";

// There are two holes: the language in its display form, then the serialized sentence array.
constexpr std::string_view kSentencePromptTemplate =
    "Target language: {}\nTranslation style: faithful, clear, readable\nInput JSON: {}";
// There are three holes: the label and the code as received (untrimmed), then the sentence array.
constexpr std::string_view kRepairPromptTemplate =
    "Return ONLY this JSON array format with no extra text. Target language: {} ({})\n"
    "Input JSON: {}";
// There are four holes in reading order: language, previous context, main text, next context.
// build_page_prompt's own parameters put the text before the contexts, so the order of its
// arguments must follow this template, not its signature.
constexpr std::string_view kPagePromptTemplate =
    "Target language: {}\n"
    "Rules:\n"
    "- Translate ONLY the main page text.\n"
    "- Use previous and next context only to resolve page-break spillover.\n"
    "- Prefer readable prose over literal phrasing.\n"
    "- Ignore OCR noise when possible.\n"
    "- Return plain text only.\n"
    "\n"
    "Previous page context:\n{}\n"
    "\n"
    "Main page text:\n{}\n"
    "\n"
    "Next page context:\n{}";
constexpr std::string_view kSelectionPromptTemplate = "Target language: {}\nSelected text:\n{}";
constexpr std::string_view kChatPromptTemplate =
    "Context from the document:\n\n{}\n\n---\n\nQuestion: {}";

// The dictionary prompt's lines; the braces of the format line are the model's, not holes.
constexpr std::string_view kWordLookupFirstLine =
    "Look up the word \"{}\" and provide its definition in {}.";
// The block is appended verbatim, never filled, so its braces reach the model as written. It ends
// with a newline, so the last line follows it directly.
constexpr std::string_view kWordLookupFormatLines =
    "Return JSON in this exact format:\n"
    "{\"phonetic\": \"/phonetic transcription/\", \"definitions\": [{\"pos\": \"n.\", "
    "\"meanings\": \"meaning1; meaning2\"}, {\"pos\": \"v.\", \"meanings\": \"meaning1; "
    "meaning2\"}]}\n"
    "- phonetic: IPA pronunciation\n"
    "- definitions: array of objects with pos (part of speech like n., v., adj., adv., etc.) "
    "and meanings (translations separated by semicolons)\n"
    "- Only include parts of speech that apply to this word\n";
constexpr std::string_view kWordLookupLastLine = "- Meanings should be in {}";

// Only an exactly empty view is replaced. The page caller trims first, so a whitespace-only
// context also becomes "(none)".
std::string_view or_none(std::string_view context) {
  return context.empty() ? kNoPageContext : context;
}

}  // namespace

// Label " French " with code "fr" gives "French (fr)". Label "English" with code "english" gives
// "English". A blank label with code "de" gives "de". When both are blank the result is an empty
// string.
std::string format_target_language(const TargetLanguage& language) {
  const std::string_view label = trim(language.label);
  const std::string_view code = trim(language.code);
  if (label.empty()) return std::string(code);
  if (code.empty() || code.starts_with(kCustomLanguagePrefix) ||
      equals_ignore_ascii_case(code, label)) {
    return std::string(label);
  }
  return fill_placeholders("{} ({})", {label, code});
}

std::string build_sentence_prompt(const TargetLanguage& language,
                                  std::span<const TranslateSentence> sentences) {
  return fill_placeholders(kSentencePromptTemplate, {format_target_language(language),
                                                     serialize_translate_sentence(sentences)});
}

std::string build_repair_prompt(const TargetLanguage& language,
                                std::span<const TranslateSentence> sentences) {
  return fill_placeholders(kRepairPromptTemplate, {language.label, language.code,
                                                   serialize_translate_sentence(sentences)});
}

std::string build_page_prompt(const TargetLanguage& language, std::string_view text,
                              std::string_view previous_context, std::string_view next_context) {
  // The text is passed third to match the template's main-text hole, between the two contexts.
  return fill_placeholders(kPagePromptTemplate, {format_target_language(language),
                                                 or_none(previous_context), text,
                                                 or_none(next_context)});
}

std::string build_selection_prompt(const TargetLanguage& language, std::string_view text) {
  return fill_placeholders(kSelectionPromptTemplate, {format_target_language(language), text});
}

// Label "Deutsch" with code "de" gives display "Deutsch (de)" and meanings in "Deutsch". With a
// blank label and code "de", both become "de".
std::string build_word_lookup_prompt(std::string_view word, const TargetLanguage& language) {
  const std::string display = format_target_language(language);
  const std::string_view label = trim(language.label);
  const std::string_view meanings_language = label.empty() ? std::string_view(display) : label;
  std::string prompt = fill_placeholders(kWordLookupFirstLine, {word, display});
  // The newline ends the first line, because the format block starts without one.
  prompt += '\n';
  prompt += kWordLookupFormatLines;
  prompt += fill_placeholders(kWordLookupLastLine, {meanings_language});
  return prompt;
}

// Neither text is trimmed or checked, so empty context or an empty question is sent as is.
std::string build_chat_prompt(std::string_view context, std::string_view question) {
  return fill_placeholders(kChatPromptTemplate, {context, question});
}

}  // namespace tessary
