// Reads whole JSON documents from untrusted text: every fault (bad syntax, a number beyond
// the range of a double, nesting deeper than a limit) becomes an error naming its line and
// column, never an exception. Every data file of the engine is read through here.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

using Json = nlohmann::json;

class JsonDocument {
public:
    /// Arrays and objects nested deeper than this are refused: data files need far less, and
    /// code that walks or copies a document recursively stays within the stack.
    static constexpr int kMaxDepth = 512;

    /// Where and why a text is not a document.
    struct Fault {
        size_t line = 0, column = 0;  // from 1
        std::string reason;
    };

    /// The document in `text`, or nothing with `fault` set.
    static std::optional<Json> Parse(std::string_view text, Fault& fault, int maxDepth = kMaxDepth);
    /// As above, with `error` set to "line L, column C: <reason>".
    static std::optional<Json> Parse(std::string_view text, std::string& error,
                                     int maxDepth = kMaxDepth);
};

/// The value of `j` as a float when it is a number a float can hold; nothing otherwise (not
/// a number, or beyond the float range).
std::optional<float> JsonFloat(const Json& j);

}  // namespace engine
