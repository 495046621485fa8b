// Composite formatting: "{index[,alignment][:format]}" placeholders filled from a list of
// numbers and texts, always with the invariant culture ('.' decimal point, ',' groups).
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

/// One argument of a composite format: a whole number, a real number or a text.
class FormatArg {
public:
    using Value = std::variant<std::int64_t, double, std::string>;

    /// Whole numbers keep their width, so hexadecimal shows an int's -1 as FFFFFFFF.
    template <std::integral T>
    requires(!std::same_as<T, bool>) FormatArg(T v)
        : value_(static_cast<std::int64_t>(v)), bits_(static_cast<int>(sizeof(T) * 8)) {}
    /// A float formats with its own shortest digits: 0.1f shows as 0.1, not 0.100000001.
    FormatArg(float v) : value_(WidenFloat(v)) {}
    FormatArg(double v) : value_(v) {}
    FormatArg(long double v) : value_(static_cast<double>(v)) {}
    /// A bool formats as "True" or "False".
    FormatArg(bool v) : value_(std::string(v ? "True" : "False")) {}
    FormatArg(const char* v) : value_(std::string(v ? v : "")) {}
    FormatArg(std::string_view v) : value_(std::string(v)) {}
    FormatArg(std::string v) : value_(std::move(v)) {}

    const Value& value() const { return value_; }
    /// Width in bits of the whole number this argument was made from.
    int integerBits() const { return bits_; }

private:
    static double WidenFloat(float v);

    Value value_;
    int bits_ = 64;
};

/// Fills `fmt`'s placeholders, or returns nothing when the format is malformed (unclosed
/// or stray brace, bad index, index out of range, a number format the argument cannot take).
std::optional<std::string> TryFormat(std::string_view fmt, const std::vector<FormatArg>& args);

/// Like TryFormat, but on a malformed format logs one line and returns `fmt` unchanged.
std::string Format(std::string_view fmt, const std::vector<FormatArg>& args);

/// Convenience form: Format("{0} of {1}", 3, 10).
template <typename... Args>
requires(std::constructible_from<FormatArg, Args>&&...) std::string
    Format(std::string_view fmt, Args&&... args) {
    return Format(fmt, std::vector<FormatArg>{FormatArg(std::forward<Args>(args))...});
}

}  // namespace engine
