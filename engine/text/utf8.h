// UTF-8 decoding for text layout: every ill-formed sequence becomes U+FFFD, so labels fed
// with bad data still lay out instead of failing.
#pragma once

#include <string>
#include <string_view>

namespace engine {

/// The replacement character that stands for each ill-formed part of the input.
inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

/// Decodes UTF-8 into code points. Overlong forms, surrogates, values above U+10FFFF,
/// stray continuation bytes and truncated sequences each become one U+FFFD per maximal
/// ill-formed subpart (the practice Unicode recommends), and decoding resumes after it.
std::u32string DecodeUtf8(std::string_view text);

/// As DecodeUtf8, appending to `out` (which keeps its capacity between calls).
void DecodeUtf8(std::string_view text, std::u32string& out);

/// Appends the UTF-8 form of one code point.
void AppendUtf8(char32_t codePoint, std::string& out);

/// Valid UTF-8: the text with each ill-formed part replaced by U+FFFD as DecodeUtf8 does.
std::string SanitizeUtf8(std::string_view text);

}  // namespace engine
