// Finds where a paragraph's lines may break, with ICU: Japanese between phrases (words such
// as "カスタマイズ" stay whole), other text by the Unicode line-breaking rules (Latin at spaces
// and after hyphens). Inside a phrase too wide for a line, the strict rules' opportunities
// between characters, which keep closing marks, small kana and the long-vowel mark off the
// start of a line.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

/// How good a place to start a new line is.
enum class BreakKind : uint8_t {
    None,       ///< no line may start here
    Character,  ///< between characters of a phrase or word, for one too wide for a line
    Phrase,     ///< between words or phrases
};

/// Break opportunities of paragraphs, with ICU iterators made once. Main thread only.
class LineBreaker {
public:
    LineBreaker();
    ~LineBreaker();
    LineBreaker(const LineBreaker&) = delete;
    LineBreaker& operator=(const LineBreaker&) = delete;

    /// One kind per character of `paragraph` (no line breaks inside it): kinds[i] tells
    /// whether a line may start at character i. kinds[0] is None.
    void Find(std::u32string_view paragraph, std::vector<BreakKind>& kinds);

    /// Characters that should not start or end a line, for breaks ICU offers no place for
    /// (inside a long word): closing brackets and punctuation, small kana, the long-vowel
    /// mark; opening brackets and prefixes such as "$".
    static bool IsLineStartProhibited(char32_t c);
    static bool IsLineEndProhibited(char32_t c);

private:
    struct Iterators;
    std::unique_ptr<Iterators> icu_;
};

}  // namespace engine
