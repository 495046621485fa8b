// The app's statics belong to a run: a process that starts the app again (the monkey, the
// scene fuzz target) must not hand the next run the last one's popup callbacks, banner or
// checked key pairs, however the last run ended.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/app_types.h"
#include "app/core/codec_key.h"
#include "app/core/encryption_tips.h"
#include "app/services/ad_mob_helper.h"
#include "app/ui/dialogs/popup_ui.h"
#include "engine/ads/ad_network.h"
#include "engine/host/runtime.h"
#include "tests/support/temporary_folder.h"

namespace {

namespace fs = std::filesystem;

class AppStatics : public testing::Test {
protected:
    void SetUp() override {
        keyFile_ = dir_ / "codec-key.xml";
        fs::copy_file(fs::path(OSTRELLE_TEST_FIXTURES) / "codec" / "codec-key.xml", keyFile_);
        fs::permissions(keyFile_, fs::perms::owner_read | fs::perms::owner_write);
        EncryptionTips::SetKeyFile(keyFile_);
    }
    void TearDown() override { EncryptionTips::SetKeyFile({}); }

    std::unique_ptr<engine::Runtime> Run(const std::string& name) {
        engine::HostOptions o;
        o.headless = true;
        o.dataDir = dir_ / name / "data";
        o.configDir = dir_ / name / "config";
        o.assets = OSTRELLE_SOURCE_ASSETS;
        std::string error;
        auto run = engine::Runtime::Create(o, RegisterAppTypes, error);
        EXPECT_NE(run, nullptr) << error;
        return run;
    }

    /// What a run leaves when it shows a message and a banner and uses the codec's key.
    static void LeaveState() {
        PopupUI::decideDelegate = [] {};
        PopupUI::discardDelegate = [] {};
        PopupUI::detailDelegate = [] {};
        AdMobHelper::RequestBanner(0, 0, 320, 50);
    }

    static void ExpectNothingLeft(const std::string& when) {
        EXPECT_FALSE(PopupUI::decideDelegate) << when;
        EXPECT_FALSE(PopupUI::discardDelegate) << when;
        EXPECT_FALSE(PopupUI::detailDelegate) << when;
        EXPECT_EQ(AdMobHelper::BannerView, nullptr) << when;
    }

    const testing_support::TemporaryFolder dir_{"app-statics"};
    fs::path keyFile_;
};

TEST_F(AppStatics, ASecondRunSeesNothingOfTheFirstsPopupsBannerOrKeyPairs) {
    CodecKey::KeyPtr firstKey;
    {
        auto first = Run("first");
        ASSERT_NE(first, nullptr);
        LeaveState();
        ASSERT_NE(AdMobHelper::BannerView, nullptr);
        ASSERT_TRUE(PopupUI::decideDelegate);
        firstKey = CodecKey::LoadPublicKey(keyFile_);
        ASSERT_NE(firstKey, nullptr);
        // Within a run the checked pair is used again: the same key comes back.
        EXPECT_EQ(CodecKey::LoadPublicKey(keyFile_).get(), firstKey.get());
    }
    ExpectNothingLeft("after the first run");

    // A run that never ended properly leaves its state behind: the next one starts clean.
    LeaveState();
    auto second = Run("second");
    ASSERT_NE(second, nullptr);
    ExpectNothingLeft("in the second run");
    EXPECT_EQ(engine::AdNetwork::requests().size(), 0u);
    // The second run checks the file again rather than trusting the first's pair (the first's
    // key is still held, so a new key cannot come back at its address).
    const CodecKey::KeyPtr secondKey = CodecKey::LoadPublicKey(keyFile_);
    ASSERT_NE(secondKey, nullptr);
    EXPECT_NE(secondKey.get(), firstKey.get());
    EXPECT_EQ(EVP_PKEY_eq(secondKey.get(), firstKey.get()), 1) << "the same file, the same key";

    // The banner left between the runs is gone; the second run's own is the only one shown.
    AdMobHelper::RequestBanner(0, 0, 320, 50);
    ASSERT_NE(AdMobHelper::BannerView, nullptr);
    EXPECT_EQ(engine::AdNetwork::liveBanners().size(), 1u);
    second.reset();
    ExpectNothingLeft("after the second run");
}

}  // namespace
