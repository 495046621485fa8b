/*
 * Converts between UTF-8 bytes and code points in a single forward pass. Decoding takes the
 * sequence length from the lead byte, checks each following byte against its allowed range and
 * emits U+FFFD where a sequence breaks. SanitizeUtf8 chains decoding and encoding.
 */
#include "engine/text/utf8.h"

#include <cstdint>

namespace engine {

void DecodeUtf8(std::string_view text, std::u32string& out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b0 = p[i];
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int length = 0;
        char32_t cp = 0;
        // The allowed range of the second byte rules out overlongs, surrogates and
        // values past U+10FFFF without decoding them first.
        unsigned char lo = 0x80, hi = 0xBF;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
            cp = b0 & 0x1F;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            cp = b0 & 0x0F;
            // E0 80..9F would encode a value below U+0800, which has a shorter form; ED A0..BF
            // would land on the surrogates.
            if (b0 == 0xE0) lo = 0xA0;
            if (b0 == 0xED) hi = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            cp = b0 & 0x07;
            // F0 needs at least 90 to reach U+10000, and F4 90 would already be U+110000.
            if (b0 == 0xF0) lo = 0x90;
            if (b0 == 0xF4) hi = 0x8F;
        } else {
            // C0, C1, F5..FF and lone continuation bytes never start a sequence.
            out.push_back(kReplacementCharacter);
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool ok = true;
        for (int k = 1; k < length; ++k, ++j) {
            if (j >= n) {
                ok = false;
                break;
            }
            const unsigned char b = p[j];
            const unsigned char min = (k == 1) ? lo : 0x80;
            const unsigned char max = (k == 1) ? hi : 0xBF;
            if (b < min || b > max) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82, then
            // 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        if (ok) {
            out.push_back(cp);
        } else {
            // The bytes consumed so far form one maximal subpart; the offending byte is
            // looked at again as a possible start.
            out.push_back(kReplacementCharacter);
        }
        // j is at least i + 1, so the loop advances even on bad input: E2 82 41 gives one U+FFFD,
        // then 'A'.
        i = j;
    }
}

std::u32string DecodeUtf8(std::string_view text) {
    std::u32string out;
    // A code point takes at least one byte, so this is enough for any input.
    out.reserve(text.size());
    DecodeUtf8(text, out);
    return out;
}

// Picks the shortest form by range and does not check the value: pass code points such as
// DecodeUtf8 yields, not surrogates.
void AppendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string SanitizeUtf8(std::string_view text) {
    std::string out;
    // Only a first guess: one stray byte turns into the three bytes of U+FFFD.
    out.reserve(text.size());
    for (char32_t cp : DecodeUtf8(text)) AppendUtf8(cp, out);
    return out;
}

}  // namespace engine
