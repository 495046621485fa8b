// Assets by resource path under the assets folder, loaded by a loader per kind and cached;
// text assets and object templates are built in, other kinds register their loaders.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class SceneObject;

/// The text of a file, e.g. the message catalogue.
class TextAsset : public Object {
public:
    explicit TextAsset(std::string text, std::string name = {})
        : Object(std::move(name)), text_(std::move(text)) {}
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

/// A loaded object template: a prototype tree that belongs to no scene and never wakes.
class Template : public Object {
public:
    explicit Template(std::unique_ptr<SceneObject> root);
    ~Template() override;
    SceneObject* root() const { return root_.get(); }

private:
    std::unique_ptr<SceneObject> root_;
};

class Resources {
public:
    /// Makes an asset from a file; sets `error` and returns null on bad data.
    using Loader = std::function<std::shared_ptr<Object>(
        const std::filesystem::path& file, const std::string& resourcePath, std::string& error)>;

    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& root();

    /// Registers how assets of `kind` load: file extensions tried in order (".png").
    static void RegisterLoader(std::type_index kind, std::vector<std::string> extensions,
                               Loader loader);
    template <class T>
    static void RegisterLoader(std::vector<std::string> extensions, Loader loader) {
        RegisterLoader(typeid(T), std::move(extensions), std::move(loader));
    }
    /// Registers an asset that needs no file ("builtin/Quad"): loading `path` as `kind` gives
    /// what `make` returns, cached like a loaded asset; it takes precedence over files.
    static void RegisterBuiltin(std::type_index kind, std::string path,
                                std::function<std::shared_ptr<Object>()> make);

    /// The asset of that kind at the resource path (cached), or null; failures are logged
    /// unless `error` is given, which then receives the reason.
    static std::shared_ptr<Object> LoadAny(std::type_index kind, const std::string& path,
                                           std::string* error = nullptr);
    template <class T>
    static std::shared_ptr<T> Load(const std::string& path, std::string* error = nullptr) {
        return std::dynamic_pointer_cast<T>(LoadAny(typeid(T), path, error));
    }
    /// Loads into the cache the asset at `path` of the one kind that has a file (or built-in)
    /// there, for a scene about to use it; null when no kind or several do, or when it
    /// fails (the use reports that). Safe on a worker thread: templates, whose prototypes
    /// are object trees, are left to the main thread.
    static std::shared_ptr<Object> Preload(const std::string& path);
    /// The prototype root of the template at `path` ("UI/PopupUI"), or null.
    static SceneObject* LoadTemplate(const std::string& path, std::string* error = nullptr);

    /// Reports that an asset the application cannot run without failed to load: logs `message`
    /// as an error and counts it. The hosts end the run after the frame, with exit status 1.
    static void ReportRequiredAssetFailure(const std::string& message);
    /// How many such failures were reported since the last Clear().
    static int requiredAssetFailures();

    /// Releases cached assets nothing else holds; returns how many were released.
    static int UnloadUnusedAssets();
    /// Roots of every loaded template.
    static std::vector<SceneObject*> Prototypes();
    /// Forgets every cached asset and every reported failure (a world's end).
    static void Clear();
    /// The start and end of a run: every cached asset that nothing outside the cache holds is
    /// released (one held by the process, such as a preloaded picture, stays cached), and
    /// required-asset failures count from nothing again.
    static void ReleaseRun();

    /// The file for a resource path with one of the extensions, if it exists.
    static std::optional<std::filesystem::path> Locate(const std::string& path,
                                                       const std::vector<std::string>& extensions);
    /// The bytes of an asset file, for loaders; empty with `error` naming the file when it
    /// cannot be read.
    static std::optional<std::string> ReadFile(const std::filesystem::path& file,
                                               std::string& error);
};

}  // namespace engine
