// Ref<T>: a non-owning reference that tests false once its target has been destroyed.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

#include "engine/core/object.h"

namespace engine {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}  // NOLINT: a null ref reads like a null pointer
    Ref(T* target) : ptr_(target) {  // NOLINT: refs are made from pointers everywhere
        if (target) life_ = static_cast<const Object*>(target)->lifetime();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}  // NOLINT
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const std::shared_ptr<U>& other) : Ref(static_cast<T*>(other.get())) {}  // NOLINT

    /// The target, or null when there is none or it has been destroyed.
    T* Get() const { return life_.expired() ? nullptr : ptr_; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    operator T*() const { return Get(); }  // NOLINT: lets a Ref pass where a pointer is taken

    /// The target cast to U, or null when it is absent or of another kind.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

    void Reset() {
        ptr_ = nullptr;
        life_.reset();
    }

    template <class U>
    bool operator==(const Ref<U>& o) const {
        return Get() == o.Get();
    }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* p) const { return Get() == p; }

private:
    T* ptr_ = nullptr;
    std::weak_ptr<void> life_;
};

}  // namespace engine
