/*
 * Converts between local and world pose by recursing up the chain of parents. The parent is looked
 * up through the owning SceneObject each time, so the tree links live in one place and the
 * hierarchy methods forward there. A transform without an owner or parent treats its local values
 * as world values.
 */
#include "engine/core/transform.h"

#include "engine/core/scene_object.h"

namespace engine {

Matrix4x4 Transform::localMatrix() const {
    return Matrix4x4::TRS(localPosition(), localRotation_, localScale_);
}

Matrix4x4 Transform::localToWorldMatrix() const {
    // Within a pass the parent's matrix is kept: a walk down the tree multiplies once a level.
    return world_.Get([this] {
        const Transform* p = parent();
        return p ? p->localToWorldMatrix() * localMatrix() : localMatrix();
    });
}

Vector3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->TransformPoint(localPosition()) : localPosition();
}

void Transform::SetPosition(Vector3 world) {
    const Transform* p = parent();
    SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

Quaternion Transform::rotation() const {
    const Transform* p = parent();
    return p ? p->rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quaternion world) {
    const Transform* p = parent();
    // Undoes the parent's turn: with the parent at 90 degrees about y, a world turn of 120 about y
    // is stored as 30.
    SetLocalRotation(p ? Quaternion::Inverse(p->rotation()) * world : world);
}

// Multiplies scales axis by axis and ignores rotation: x scales of 2 and 3 give 6.
Vector3 Transform::lossyScale() const {
    const Transform* p = parent();
    if (!p) return localScale_;
    const Vector3 ps = p->lossyScale();
    return {ps.x * localScale_.x, ps.y * localScale_.y, ps.z * localScale_.z};
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
    const Vector3 d = target - position();
    // A target at this very position gives no direction, so the rotation is kept.
    if (d.sqrMagnitude() > 0) SetRotation(Quaternion::LookRotation(d, worldUp));
}

Transform* Transform::parent() const {
    SceneObject* o = sceneObject();
    return o && o->parent() ? o->parent()->transform() : nullptr;
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (SceneObject* o = sceneObject())
        o->SetParent(p ? p->sceneObject() : nullptr, worldPositionStays);
}

size_t Transform::childCount() const {
    return sceneObject() ? sceneObject()->childCount() : 0;
}

Transform* Transform::GetChild(size_t index) const {
    SceneObject* c = sceneObject() ? sceneObject()->GetChild(index) : nullptr;
    return c ? c->transform() : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
    SceneObject* c = sceneObject() ? sceneObject()->FindChild(path) : nullptr;
    return c ? c->transform() : nullptr;
}

int Transform::GetSiblingIndex() const {
    return sceneObject() ? sceneObject()->GetSiblingIndex() : 0;
}
void Transform::SetSiblingIndex(int index) {
    if (sceneObject()) sceneObject()->SetSiblingIndex(index);
}
void Transform::SetAsLastSibling() {
    // The huge index relies on SceneObject::SetSiblingIndex clamping it to the end of the list.
    if (SceneObject* o = sceneObject()) o->SetSiblingIndex(1 << 30);
}

}  // namespace engine
