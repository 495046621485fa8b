// The shipped screens draw every nine-slice sprite Sliced, in a rect that holds its borders at
// their shown size: a small nine-slice sprite drawn Simple would stretch its corners over the
// whole card, and a rect smaller than the borders would squash them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/core/encryption_tips.h"
#include "app/services/ad_mob_helper.h"
#include "engine/ads/ad_network.h"
#include "engine/capture/camera_capture.h"
#include "engine/core/object_lookup.h"
#include "engine/core/scene_manager.h"
#include "engine/platform/application.h"
#include "engine/render/render_types.h"
#include "engine/render/sprite.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "tests/support/test_host.h"

namespace fs = std::filesystem;

namespace {

/// Checks the Images of every loaded scene (the dialogs' templates included); the number of
/// nine-slice ones seen.
int ExpectNineSliceSpritesDrawnSliced() {
    int sliced = 0;
    for (engine::Image* image : engine::FindObjectsOfType<engine::Image>(true)) {
        const engine::Sprite* sprite = image->sprite.get();
        if (!sprite) continue;
        const engine::Vector4 b = sprite->border;
        if (b.x <= 0 && b.y <= 0 && b.z <= 0 && b.w <= 0) continue;
        ++sliced;
        const std::string what = image->sceneObject()->name() + " (" + sprite->name() + ")";
        EXPECT_TRUE(image->type == engine::Image::Type::Sliced)
            << what << " is drawn as type " << static_cast<int>(image->type);
        const engine::RectTransform* rt = image->rectTransform();
        EXPECT_NE(rt, nullptr) << what;
        if (!rt) continue;
        const engine::Rect r = rt->rect();
        const float ppu = image->pixelsPerUnit();
        constexpr float e = 0.01f;
        EXPECT_GE(r.width + e, (b.x + b.z) / ppu) << what << ": narrower than its borders";
        EXPECT_GE(r.height + e, (b.y + b.w) / ppu) << what << ": lower than its borders";
    }
    return sliced;
}

class SlicedImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::AdNetwork::ClearRecords();
        AdMobHelper::BannerView = nullptr;
        engine::Application::SetSystemLanguageOverride(engine::SystemLanguage::English);
        host = std::make_unique<testing_support::TestHost>();
        engine::RegisterRenderTypes();
        fs::copy_file(fs::path(OSTRELLE_TEST_FIXTURES) / "codec/codec-key.xml",
                      host->dataDir() / "config" / "codec-key.xml");
        EncryptionTips::SetKeyFile(host->dataDir() / "config" / "codec-key.xml");
    }
    void TearDown() override {
        host.reset();
        engine::Application::SetSystemLanguageOverride(std::nullopt);
        EncryptionTips::SetKeyFile({});
        engine::AdNetwork::ClearRecords();
        AdMobHelper::BannerView = nullptr;
    }

    std::unique_ptr<testing_support::TestHost> host;
};

TEST_F(SlicedImagesTest, TheHomeScreenAndItsDialogsDrawNineSliceSpritesSliced) {
    ASSERT_TRUE(engine::SceneManager::LoadScene("Home"));
    host->Step(3);
    // Cards, pills, segments, the slider's track, the consent and quit dialogs' cards and buttons.
    EXPECT_GE(ExpectNineSliceSpritesDrawnSliced(), 20);
}

TEST_F(SlicedImagesTest, TheCameraScreenDrawsNineSliceSpritesSliced) {
    engine::CameraCapture::SetSource("synthetic");
    ASSERT_TRUE(engine::SceneManager::LoadScene("BrevanCamera"));
    host->Step();
    // The distance and retake pills, the share button, the hint, the brush tray, the notice.
    EXPECT_GE(ExpectNineSliceSpritesDrawnSliced(), 6);
}

}  // namespace
