#include "engine/core/resources.h"

#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/object_loader.h"
#include "engine/core/regular_file.h"
#include "engine/core/scene_object.h"

namespace engine {
namespace {

struct LoaderEntry {
    std::vector<std::string> extensions;
    Resources::Loader load;
};

// The mutex is recursive because loaders and makers run while LoadAny() holds it and can call
// Resources again on the same thread, where a plain mutex would deadlock. Makers and cache are
// keyed by kind and path, so one path can name assets of several kinds.
struct State {
    std::recursive_mutex mutex;
    std::filesystem::path root = OSTRELLE_SOURCE_ASSETS;
    std::map<std::type_index, LoaderEntry> loaders;
    std::map<std::pair<std::type_index, std::string>, std::function<std::shared_ptr<Object>()>>
        builtinAssets;
    std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Object>> cache;
    bool builtins = false;
    int requiredFailures = 0;
};

// A function-local static is built at the first call, so registrations made during static
// initialisation find it ready.
State& S() {
    static State s;
    return s;
}

void RegisterBuiltins(State& s) {
    if (s.builtins) return;
    s.builtins = true;
    s.loaders[typeid(TextAsset)] = {
        {".txt", ".xml", ".json", ".csv", ".bytes"},
        [](const std::filesystem::path& file, const std::string& path,
           std::string& error) -> std::shared_ptr<Object> {
            auto text = Resources::ReadFile(file, error);
            if (!text) return nullptr;
            // The asset is named by the last path segment: "Texts/en" gives "en", and a path
            // without a slash is used whole.
            auto slash = path.find_last_of('/');
            return std::make_shared<TextAsset>(
                *text, slash == std::string::npos ? path : path.substr(slash + 1));
        }};
    s.loaders[typeid(Template)] = {
        {".json"},
        [](const std::filesystem::path& file, const std::string& path,
           std::string& error) -> std::shared_ptr<Object> {
            auto text = Resources::ReadFile(file, error);
            if (!text) return nullptr;
            auto json = ObjectLoader::Parse(*text, file.string(), error);
            if (!json) return nullptr;
            std::vector<std::unique_ptr<SceneObject>> roots;
            // Scenes hand Build() a list, but a template must be a single object, because only
            // roots.front() is kept below.
            if (!json->is_object()) {
                error = file.string() + ": /: a template is one object";
                return nullptr;
            }
            if (auto e = ObjectLoader::Build(*json, file.string(), "", roots)) {
                error = *e;
                return nullptr;
            }
            auto t = std::make_shared<Template>(std::move(roots.front()));
            t->SetName(path);
            return t;
        }};
}

}  // namespace

Template::Template(std::unique_ptr<SceneObject> root) : root_(std::move(root)) {
    if (root_) ObjectLoader::MarkPrototype(root_.get());
}
Template::~Template() = default;

void Resources::SetRoot(std::filesystem::path root) {
    std::lock_guard lock(S().mutex);
    // Cached assets are keyed by their path under the root: another root's are other files.
    if (root != S().root) S().cache.clear();
    S().root = std::move(root);
}

const std::filesystem::path& Resources::root() {
    return S().root;
}

void Resources::RegisterLoader(std::type_index kind, std::vector<std::string> extensions,
                               Loader loader) {
    std::lock_guard lock(S().mutex);
    // The built-in loaders go in first, so that a caller's loader for TextAsset or Template
    // replaces them; added later, they would overwrite the caller's.
    RegisterBuiltins(S());
    S().loaders[kind] = {std::move(extensions), std::move(loader)};
}

void Resources::RegisterBuiltin(std::type_index kind, std::string path,
                                std::function<std::shared_ptr<Object>()> make) {
    std::lock_guard lock(S().mutex);
    S().builtinAssets[{kind, std::move(path)}] = std::move(make);
}

std::optional<std::string> Resources::ReadFile(const std::filesystem::path& file,
                                               std::string& error) {
    // Regular files only: a FIFO or device in the assets would block the load forever.
    RegularFile in = RegularFile::Open(file);
    auto text = in.ReadAll(std::numeric_limits<std::size_t>::max());
    if (!text) error = file.string() + ": cannot be read (" + in.error() + ")";
    return text;
}

// Extensions are tried in list order and the first regular file wins: with {".txt", ".xml"}, "a/b"
// tries a/b.txt, then a/b.xml. The ".." test looks at the text, not at path segments, so "a..b" is
// refused too.
std::optional<std::filesystem::path> Resources::Locate(const std::string& path,
                                                       const std::vector<std::string>& extensions) {
    // Resource paths are relative names below the assets folder: no absolute paths, no "..".
    if (path.empty() || path.front() == '/' || path.find("..") != std::string::npos)
        return std::nullopt;
    for (const auto& ext : extensions) {
        std::filesystem::path f = root() / (path + ext);
        std::error_code ec;
        // The error_code form does not throw on a file system error; such a candidate counts as
        // not found.
        if (std::filesystem::is_regular_file(f, ec)) return f;
    }
    return std::nullopt;
}

std::shared_ptr<Object> Resources::LoadAny(std::type_index kind, const std::string& path,
                                           std::string* error) {
    State& s = S();
    std::unique_lock lock(s.mutex);
    RegisterBuiltins(s);
    if (auto it = s.cache.find({kind, path}); it != s.cache.end()) return it->second;
    std::function<std::shared_ptr<Object>()> builtin;
    if (auto it = s.builtinAssets.find({kind, path}); it != s.builtinAssets.end())
        builtin = it->second;
    std::optional<LoaderEntry> loader;
    if (auto it = s.loaders.find(kind); it != s.loaders.end()) loader = it->second;
    // Loaded without the lock: a scene's assets load on a worker while the frames go on, and
    // a frame that looks up a cached asset meanwhile must not wait for them.
    lock.unlock();
    std::string why;
    std::shared_ptr<Object> asset;
    if (builtin) {
        asset = builtin();
        if (!asset) why = "built-in asset '" + path + "' could not be made";
    } else if (!loader) {
        why = "no loader for this kind of asset ('" + path + "')";
    } else if (auto file = Locate(path, loader->extensions)) {
        asset = loader->load(*file, path, why);
        if (!asset && why.empty()) why = file->string() + ": could not be loaded";
    } else {
        why = "no asset '" + path + "' under " + root().string();
    }
    if (!asset) {
        if (error)
            *error = why;
        else
            LogError("Resources::Load(): " + why);
        return nullptr;
    }
    lock.lock();
    // Another thread may have loaded it meanwhile: every caller gets the one cached.
    auto [it, added] = s.cache.try_emplace({kind, path}, asset);
    return it->second;
}

std::shared_ptr<Object> Resources::Preload(const std::string& path) {
    struct Candidate {
        std::type_index kind;
        std::vector<std::string> extensions;
        bool builtin;
    };
    std::vector<Candidate> candidates;
    {
        State& s = S();
        std::lock_guard lock(s.mutex);
        RegisterBuiltins(s);
        for (const auto& [kind, entry] : s.loaders)
            if (kind != std::type_index(typeid(Template)))
                candidates.push_back(
                    {kind, entry.extensions, s.builtinAssets.count({kind, path}) > 0});
    }
    // The files are looked for without the lock, as LoadAny loads them: a frame that looks up
    // a cached asset meanwhile must not wait for a worker's file checks.
    // Kinds share extensions (".json", ".png"): each file is looked for once (in the browser
    // a look is a call into the page's file system, hundreds of them for a scene).
    std::map<std::string, bool> seen;
    const auto there = [&](const std::vector<std::string>& extensions) {
        for (const auto& ext : extensions) {
            auto [it, added] = seen.try_emplace(ext, false);
            if (added) it->second = Locate(path, {ext}).has_value();
            if (it->second) return true;
        }
        return false;
    };
    std::optional<std::type_index> only;
    for (const Candidate& c : candidates) {
        if (!c.builtin && !there(c.extensions)) continue;
        if (only) return nullptr;  // which kind is meant only the scene's fields know
        only = c.kind;
    }
    if (!only) return nullptr;
    std::string ignored;  // the scene's own load reports a failure, naming its field
    return LoadAny(*only, path, &ignored);
}

SceneObject* Resources::LoadTemplate(const std::string& path, std::string* error) {
    // The raw pointer outlives `t` only because the cache also holds the Template. It does not
    // count as a use, so UnloadUnusedAssets() or Clear() can destroy the tree under it; keep the
    // result of Load<Template>() to prevent that.
    auto t = Load<Template>(path, error);
    return t ? t->root() : nullptr;
}

void Resources::ReportRequiredAssetFailure(const std::string& message) {
    LogError(message);
    std::lock_guard lock(S().mutex);
    ++S().requiredFailures;
}

int Resources::requiredAssetFailures() {
    std::lock_guard lock(S().mutex);
    return S().requiredFailures;
}

int Resources::UnloadUnusedAssets() {
    std::lock_guard lock(S().mutex);
    int released = 0;
    for (auto it = S().cache.begin(); it != S().cache.end();) {
        // A count of 1 is the cache's own reference. This is a single pass in key order: an asset
        // held by another cached asset that is released later in the pass stays until the next
        // call.
        if (it->second.use_count() == 1) {
            it = S().cache.erase(it);
            ++released;
        } else {
            ++it;
        }
    }
    return released;
}

std::vector<SceneObject*> Resources::Prototypes() {
    std::lock_guard lock(S().mutex);
    std::vector<SceneObject*> out;
    for (const auto& [key, asset] : S().cache)
        if (auto* t = dynamic_cast<Template*>(asset.get()); t && t->root())
            out.push_back(t->root());
    return out;
}

void Resources::ReleaseRun() {
    // A released template may have held the last reference to another asset: go again.
    while (UnloadUnusedAssets() > 0) {
    }
    std::lock_guard lock(S().mutex);
    S().requiredFailures = 0;
}

// Loaders, makers and the root survive. Assets held elsewhere live on, but the next load of their
// path makes a new object.
void Resources::Clear() {
    std::lock_guard lock(S().mutex);
    S().cache.clear();
    S().requiredFailures = 0;
}

}  // namespace engine
