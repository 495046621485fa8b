/*
 * Keeps a triangle mesh's streams on the CPU, uploads them to the current device on demand, and
 * can drop the CPU copy once a drawing device holds the data. Setters take the data back with Own,
 * replace it and bump the version; GetNativeMesh compares that version with the uploaded one to
 * decide whether to check and send the streams again. Vertices go in before triangles and levels,
 * because indices are checked against the current vertex count. The full triangles and the coarser
 * levels share one index buffer in that order, which LevelRange, SplitIntoParts and the upload all
 * have to agree on. Ready-made shapes and an OBJ reader build meshes through the same setters.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>

#include "engine/core/log.h"

namespace engine {
namespace {

// The tokens are views into `line`, so they are valid only as long as its text. Runs of spaces and
// tabs count as one separator: "v  1 2" gives "v", "1" and "2", with no empty token between.
std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole token has to be a number, so "1.5x" fails although from_chars reads its start. The
// finite check is needed because from_chars also accepts "inf" and "nan". `out` may have been
// written even when the result is false.
bool ParseFloat(std::string_view s, float& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end && std::isfinite(out);
}

// Fails on trailing characters, on an empty token, on a leading '+' and on values that overflow
// int.
bool ParseInt(std::string_view s, int& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

}  // namespace

Mesh::Mesh() : Object("Mesh") {}
Mesh::Mesh(std::string name) : Object(std::move(name)) {}

std::vector<Color> Mesh::colors() const {
    std::vector<Color> out;
    // Calling colors32() here also brings back a let-go CPU copy; the loop below reads colors_
    // directly and relies on that having happened.
    out.reserve(colors32().size());
    for (const Color32& c : colors_) out.push_back(Color(c));
    return out;
}

// Own first restores the data through any earlier `remake`, and only then is the new one stored.
// Nothing is freed here: that waits for the next successful upload in GetNativeMesh.
void Mesh::KeepOnDeviceOnly(std::function<Mesh()> remake) {
    Own();
    remake_ = std::move(remake);
}

// Refills the streams from remake_ and keeps remake_, so a later upload may release them again.
// The version stays the same, since the device's data is still current. Bounds, parts and level
// errors are kept from before and only counts are compared, so the remake must also give the same
// vertices and the same index order, including any sorting by SplitIntoParts.
const Mesh& Mesh::Restored() const {
    if (!released_) return *this;
    // Cleared before the outcome is known, so a remake that does not match is logged once and not
    // run again by each read.
    released_ = false;
    Mesh again = remake_();
    // The remake is the same generator with the same settings: anything else is a fault.
    bool same = int(again.vertices_.size()) == releasedVertices_ &&
                again.levels_.size() == levels_.size() &&
                int(again.triangles_.size()) == releasedIndexCounts_[0];
    // releasedIndexCounts_ holds the full triangles at 0, so level k of levels_ is at k + 1.
    for (size_t k = 0; same && k < levels_.size(); ++k)
        same = int(again.levels_[k].triangles.size()) == releasedIndexCounts_[k + 1];
    if (!same) {
        LogError("Mesh::Restored(): mesh '" + name() +
                 "' was made again differently; its CPU copy stays empty");
        return *this;
    }
    vertices_ = std::move(again.vertices_);
    normals_ = std::move(again.normals_);
    uv_ = std::move(again.uv_);
    colors_ = std::move(again.colors_);
    triangles_ = std::move(again.triangles_);
    for (size_t k = 0; k < levels_.size(); ++k)
        levels_[k].triangles = std::move(again.levels_[k].triangles);
    return *this;
}

// The restore has to come first because it calls remake_. Dropping remake_ afterwards is what
// keeps the CPU copy: its contents are about to differ from what the remake would give.
void Mesh::Own() {
    Restored();
    remake_ = {};
}

// Records the sizes before emptying, so vertexCount and LevelRange can answer without a restore.
// The levels_ entries stay with their errors, which LevelFor and levelCount read.
void Mesh::Release() {
    releasedVertices_ = int(vertices_.size());
    releasedIndexCounts_.assign(1, int(triangles_.size()));
    for (const MeshLevel& level : levels_)
        releasedIndexCounts_.push_back(int(level.triangles.size()));
    // Swapping with a temporary gives the memory back; clear() would keep the capacity.
    std::vector<Vector3>().swap(vertices_);
    std::vector<Vector3>().swap(normals_);
    std::vector<Vector2>().swap(uv_);
    std::vector<Color32>().swap(colors_);
    std::vector<int>().swap(triangles_);
    for (MeshLevel& level : levels_) std::vector<int>().swap(level.triangles);
    released_ = true;
}

// The levels and parts go because they describe the old surface, while normals, uvs, colours and
// triangles stay as they are. Whether those still fit the new vertex count is checked in
// GetNativeMesh.
void Mesh::SetVertices(std::vector<Vector3> vertices) {
    Own();
    vertices_ = std::move(vertices);
    levels_.clear();
    parts_.clear();
    RecalculateBounds();
    Changed();
}

// The count is not checked here, so streams can be set in any order; GetNativeMesh compares it
// with the vertices.
void Mesh::SetNormals(std::vector<Vector3> normals) {
    Own();
    normals_ = std::move(normals);
    Changed();
}

void Mesh::SetUVs(std::vector<Vector2> uv) {
    Own();
    uv_ = std::move(uv);
    Changed();
}

void Mesh::SetColors(std::span<const Color> colors) {
    Own();
    colors_.clear();
    colors_.reserve(colors.size());
    for (const Color& c : colors) colors_.push_back(Color32(c));
    Changed();
}

void Mesh::SetColors32(std::vector<Color32> colors) {
    Own();
    colors_ = std::move(colors);
    Changed();
}

// All checks run before Own, so a rejected list leaves the mesh untouched, including a let-go CPU
// copy. An empty list is accepted.
bool Mesh::SetTriangles(std::vector<int> triangles) {
    if (triangles.size() % 3 != 0) {
        LogError("Mesh::SetTriangles(): " + std::to_string(triangles.size()) +
                 " indices is not a whole number of triangles");
        return false;
    }
    for (int index : triangles) {
        if (index < 0 || index >= vertexCount()) {
            LogError("Mesh::SetTriangles(): index " + std::to_string(index) + " is outside the " +
                     std::to_string(vertexCount()) + " vertices");
            return false;
        }
    }
    Own();
    triangles_ = std::move(triangles);
    levels_.clear();
    parts_.clear();
    Changed();
    return true;
}

// All levels are checked before anything changes, so one bad level rejects the whole list. An
// empty list is valid and removes the levels.
bool Mesh::SetLevels(std::vector<MeshLevel> levels) {
    for (size_t k = 0; k < levels.size(); ++k) {
        const std::vector<int>& t = levels[k].triangles;
        const bool whole = t.size() % 3 == 0 && !t.empty();
        const bool inside =
            std::all_of(t.begin(), t.end(), [this](int i) { return i >= 0 && i < vertexCount(); });
        // Written as !(error >= 0) so that a NaN error is rejected as well as a negative one.
        if (!whole || !inside || !(levels[k].error >= 0)) {
            LogError("Mesh::SetLevels(): level " + std::to_string(k + 1) + " of mesh '" + name() +
                     "' is not whole triangles of its " + std::to_string(vertexCount()) +
                     " vertices with an error of 0 or more");
            return false;
        }
    }
    Own();
    levels_ = std::move(levels);
    // parts_ has one list for each level, so a new set of levels makes them all stale.
    parts_.clear();
    Changed();
    return true;
}

// Reorders each index list so that a cell's triangles are contiguous, then describes each run as a
// part. The reordering changes what has to be uploaded, hence Changed at the end. With `cells`
// below 1 or no triangles, it only forgets the old parts.
void Mesh::SplitIntoParts(int cells) {
    Own();
    parts_.clear();
    if (cells < 1 || triangles_.empty()) return;
    const Vector3 low = bounds_.min(), size = bounds_.extents * 2;
    // The cell comes from the triangle's centroid, so each triangle lands in exactly one cell even
    // when it crosses a border. Cells are numbered row by row along z: with 4 cells a side, column
    // 1 of row 2 is 2 * 4 + 1 = 9.
    auto cellOf = [&](const int* t) {
        const Vector3 c =
            (vertices_[size_t(t[0])] + vertices_[size_t(t[1])] + vertices_[size_t(t[2])]) / 3;
        // The clamp takes in the far edge: with 4 cells over 0 to 10, 2.5 gives 1, but 10 gives 4
        // and is brought back to 3. A flat extent puts everything in cell 0 instead of dividing by
        // zero.
        auto along = [cells](float v, float lowest, float extent) {
            return extent > 0 ? std::clamp(int((v - lowest) / extent * float(cells)), 0, cells - 1)
                              : 0;
        };
        return along(c.z, low.z, size.z) * cells + along(c.x, low.x, size.x);
    };
    auto faceNormal = [&](const int* t) {
        const Vector3 &a = vertices_[size_t(t[0])], &b = vertices_[size_t(t[1])],
                      &c = vertices_[size_t(t[2])];
        // Towards the front, as RecalculateNormals has it in our left-handed space.
        return Vector3::Cross(c - a, b - a).normalized();
    };
    // Carries on across the calls to split, so parts of level 1 begin after the full triangles:
    // with 300 full indices its first part starts at 300. This must match the order in which
    // GetNativeMesh appends the levels.
    int start = 0;  // where the level's indices begin in the uploaded ones
    auto split = [&](std::vector<int>& triangles) {
        const size_t n = triangles.size() / 3;
        std::vector<int> cell(n);
        for (size_t i = 0; i < n; ++i) cell[i] = cellOf(&triangles[3 * i]);
        std::vector<size_t> order(n);
        for (size_t i = 0; i < n; ++i) order[i] = i;
        // Sorts triangle numbers rather than indices; being stable, it keeps the earlier order
        // within a cell.
        std::stable_sort(order.begin(), order.end(),
                         [&cell](size_t a, size_t b) { return cell[a] < cell[b]; });
        std::vector<int> sorted;
        sorted.reserve(triangles.size());
        std::vector<MeshPart> parts;
        // Each pass takes one run of equal cells and moves k past it, so empty cells produce no
        // part.
        for (size_t k = 0; k < n;) {
            const int here = cell[order[k]];
            const size_t first = k;
            Vector3 lo = vertices_[size_t(triangles[3 * order[k]])], hi = lo, sum;
            for (; k < n && cell[order[k]] == here; ++k) {
                const int* t = &triangles[3 * order[k]];
                for (int j = 0; j < 3; ++j) {
                    const Vector3& v = vertices_[size_t(t[j])];
                    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
                    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
                    sorted.push_back(t[j]);
                }
                // Adds unit normals, so large and small faces pull the axis equally.
                sum += faceNormal(t);
            }
            MeshPart part;
            part.start = start + int(first * 3);
            part.count = int((k - first) * 3);
            part.bounds = {(lo + hi) / 2, (hi - lo) / 2};
            part.normalAxis = sum.normalized();
            // When the normals cancel out there is no usable axis. 4 is more than pi, so it stands
            // for faces in every direction, and the loop below is skipped.
            float spread = part.normalAxis == Vector3{} ? 4.0f : 0.0f;
            for (size_t i = first; i < k && spread < 4; ++i) {
                const Vector3 f = faceNormal(&triangles[3 * order[i]]);
                if (f == Vector3{}) continue;  // no area: nothing to draw
                // The widest angle from the axis wins. Two faces at right angles have their axis
                // halfway between, giving a spread of about pi / 4. The clamp keeps rounding from
                // handing acos a value outside -1 to 1, which would give NaN.
                spread = std::max(
                    spread, std::acos(std::clamp(Vector3::Dot(f, part.normalAxis), -1.0f, 1.0f)));
            }
            part.normalSpread = spread;
            parts.push_back(part);
        }
        triangles = std::move(sorted);
        start += int(triangles.size());
        parts_.push_back(std::move(parts));
    };
    // The full triangles go first so that parts_[0] is theirs and parts_[k] belongs to levels_[k -
    // 1].
    split(triangles_);
    for (MeshLevel& level : levels_) split(level.triangles);
    Changed();
}

std::span<const MeshPart> Mesh::parts(int level) const {
    if (level < 0 || size_t(level) >= parts_.size()) return {};
    return parts_[size_t(level)];
}

// The last level that fits wins, which is the coarsest because errors are expected to grow. With
// errors 0.01, 0.05 and 0.2, a `maxError` of 0.1 gives level 2; when none fits the result is 0,
// the full triangles.
int Mesh::LevelFor(float maxError) const {
    int level = 0;
    for (size_t k = 0; k < levels_.size(); ++k)
        if (levels_[k].error <= maxError) level = int(k) + 1;
    return level;
}

// Adds up the counts of all lists before the wanted one. With 300, 150 and 60 indices, level 2
// starts at 450 and has 60. A level outside the range is clamped to the nearest one.
void Mesh::LevelRange(int level, int& indexStart, int& indexCount) const {
    level = std::clamp(level, 0, int(levels_.size()));
    auto count = [this](int k) {  // 0: the triangles, k: levels_[k - 1]
        // While the CPU copy is let go the vectors are empty, so the counts noted by Release are
        // used.
        if (released_) return releasedIndexCounts_[size_t(k)];
        return int(k == 0 ? triangles_.size() : levels_[size_t(k - 1)].triangles.size());
    };
    indexStart = 0;
    indexCount = count(0);
    for (int k = 1; k <= level; ++k) {
        indexStart += indexCount;
        indexCount = count(k);
    }
}

// Does without Own: making the data again just to discard it would be wasted work. Resetting
// released_ makes vertexCount report the emptied vector.
void Mesh::Clear() {
    remake_ = {};
    released_ = false;
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    colors_.clear();
    triangles_.clear();
    levels_.clear();
    parts_.clear();
    bounds_ = {};
    Changed();
}

// Does not bump the version, as the bounds are not part of the uploaded data. Through Own it still
// ends the letting go set up by KeepOnDeviceOnly.
void Mesh::RecalculateBounds() {
    Own();
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    Vector3 lo = vertices_[0], hi = vertices_[0];
    for (const Vector3& v : vertices_) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    bounds_ = {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

// Adds up each triangle's cross product unnormalised on its three corners. Its length is twice the
// triangle's area, which gives the area weighting; only the sums are normalised.
void Mesh::RecalculateNormals() {
    Own();
    std::vector<Vector3> normals(vertices_.size());
    for (size_t t = 0; t + 2 < triangles_.size(); t += 3) {
        const int a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
        // Indices can be left over from before SetVertices shrank the mesh; such triangles are
        // skipped.
        if (std::max({a, b, c}) >= vertexCount() || std::min({a, b, c}) < 0) continue;
        // Front faces wind counter-clockwise as seen by the viewer; in our left-handed space
        // (b - a) x (c - a) then points away from the viewer, so the normal is the reverse.
        const Vector3 n = Vector3::Cross(vertices_[size_t(c)] - vertices_[size_t(a)],
                                         vertices_[size_t(b)] - vertices_[size_t(a)]);
        normals[size_t(a)] += n;
        normals[size_t(b)] += n;
        normals[size_t(c)] += n;
    }
    for (Vector3& n : normals) n = n.normalized();
    normals_ = std::move(normals);
    Changed();
}

MeshHandle Mesh::GetNativeMesh() {
    GraphicsDevice& device = GraphicsDevice::Current();
    MeshHandle handle = gpu_.Get(device);
    // Remembers failure as well as success: an unchanged mesh that was refused returns no handle
    // at once, without being checked and logged again.
    if (handle && uploadedVersion_ == version_) return uploadOk_ ? handle : MeshHandle{};
    if (!handle) {
        handle = device.CreateMesh(dynamic_);
        // Returns before uploadedVersion_ is set, so the next call tries to create the mesh again.
        if (!handle) return {};
        gpu_.Bind(device, handle);
    }
    // Marked as tried and failed before the checks, so each early return below stays in force
    // until the next change. Only a successful UpdateMesh sets uploadOk_.
    uploadedVersion_ = version_;
    uploadOk_ = false;
    Restored();  // another device, or the first upload after a change
    if (vertices_.empty() || triangles_.empty()) return {};
    const size_t n = vertices_.size();
    // An empty stream means the mesh does not have it; any other size must match the vertices one
    // for one.
    auto streamOk = [&](size_t size, const char* what) {
        if (size == 0 || size == n) return true;
        LogError("Mesh::GetNativeMesh(): mesh '" + name() + "' has " + std::to_string(size) + " " +
                 what + " for " + std::to_string(n) + " vertices");
        return false;
    };
    if (!streamOk(normals_.size(), "normals") || !streamOk(uv_.size(), "uvs") ||
        !streamOk(colors_.size(), "colours"))
        return {};
    // Triangles were checked against the vertex count when set; vertices may have shrunk.
    for (int index : triangles_) {
        if (index < 0 || size_t(index) >= n) {
            LogError("Mesh::GetNativeMesh(): mesh '" + name() + "' has index " +
                     std::to_string(index) + " outside its " + std::to_string(n) + " vertices");
            return {};
        }
    }
    MeshData data;
    data.positions = vertices_;
    data.normals = normals_;
    data.uvs = uv_;
    data.colors = colors_;
    // The levels follow the triangles in one index buffer over the same vertices.
    std::vector<uint16_t> narrow;
    std::vector<uint32_t> wide;
    // Levels need no index check here: SetLevels checked them and SetVertices drops them.
    auto append = [&](auto& out) {
        out.assign(triangles_.begin(), triangles_.end());
        for (const MeshLevel& level : levels_)
            out.insert(out.end(), level.triangles.begin(), level.triangles.end());
    };
    // 65536 vertices have a highest index of 65535, the largest a 16-bit index can hold.
    if (n <= 65536) {
        append(narrow);
        data.indices16 = narrow;
    } else {
        append(wide);
        data.indices32 = wide;
    }
    uploadOk_ = device.UpdateMesh(handle, data);
    // The device holds its own copy now; a device that draws nothing keeps none.
    if (uploadOk_ && remake_ && device.drawsPixels()) Release();
    return uploadOk_ ? handle : MeshHandle{};
}

// Corners run counter-clockwise from the bottom-left as seen from -z, and both triangles share the
// diagonal from corner 0 to corner 2. A 2 by 1 quad spans -1 to 1 in x and -0.5 to 0.5 in y.
Mesh Mesh::Quad(float width, float height) {
    const float x = width * 0.5f, y = height * 0.5f;
    Mesh mesh("Quad");
    mesh.SetVertices({{-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}});
    mesh.SetUVs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    mesh.SetNormals(std::vector<Vector3>(4, Vector3(0, 0, -1)));
    mesh.SetTriangles({0, 1, 2, 0, 2, 3});
    return mesh;
}

Mesh Mesh::Plane(float width, float depth, int segments) {
    // At 255 segments there are 256 * 256 = 65536 vertices, the most that GetNativeMesh still
    // uploads with 16-bit indices. The lower limit also prevents a division by zero below.
    segments = std::clamp(segments, 1, 255);
    const int side = segments + 1;
    std::vector<Vector3> vertices;
    std::vector<Vector2> uv;
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            const float u = float(i) / float(segments), v = float(j) / float(segments);
            vertices.push_back({(u - 0.5f) * width, 0, (v - 0.5f) * depth});
            uv.push_back({u, v});
        }
    }
    std::vector<int> triangles;
    for (int j = 0; j < segments; ++j) {
        for (int i = 0; i < segments; ++i) {
            // Vertices are stored row by row along z, so adding `side` moves one row on. With 2
            // segments (side 3), the cell at i = 1, j = 0 has a = 1, b = 2, c = 5 and d = 4.
            const int a = j * side + i, b = a + 1, c = a + side + 1, d = a + side;
            triangles.insert(triangles.end(), {a, b, c, a, c, d});
        }
    }
    Mesh mesh("Plane");
    mesh.SetVertices(std::move(vertices));
    mesh.SetUVs(std::move(uv));
    mesh.SetNormals(std::vector<Vector3>(size_t(side) * size_t(side), Vector3(0, 1, 0)));
    mesh.SetTriangles(std::move(triangles));
    return mesh;
}

// Reads line by line, turns each distinct face corner into one vertex, and builds the mesh at the
// end. The first bad statement stops the parse, and `error` is written only on failure.
std::optional<Mesh> Mesh::FromObj(std::string_view text, std::string* error) {
    std::vector<Vector3> positions, normals;
    std::vector<Vector2> uvs;
    // Corners share a vertex only when position, uv and normal all agree. A cube with 8 positions
    // and one normal a side therefore becomes 24 vertices.
    std::map<std::array<int, 3>, int> remap;  // (v, vt, vn) -> vertex
    std::vector<std::array<int, 3>> corners;
    std::vector<int> triangles;
    bool anyUv = false, anyNormal = false;
    int lineNumber = 0;
    auto fail = [&](const std::string& reason) -> std::optional<Mesh> {
        if (error) *error = "line " + std::to_string(lineNumber) + ": " + reason;
        return std::nullopt;
    };
    // OBJ indices are 1-based, or negative counting back from the latest element.
    auto resolve = [](int index, size_t count, int& out) {
        // With 5 elements defined, 5 and -1 both give 4, while 0, 6 and -6 are refused. The wider
        // type keeps extreme values from overflowing.
        const long long i = index > 0 ? index - 1LL : (long long)count + index;
        if (index == 0 || i < 0 || i >= (long long)count) return false;
        out = int(i);
        return true;
    };

    size_t pos = 0;
    // The <= lets a last line without a newline be read; pos then moves past the size and ends the
    // loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNumber;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::vector<std::string_view> t = Tokens(line);
        if (t.empty()) continue;
        const std::string_view kind = t[0];
        if (kind == "v" || kind == "vn" || kind == "vt") {
            const size_t needed = kind == "vt" ? 2 : 3;
            if (t.size() < needed + 1)
                return fail(std::string(kind) + " needs " + std::to_string(needed) + " numbers");
            // Only the needed numbers are read; further ones on the line, such as a w coordinate,
            // are ignored.
            float f[3] = {0, 0, 0};
            for (size_t i = 0; i < needed; ++i)
                if (!ParseFloat(t[i + 1], f[i]))
                    return fail("bad number '" + std::string(t[i + 1]) + "'");
            if (kind == "v")
                positions.push_back({f[0], f[1], f[2]});
            else if (kind == "vn")
                normals.push_back({f[0], f[1], f[2]});
            else
                uvs.push_back({f[0], f[1]});
        } else if (kind == "f") {
            if (t.size() < 4) return fail("a face needs at least 3 vertices");
            // Holds the face's vertex numbers for the fan below: corners 0, 1, 2, 3 give triangles
            // 0, 1, 2 and 0, 2, 3. This suits convex polygons.
            std::vector<int> face;
            for (size_t i = 1; i < t.size(); ++i) {
                // Splits "v/vt/vn", where later parts may be absent: "7//3" gives "7", "" and "3",
                // and "7/2" leaves the normal empty. A third slash is an error.
                std::array<std::string_view, 3> parts{};
                std::string_view rest = t[i];
                for (int p = 0; p < 3; ++p) {
                    const size_t slash = rest.find('/');
                    parts[size_t(p)] = rest.substr(0, slash);
                    if (slash == std::string_view::npos) break;
                    rest = rest.substr(slash + 1);
                    if (p == 2) return fail("bad face vertex '" + std::string(t[i]) + "'");
                }
                // -1 marks a part the corner does not give. The counts are those at this line, so
                // a face can refer only to elements defined above it.
                std::array<int, 3> key{-1, -1, -1};
                const size_t counts[3] = {positions.size(), uvs.size(), normals.size()};
                for (int p = 0; p < 3; ++p) {
                    if (parts[size_t(p)].empty()) {
                        if (p == 0) return fail("bad face vertex '" + std::string(t[i]) + "'");
                        continue;
                    }
                    int index = 0;
                    if (!ParseInt(parts[size_t(p)], index))
                        return fail("bad index '" + std::string(parts[size_t(p)]) + "'");
                    if (!resolve(index, counts[p], key[size_t(p)]))
                        return fail("index " + std::to_string(index) + " out of range (" +
                                    std::to_string(counts[p]) + " defined)");
                }
                anyUv |= key[1] >= 0;
                anyNormal |= key[2] >= 0;
                // emplace leaves an existing entry alone, so a repeated corner reuses its vertex.
                // A new one gets the next number, which is also its position in `corners`.
                auto [it, added] = remap.emplace(key, int(corners.size()));
                if (added) corners.push_back(key);
                face.push_back(it->second);
            }
            // Fan in the file's order. Reading right-handed numbers in our left-handed space
            // mirrors the model, and the x mirror below undoes it, so the winding stays.
            for (size_t i = 1; i + 1 < face.size(); ++i)
                triangles.insert(triangles.end(), {face[0], face[i], face[i + 1]});
        }
        // o, g, s, usemtl, mtllib, l, p ...: not needed for drawing.
    }
    if (triangles.empty()) {
        lineNumber = 0;
        if (error) *error = "no faces";
        return std::nullopt;
    }
    if (corners.size() > size_t(1) << 24) return fail("too many vertices");

    // OBJ files are right-handed; our space is left-handed. Mirroring x keeps the model
    // looking as authored (front, up and right all where the author saw them).
    Mesh mesh("Mesh");
    std::vector<Vector3> v;
    std::vector<Vector3> n;
    std::vector<Vector2> uv;
    for (const auto& c : corners) {
        const Vector3 p = positions[size_t(c[0])];
        v.push_back({-p.x, p.y, p.z});
        // Once one corner has a uv, those without get zero, so that the stream has one entry per
        // vertex as the upload requires. Normals are filled in the same way.
        if (anyUv) uv.push_back(c[1] >= 0 ? uvs[size_t(c[1])] : Vector2{});
        if (anyNormal) {
            const Vector3 q = c[2] >= 0 ? normals[size_t(c[2])] : Vector3{};
            n.push_back({-q.x, q.y, q.z});
        }
    }
    // Vertices must be set before SetTriangles checks its indices against them, and
    // RecalculateNormals needs both in place.
    mesh.SetVertices(std::move(v));
    mesh.SetUVs(std::move(uv));
    mesh.SetTriangles(std::move(triangles));
    if (anyNormal)
        mesh.SetNormals(std::move(n));
    else
        mesh.RecalculateNormals();
    return mesh;
}

}  // namespace engine
