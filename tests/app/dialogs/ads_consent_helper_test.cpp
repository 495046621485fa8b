/*
 * Checks the advertising consent dialog, first its texts by language and then its flow through a
 * real popup. Button presses are made by calling the popup's handlers, and the tests then look at
 * the caption, the button set, the stored answer and how often the closing step ran. The host is
 * stepped between presses so the popup's transitions can run. The question leads to an answer, to
 * a confirmation or to the policy page, and only OK on either screen records an answer.
 */
#include "app/ui/dialogs/ads_consent_helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "build_config.h"
#include "engine/ui/text.h"
#include "tests/app/dialogs/dialog_test_support.h"

namespace dialog_tests {
namespace {

using BT = PopupUI::ButtonType;

// The order is question title, question body, confirmation title, confirmation body, and
// ExpectTexts relies on it. The parentheses mark the two joined pieces as one element.
const char* const kEnglish[4] = {
    "Can we use your data to tailor ads for you?",
    ("Our partners collect information such as terminal identifiers and provide them to partners "
     "to personalize their ads."),
    "You may see ads that are not relevant.",
    "These ads do not include personalization.",
};
const char* const kJapanese[4] = {
    "あなたのデータを使って広告をカスタマイズしますか？",
    ("このアプリのパートナーは広告のパーソナライズのために端末識別子などの情報を収集してパートナー"
     "に"
     "提供しています。"),
    "関連性の低い広告が表示されることがあります",
    "これらの広告にはパーソナライゼーションは含まれません。",
};

// Taking the array by reference to exactly four elements makes a table of another length fail to
// compile.
void ExpectTexts(const AdsConsentHelper& helper, const char* const (&texts)[4]) {
    EXPECT_EQ(helper.ChooseTitleText(), texts[0]);
    EXPECT_EQ(helper.ChooseBodyText(), texts[1]);
    EXPECT_EQ(helper.ConfirmTitleText(), texts[2]);
    EXPECT_EQ(helper.ConfirmBodyText(), texts[3]);
}

TEST(AdsConsentHelper, StartsUnansweredInEnglish) {
    AdsConsentHelper helper;
    // FirstFlag is true while no answer has been given and turns false once one is recorded.
    EXPECT_TRUE(helper.FirstFlag);
    EXPECT_FALSE(helper.IsPersonalized);
    ExpectTexts(helper, kEnglish);
}

// The codes are applied in order to one helper, and the last decides the language.
struct LanguageCase {
    std::vector<int> calls;
    bool japanese;
};

class ConsentLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ConsentLanguage, TwentyTwoIsJapaneseAndAnythingElseEnglish) {
    AdsConsentHelper helper;
    for (int code : GetParam().calls) helper.ChangeLanguage(code);
    ExpectTexts(helper, GetParam().japanese ? kJapanese : kEnglish);
}

// The pairs starting with 22 show that an unlisted code such as 42 switches back to English
// instead of leaving Japanese in place.
INSTANTIATE_TEST_SUITE_P(Codes, ConsentLanguage,
                         ::testing::Values(LanguageCase{{22}, true}, LanguageCase{{10}, false},
                                           LanguageCase{{22, 10}, false},
                                           LanguageCase{{22, 42}, false},
                                           LanguageCase{{22, 0}, false},
                                           LanguageCase{{10, 22}, true}));

class ConsentFlow : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        engine::Application::SetUrlObserver(
            [this](const std::string& url) { urls.push_back(url); });
    }
    AdsConsentHelper& consent() { return global->AdsConsent; }
    // Reads the text held by the popup's own caption object, so a screen that was never applied to
    // the popup is noticed.
    std::string Caption() const {
        return popup->CaptionObject->GetComponent<engine::Text>()->text();
    }
    void Ask() {
        consent().ShowDialog([this] { ++closed; });
        host->Step(30);
    }
    void ExpectQuestion() {
        EXPECT_TRUE(popup->IsShow());
        // The button set tells the two screens apart: the question offers a detail button and the
        // confirmation does not.
        EXPECT_EQ(popup->CurrentButtonType, BT::OkBackDetailButton);
        EXPECT_EQ(Caption(), consent().ChooseTitleText());
    }
    void ExpectConfirmation() {
        EXPECT_TRUE(popup->IsShow());
        EXPECT_EQ(popup->CurrentButtonType, BT::OkBackButton);
        EXPECT_EQ(Caption(), consent().ConfirmTitleText());
    }
    void ExpectUnanswered() {
        EXPECT_TRUE(consent().FirstFlag);
        EXPECT_FALSE(consent().IsPersonalized);
        EXPECT_EQ(closed, 0);
    }

    // Counts runs of the closing step given in Ask, so a second run would show as 2.
    int closed = 0;
    std::vector<std::string> urls;
};

TEST_F(ConsentFlow, YesPersonalisesAndCloses) {
    Ask();
    ExpectQuestion();
    popup->OnOkButton();
    EXPECT_FALSE(consent().FirstFlag);
    EXPECT_TRUE(consent().IsPersonalized);
    EXPECT_EQ(closed, 1);  // inside the press, before the fade
    host->Step(30);
    EXPECT_FALSE(popup->IsShow());
}

TEST_F(ConsentFlow, NoThenBackAsksTheQuestionAgain) {
    Ask();
    // Back on the question means no, but it only opens the confirmation; nothing is stored yet.
    popup->OnBackButton();
    ExpectConfirmation();
    ExpectUnanswered();
    host->Step(30);
    popup->OnBackButton();
    ExpectQuestion();
    ExpectUnanswered();
    host->Step(30);
    ExpectQuestion();  // no fade took it away
}

TEST_F(ConsentFlow, NoThenAgreeRefusesPersonalisation) {
    consent().IsPersonalized = true;  // an earlier answer is overwritten
    Ask();
    popup->OnBackButton();
    host->Step(30);
    // The same button that means yes on the question accepts ads without personalisation here.
    popup->OnOkButton();
    EXPECT_FALSE(consent().FirstFlag);
    EXPECT_FALSE(consent().IsPersonalized);
    EXPECT_EQ(closed, 1);
    host->Step(30);
    EXPECT_FALSE(popup->IsShow());
}

TEST_F(ConsentFlow, DetailOpensThePolicyAndAsksAgainWithTheSameClosingStep) {
    consent().ChangeLanguage(22);
    Ask();
    popup->OnDetailButton();
    // Comparing the whole list also proves that the page was opened exactly once.
    EXPECT_EQ(urls, (std::vector<std::string>{build_config::kPrivacyPolicyUrl}));
    ExpectQuestion();
    EXPECT_EQ(Caption(), kJapanese[0]);
    ExpectUnanswered();
    host->Step(30);
    // Ask supplied the closing step only once, so this press shows that the repeated question
    // still carries it.
    popup->OnOkButton();
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(consent().IsPersonalized);
}

TEST_F(ConsentFlow, AnsweringAgainLaterCallsTheNewClosingStep) {
    Ask();
    popup->OnOkButton();
    host->Step(30);
    int second = 0;
    consent().ShowDialog([&] { ++second; });
    host->Step(30);
    popup->OnBackButton();
    host->Step(30);
    popup->OnOkButton();
    // The count stays at 1 from the first answer, so the second dialog replaced the earlier
    // closing step instead of adding to it.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(consent().IsPersonalized);
}

TEST_F(ConsentFlow, WithoutAClosingStepTheAnswerIsStillRecorded) {
    // With no function to call, OK must still store the answer and skip the closing step.
    consent().ShowDialog(nullptr);
    host->Step(30);
    popup->OnOkButton();
    EXPECT_FALSE(consent().FirstFlag);
    EXPECT_TRUE(consent().IsPersonalized);
}

}  // namespace
}  // namespace dialog_tests
