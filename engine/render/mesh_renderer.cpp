#include "engine/render/mesh_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <span>

#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_impostor.h"

namespace engine {
namespace {

/// How far, in pixels, the full surface may stand from the level drawn in its place, seen at
/// the distance of the mesh's middle: a level's error is its worst vertex (a gully floor,
/// say), so two pixels there keep the outline and the light as they were (compared on
/// screenshots of the mountain at each change of level).
constexpr float kLevelErrorPixels = 2.0f;

constexpr float kHalfPi = 1.5707963f;
/// Rounding, and the sink's own tilt over a box (a little over what it can be).
constexpr float kTiltAllowance = 0.02f;

/// How long the transform makes a unit along each of the mesh's axes.
std::array<float, 3> AxisLengths(const Matrix4x4& m) {
    return {Vector3(m.at(0, 0), m.at(1, 0), m.at(2, 0)).magnitude(),
            Vector3(m.at(0, 1), m.at(1, 1), m.at(2, 1)).magnitude(),
            Vector3(m.at(0, 2), m.at(1, 2), m.at(2, 2)).magnitude()};
}

/// True when every face of `part` is turned away from `eye` (both in the mesh's space), with
/// room for a shader that tilts faces as it sinks them by up to `sink`.
bool FacesAway(const MeshPart& part, Vector3 eye, float sink) {
    if (part.normalSpread >= kHalfPi) return false;
    const Vector3 toPart = part.bounds.center - eye;
    const float distance = toPart.magnitude(), radius = part.bounds.extents.magnitude() + sink;
    if (distance <= radius) return false;
    // A face is turned away when the way to any of its points lies within a right angle of
    // its normal: the normal strays up to the spread from the axis, the way to a point up to
    // the box's angular radius from the way to its centre, plus a little for the tilt.
    const float axisAngle =
        std::acos(std::clamp(Vector3::Dot(toPart / distance, part.normalAxis), -1.0f, 1.0f));
    const float tilt = kTiltAllowance + 2 * sink / std::max(distance - radius, 1.0f);
    return axisAngle + std::asin(radius / distance) + part.normalSpread + tilt < kHalfPi;
}

}  // namespace

MeshRenderer::MeshRenderer() = default;
MeshRenderer::~MeshRenderer() = default;

std::shared_ptr<Material> MeshRenderer::material() {
    if (instance_ && sharedMaterial == instance_) return instance_;
    instance_ =
        sharedMaterial ? std::make_shared<Material>(*sharedMaterial) : std::make_shared<Material>();
    sharedMaterial = instance_;
    return instance_;
}

bool MeshRenderer::isTransparent() const {
    return sharedMaterial && sharedMaterial->blend != BlendMode::Opaque;
}

Vector3 MeshRenderer::sortPosition() const {
    const Transform* t = transform();
    const Vector3 local = sharedMesh ? sharedMesh->bounds().center : Vector3{};
    return t ? t->TransformPoint(local) : local;
}

void MeshRenderer::UpdateCache(const DrawView& view) {
    if (!impostor) {
        impostor_.reset();
        return;
    }
    if (!impostor_) impostor_ = std::make_unique<MeshImpostor>();
    impostor_->Update(*this, view);
}

bool MeshRenderer::PrepareDraw(DrawCall& call, const DrawView& view) {
    if (impostor && impostor_ && impostor_->Serves(view))
        return impostor_->PrepareDraw(call, view.depthUnshared);
    return PrepareMeshDraw(call, view);
}

void MeshRenderer::OnDisable() {
    if (impostor_) impostor_->Release();
}

float MeshRenderer::SunkBox(const Bounds& bounds, const Matrix4x4& model, Vector3 eye, Vector3& lo,
                            Vector3& hi) const {
    lo = {1e30f, 1e30f, 1e30f};
    hi = {-1e30f, -1e30f, -1e30f};
    float farthest = 0;
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 e = bounds.extents;
        const Vector3 p = model.MultiplyPoint3x4(bounds.center + Vector3(corner & 1 ? e.x : -e.x,
                                                                         corner & 2 ? e.y : -e.y,
                                                                         corner & 4 ? e.z : -e.z));
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        const float dx = p.x - eye.x, dz = p.z - eye.z;
        farthest = std::max(farthest, dx * dx + dz * dz);
    }
    const float sink = sinkPerSquareUnit > 0 ? sinkPerSquareUnit * farthest : 0;
    lo.y -= sink;
    return sink;
}

int MeshRenderer::LevelFor(const DrawView& view) const {
    // The coarsest level whose error stays under the limit at the mesh's size on screen: its
    // size in pixels at its middle's distance, in the view's pixels.
    if (!sharedMesh || sharedMesh->levelCount() == 0 || view.viewportHeight <= 0) return 0;
    const Transform* t = transform();
    const Matrix4x4 m = t ? t->localToWorldMatrix() : Matrix4x4::identity();
    const auto axes = AxisLengths(m);
    const float scale = *std::max_element(axes.begin(), axes.end());
    const Vector3 middle = m.MultiplyPoint3x4(sharedMesh->bounds().center);
    const float perUnit = view.PixelsPerUnit(Vector3::Distance(view.eye, middle)) * scale;
    return perUnit > 0 ? sharedMesh->LevelFor(kLevelErrorPixels / perUnit) : 0;
}

bool MeshRenderer::PrepareMeshDraw(DrawCall& call, const DrawView& view, int level) {
    if (!sharedMesh || !sharedMaterial) return false;
    call.mesh = sharedMesh->GetNativeMesh();
    if (!call.mesh) return false;
    sharedMaterial->ApplyTo(call);
    if (const Transform* t = transform()) call.model = t->localToWorldMatrix();
    // A mirroring transform (an odd number of negative scales) turns front faces into back
    // faces on screen: swap the culled side so the mesh still shows its front.
    const Matrix4x4& m = call.model;
    const float det = m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
                      m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
                      m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
    const bool backCulled = call.cull == CullMode::Back;
    if (det < 0 && call.cull != CullMode::Off)
        call.cull = call.cull == CullMode::Back ? CullMode::Front : CullMode::Back;
    if (level < 0) level = LevelFor(view);
    level = std::clamp(level, 0, sharedMesh->levelCount());
    // A mesh with levels uploads them after its own triangles: draw one level's range only.
    if (sharedMesh->levelCount() > 0)
        sharedMesh->LevelRange(level, call.indexStart, call.indexCount);
    return ChooseParts(call, view, level, backCulled);
}

bool MeshRenderer::ChooseParts(DrawCall& call, const DrawView& view, int level,
                               bool backCulled) const {
    const std::span<const MeshPart> parts = sharedMesh->parts(level);
    if (parts.empty() || view.orthographic) return true;
    const Matrix4x4& model = call.model;
    const Matrix4x4 clip = view.projection * view.view;
    // Seen from the mesh: the eye, for the faces turned away (the culled side is the mesh's
    // back whatever the transform mirrors).
    const Vector3 eye = model.inverse().MultiplyPoint3x4(view.eye);
    const auto axes = AxisLengths(model);
    const float shortest = *std::min_element(axes.begin(), axes.end());
    call.runs.clear();
    size_t drawn = 0;
    for (const MeshPart& part : parts) {
        Vector3 lo, hi;
        const float sink = SunkBox(part.bounds, model, view.eye, lo, hi);
        // Outside the view: every corner beyond one and the same side of the clip volume.
        int outside[5] = {0, 0, 0, 0, 0};
        for (int corner = 0; corner < 8; ++corner) {
            const Vector4 q = clip * Vector4(corner & 1 ? hi.x : lo.x, corner & 2 ? hi.y : lo.y,
                                             corner & 4 ? hi.z : lo.z, 1);
            outside[0] += q.x < -q.w;
            outside[1] += q.x > q.w;
            outside[2] += q.y < -q.w;
            outside[3] += q.y > q.w;
            outside[4] += q.z > q.w;
        }
        if (std::find(std::begin(outside), std::end(outside), 8) != std::end(outside)) continue;
        // The sink in the mesh's units, at the most it can be.
        if (backCulled && shortest > 0 && FacesAway(part, eye, sink / shortest)) continue;
        ++drawn;
        if (!call.runs.empty() && call.runs.back().first + call.runs.back().second == part.start)
            call.runs.back().second += part.count;
        else
            call.runs.emplace_back(part.start, part.count);
    }
    if (drawn == parts.size()) call.runs.clear();  // the level's one range
    return drawn > 0;
}

}  // namespace engine
