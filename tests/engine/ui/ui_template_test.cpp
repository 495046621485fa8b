/*
 * Loads UI templates from the test fixtures and checks both outcomes. A good template must give a
 * working copy whose references, values and events are wired together, while a bad one must give
 * null and an error that says where the fault lies.
 */
#include <gtest/gtest.h>

#include "engine/core/instantiate.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "tests/engine/ui/ui_test_support.h"

using namespace engine;

namespace {

class UiTemplateTest : public ui_test::UiTest {
protected:
    // The base SetUp calls this while building the host, so the fixture folder is in place before
    // a test loads anything.
    testing_support::TestHostOptions options() override {
        return testing_support::TestHostOptions::WithAssets(OSTRELLE_TEST_FIXTURES "/ui");
    }
};

TEST_F(UiTemplateTest, CanvasWithAButtonAndASliderWiredByReferences) {
    std::string error;
    SceneObject* proto = Resources::LoadTemplate("UI/ControlPanel", &error);
    ASSERT_NE(proto, nullptr) << error;
    SceneObject* panel = Instantiate(proto);
    host->Step();

    auto* slider = panel->FindChild("Volume")->GetComponent<Slider>();
    auto* mute = panel->FindChild("Mute")->GetComponent<Toggle>();
    auto* reset = panel->FindChild("Reset")->GetComponent<Button>();
    ASSERT_TRUE(slider && mute && reset);
    EXPECT_FLOAT_EQ(slider->value(), 8) << "7.5 from the file, rounded half to even";
    EXPECT_TRUE(mute->isOn()) << "loading the value raised no event";
    EXPECT_EQ(slider->fillRect.Get(), panel->FindChild("Volume/Fill Area/Fill")->transform())
        << "refs point into the copy";
    // The fill follows the rounded value: 0.8 goes with 8, not with the 7.5 in the file.
    EXPECT_FLOAT_EQ(slider->fillRect->anchorMax.x, 0.8f);
    EXPECT_FLOAT_EQ(reset->colors.pressedColor.r, 0.5f);
    EXPECT_EQ(reset->targetGraphic.Get(), reset->GetComponent<Image>());

    const Transform* t = reset->transform();
    EXPECT_FLOAT_EQ(t->localScale().x, 1.5f) << "the rect block's scale survives loading";
    EXPECT_NEAR(t->localEulerAngles().z, 10, 1e-3f);

    // One tap runs the whole chain: the button sets the slider to 3, and the slider's change event
    // switches the toggle off.
    Tap({360, 440});  // the button's centre on the 720 x 1280 screen
    EXPECT_FLOAT_EQ(slider->value(), 3);
    EXPECT_FALSE(mute->isOn()) << "the slider's event reached the toggle";
    EXPECT_FLOAT_EQ(proto->FindChild("Volume")->GetComponent<Slider>()->value(), 8)
        << "the prototype is untouched";
}

TEST_F(UiTemplateTest, BadRectBlocksAndEnumNamesAreErrorsNamingFileAndPath) {
    LogCapture cap;
    std::string error;
    EXPECT_EQ(Resources::LoadTemplate("UI/BadRect", &error), nullptr);
    EXPECT_NE(error.find("BadRect.json"), std::string::npos) << error;
    // The path leads from the root to the faulty key: first child, its rect block, then "anchor".
    EXPECT_NE(error.find("/children/0/rect/anchor"), std::string::npos) << error;
    EXPECT_NE(error.find("unknown key 'anchor'"), std::string::npos) << error;
    // Cleared so that the checks below can't match text left by the first load.
    error.clear();
    EXPECT_EQ(Resources::LoadTemplate("UI/BadMode", &error), nullptr);
    EXPECT_NE(error.find("/components/0/renderMode"), std::string::npos) << error;
    EXPECT_NE(error.find("unknown value 'Screen'"), std::string::npos) << error;
}

}  // namespace
