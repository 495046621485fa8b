// Draws the popup and the quit confirmation from their templates on an offscreen GLES
// context and checks what the user would see. With OSTRELLE_DIALOG_PREVIEW set to a folder,
// the frames are also written there as PNGs for a look by eye.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/ui/dialogs/ads_consent_helper.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/render/image_codec.h"
#include "engine/render/shader.h"
#include "engine/ui/ui_renderer.h"
#include "tests/app/dialogs/dialog_test_support.h"

namespace dialog_tests {
namespace {

constexpr int kW = 720, kH = 1280;

class DialogsGpuTest : public DialogTest {
protected:
    void SetUp() override {
        context = engine::EglOffscreenContext::Create(kW, kH);
        ASSERT_TRUE(context) << "no offscreen GLES 3 context";
        engine::Shader::SetDirectory(OSTRELLE_SOURCE_ASSETS "/shaders");
        DialogTest::SetUp();
        engine::UiRenderer::InstallStandaloneHook(host->world(),
                                                  engine::Color(0.55f, 0.62f, 0.7f, 1));
    }
    void TearDown() override {
        DialogTest::TearDown();
        context.reset();
    }
    std::vector<uint8_t> Frame(const std::string& previewName) {
        context->device().BeginTarget({});
        auto px = context->device().ReadPixels({0, 0, kW, kH});
        if (const char* dir = std::getenv("OSTRELLE_DIALOG_PREVIEW")) {
            const auto png = engine::ImageCodec::EncodePng(px, kW, kH);
            std::ofstream(std::string(dir) + "/" + previewName + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        }
        return px;
    }
    /// Pixel at canvas coordinates from the screen's top-left (the canvas is 720 x 1280 here).
    static const uint8_t* At(const std::vector<uint8_t>& px, int x, int yFromTop) {
        return &px[(size_t(kH - 1 - yFromTop) * kW + x) * 4];
    }

    std::unique_ptr<engine::EglOffscreenContext> context;
};

TEST_F(DialogsGpuTest, ConsentQuestionDrawsACardWithAPrimaryButtonOverADimmedScreen) {
    global->AdsConsent.ShowDialog(nullptr);
    host->Step(30);
    const auto px = Frame("consent_en");
    // Dimmed backdrop near the top of the screen: darker than the clear colour.
    EXPECT_LT(At(px, 20, 20)[0], 0.55f * 255 * 0.6f);
    // The card's inside is white.
    const uint8_t* card = At(px, 360, 640 - 320 + 12);
    EXPECT_GT(card[0], 245);
    EXPECT_GT(card[2], 245);
    // The OK button (right of the bottom row) is the accent blue; Back (left) is light grey.
    const uint8_t* ok = At(px, 360 + 134 + 100, 640 + 320 - 44 - 10);
    EXPECT_GT(ok[2], 180);
    EXPECT_LT(ok[0], 90);
    const uint8_t* back = At(px, 360 - 134 - 100, 640 + 320 - 44 - 10);
    EXPECT_GT(back[0], 200);
    EXPECT_GT(back[2], 200);
    // The caption draws dark glyphs in the card's top band.
    int dark = 0;
    for (int y = 640 - 320 + 44; y < 640 - 320 + 148; ++y)
        for (int x = 100; x < 620; ++x) dark += At(px, x, y)[0] < 100;
    EXPECT_GT(dark, 300);
}

TEST_F(DialogsGpuTest, TheFadeDimsTheWholeCardAsItIsDrawn) {
    popup->Show(PopupUI::ButtonType::OkButton, "Error", "Share failed.", nullptr, nullptr, nullptr);
    host->Step(30);
    const int settled = At(Frame("error"), 360, 600)[0];
    popup->OnOkButton();
    host->Step(9);  // about half way through the 0.3 s fade
    const int fading = At(Frame("error_fading"), 360, 600)[0];
    EXPECT_GT(settled, 245);
    EXPECT_LT(fading, settled - 40);
    // The real colours are untouched by the drawing pass.
    EXPECT_EQ(popup->WindowPanel->GetComponent<engine::Image>()->color, engine::Color::white());
}

TEST_F(DialogsGpuTest, PreviewTheOtherLayouts) {
    // Japanese consent, the confirmation, the quit question and the spinner, for the eye;
    // the checks only make sure something was drawn in the card.
    global->AdsConsent.ChangeLanguage(22);
    global->AdsConsent.ShowDialog(nullptr);
    host->Step(30);
    EXPECT_GT(At(Frame("consent_ja"), 360, 340)[0], 200);
    popup->OnBackButton();
    host->Step(30);
    EXPECT_GT(At(Frame("consent_confirm_ja"), 360, 340)[0], 200);
    host->PressBack();
    host->Step(2);
    EXPECT_GT(At(Frame("quit_over_consent"), 360, 640)[0], 200);
    host->PressBack();
    host->Step(2);
    popup->Hide();
    popup->Show(PopupUI::ButtonType::LoadingButton, "", "", nullptr, nullptr, nullptr);
    host->Step(10);
    Frame("loading");
}

}  // namespace
}  // namespace dialog_tests
