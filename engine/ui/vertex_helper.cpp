/*
 * Keeps vertices and triangle indices in two growing lists that graphics append to and mesh
 * effects read or rewrite. Appended indices are shifted by the vertex count before the append, so
 * separate pieces can share one mesh. FillMesh finally splits the vertices into the separate
 * arrays a Mesh takes.
 */
#include "engine/ui/vertex_helper.h"

#include <string>

#include "engine/core/log.h"
#include "engine/render/mesh.h"

namespace engine {

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv) {
    UIVertex v;
    v.position = position;
    v.color = color;
    v.uv0 = uv;
    verts_.push_back(v);
}

void VertexHelper::AddTriangle(int a, int b, int c) {
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
}

void VertexHelper::AddUIVertexQuad(const UIVertex quad[4]) {
    const int start = currentVertCount();
    for (int i = 0; i < 4; ++i) verts_.push_back(quad[i]);
    // The two triangles share the diagonal from the first corner to the third: with 8 vertices
    // present they are 8, 9, 10 and 10, 11, 8.
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexStream(const std::vector<UIVertex>& verts,
                                     const std::vector<int>& indices) {
    const int start = currentVertCount();
    verts_.insert(verts_.end(), verts.begin(), verts.end());
    for (int i : indices) indices_.push_back(start + i);
}

void VertexHelper::AddUIVertexTriangleStream(const std::vector<UIVertex>& verts) {
    const int start = currentVertCount();
    verts_.insert(verts_.end(), verts.begin(), verts.end());
    // One or two leftover vertices are stored but get no triangle: seven vertices make two.
    // Writing i + 2 on the left also keeps an empty list from wrapping the unsigned size.
    for (size_t i = 0; i + 2 < verts.size(); i += 3)
        AddTriangle(start + int(i), start + int(i) + 1, start + int(i) + 2);
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(indices_.size());
    // Shared vertices are repeated, so a quad's four become six; indices outside the list are
    // skipped.
    for (int i : indices_)
        if (i >= 0 && i < currentVertCount()) stream.push_back(verts_[i]);
}

void VertexHelper::PopulateUIVertex(UIVertex& v, int i) const {
    if (i < 0 || i >= currentVertCount()) {
        LogError("VertexHelper::PopulateUIVertex(): index " + std::to_string(i) + " out of " +
                 std::to_string(currentVertCount()));
        return;
    }
    v = verts_[i];
}

void VertexHelper::SetUIVertex(const UIVertex& v, int i) {
    if (i < 0 || i >= currentVertCount()) {
        LogError("VertexHelper::SetUIVertex(): index " + std::to_string(i) + " out of " +
                 std::to_string(currentVertCount()));
        return;
    }
    verts_[i] = v;
}

void VertexHelper::Clear() {
    verts_.clear();
    indices_.clear();
    // Left set, it would keep the next graphic's colour out of its vertices.
    colorsFinal_ = false;
}

// Normals and tangents are not passed on.
void VertexHelper::FillMesh(Mesh& mesh) const {
    std::vector<Vector3> positions;
    std::vector<Vector2> uvs;
    std::vector<Color32> colours;
    positions.reserve(verts_.size());
    for (const auto& v : verts_) {
        positions.push_back(v.position);
        uvs.push_back(v.uv0);
        colours.push_back(v.color);
    }
    mesh.Clear();
    mesh.SetVertices(std::move(positions));
    mesh.SetUVs(std::move(uvs));
    mesh.SetColors32(std::move(colours));
    mesh.SetTriangles(indices_);
}

}  // namespace engine
