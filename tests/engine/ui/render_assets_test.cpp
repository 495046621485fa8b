/*
 * Loads sprites, textures, materials and fonts through Resources by path without an extension, and
 * checks the values read from their files or the error text a failed load gives. The fixture's
 * host starts on a directory of small test assets, holding good and deliberately bad files. The
 * last test switches the root to the shipped assets, so its paths resolve there instead.
 */
#include "engine/render/render_assets.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/render/material.h"
#include "engine/render/sprite.h"
#include "engine/render/texture2d.h"
#include "engine/text/font_asset.h"
#include "tests/engine/ui/ui_test_support.h"

using namespace engine;

namespace {

class RenderAssetsTest : public ui_test::UiTest {
protected:
    // Sets the asset root the tests start from; a path such as "sprites/panel" is relative to it.
    testing_support::TestHostOptions options() override {
        return testing_support::TestHostOptions::WithAssets(OSTRELLE_TEST_FIXTURES "/ui");
    }
};

TEST_F(RenderAssetsTest, SpriteReadsItsSideFileAndSharesTheTexture) {
    auto sprite = Resources::Load<Sprite>("sprites/panel");
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->texture, nullptr);
    EXPECT_EQ(sprite->rect, Rect(0, 0, 32, 32));
    EXPECT_EQ(sprite->border, Vector4(8, 8, 8, 8));
    EXPECT_EQ(sprite->texture->filterMode, FilterMode::Point);
    // Compares pointers, so the second load has to return the very same texture object, not an
    // equal copy.
    EXPECT_EQ(sprite->texture, Resources::Load<Texture2D>("sprites/panel"));
    const Color c = sprite->texture->GetPixel(16, 16);
    EXPECT_GT(c.g, 0.9f) << "the centre of the file is green";
    // The 8-pixel borders of a 32-pixel texture put the inner area between 8 / 32 = 0.25 and 24 /
    // 32 = 0.75 on both axes.
    EXPECT_EQ(sprite->innerUV(), Vector4(0.25f, 0.25f, 0.75f, 0.75f));
}

TEST_F(RenderAssetsTest, BadFilesAreErrorsNamingTheFile) {
    LogCapture cap;
    // Each loader returns its asset as a plain Object, which lets one loop check four asset types.
    // The file is the full name with its extension, which the path passed to Load leaves out.
    const struct {
        std::function<std::shared_ptr<Object>(std::string*)> load;
        const char* file;
        const char* reason;
    } cases[] = {
        {[](std::string* e) { return Resources::Load<Sprite>("sprites/badside", e); },
         "badside.sprite.json", "unknown key \"borders\""},
        {[](std::string* e) { return Resources::Load<Texture2D>("sprites/broken", e); },
         "broken.png", ""},
        {[](std::string* e) { return Resources::Load<Material>("materials/Bad", e); },
         "Bad.mat.json", "_FaceColor"},
        {[](std::string* e) { return Resources::Load<FontAsset>("fonts/Missing", e); },
         "Missing.font.json", "No Such Family Anywhere"},
        {[](std::string* e) { return Resources::Load<FontAsset>("fonts/BadSize", e); },
         "BadSize.font.json", "baseSize"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so text left by an earlier failure cannot satisfy the searches
        // below.
        std::string error;
        EXPECT_EQ(c.load(&error), nullptr) << c.file;
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(RenderAssetsTest, ShippedFontAssetsAndTextMaterialsLoad) {
    Resources::SetRoot(OSTRELLE_SOURCE_ASSETS);
    for (const char* path : {"fonts/NotoSansJP-Regular", "fonts/NotoSansJP-Bold"}) {
        std::string error;
        auto asset = Resources::Load<FontAsset>(path, &error);
        // Stops the test before the pointer is used and prints the loader's own reason.
        ASSERT_NE(asset, nullptr) << error;
        EXPECT_EQ(asset->family(), "Noto Sans CJK JP");
        EXPECT_EQ(asset->baseSize(), 64);
    }
    // Used without a null check because the loop above has already asserted that this path loads.
    // The outline materials further down rely on their loop in the same way.
    EXPECT_EQ(Resources::Load<FontAsset>("fonts/NotoSansJP-Bold")->style(), "Bold");
    for (const char* path :
         {"materials/Text Basic", "materials/Text Outline", "materials/Text OutlineWhite"}) {
        std::string error;
        auto m = Resources::Load<Material>(path, &error);
        ASSERT_NE(m, nullptr) << error;
        EXPECT_EQ(m->blend, BlendMode::Alpha) << path;
        EXPECT_TRUE(m->HasProperty("_FaceColor")) << path;
    }
    EXPECT_GT(Resources::Load<Material>("materials/Text Outline")->GetFloat("_OutlineWidth"), 0);
    // The red channel alone tells the two outlines apart: dark in this material, near white in the
    // other.
    EXPECT_LT(Resources::Load<Material>("materials/Text Outline")->GetColor("_OutlineColor").r,
              0.2f);
    EXPECT_GT(Resources::Load<Material>("materials/Text OutlineWhite")->GetColor("_OutlineColor").r,
              0.9f);
}

}  // namespace
