/*
 * Turns ICU's line boundaries into one BreakKind per character of a paragraph. Find() converts the
 * text to UTF-16 and runs a phrase iterator and a strict one over it, while Mark() maps their
 * boundaries back to character indices. The iterators and the text buffer are reused from call to
 * call. The two prohibition tests work apart from this, on the Unicode properties of a single
 * character.
 */
#include "engine/text/line_breaker.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "engine/core/log.h"

namespace engine {

struct LineBreaker::Iterators {
    std::unique_ptr<icu::BreakIterator> phrase;
    std::unique_ptr<icu::BreakIterator> strict;
    // The iterators keep a reference to the text they were given: it lives here.
    icu::UnicodeString text;
    // Character index of each UTF-16 unit of `text`.
    std::vector<uint32_t> characterAt;
};

namespace {

std::unique_ptr<icu::BreakIterator> MakeIterator(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createLineInstance(icu::Locale(locale), status));
    if (U_FAILURE(status)) {
        LogError(std::string("LineBreaker::LineBreaker(): ICU has no line breaking for '") +
                 locale + "' (" + u_errorName(status) + "); lines break at spaces only");
        return nullptr;
    }
    return it;
}

// Raises kinds at each boundary of `it`, which must already have been given the text that
// characterAt describes.
void Mark(icu::BreakIterator& it, const std::vector<uint32_t>& characterAt, BreakKind kind,
          std::vector<BreakKind>& kinds) {
    const auto length = static_cast<int32_t>(characterAt.size());
    for (int32_t p = it.first(); p != icu::BreakIterator::DONE; p = it.next()) {
        // ICU also reports the start and the end of the text: the start must stay None, and the
        // end would index past characterAt.
        if (p <= 0 || p >= length) continue;
        BreakKind& k = kinds[characterAt[static_cast<size_t>(p)]];
        // The kinds are ordered from None to Phrase, so the strict pass cannot lower a phrase
        // break to Character.
        if (k < kind) k = kind;
    }
}

}  // namespace

LineBreaker::LineBreaker() : icu_(std::make_unique<Iterators>()) {
    // Phrases are what a Japanese reader expects lines to break between; the same rules
    // as any other locale's apply to the other scripts.
    icu_->phrase = MakeIterator("ja@lw=phrase");
    icu_->strict = MakeIterator("ja@lb=strict");
}

LineBreaker::~LineBreaker() = default;

void LineBreaker::Find(std::u32string_view paragraph, std::vector<BreakKind>& kinds) {
    kinds.assign(paragraph.size(), BreakKind::None);
    if (paragraph.empty()) return;
    Iterators& icu = *icu_;
    // One missing iterator is enough to use this fallback. It marks the first non-blank after
    // blanks: in "a  b" only index 3.
    if (!icu.phrase || !icu.strict) {
        for (size_t i = 1; i < paragraph.size(); ++i)
            if ((paragraph[i - 1] == U' ' || paragraph[i - 1] == U'\t') && paragraph[i] != U' ' &&
                paragraph[i] != U'\t')
                kinds[i] = BreakKind::Phrase;
        return;
    }
    icu.text.remove();
    icu.characterAt.clear();
    for (size_t i = 0; i < paragraph.size(); ++i) {
        icu.text.append(static_cast<UChar32>(paragraph[i]));
        // A character beyond U+FFFF adds two units, and both get its index: for "a", U+20BB7, "b"
        // the table is 0, 1, 1, 2.
        icu.characterAt.resize(static_cast<size_t>(icu.text.length()), static_cast<uint32_t>(i));
    }
    // Set again on each call because the text has been rewritten since the iterator last saw it.
    icu.phrase->setText(icu.text);
    Mark(*icu.phrase, icu.characterAt, BreakKind::Phrase, kinds);
    icu.strict->setText(icu.text);
    Mark(*icu.strict, icu.characterAt, BreakKind::Character, kinds);
}

bool LineBreaker::IsLineStartProhibited(char32_t c) {
    switch (u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK)) {
        case U_LB_CLOSE_PUNCTUATION:
        case U_LB_CLOSE_PARENTHESIS:
        case U_LB_EXCLAMATION:
        case U_LB_INFIX_NUMERIC:
        case U_LB_NONSTARTER:
        case U_LB_CONDITIONAL_JAPANESE_STARTER:
        case U_LB_INSEPARABLE:
        case U_LB_BREAK_AFTER:
        case U_LB_POSTFIX_NUMERIC:
            return true;
        default:
            break;
    }
    // The category catches closing quotes such as U+201D, whose line-break class is the
    // direction-neutral quotation one.
    const int8_t category = u_charType(static_cast<UChar32>(c));
    return category == U_END_PUNCTUATION || category == U_FINAL_PUNCTUATION;
}

bool LineBreaker::IsLineEndProhibited(char32_t c) {
    const auto lb = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_LINE_BREAK);
    if (lb == U_LB_OPEN_PUNCTUATION || lb == U_LB_PREFIX_NUMERIC) return true;
    const int8_t category = u_charType(static_cast<UChar32>(c));
    return category == U_START_PUNCTUATION || category == U_INITIAL_PUNCTUATION;
}

}  // namespace engine
