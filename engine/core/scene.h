// A loaded scene and the handle by which code names it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace engine {

class SceneObject;

class Scene {
public:
    Scene(int id, std::string name);
    ~Scene();
    int id() const { return id_; }
    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }

    void AddRoot(std::unique_ptr<SceneObject> object);
    std::unique_ptr<SceneObject> TakeRoot(SceneObject* object);

private:
    friend class World;
    int id_;
    std::string name_;
    bool loaded_ = false;  // set when its objects are live
    std::vector<std::unique_ptr<SceneObject>> roots_;
};

/// Names a scene of the world; stays cheap to copy. Equal when naming the same scene.
class SceneHandle {
public:
    SceneHandle() = default;
    explicit SceneHandle(int id) : id_(id) {}
    /// True while the scene is in the world: loaded, or read with its activation held back
    /// (a hook run between a new scene and the old one checks and compares it then).
    bool IsValid() const;
    /// True once the scene's objects are live, until it is unloaded.
    bool isLoaded() const;
    /// The scene's name; empty once it has been unloaded.
    std::string name() const;
    std::vector<SceneObject*> GetRootGameObjects() const;
    int rootCount() const;
    int id() const { return id_; }
    bool operator==(const SceneHandle& o) const { return IsValid() && o.IsValid() && id_ == o.id_; }
    bool operator!=(const SceneHandle& o) const { return !(*this == o); }

private:
    int id_ = 0;
};

}  // namespace engine
