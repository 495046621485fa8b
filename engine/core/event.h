// Event<Args...>: persistent listeners set in data (a target object and a bound method)
// and runtime listeners added by code. Invoking calls the persistent ones first.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ref.h"

namespace engine {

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
        runtime_.clear();
        return *this;
    }

    /// Adds a runtime listener; returns an id for RemoveListener.
    int AddListener(std::function<void(Args...)> fn) {
        runtime_.push_back({nextId_, std::move(fn)});
        return nextId_++;
    }
    void RemoveListener(int id) {
        for (auto it = runtime_.begin(); it != runtime_.end(); ++it)
            if (it->first == id) {
                runtime_.erase(it);
                return;
            }
    }
    void RemoveAllListeners() { runtime_.clear(); }
    size_t GetPersistentEventCount() const { return persistent.size(); }

    void Invoke(Args... args) {
        // Listeners may add or remove listeners or destroy targets: call over copies.
        auto calls = persistent;
        for (auto& c : calls)
            if (Object* t = c.target.Get()) c.invoke(*t, args...);
        auto rt = runtime_;
        for (auto& r : rt) r.second(args...);
    }

    std::vector<PersistentCall> persistent;

private:
    std::vector<std::pair<int, std::function<void(Args...)>>> runtime_;
    int nextId_ = 1;
};

}  // namespace engine
