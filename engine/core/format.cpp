/*
 * Fills the placeholders of a composite format. Compose scans the text, parses each placeholder
 * and gives its argument to FormatValue, which turns most numbers into Digits, decimal text with a
 * point position, and lays them out with Fixed or General. Rounding works on those decimal digits,
 * not on the binary value. A failure comes back as an empty optional with an error text, which
 * TryFormat drops and Format logs.
 */
#include "engine/core/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "engine/core/log.h"

namespace engine {
namespace {

// Caps keep a hostile format ("{0,999999999}", "{0:D999999}") from allocating gigabytes.
constexpr int kMaxAlignment = 100000;
constexpr int kMaxPrecision = 99;

// A finite magnitude as decimal digits: value = 0.d1 d2 d3 ... x 10^point. An empty digit
// string is zero.
struct Digits {
    // 123.45 is "12345" with point 3; 0.0012 is "12" with point -2.
    std::string digits;
    int point = 0;
};

Digits FromUnsigned(std::uint64_t v) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    Digits d;
    d.digits.assign(buf, res.ptr);
    // Zero must be the empty string: Fixed drops the minus sign and General returns "0" on that
    // test.
    if (d.digits == "0") d.digits.clear();
    d.point = static_cast<int>(d.digits.size());
    return d;
}

// The shortest digits that read back as `v` (std::to_chars ignores the C locale).
Digits FromDouble(double v) {
    char buf[64];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
    const std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
    const size_t e = s.find('e');
    Digits d;
    for (char c : s.substr(0, e))
        if (c != '.') d.digits += c;
    int exp10 = 0;
    // std::from_chars rejects a leading '+', so it is stepped over; a '-' is read as part of the
    // number.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp10);
    // Scientific text has one digit before the point and Digits has none, hence the extra one:
    // 123.45 arrives as 1.2345e+02 and gets point 3.
    d.point = exp10 + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.point = 0;
    return d;
}

// Rounds the decimal digits to `decimals` places after the point, half away from zero:
// 0.125 -> 0.13 and 2.675 -> 2.68, as a reader of the decimal text expects.
Digits RoundToDecimals(Digits d, int decimals) {
    // The number of leading digits that survive. For 2.675 to 2 places, "2675" with point 1 keeps
    // 3; the next digit, 5, rounds "267" up to "268".
    const long keep = static_cast<long>(d.point) + decimals;
    if (keep >= static_cast<long>(d.digits.size())) return d;
    // The first digit lies beyond the place that decides rounding, so the result is zero: 0.004 to
    // 1 place gives keep -1. With keep 0 the first digit itself decides, and 0.06 becomes 0.1.
    if (keep < 0) return {};
    const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
    d.digits.resize(static_cast<size_t>(keep));
    if (up) {
        long i = keep - 1;
        while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9')
            d.digits[static_cast<size_t>(i--)] = '0';
        // The carry ran through every kept digit. 9.99 to 1 place turns "99" into "00", then "100"
        // with point 2, which is 10.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.point;
        } else {
            ++d.digits[static_cast<size_t>(i)];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    if (d.digits.empty()) d.point = 0;
    return d;
}

// Positions outside the stored digits read as '0', so callers get leading and trailing zeros
// without padding.
char DigitAt(const Digits& d, long index) {
    return index >= 0 && index < static_cast<long>(d.digits.size())
               ? d.digits[static_cast<size_t>(index)]
               : '0';
}

std::string GroupThousands(const std::string& whole) {
    std::string out;
    const size_t n = whole.size();
    for (size_t i = 0; i < n; ++i) {
        // A comma goes where a multiple of three digits remains: 1234567 gets one before index 1
        // and index 4. Index 0 is left out so that 123 does not start with a comma.
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += whole[i];
    }
    return out;
}

std::string Fixed(bool negative, const Digits& value, int decimals, bool grouped) {
    const Digits d = RoundToDecimals(value, decimals);
    std::string whole;
    for (long i = 0; i < d.point; ++i) whole += DigitAt(d, i);
    if (whole.empty()) whole = "0";
    if (grouped) whole = GroupThousands(whole);
    // The sign is decided after rounding, so -0.004 to 2 places gives "0.00", not "-0.00".
    std::string out = (negative && !d.digits.empty()) ? "-" : "";
    out += whole;
    if (decimals > 0) {
        out += '.';
        // A negative point yields the zeros after the decimal point: 0.05 is "5" with point -1, so
        // indices -1 and 0 give "05".
        for (int j = 0; j < decimals; ++j) out += DigitAt(d, static_cast<long>(d.point) + j);
    }
    return out;
}

// General form: fixed notation unless the exponent is at least the precision (15 for the
// shortest form) or below -5, then "1.5E+20" style.
std::string General(bool negative, Digits d, int precision) {
    int threshold = 15;
    if (precision > 0) {
        // Precision counts significant digits here, so it is converted to places after the point,
        // which may be negative. 1234.5 with precision 2 rounds to -2 places, leaving "12" with
        // point 4, and prints as "1.2E+03".
        d = RoundToDecimals(d, precision - d.point);
        threshold = precision;
    }
    if (d.digits.empty()) return "0";
    std::string out = negative ? "-" : "";
    const int exponent = d.point - 1;
    if (exponent >= threshold || exponent < -5) {
        out += d.digits[0];
        if (d.digits.size() > 1) out += "." + d.digits.substr(1);
        const int mag = std::abs(exponent);
        out += exponent < 0 ? "E-" : "E+";
        if (mag < 10) out += '0';
        out += std::to_string(mag);
        return out;
    }
    // 0.00001 is "1" with point -4, so four zeros come before the digit.
    if (d.point <= 0)
        return out + "0." + std::string(static_cast<size_t>(-d.point), '0') + d.digits;
    const auto pt = static_cast<size_t>(d.point);
    // Puts back whole-number zeros that were stripped: "15" with point 4 prints as 1500.
    if (pt >= d.digits.size()) return out + d.digits + std::string(pt - d.digits.size(), '0');
    return out + d.digits.substr(0, pt) + "." + d.digits.substr(pt);
}

struct NumberFormat {
    char letter = 0;     // 0: no format given
    int precision = -1;  // -1: none given
};

std::optional<NumberFormat> ParseNumberFormat(std::string_view pattern) {
    NumberFormat f;
    if (pattern.empty()) return f;
    f.letter = pattern[0];
    const std::string_view rest = pattern.substr(1);
    if (rest.empty()) return f;
    // Two digits are enough to reach kMaxPrecision.
    if (rest.size() > 2) return std::nullopt;
    int p = 0;
    const auto res = std::from_chars(rest.data(), rest.data() + rest.size(), p);
    if (res.ec != std::errc() || res.ptr != rest.data() + rest.size() || p > kMaxPrecision)
        return std::nullopt;
    f.precision = p;
    return f;
}

std::string NonFinite(double v) {
    if (std::isnan(v)) return "NaN";
    return v < 0 ? "-Infinity" : "Infinity";
}

// Formats one argument; on failure returns nothing and sets `error`.
std::optional<std::string> FormatValue(const FormatArg& arg, std::string_view pattern,
                                       std::string& error) {
    // Bools are stored as text too, so a number format on one is ignored, not refused.
    if (const auto* s = std::get_if<std::string>(&arg.value()))
        return *s;  // texts ignore the format
    const auto nf = ParseNumberFormat(pattern);
    if (!nf) {
        error = "unsupported number format '" + std::string(pattern) + "'";
        return std::nullopt;
    }
    const char letter = nf->letter;
    // Lower and upper case select the same format; the original letter matters again just for the
    // case of hexadecimal digits.
    const char upper =
        static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
    if (const auto* i = std::get_if<std::int64_t>(&arg.value())) {
        const std::int64_t v = *i;
        const bool negative = v < 0;
        // Negating in unsigned arithmetic keeps INT64_MIN exact.
        const std::uint64_t mag =
            negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        switch (upper) {
            case 0:
            case 'D': {
                std::string digits = std::to_string(mag);
                // Precision is a minimum digit count that leaves out the sign: -5 with D3 gives
                // "-005".
                if (nf->precision > static_cast<int>(digits.size()))
                    digits.insert(0, static_cast<size_t>(nf->precision) - digits.size(), '0');
                return (negative ? "-" : "") + digits;
            }
            case 'F':
                return Fixed(negative, FromUnsigned(mag), nf->precision < 0 ? 2 : nf->precision,
                             false);
            case 'N':
                return Fixed(negative, FromUnsigned(mag), nf->precision < 0 ? 2 : nf->precision,
                             true);
            case 'G':
                // General takes 0 as "no precision", so G0 and plain G give the same text.
                return General(negative, FromUnsigned(mag), nf->precision < 0 ? 0 : nf->precision);
            case 'X': {
                // A negative number shows its two's complement in the width it was passed as.
                std::uint64_t bits = static_cast<std::uint64_t>(v);
                // Shifting a 64-bit value by 64 is undefined, so full-width arguments skip the
                // mask. An 8-bit -1 is masked to 255 and shows as FF.
                if (arg.integerBits() < 64) bits &= (std::uint64_t{1} << arg.integerBits()) - 1;
                char buf[20];
                const auto res = std::to_chars(buf, buf + sizeof buf, bits, 16);
                std::string hex(buf, res.ptr);
                if (letter == 'X')
                    for (char& c : hex)
                        c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
                if (nf->precision > static_cast<int>(hex.size()))
                    hex.insert(0, static_cast<size_t>(nf->precision) - hex.size(), '0');
                return hex;
            }
            default:
                break;
        }
        error = "unsupported number format '" + std::string(pattern) + "'";
        return std::nullopt;
    }
    const double v = std::get<double>(arg.value());
    switch (upper) {
        case 0:
        case 'F':
        case 'N':
        case 'G': {
            // Must come before FromDouble, which expects digits and an exponent; infinity and NaN
            // have neither.
            if (!std::isfinite(v)) return NonFinite(v);
            const bool negative = std::signbit(v);
            if (upper == 'F' || upper == 'N')
                return Fixed(negative, FromDouble(v), nf->precision < 0 ? 2 : nf->precision,
                             upper == 'N');
            return General(negative, FromDouble(v), nf->precision < 0 ? 0 : nf->precision);
        }
        default:
            break;
    }
    error = "number format '" + std::string(pattern) + "' needs a whole number";
    return std::nullopt;
}

// Counts the bytes that do not continue a UTF-8 sequence, so a two-byte letter takes one column of
// the alignment width.
size_t CodePoints(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Reads digits at `i` and moves past them; fails when there are none or the value exceeds `limit`.
// Testing after each digit stops a long run before it can overflow. After a failure `i` may stand
// mid-number, so callers give up.
bool ParseInt(std::string_view fmt, size_t& i, int limit, int& out) {
    const size_t start = i;
    long v = 0;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
        v = v * 10 + (fmt[i] - '0');
        if (v > limit) return false;
        ++i;
    }
    out = static_cast<int>(v);
    return i > start;
}

void SkipSpaces(std::string_view fmt, size_t& i) {
    while (i < fmt.size() && fmt[i] == ' ') ++i;
}

// Returns the text, or nothing with `error` set.
std::optional<std::string> Compose(std::string_view fmt, const std::vector<FormatArg>& args,
                                   std::string& error) {
    std::string out;
    out.reserve(fmt.size() + 16);
    size_t i = 0;
    while (i < fmt.size()) {
        const char c = fmt[i];
        if (c == '}') {
            if (i + 1 < fmt.size() && fmt[i + 1] == '}') {
                out += '}';
                i += 2;
                continue;
            }
            error = "stray '}' at " + std::to_string(i);
            return std::nullopt;
        }
        if (c != '{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < fmt.size() && fmt[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // Keeps the brace's position for error messages, as `i` moves on.
        const size_t open = i++;
        int index = 0;
        if (!ParseInt(fmt, i, 999999, index)) {
            error = "bad argument index at " + std::to_string(open);
            return std::nullopt;
        }
        SkipSpaces(fmt, i);
        int width = 0;
        bool left = false;
        if (i < fmt.size() && fmt[i] == ',') {
            ++i;
            SkipSpaces(fmt, i);
            if (i < fmt.size() && fmt[i] == '-') {
                left = true;
                ++i;
            }
            if (!ParseInt(fmt, i, kMaxAlignment, width)) {
                error = "bad alignment at " + std::to_string(open);
                return std::nullopt;
            }
            SkipSpaces(fmt, i);
        }
        std::string_view pattern;
        if (i < fmt.size() && fmt[i] == ':') {
            // The pattern ends at the next brace of either kind, so it cannot contain one; a '{'
            // then fails below as an unclosed placeholder.
            const size_t start = ++i;
            while (i < fmt.size() && fmt[i] != '}' && fmt[i] != '{') ++i;
            pattern = fmt.substr(start, i - start);
        }
        if (i >= fmt.size() || fmt[i] != '}') {
            error = "unclosed placeholder at " + std::to_string(open);
            return std::nullopt;
        }
        ++i;
        // Checked once the placeholder has parsed, so a syntax error in it is reported ahead of a
        // missing argument.
        if (static_cast<size_t>(index) >= args.size()) {
            error = "argument index " + std::to_string(index) + " out of range (" +
                    std::to_string(args.size()) + " given)";
            return std::nullopt;
        }
        auto text = FormatValue(args[static_cast<size_t>(index)], pattern, error);
        if (!text) return std::nullopt;
        const size_t len = CodePoints(*text);
        // Width is a minimum and longer text is not cut. The comparison keeps the unsigned
        // subtraction from wrapping. 42 in "{0,5}" gets three spaces before it, in "{0,-5}" three
        // after.
        const size_t pad = static_cast<size_t>(width) > len ? static_cast<size_t>(width) - len : 0;
        if (!left) out.append(pad, ' ');
        out += *text;
        if (left) out.append(pad, ' ');
    }
    return out;
}

}  // namespace

// Writes the float's shortest decimal text and reads it back as a double, so 0.1f becomes the
// double nearest 0.1. A plain cast would carry the float's binary error into the printed digits.
double FormatArg::WidenFloat(float v) {
    if (!std::isfinite(v)) return static_cast<double>(v);
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    double d = static_cast<double>(v);
    std::from_chars(buf, res.ptr, d);
    return d;
}

std::optional<std::string> TryFormat(std::string_view fmt, const std::vector<FormatArg>& args) {
    std::string error;
    return Compose(fmt, args, error);
}

// One bad placeholder discards everything composed so far; the caller gets the raw format, with
// its braces, as visible text.
std::string Format(std::string_view fmt, const std::vector<FormatArg>& args) {
    std::string error;
    if (auto text = Compose(fmt, args, error)) return std::move(*text);
    LogWarning("Format(): " + error + " in \"" + std::string(fmt) + "\"");
    return std::string(fmt);
}

}  // namespace engine
