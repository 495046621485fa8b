// Event<Args...>: persistent listeners set in data (a target object and a bound method)
// and runtime listeners added by code. Invoking calls the persistent ones first. A runtime
// listener lasts as long as the event, or until its owner object is destroyed, or until the
// Connection that Connect() returns is dropped. Events are raised on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ref.h"

namespace engine {

namespace detail {
/// What a connection and the event share about one runtime listener.
struct ListenerSlot {
    int id = 0;
    bool removed = false;
    bool owned = false;
    std::weak_ptr<void> owner;  // the owner's lifetime, when owned
    bool live() const { return !removed && !(owned && owner.expired()); }
};
}  // namespace detail

/// Removes a runtime listener when it is dropped (or disconnected). Hold it for as long as the
/// listener may be called; outliving the event is harmless.
class [[nodiscard]] Connection {
public:
    Connection() = default;
    Connection(Connection&& other) noexcept : slot_(std::move(other.slot_)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Disconnect();
            slot_ = std::move(other.slot_);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Disconnect(); }

    /// Removes the listener now; nothing happens if it has gone already.
    void Disconnect() {
        if (auto slot = slot_.lock()) slot->removed = true;
        slot_.reset();
    }
    /// True while the listener can still be called.
    bool connected() const {
        auto slot = slot_.lock();
        return slot && slot->live();
    }

private:
    template <class... A>
    friend class Event;
    explicit Connection(std::weak_ptr<detail::ListenerSlot> slot) : slot_(std::move(slot)) {}
    std::weak_ptr<detail::ListenerSlot> slot_;
};

template <class... Args>
class Event {
public:
    /// A listener from data: the call is made on `target` while it exists.
    struct PersistentCall {
        Ref<Object> target;
        std::string method;  // for diagnostics
        std::function<void(Object&, Args...)> invoke;
    };

    Event() = default;
    /// Copies the persistent listeners only; runtime listeners belong to the original.
    Event(const Event& o) : persistent(o.persistent) {}
    Event& operator=(const Event& o) {
        persistent = o.persistent;
        RemoveAllListeners();
        return *this;
    }
    /// Adds a runtime listener that lasts as long as the event; returns an id for RemoveListener.
    int AddListener(std::function<void(Args...)> fn) { return Add(nullptr, std::move(fn))->id; }
    /// Adds a runtime listener that ends when `owner` is destroyed; returns an id for
    /// RemoveListener.
    int AddListener(const Object& owner, std::function<void(Args...)> fn) {
        return Add(&owner, std::move(fn))->id;
    }
    /// Adds a runtime listener that ends when the returned connection is dropped.
    Connection Connect(std::function<void(Args...)> fn) {
        return Connection(Add(nullptr, std::move(fn)));
    }
    /// Adds a runtime listener that ends when the connection is dropped or `owner` is destroyed,
    /// whichever comes first.
    Connection Connect(const Object& owner, std::function<void(Args...)> fn) {
        return Connection(Add(&owner, std::move(fn)));
    }
    void RemoveListener(int id) {
        for (auto& l : runtime_)
            if (l->id == id) l->removed = true;
        Prune();
    }
    void RemoveAllListeners() {
        for (auto& l : runtime_) l->removed = true;
        runtime_.clear();
    }
    size_t GetPersistentEventCount() const { return persistent.size(); }

    void Invoke(Args... args) {
        // Listeners may add or remove listeners, destroy targets and owners, or destroy the
        // object that holds this event: copy both lists first (the copies keep each listener
        // alive while it runs), call by index, re-check each listener just before its call, and
        // touch no member once the first call has been made.
        Prune();
        const auto calls = persistent;
        const auto listeners = runtime_;
        for (size_t i = 0; i < calls.size(); ++i)
            if (Object* t = calls[i].target.Get()) calls[i].invoke(*t, args...);
        for (size_t i = 0; i < listeners.size(); ++i)
            if (listeners[i]->live()) listeners[i]->fn(args...);
    }

    std::vector<PersistentCall> persistent;

private:
    struct Listener : detail::ListenerSlot {
        std::function<void(Args...)> fn;
    };

    std::shared_ptr<Listener> Add(const Object* owner, std::function<void(Args...)> fn) {
        Prune();
        auto l = std::make_shared<Listener>();
        l->id = nextId_++;
        if (owner) {
            l->owned = true;
            l->owner = owner->lifetime();
        }
        l->fn = std::move(fn);
        runtime_.push_back(l);
        return l;
    }
    /// Forgets listeners that have ended (removed, disconnected, or their owner destroyed).
    void Prune() {
        std::erase_if(runtime_, [](const std::shared_ptr<Listener>& l) { return !l->live(); });
    }

    std::vector<std::shared_ptr<Listener>> runtime_;
    int nextId_ = 1;
};

}  // namespace engine
