/*
 * Asks on the shared popup whether ads may be personalised, and leaves the answer in FirstFlag and
 * IsPersonalized. ShowDialog stores the closing callback and queues the question; accepting
 * records the answer at once, while declining queues a confirmation whose OK records the refusal
 * and whose back button asks again. The popup's callbacks capture this object by pointer, so it
 * must outlive the messages it has queued.
 */
#include "app/ui/dialogs/ads_consent_helper.h"

#include "app/core/global_script.h"
#include "app/ui/dialogs/popup_ui.h"
#include "build_config.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace {

constexpr const char* kEnglishChooseTitle = "Can we use your data to tailor ads for you?";
constexpr const char* kEnglishChooseBody =
    "Our partners collect information such as terminal identifiers and provide them to partners to "
    "personalize their ads.";
constexpr const char* kEnglishConfirmTitle = "You may see ads that are not relevant.";
constexpr const char* kEnglishConfirmBody = "These ads do not include personalization.";
constexpr const char* kJapaneseChooseTitle = "あなたのデータを使って広告をカスタマイズしますか？";
constexpr const char* kJapaneseChooseBody =
    "このアプリのパートナーは広告のパーソナライズのために端末識別子などの情報を収集してパートナーに"
    "提供しています。";
constexpr const char* kJapaneseConfirmTitle = "関連性の低い広告が表示されることがあります";
constexpr const char* kJapaneseConfirmBody =
    "これらの広告にはパーソナライゼーションは含まれません。";

constexpr int kJapaneseLanguage = 22;

}  // namespace

AdsConsentHelper::AdsConsentHelper()
    : chooseTitleText_(kEnglishChooseTitle),
      chooseBodyText_(kEnglishChooseBody),
      confirmTitleText_(kEnglishConfirmTitle),
      confirmBodyText_(kEnglishConfirmBody),
      BaseChooseTitleText(kEnglishChooseTitle),
      BaseChooseBodyText(kEnglishChooseBody),
      BaseConfirmTitleText(kEnglishConfirmTitle),
      BaseConfirmBodyTerxt(kEnglishConfirmBody) {}

// Show copies the strings into its message, so a question already queued keeps its language; the
// confirmation reads its texts when the user declines.
void AdsConsentHelper::ChangeLanguage(int language) {
    if (language == kJapaneseLanguage) {
        chooseTitleText_ = kJapaneseChooseTitle;
        chooseBodyText_ = kJapaneseChooseBody;
        confirmTitleText_ = kJapaneseConfirmTitle;
        confirmBodyText_ = kJapaneseConfirmBody;
    } else {
        chooseTitleText_ = BaseChooseTitleText;
        chooseBodyText_ = BaseChooseBodyText;
        confirmTitleText_ = BaseConfirmTitleText;
        confirmBodyText_ = BaseConfirmBodyTerxt;
    }
}

void AdsConsentHelper::ShowDialog(std::function<void()> onClosed) {
    OnClosed = onClosed;
    PopupUI* popup = GlobalScript::Instance()->Popup;
    // Without a popup the flags keep their values and onClosed does not run.
    if (!popup) {
        engine::LogError("AdsConsentHelper::ShowDialog(): there is no popup to ask on");
        return;
    }
    popup->Show(
        PopupUI::ButtonType::OkBackDetailButton, chooseTitleText_, chooseBodyText_,
        [this] { YesCallback(); }, [this] { NoCallback(); },
        [this, onClosed] {
            // Opening the policy is no answer: FirstFlag stays as it was and the question is
            // queued again with the same onClosed. Press runs this before FadeHide, which finds
            // the new message waiting and shows it without fading out.
            engine::Application::OpenURL(build_config::kPrivacyPolicyUrl);
            ShowDialog(onClosed);
        });
}

void AdsConsentHelper::YesCallback() {
    FirstFlag = false;
    IsPersonalized = true;
    if (OnClosed) OnClosed();
}

void AdsConsentHelper::NoCallback() {
    PopupUI* popup = GlobalScript::Instance()->Popup;
    if (!popup) return;
    popup->Show(
        PopupUI::ButtonType::OkBackButton, confirmTitleText_, confirmBodyText_,
        [this] { AgreeCallback(); }, [this] { BackCallback(); }, nullptr);
}

void AdsConsentHelper::AgreeCallback() {
    FirstFlag = false;
    IsPersonalized = false;
    if (OnClosed) OnClosed();
}

void AdsConsentHelper::BackCallback() {
    // Passing OnClosed on by value keeps the caller's callback however often the user goes back.
    ShowDialog(OnClosed);
}
