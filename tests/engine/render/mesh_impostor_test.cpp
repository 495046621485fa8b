// The shape of a mesh picture's quad, fitted to what the picture shows, without a GPU.
#include "engine/render/mesh_impostor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using engine::Mesh;
using engine::MeshImpostor;
using engine::Vector2;
using engine::Vector3;

/// A clear RGBA8 picture, bottom row first, with these texels (x, y) opaque.
std::vector<uint8_t> Picture(int w, int h, const std::vector<std::pair<int, int>>& texels) {
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4, 0);
    for (auto [x, y] : texels)
        for (int c = 0; c < 4; ++c) rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(c)] = 200;
    return rgba;
}

/// How many of the quad's triangles hold the point (u, v) strictly inside.
int Covering(const Mesh& quad, float u, float v) {
    const auto& uv = quad.uv();
    const auto& t = quad.triangles();
    int count = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const Vector2 a = uv[size_t(t[i])], b = uv[size_t(t[i + 1])], c = uv[size_t(t[i + 2])];
        auto side = [&](Vector2 p, Vector2 q) {
            return (q.x - p.x) * (v - p.y) - (q.y - p.y) * (u - p.x);
        };
        const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
        if ((s0 > 0 && s1 > 0 && s2 > 0) || (s0 < 0 && s1 < 0 && s2 < 0)) ++count;
    }
    return count;
}

/// The share of the whole rectangle the quad's triangles cover.
float Area(const Mesh& quad) {
    const auto& uv = quad.uv();
    const auto& t = quad.triangles();
    float area = 0;
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const Vector2 a = uv[size_t(t[i])], b = uv[size_t(t[i + 1])], c = uv[size_t(t[i + 2])];
        area += 0.5f * std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
    }
    return area;
}

struct Case {
    const char* name;
    int w, h;
    std::vector<std::pair<int, int>> texels;
    float maxArea;  // of the whole rectangle's
};

std::vector<std::pair<int, int>> Mountain(int w, int h) {
    // A peak in the middle, slopes down to a few rows at the sides, solid below.
    std::vector<std::pair<int, int>> t;
    for (int x = 0; x < w; ++x) {
        const int top = std::max(2, h / 2 - std::abs(x - w / 2));
        for (int y = 0; y < top; ++y) t.push_back({x, y});
    }
    return t;
}

TEST(MeshImpostorTest, QuadCoversEveryPixelThatSamplesWhatThePictureShowsOnce) {
    const std::vector<Case> cases = {
        {"mountain", 100, 40, Mountain(100, 40), 0.5f},
        {"one texel at a band's edge", 64, 30, {{15, 20}}, 0.6f},
        {"one texel at the next band's start", 64, 30, {{16, 20}}, 0.6f},
        {"top row, last narrow band", 70, 30, {{69, 29}}, 0.5f},
        {"bottom-left corner", 40, 30, {{0, 0}}, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh quad = Mesh::Quad(1, 1);
        MeshImpostor::FitQuadToPicture(quad, Picture(c.w, c.h, c.texels), c.w, c.h);
        ASSERT_EQ(quad.vertices().size(), quad.uv().size());
        for (size_t i = 0; i < quad.uv().size(); ++i) {  // the quad's plane, as the whole one's
            EXPECT_FLOAT_EQ(quad.vertices()[i].x, quad.uv()[i].x - 0.5f);
            EXPECT_FLOAT_EQ(quad.vertices()[i].y, quad.uv()[i].y - 0.5f);
        }
        // A bilinear sample reaches a texel from anywhere less than a texel from its centre.
        for (auto [x, y] : c.texels) {
            for (float dx : {-0.99f, 0.0f, 0.99f}) {
                for (float dy : {-0.99f, 0.0f, 0.99f}) {
                    const float u = (float(x) + 0.5f + dx) / float(c.w);
                    const float v = (float(y) + 0.5f + dy) / float(c.h);
                    if (u <= 0 || u >= 1 || v <= 0 || v >= 1) continue;  // off the quad anyway
                    ASSERT_EQ(Covering(quad, u, v), 1)
                        << x << "," << y << " at " << dx << "," << dy;
                }
            }
        }
        // No pixel blended twice, and the sky left out.
        for (int i = 1; i < 200; ++i)
            for (int j = 1; j < 100; ++j)
                ASSERT_LE(Covering(quad, float(i) / 200.0f + 1e-4f, float(j) / 100.0f + 1e-4f), 1);
        EXPECT_LT(Area(quad), c.maxArea);
    }
}

TEST(MeshImpostorTest, QuadStaysWholeForAClearOrUnreadPicture) {
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"clear", Picture(32, 16, {})},
        {"unread", {}},
        {"another size", Picture(16, 16, {{3, 3}})},
    };
    for (const auto& [name, rgba] : cases) {
        SCOPED_TRACE(name);
        Mesh quad = Mesh::Quad(1, 1);
        MeshImpostor::FitQuadToPicture(quad, Picture(32, 16, {{5, 5}}), 32, 16);
        MeshImpostor::FitQuadToPicture(quad, rgba, 32, 16);
        EXPECT_FLOAT_EQ(Area(quad), 1.0f);
        EXPECT_EQ(Covering(quad, 0.5f, 0.99f), 1);
    }
}

}  // namespace
