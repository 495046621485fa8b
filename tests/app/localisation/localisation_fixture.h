// A world with the localisation fixture assets, an English system language and the
// application object made, for the localised components' tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/core/global_script.h"
#include "engine/platform/application.h"
#include "tests/support/test_host.h"

class LocalisationFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Application::SetSystemLanguageOverride(engine::SystemLanguage::English);
        host = std::make_unique<testing_support::TestHost>(
            testing_support::TestHostOptions::WithAssets(std::string(OSTRELLE_TEST_FIXTURES) + "/localisation/assets"));
        global = GlobalScript::Instance();
        ASSERT_NE(global, nullptr);
    }
    void TearDown() override {
        host.reset();
        engine::Application::SetSystemLanguageOverride(std::nullopt);
    }
    /// Sets the language and runs the broadcast, as a language switch does.
    void Switch(TextLanguage language) {
        global->Language = language;
        GlobalScript::ChangeLanguage();
    }

    std::unique_ptr<testing_support::TestHost> host;
    GlobalScript* global = nullptr;
};
