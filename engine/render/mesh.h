// Triangle mesh asset: vertex streams and indices kept on the CPU (ray casts read them)
// and uploaded to the current device when a draw asks for them after a change. A mesh that
// can be made again (a generated one) lets its CPU copy go once it is on the GPU.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/graphics_device.h"

namespace engine {

/// Axis-aligned box by centre and half size.
struct Bounds {
    Vector3 center, extents;
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    bool operator==(const Bounds&) const = default;
};

/// A coarser stand-in for a mesh over its own vertices: fewer triangles, and how far (in
/// the mesh's units) the full surface lies from it at most.
struct MeshLevel {
    std::vector<int> triangles;
    float error = 0;
};

/// A run of one level's triangles that lie close together, drawn or left out as a whole
/// (when it lies outside the view, or every face of it faces away).
struct MeshPart {
    int start = 0, count = 0;  ///< in the uploaded indices (as LevelRange counts them)
    Bounds bounds;             ///< of its triangles' vertices
    /// Every face's normal (by its winding: counter-clockwise seen from the front) lies
    /// within `normalSpread` radians of `normalAxis`; a spread over pi/2 faces every way.
    Vector3 normalAxis;
    float normalSpread = 4;
};

class Mesh : public Object {
public:
    Mesh();
    explicit Mesh(std::string name);

    const std::vector<Vector3>& vertices() const { return Restored().vertices_; }
    const std::vector<Vector3>& normals() const { return Restored().normals_; }
    const std::vector<Vector2>& uv() const { return Restored().uv_; }
    const std::vector<Color32>& colors32() const { return Restored().colors_; }
    /// Vertex colours as floats (stored as 8-bit channels).
    std::vector<Color> colors() const;
    const std::vector<int>& triangles() const { return Restored().triangles_; }
    int vertexCount() const { return released_ ? releasedVertices_ : int(vertices_.size()); }

    /// Lets the CPU copy of the streams and indices go each time the mesh has been uploaded
    /// to a device that draws (a GPU holds it then): `remake` makes this same mesh again for
    /// a read or an upload to another device. Any change keeps the CPU copy from then on.
    void KeepOnDeviceOnly(std::function<Mesh()> remake);
    /// False while the CPU copy is let go (the next read makes it again).
    bool hasCpuCopy() const { return !released_; }

    void SetVertices(std::vector<Vector3> vertices);
    /// Every stream other than vertices is either empty or one entry per vertex by draw time.
    void SetNormals(std::vector<Vector3> normals);
    void SetUVs(std::vector<Vector2> uv);
    void SetColors(std::span<const Color> colors);
    void SetColors32(std::vector<Color32> colors);
    /// Triangle list, three indices each; rejected (logged) when the count is not a multiple
    /// of 3 or an index is outside the vertices.
    bool SetTriangles(std::vector<int> triangles);
    /// Empties every stream.
    void Clear();

    /// Levels of detail, each coarser than the one before (larger errors), drawn in place of
    /// the triangles when the nearest point is far enough for the error to stay under a
    /// pixel. Rejected (logged) when a level's indices are not whole triangles of these
    /// vertices. New vertices or triangles forget the levels, which described another
    /// surface.
    bool SetLevels(std::vector<MeshLevel> levels);
    const std::vector<MeshLevel>& levels() const { return Restored().levels_; }
    /// How many levels there are (without making a let-go CPU copy again).
    int levelCount() const { return int(levels_.size()); }
    /// The coarsest level (0: the triangles, k: levels()[k - 1]) whose error is at most
    /// `maxError` mesh units.
    int LevelFor(float maxError) const;
    /// Where level `level` (as LevelFor counts) lies in the uploaded indices.
    void LevelRange(int level, int& indexStart, int& indexCount) const;

    /// Sorts the triangles of every level (the full one too) into the cells of a `cells` x
    /// `cells` grid over the bounds seen from above (x and z), each cell a part: a renderer
    /// leaves out the parts it need not draw. New vertices, triangles or levels forget them.
    void SplitIntoParts(int cells);
    /// The parts of level `level` (as LevelFor counts), in index order; none when unsplit.
    std::span<const MeshPart> parts(int level) const;

    /// Recomputes bounds from the vertices (SetVertices does it too).
    void RecalculateBounds();
    const Bounds& bounds() const { return bounds_; }
    /// Smooth normals from the triangles (area-weighted average per vertex).
    void RecalculateNormals();
    /// Hints that the mesh changes most frames (UI, text): streamed GPU buffers.
    void MarkDynamic() { dynamic_ = true; }
    bool isDynamic() const { return dynamic_; }
    /// Bumped by every change; an upload happens when it differs from the uploaded one.
    uint64_t version() const { return version_; }

    /// The mesh on the current device, uploaded if it changed; none when the mesh is empty
    /// or inconsistent (logged once per change).
    MeshHandle GetNativeMesh();

    /// A `width` x `height` rectangle centred on the origin in the x/y plane, facing -z
    /// (normals 0,0,-1; counter-clockwise seen from -z), uv 0..1 from the bottom-left.
    static Mesh Quad(float width, float height);
    /// A `width` (x) by `depth` (z) grid centred on the origin in the x/z plane, facing +y
    /// (counter-clockwise seen from above), `segments` cells a side, uv 0..1 with u along
    /// +x and v along +z.
    static Mesh Plane(float width, float depth, int segments = 1);
    /// Parses a Wavefront OBJ (v, vt, vn, f; polygons are fanned into triangles; other
    /// statements are ignored); coordinates are taken as written. Nullopt with the line and
    /// reason in `error` on bad data.
    static std::optional<Mesh> FromObj(std::string_view text, std::string* error = nullptr);

private:
    void Changed() { ++version_; }
    /// The mesh with its CPU copy made again if it was let go.
    const Mesh& Restored() const;
    /// Before a change: the CPU copy made again and kept from now on.
    void Own();
    void Release();

    // Mutable: a let-go CPU copy is made again by a read.
    mutable std::vector<Vector3> vertices_, normals_;
    mutable std::vector<Vector2> uv_;
    mutable std::vector<Color32> colors_;
    mutable std::vector<int> triangles_;
    mutable std::vector<MeshLevel> levels_;
    std::function<Mesh()> remake_;
    mutable bool released_ = false;
    int releasedVertices_ = 0;
    std::vector<int> releasedIndexCounts_;      // the triangles', then each level's
    std::vector<std::vector<MeshPart>> parts_;  // one list a level, the full one first
    Bounds bounds_;
    bool dynamic_ = false;
    uint64_t version_ = 1;
    uint64_t uploadedVersion_ = 0;
    bool uploadOk_ = false;
    DeviceBinding<MeshHandle> gpu_;
};

}  // namespace engine
