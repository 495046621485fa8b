/*
 * Gives each constructed object, copies included, a fresh lifetime token and the next id from an
 * atomic counter; assignment copies the name alone, leaving id and token untouched.
 */
#include "engine/core/object.h"

#include <atomic>

namespace engine {
namespace {
std::atomic<int> g_nextId{1};
}

Object::Object() : token_(std::make_shared<int>(0)), id_(g_nextId++) {}
Object::Object(std::string name) : token_(std::make_shared<int>(0)), name_(std::move(name)), id_(g_nextId++) {}
Object::Object(const Object& other) : token_(std::make_shared<int>(0)), name_(other.name_), id_(g_nextId++) {}
Object& Object::operator=(const Object& other) {
    name_ = other.name_;
    return *this;
}
Object::~Object() = default;

}  // namespace engine
