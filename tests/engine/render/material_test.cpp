// Materials without a GPU: properties, independent copies, material files and their errors.
#include "engine/render/material.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/render/null_device.h"
#include "engine/render/shader.h"
#include "engine/render/texture2d.h"

namespace {

using engine::Color;
using engine::Material;

// A property that was never set reads as zero or clear, so only HasProperty can tell a missing one
// from one set to that value. The main colour differs: it starts as white.
TEST(MaterialTest, PropertiesAndDefaults) {
    Material m("unlit_texture");
    EXPECT_EQ(m.color(), Color::white());
    EXPECT_FALSE(m.mainTexture());
    EXPECT_FALSE(m.HasProperty("_Glow"));
    m.SetFloat("_Glow", 0.5f);
    EXPECT_TRUE(m.HasProperty("_Glow"));
    // 0.5 has an exact float value, so plain equality is enough.
    EXPECT_EQ(m.GetFloat("_Glow"), 0.5f);
    EXPECT_EQ(m.GetFloat("_Missing"), 0.0f);
    EXPECT_EQ(m.GetColor("_Missing"), Color::clear());
    auto texture = std::make_shared<engine::Texture2D>(2, 2);
    // The main texture is an ordinary property stored under _MainTex, so both ways of reading it
    // must return the same pointer.
    m.SetMainTexture(texture);
    EXPECT_EQ(m.GetTexture("_MainTex"), texture);
}

TEST(MaterialTest, ACopyIsAnIndependentInstance) {
    Material shared("ui");
    shared.SetColor(Color(1, 0, 0, 1));
    // Copied before the changes below, so anything that leaks back into the original shows up in
    // its colour or its property list. The copy gets its own instance ID.
    Material instance = shared;
    instance.SetColor(Color(0, 1, 0, 1));
    instance.SetFloat("_Fade", 1);
    EXPECT_EQ(shared.color(), Color(1, 0, 0, 1));
    EXPECT_FALSE(shared.HasProperty("_Fade"));
    EXPECT_NE(shared.GetInstanceID(), instance.GetInstanceID());
    EXPECT_EQ(shared.shader(), instance.shader());  // the program is shared, not copied
}

TEST(MaterialTest, ApplyToFillsTheDrawCall) {
    engine::NullDevice device;
    // The current device is a process-wide pointer and here refers to a local object. It has to be
    // cleared before this test returns, or later tests would be left with a dangling pointer.
    engine::GraphicsDevice::SetCurrent(&device);
    Material m("text_sdf");
    m.SetColor("_OutlineColor", Color(1, 0, 0, 1));
    m.SetFloat("_OutlineWidth", 0.2f);
    m.SetMainTexture(std::make_shared<engine::Texture2D>(2, 2));
    m.blend = engine::BlendMode::Alpha;
    engine::DrawCall call;
    m.ApplyTo(call);
    EXPECT_TRUE(call.shader);
    EXPECT_EQ(call.blend, engine::BlendMode::Alpha);
    // ASSERT, because the next lines read element 0.
    ASSERT_EQ(call.textures.size(), 1u);
    EXPECT_EQ(call.textures[0].first, "_MainTex");
    EXPECT_TRUE(call.textures[0].second);
    // Counts uniforms with both the right name and the right value, so the draw call may carry
    // others in any order. Each property must appear exactly once to reach 2. std::get throws if
    // the value was stored as another type, which also fails the test.
    int found = 0;
    for (const auto& [name, value] : call.uniforms) {
        if (name == "_OutlineWidth") found += std::get<float>(value) == 0.2f;
        if (name == "_OutlineColor") found += std::get<Color>(value) == Color(1, 0, 0, 1);
    }
    EXPECT_EQ(found, 2);
    engine::GraphicsDevice::SetCurrent(nullptr);
}

TEST(MaterialTest, MissingShaderIsReportedOnceAndDrawsNothing) {
    // Once per cache, which is the process's: an earlier test (or this one, repeated) may
    // have asked for the shader already.
    engine::Shader::ClearCache();
    // Capturing starts before the first material is built, because constructing a material is what
    // looks up the shader and logs the failure.
    engine::LogCapture log;
    Material a("no_such_shader_here");
    // The second lookup of the same name must add no message, which is why the count below is 1
    // and not 2.
    Material b("no_such_shader_here");
    EXPECT_EQ(log.Count("Shader::Find(): no shader 'no_such_shader_here': cannot read "), 1);
    // A material without a shader can still be applied; it leaves the call's shader empty.
    engine::DrawCall call;
    a.ApplyTo(call);
    EXPECT_FALSE(call.shader);
}

// One file using every section, with each value then read back through the getters. The resolver
// stands in for asset loading: it notes the reference it was given and returns a known texture.
TEST(MaterialTest, FromJsonReadsEverySection) {
    auto atlas = std::make_shared<engine::Texture2D>(4, 4, engine::TextureFormat::Alpha8);
    std::string asked;
    std::string error;
    auto m = Material::FromJson(
        R"({"name": "Title", "shader": "text_sdf",
            "colors": {"_FaceColor": [1, 0.5, 0], "_OutlineColor": [0, 0, 0, 0.5]},
            "floats": {"_OutlineWidth": 0.15, "_Softness": 0},
            "vectors": {"_Offset": [1, 2]},
            "textures": {"_MainTex": "Fonts/Title Atlas"},
            "blend": "premultiplied", "cull": "back", "depthTest": false, "depthWrite": false})",
        [&](const std::string& ref) {
            // Recorded to show that the reference arrives exactly as written, with its slash and
            // space.
            asked = ref;
            return atlas;
        },
        &error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->name(), "Title");
    EXPECT_EQ(m->shader()->name(), "text_sdf");
    // Three numbers were given, so alpha becomes 1; the outline colour gives four and keeps its
    // own 0.5.
    EXPECT_EQ(m->GetColor("_FaceColor"), Color(1, 0.5f, 0, 1));
    EXPECT_EQ(m->GetColor("_OutlineColor"), Color(0, 0, 0, 0.5f));
    EXPECT_FLOAT_EQ(m->GetFloat("_OutlineWidth"), 0.15f);
    // Its value is 0, the same as a missing float reads, so only HasProperty shows that it was
    // stored.
    EXPECT_TRUE(m->HasProperty("_Softness"));
    // The file gives two numbers, and the missing components are filled with 0.
    EXPECT_EQ(m->GetVector("_Offset"), engine::Vector4(1, 2, 0, 0));
    EXPECT_EQ(asked, "Fonts/Title Atlas");
    EXPECT_EQ(m->mainTexture(), atlas);
    EXPECT_EQ(m->blend, engine::BlendMode::Premultiplied);
    EXPECT_EQ(m->cull, engine::CullMode::Back);
    EXPECT_FALSE(m->depthTest);
    EXPECT_FALSE(m->depthWrite);
}

struct JsonErrorCase {
    const char* name;
    const char* json;
    // The expected beginning of the message, not all of it, so the parser's or the file system's
    // own wording may follow.
    const char* error;
};

class MaterialJsonErrorTest : public ::testing::TestWithParam<JsonErrorCase> {};

// Errors inside a section begin with the path to the value, such as floats._A, and JSON syntax
// errors begin with a line and column instead.
TEST_P(MaterialJsonErrorTest, NamesThePathAndReason) {
    std::string error;
    // The return type is spelled out because the two branches return different types, which a
    // lambda cannot deduce by itself.
    auto resolve = [](const std::string& ref) -> std::shared_ptr<engine::Texture> {
        if (ref == "known") return std::make_shared<engine::Texture2D>(1, 1);
        return nullptr;
    };
    EXPECT_FALSE(Material::FromJson(GetParam().json, resolve, &error));
    // Cuts the message to the length of the expected prefix. A message shorter than the prefix
    // stays whole and so fails the comparison.
    EXPECT_EQ(error.substr(0, std::string(GetParam().error).size()), GetParam().error);
}

// Columns count from 1: the unfinished text is 11 characters long, so its error is at column 12.
// 1e400 does not fit a double and is refused while parsing, with a position. 1e300 fits a double
// but not a float, so it is refused later, with a path. A shader name containing a path is
// rejected as a name, not reported as an unreadable file.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaterialJsonErrorTest,
    ::testing::Values(
        JsonErrorCase{"NotJson", R"({"shader": )", "line 1, column 12: not valid JSON: "},
        JsonErrorCase{"NumberBeyondDouble", R"({"shader": "ui", "floats": {"_A": 1e400}})",
                      "line 1, column 35: the number 1e400 is out of range"},
        JsonErrorCase{"NumberBeyondFloat", R"({"shader": "ui", "floats": {"_A": 1e300}})",
                      "floats._A: expected a number"},
        JsonErrorCase{"NotObject", R"([1, 2])", "expected an object"},
        JsonErrorCase{"UnknownKey", R"({"shader": "ui", "colour": {}})", "colour: unknown key"},
        JsonErrorCase{"NoShader", R"({"colors": {}})", "shader: expected a shader name"},
        JsonErrorCase{"ShaderNotString", R"({"shader": 3})", "shader: expected a shader name"},
        JsonErrorCase{"UnknownShader", R"({"shader": "nope"})", "shader: cannot read "},
        JsonErrorCase{"PathInShaderName", R"({"shader": "../secret"})",
                      "shader: bad shader name '../secret'"},
        JsonErrorCase{"ColourTooShort", R"({"shader": "ui", "colors": {"_Color": [1, 1]}})",
                      "colors._Color: expected 3 or 4 numbers"},
        JsonErrorCase{"ColourNotNumbers", R"({"shader": "ui", "colors": {"_Color": ["1", 1, 1]}})",
                      "colors._Color: expected 3 or 4 numbers"},
        JsonErrorCase{"ColorsNotObject", R"({"shader": "ui", "colors": [1]})",
                      "colors: expected an object"},
        JsonErrorCase{"FloatNotNumber", R"({"shader": "ui", "floats": {"_A": "x"}})",
                      "floats._A: expected a number"},
        JsonErrorCase{"VectorTooLong", R"({"shader": "ui", "vectors": {"_V": [1,2,3,4,5]}})",
                      "vectors._V: expected 2 to 4 numbers"},
        JsonErrorCase{"TextureNotFound", R"({"shader": "ui", "textures": {"_MainTex": "missing"}})",
                      "textures._MainTex: texture 'missing' not found"},
        JsonErrorCase{"TextureNotString", R"({"shader": "ui", "textures": {"_MainTex": 1}})",
                      "textures._MainTex: expected a texture name"},
        JsonErrorCase{"BadBlend", R"({"shader": "ui", "blend": "multiply"})",
                      "blend: expected opaque, alpha, premultiplied or additive"},
        JsonErrorCase{"BadCull", R"({"shader": "ui", "cull": true})",
                      "cull: expected off, back or front"},
        JsonErrorCase{"DepthNotBool", R"({"shader": "ui", "depthWrite": 1})",
                      "depthWrite: expected true or false"}),
    [](const auto& info) { return std::string(info.param.name); });

// With no resolver given, a texture reference must end in the same error as one that the resolver
// cannot find, without the missing callback being called.
TEST(MaterialTest, FromJsonWithoutResolverRejectsTextures) {
    std::string error;
    EXPECT_FALSE(
        Material::FromJson(R"({"shader": "ui", "textures": {"_MainTex": "a"}})", {}, &error));
    // The whole message is compared here, since nothing variable follows the texture's name.
    EXPECT_EQ(error, "textures._MainTex: texture 'a' not found");
}

}  // namespace
