// The shipped shaders' settings as a user sees them: distance-field outlines chosen in a
// material file, and the lit shader's light direction.
#include <gtest/gtest.h>

#include "engine/render/texture2d.h"
#include "tests/engine/render/gpu_test_context.h"

namespace render_test {
namespace {

using engine::Color;
using engine::Color32;
using engine::Rect;

// A 4 x 1 distance field: outside, in an outline band, just inside, deep inside.
std::shared_ptr<engine::Texture2D> DistanceStrip() {
    auto sdf = std::make_shared<engine::Texture2D>(4, 1, engine::TextureFormat::Alpha8);
    const uint8_t distances[4] = {51, 115, 141, 230};  // 0.2, 0.45, 0.55, 0.9
    sdf->LoadRawTextureData(distances);
    sdf->filterMode = engine::FilterMode::Point;
    return sdf;
}

struct OutlineCase {
    const char* name;
    const char* json;
    Color32 band;  // the texel at 0.45: outside the face, inside a 0.2 outline
};

class SdfTest : public GpuTest, public ::testing::WithParamInterface<OutlineCase> {};

TEST_P(SdfTest, OutlineIsAMaterialSetting) {
    auto sdf = DistanceStrip();
    std::string error;
    auto material = engine::Material::FromJson(
        GetParam().json, [&](const std::string&) { return sdf; }, &error);
    ASSERT_TRUE(material) << error;
    device().Clear(true, Color(0, 0, 0, 1), false);
    DrawRect(*material, Rect(0, 0, kSize, kSize));
    EXPECT_EQ(PixelAt(8, 32), Color32(0, 0, 0, 255));  // outside everything
    EXPECT_EQ(PixelAt(24, 32), GetParam().band);
    EXPECT_EQ(PixelAt(40, 32), Color32(0, 255, 0, 255));  // face
    EXPECT_EQ(PixelAt(56, 32), Color32(0, 255, 0, 255));
}

INSTANTIATE_TEST_SUITE_P(
    Styles, SdfTest,
    ::testing::Values(OutlineCase{"Plain",
                                  R"({"shader": "text_sdf", "blend": "alpha", "depthTest": false,
                        "colors": {"_FaceColor": [0, 1, 0]}, "textures": {"_MainTex": "a"}})",
                                  {0, 0, 0, 255}},
                      OutlineCase{"Outlined",
                                  R"({"shader": "text_sdf", "blend": "alpha", "depthTest": false,
                        "colors": {"_FaceColor": [0, 1, 0], "_OutlineColor": [1, 0, 0, 1]},
                        "floats": {"_OutlineWidth": 0.2}, "textures": {"_MainTex": "a"}})",
                                  {255, 0, 0, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GpuTest, LitShaderFollowsTheLightDirection) {
    engine::Material lit("lit");
    lit.SetColor(Color(1, 1, 1, 1));
    lit.SetColor("_LightColor", Color(1, 1, 1, 1));
    lit.SetVector("_AmbientLight", {0.25f, 0.25f, 0.25f, 0});
    // Quad normals point to -z; a light travelling +z hits the front.
    lit.SetVector("_LightDirection", {0, 0, 1, 0});
    DrawRect(lit, Rect(0, 0, kSize, kSize));
    EXPECT_EQ(PixelAt(32, 32), Color32(255, 255, 255, 255));
    lit.SetVector("_LightDirection", {0, 0, -1, 0});
    DrawRect(lit, Rect(0, 0, kSize, kSize));
    EXPECT_NEAR(PixelAt(32, 32).r, 64, 1);  // ambient only
}

}  // namespace
}  // namespace render_test
