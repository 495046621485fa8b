// Collects the vertices and triangles a graphic emits while its mesh is built, so that
// mesh effects can read and rewrite them before the renderer batches them.
#pragma once

#include <vector>

#include "engine/core/math.h"

namespace engine {

class Mesh;

/// One UI vertex in the graphic's local space.
struct UIVertex {
    Vector3 position;
    /// Multiplied by the graphic's colour when the frame is drawn, unless a mesh effect
    /// marked the colours final (see VertexHelper::MarkColorsFinal).
    Color32 color{255, 255, 255, 255};
    Vector2 uv0;
    Vector3 normal{0, 0, -1};
    Vector4 tangent{1, 0, 0, -1};

    static UIVertex simpleVert() { return {}; }
};

class VertexHelper {
public:
    int currentVertCount() const { return static_cast<int>(verts_.size()); }
    int currentIndexCount() const { return static_cast<int>(indices_.size()); }

    void AddVert(const UIVertex& v) { verts_.push_back(v); }
    void AddVert(Vector3 position, Color32 color, Vector2 uv);
    /// A triangle of vertex indices (counter-clockwise seen from -z is front-facing).
    void AddTriangle(int a, int b, int c);
    /// Four vertices in the order bottom-left, top-left, top-right, bottom-right.
    void AddUIVertexQuad(const UIVertex quad[4]);
    /// Appends vertices with triangles indexing into them (indices relative to `verts`).
    void AddUIVertexStream(const std::vector<UIVertex>& verts, const std::vector<int>& indices);
    /// Appends a triangle list: every three vertices make one triangle.
    void AddUIVertexTriangleStream(const std::vector<UIVertex>& verts);
    /// The triangles expanded into a list of three vertices each.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;

    /// Reads vertex `i` into `v`; a bad index logs and leaves `v` alone.
    void PopulateUIVertex(UIVertex& v, int i) const;
    /// Replaces vertex `i`; a bad index logs.
    void SetUIVertex(const UIVertex& v, int i);
    /// Empties the mesh; its colours are no longer final.
    void Clear();

    /// A mesh effect that wrote the colours a vertex shows (with the graphic's colour already
    /// in them) says so: the renderer then multiplies only the graphic's transition tint into
    /// them, not its colour a second time.
    void MarkColorsFinal() { colorsFinal_ = true; }
    bool colorsFinal() const { return colorsFinal_; }

    const std::vector<UIVertex>& vertices() const { return verts_; }
    std::vector<UIVertex>& vertices() { return verts_; }
    const std::vector<int>& indices() const { return indices_; }

    /// Copies positions, uvs, colours and triangles into a mesh.
    void FillMesh(Mesh& mesh) const;

private:
    std::vector<UIVertex> verts_;
    std::vector<int> indices_;
    bool colorsFinal_ = false;
};

}  // namespace engine
