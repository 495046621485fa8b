// Builds object trees from the JSON data format of scenes and templates. Errors name the
// file and the JSON path of the fault.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/type_registry.h"

namespace engine {

class ObjectLoader {
public:
    /// How deep objects may nest in one file (a root is at depth 1).
    static constexpr int kMaxDepth = 128;

    /// Builds the objects of a JSON array (a scene's "objects") or of one object (a
    /// template). The trees belong to no scene and have not woken. Returns the error text
    /// "<file>: <json path>: <message>" on failure.
    static std::optional<std::string> Build(const Json& data, const std::string& file,
                                            const std::string& jsonPath,
                                            std::vector<std::unique_ptr<SceneObject>>& out);
    /// Parses text as JSON; the error is "<file>: line L, column C: <message>".
    static std::optional<Json> Parse(const std::string& text, const std::string& file,
                                     std::string& error);
    /// Makes a detached object with a plain transform (for loaders and clones).
    static std::unique_ptr<SceneObject> NewObject(std::string name);
    static void MarkPrototype(SceneObject* root);
};

}  // namespace engine
