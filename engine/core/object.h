// Base of scene objects, components and assets: a name, an instance id and a lifetime
// token that non-owning references (Ref<T>) watch.
#pragma once

#include <memory>
#include <string>

namespace engine {

class Object {
public:
    Object();
    explicit Object(std::string name);
    /// A copy is a new object: it gets its own id and lifetime token, and the name.
    Object(const Object& other);
    Object& operator=(const Object& other);
    virtual ~Object();

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int GetInstanceID() const { return id_; }

    /// Expires when the object is destroyed.
    std::weak_ptr<void> lifetime() const { return token_; }
    /// False once destruction has begun (the token has expired).
    bool alive() const { return token_ != nullptr; }

    /// Ends the lifetime (destruction has begun): every Ref to this object tests false from
    /// now on. Called by the world's destruction path and by asset owners.
    void ExpireLifetime() { token_.reset(); }

private:
    std::shared_ptr<int> token_;
    std::string name_;
    int id_;
};

}  // namespace engine
