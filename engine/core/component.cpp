/*
 * Answers a component's queries through its owner and the type registry, with a fallback for a
 * detached component or an unregistered type.
 */
#include "engine/core/component.h"

#include "engine/core/scene_object.h"
#include "engine/core/type_registry.h"

namespace engine {

Transform* Component::transform() const {
    return owner_ ? owner_->transform() : nullptr;
}

const std::string& Component::objectName() const {
    // Static because the function returns a reference.
    static const std::string kNone = "(detached)";
    return owner_ ? owner_->name() : kNone;
}

std::string Component::typeName() const {
    if (const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(typeid(*this))))
        return info->name;
    return TypeRegistry::CppName(typeid(*this));
}

}  // namespace engine
