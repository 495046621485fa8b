/*
 * Holds the ordered list of sorting layer names and converts between names and values counted from
 * "Default". Each lookup goes through layers(), which first makes sure the list matches the
 * current assets root. The list comes from the root's JSON file or from SetLayers, which blocks
 * file loading until Reload. Both sources insist on a "Default" entry, and the index arithmetic
 * relies on it.
 */
#include "engine/render/sorting_layers.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/core/json_document.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"

namespace engine {
namespace {

// `loaded` and `loadedRoot` together tell whether the file of the current root has been tried,
// successfully or not.
struct State {
    std::vector<std::string> names{"Default"};
    bool fixed = false;  // set by SetLayers: the file is not consulted
    bool loaded = false;
    std::filesystem::path loadedRoot;
};

State& state() {
    static State s;
    return s;
}

std::optional<std::vector<std::string>> ReadFile(const std::filesystem::path& file,
                                                 std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file.string();
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    auto names = SortingLayer::Parse(text.str(), &why);
    if (!names) error = file.string() + ": " + why;
    return names;
}

void EnsureLoaded() {
    State& s = state();
    if (s.fixed) return;
    const std::filesystem::path& root = Resources::root();
    if (s.loaded && s.loadedRoot == root) return;
    // Marked as loaded before reading, so a missing or broken file is tried and logged once per
    // root instead of at every lookup.
    s.loaded = true;
    s.loadedRoot = root;
    std::string error;
    if (auto names = ReadFile(root / "sorting_layers.json", error)) {
        s.names = std::move(*names);
    } else {
        // Resetting the names keeps layers of a previous root from surviving a failed load.
        s.names = {"Default"};
        LogWarning("SortingLayer: " + error + "; using only the Default layer");
    }
}

// Without a "Default" entry this would return the list's size; each way of filling the list rules
// that out.
int DefaultIndex(const std::vector<std::string>& names) {
    const auto it = std::find(names.begin(), names.end(), "Default");
    return static_cast<int>(it - names.begin());
}

}  // namespace

const std::vector<std::string>& SortingLayer::layers() {
    EnsureLoaded();
    // This is a reference to the shared list, so a later load or SetLayers changes what the caller
    // sees.
    return state().names;
}

int SortingLayer::GetLayerValueFromName(std::string_view name) {
    const auto& names = layers();
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return 0;
    // With Background, Default, UI the values are -1, 0 and 1.
    return static_cast<int>(it - names.begin()) - DefaultIndex(names);
}

std::string SortingLayer::GetLayerNameFromValue(int value) {
    const auto& names = layers();
    // Reverses GetLayerValueFromName: with Background, Default, UI the value -1 gives index 0,
    // Background, while 2 gives index 3, past the end, and so an empty name.
    const int index = value + DefaultIndex(names);
    if (index < 0 || index >= static_cast<int>(names.size())) return {};
    return names[static_cast<size_t>(index)];
}

bool SortingLayer::IsValid(std::string_view name) {
    const auto& names = layers();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::optional<std::vector<std::string>> SortingLayer::Parse(std::string_view json,
                                                            std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::vector<std::string>> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    std::string why;
    auto parsed = JsonDocument::Parse(json, why);
    if (!parsed) return fail(why);
    const nlohmann::json& j = *parsed;
    if (!j.is_array()) return fail("expected a list of layer names");
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (size_t i = 0; i < j.size(); ++i) {
        // Errors point at the entry by its zero-based position: Default, A, A fails with "/2:
        // layer 'A' is listed twice".
        const std::string at = "/" + std::to_string(i);
        if (!j[i].is_string() || j[i].get<std::string>().empty())
            return fail(at + ": expected a layer name");
        std::string name = j[i].get<std::string>();
        if (!seen.insert(name).second) return fail(at + ": layer '" + name + "' is listed twice");
        names.push_back(std::move(name));
    }
    if (!seen.count("Default")) return fail("the list has no 'Default' layer");
    return names;
}

bool SortingLayer::SetLayers(std::vector<std::string> names) {
    // The set drops duplicates, so a size different from the list's means that a name was
    // repeated. A rejected list leaves the current one in place.
    std::set<std::string> seen(names.begin(), names.end());
    if (!seen.count("Default") || seen.size() != names.size() || seen.count("")) {
        LogError(
            "SortingLayer::SetLayers(): the names must be unique, non-empty and include 'Default'");
        return false;
    }
    State& s = state();
    s.names = std::move(names);
    s.fixed = true;
    return true;
}

void SortingLayer::Reload() {
    State& s = state();
    // Clearing `fixed` also ends an override made by SetLayers. The old names stay stored until
    // the next lookup replaces them.
    s.fixed = false;
    s.loaded = false;
}

}  // namespace engine
