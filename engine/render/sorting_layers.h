// The project's sorting layers: an ordered list of names read from
// <assets>/sorting_layers.json ("Default" first). Renderers on a later layer draw over
// renderers on an earlier one, whatever their order in layer.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class SortingLayer {
public:
    SortingLayer() = delete;

    /// The layer names in drawing order. Read from the assets root on first use (and again
    /// when the root changes); a missing or broken file logs once and gives {"Default"}.
    static const std::vector<std::string>& layers();
    /// Position of the layer relative to "Default" (layers listed before it are negative);
    /// 0 (the Default layer) for a name that is not in the list.
    static int GetLayerValueFromName(std::string_view name);
    /// The name of the layer with that value, or an empty string.
    static std::string GetLayerNameFromValue(int value);
    /// True when the name is in the list.
    static bool IsValid(std::string_view name);

    /// Parses a sorting layer file: a JSON list of unique, non-empty names containing
    /// "Default". The reason on bad data.
    static std::optional<std::vector<std::string>> Parse(std::string_view json,
                                                         std::string* error = nullptr);
    /// Replaces the list (tests, tools); the assets root's file is no longer read.
    static bool SetLayers(std::vector<std::string> names);
    /// Forgets the list: the next use reads the assets root's file again.
    static void Reload();
};

}  // namespace engine
