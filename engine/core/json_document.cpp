#include "engine/core/json_document.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {
namespace {

using Dom = nlohmann::detail::json_sax_dom_parser<Json>;

// The library's message without its tag ("[json.exception.parse_error.101] ") and without
// the position it repeats ("parse error at line 1, column 3: ").
std::string Reason(std::string what) {
    if (what.rfind("[json.exception.", 0) == 0)
        if (auto close = what.find("] "); close != std::string::npos) what.erase(0, close + 2);
    if (what.rfind("parse error", 0) == 0)
        if (auto colon = what.find(": "); colon != std::string::npos) what.erase(0, colon + 2);
    // The text "last read" may be a whole long string: keep the message to one short line.
    constexpr size_t kMax = 200;
    if (what.size() > kMax) what = what.substr(0, kMax) + "...";
    return what;
}

// A number as written, cut short enough for a one-line message.
std::string Shortened(const std::string& token) {
    constexpr size_t kMax = 40;
    return token.size() <= kMax ? token : token.substr(0, kMax) + "...";
}

// The library's own document builder, with the depth counted on the way and the position of
// a fault kept (the library's parse() either throws or forgets where it failed).
class BoundedDom {
public:
    BoundedDom(Json& root, int maxDepth) : dom_(root, false), maxDepth_(maxDepth) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) {
        return dom_.number_float(v, s);
    }
    bool string(Json::string_t& v) { return dom_.string(v); }
    bool binary(Json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return Deeper() && dom_.start_object(n); }
    bool key(Json::string_t& k) { return dom_.key(k); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return Deeper() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& e) {
        position_ = position;
        // 406: a number beyond the range of a double, the one fault that is not about syntax;
        // it is reported at its last character, shown here at its first.
        if (e.id == 406) {
            if (position >= token.size()) position_ = position - token.size() + 1;
            what_ = "the number " + Shortened(token) + " is out of range";
        } else {
            what_ = "not valid JSON: " + Reason(e.what());
        }
        return false;
    }

    bool tooDeep() const { return tooDeep_; }
    std::size_t position() const { return position_; }
    const std::string& what() const { return what_; }

private:
    bool Deeper() {
        if (++depth_ <= maxDepth_) return true;
        tooDeep_ = true;
        return false;
    }
    Dom dom_;
    int maxDepth_;
    int depth_ = 0;
    bool tooDeep_ = false;
    std::size_t position_ = 0;
    std::string what_;
};

// Where the bracket that goes one level too deep stands (the SAX events carry no position).
std::size_t TooDeepAt(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return i + 1;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return text.size();
}

// The line and column of a 1-based character count into the text.
void Locate(std::string_view text, std::size_t position, JsonDocument::Fault& fault) {
    const std::size_t end = std::min(position > 0 ? position - 1 : 0, text.size());
    fault.line = fault.column = 1;
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++fault.line;
            fault.column = 1;
        } else {
            ++fault.column;
        }
    }
}

}  // namespace

std::optional<Json> JsonDocument::Parse(std::string_view text, Fault& fault, int maxDepth) {
    Json root;
    BoundedDom sax(root, maxDepth);
    // Faults arrive through the handler: sax_parse raises no exception of its own for them.
    if (Json::sax_parse(text.begin(), text.end(), &sax)) return root;
    if (sax.tooDeep()) {
        Locate(text, TooDeepAt(text, maxDepth), fault);
        fault.reason = "nested more than " + std::to_string(maxDepth) + " levels deep";
    } else {
        Locate(text, sax.position(), fault);
        fault.reason = sax.what();
    }
    return std::nullopt;
}

std::optional<Json> JsonDocument::Parse(std::string_view text, std::string& error, int maxDepth) {
    Fault fault;
    auto json = Parse(text, fault, maxDepth);
    if (!json)
        error = "line " + std::to_string(fault.line) + ", column " + std::to_string(fault.column) +
                ": " + fault.reason;
    return json;
}

std::optional<float> JsonFloat(const Json& j) {
    if (!j.is_number()) return std::nullopt;
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return std::nullopt;
    return static_cast<float>(d);
}

}  // namespace engine
