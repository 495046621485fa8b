/*
 * Finds where a ray meets mesh colliders by testing triangles one by one, with no spatial index
 * and nothing kept between casts. RaycastAll checks the ray, makes its direction unit length and
 * walks the current world's loaded scenes. CastAgainst reduces each collider to its nearest
 * triangle, using Intersect for the geometry. Raycast takes the front of the sorted list, so it
 * costs as much as RaycastAll.
 */
#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/mesh_collider.h"

namespace engine {

namespace {

// Intersect leaves triangle at 0, and CastAgainst fills in the real number.
struct TriangleHit {
    float t;
    float u, v;  // barycentric weights of the second and third corners
    int triangle;
    Vector3 normal;
};

// Möller–Trumbore, both faces. `dir` is unit length, so t is a distance.
std::optional<TriangleHit> Intersect(Vector3 origin, Vector3 dir, Vector3 a, Vector3 b, Vector3 c) {
    const Vector3 e1 = b - a;
    const Vector3 e2 = c - a;
    const Vector3 n = Vector3::Cross(e1, e2);
    const float area2 = n.magnitude();
    // Written as a negated comparison so that a NaN area is rejected too.
    if (!(area2 > 0.0f)) return std::nullopt;  // degenerate triangle
    const Vector3 p = Vector3::Cross(dir, e2);
    const float det = Vector3::Dot(e1, p);
    // |det| is |n| times the cosine between the ray and the plane's normal: a ray within
    // a hair of the plane has no well-defined crossing.
    if (std::abs(det) <= 1e-7f * area2) return std::nullopt;
    const float inv = 1.0f / det;
    const Vector3 s = origin - a;
    const float u = Vector3::Dot(s, p) * inv;
    // u and v are weights inside the triangle only while both are at least 0 and their sum is at
    // most 1; points on an edge count as hits.
    if (u < 0.0f || u > 1.0f) return std::nullopt;
    const Vector3 q = Vector3::Cross(s, e1);
    const float v = Vector3::Dot(dir, q) * inv;
    if (v < 0.0f || u + v > 1.0f) return std::nullopt;
    const float t = Vector3::Dot(e2, q) * inv;
    // Drops crossings behind the origin, and NaN; an origin lying on the triangle hits at distance
    // 0.
    if (!(t >= 0.0f)) return std::nullopt;
    Vector3 normal = n / area2;
    // Either face can be hit, so the normal is turned against the ray whatever the winding.
    if (Vector3::Dot(normal, dir) > 0.0f) normal = -normal;
    return TriangleHit{t, u, v, 0, normal};
}

// The nearest triangle of the collider's mesh along the ray within maxDistance.
std::optional<RaycastHit> CastAgainst(MeshCollider& collider, Vector3 origin, Vector3 dir,
                                      float maxDistance) {
    const Mesh* mesh = collider.sharedMesh.get();
    if (!mesh) return std::nullopt;
    const std::vector<Vector3>& local = mesh->vertices();
    const std::vector<int>& tris = mesh->triangles();
    if (local.empty() || tris.size() < 3) return std::nullopt;

    const Matrix4x4 toWorld = collider.transform()->localToWorldMatrix();
    std::vector<Vector3> world(local.size());
    // Vertices go to world space, rather than the ray to local space, so t stays a world distance
    // under a scaled transform. Each cast pays for all the vertices of the mesh.
    for (std::size_t i = 0; i < local.size(); ++i) world[i] = toWorld.MultiplyPoint3x4(local[i]);

    std::optional<TriangleHit> best;
    const int vertexCount = static_cast<int>(world.size());
    // One or two indices left over at the end form no triangle and are ignored.
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        const int i0 = tris[i], i1 = tris[i + 1], i2 = tris[i + 2];
        // The vertices may have shrunk since the triangles were checked.
        if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= vertexCount || i1 >= vertexCount ||
            i2 >= vertexCount)
            continue;
        auto h = Intersect(origin, dir, world[i0], world[i1], world[i2]);
        // With equal distances the earlier triangle stays, so a hit on a shared edge gives the
        // same index each time.
        if (!h || h->t > maxDistance || (best && h->t >= best->t)) continue;
        h->triangle = static_cast<int>(i / 3);
        best = h;
    }
    if (!best) return std::nullopt;

    RaycastHit hit;
    hit.distance = best->t;
    hit.point = origin + dir * best->t;
    hit.normal = best->normal;
    hit.collider = &collider;
    hit.triangleIndex = best->triangle;
    const std::vector<Vector2>& uv = mesh->uv();
    // Coordinates are used only when there is one for each vertex; otherwise textureCoord keeps
    // its default. The corner indices were range-checked in the loop above. With u = 0.25 and v =
    // 0.25 the first corner weighs 0.5.
    if (uv.size() == local.size()) {
        const int* corner = &tris[static_cast<std::size_t>(best->triangle) * 3];
        const float w0 = 1.0f - best->u - best->v;
        hit.textureCoord = uv[corner[0]] * w0 + uv[corner[1]] * best->u + uv[corner[2]] * best->v;
    }
    return hit;
}

bool InMask(int layer, int layerMask) {
    // A shift by a negative count or by 32 or more is undefined, so such layers match no mask.
    if (layer < 0 || layer > 31) return false;
    return (static_cast<unsigned>(layerMask) >> layer) & 1u;
}

}  // namespace

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    std::vector<RaycastHit> hits;
    World* world = World::Current();
    if (!world) {
        LogError("Physics::RaycastAll(): no world is running");
        return hits;
    }
    const float length = ray.direction.magnitude();
    if (!(length > 0.0f) || !std::isfinite(length)) {
        LogError("Physics::RaycastAll(): the ray has no direction");
        return hits;
    }
    // An unusable distance gives an empty list without logging; infinity passes.
    if (std::isnan(maxDistance) || maxDistance < 0.0f) return hits;
    const Vector3 dir = ray.direction / length;

    for (Scene* scene : world->loadedScenes()) {
        if (!scene->isLoaded()) continue;
        for (const auto& root : scene->roots()) {
            // Only active objects are collected (inactive subtrees are skipped).
            for (MeshCollider* c : root->GetComponentsInChildren<MeshCollider>()) {
                if (!c->enabled || !InMask(c->sceneObject()->layer(), layerMask)) continue;
                if (auto h = CastAgainst(*c, ray.origin, dir, maxDistance)) hits.push_back(*h);
            }
        }
    }
    // Stable, so colliders at the same distance keep the order in which the scenes were walked.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance < b.distance;
    });
    return hits;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    std::vector<RaycastHit> hits = RaycastAll(ray, maxDistance, layerMask);
    if (hits.empty()) return false;
    hit = hits.front();
    return true;
}

}  // namespace engine
