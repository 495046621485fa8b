// Asks whether advertising may be personalised and records the answer; shown on the shared
// popup as a question and, when declined, a confirmation.
#pragma once

#include <functional>
#include <string>

class AdsConsentHelper {
public:
    AdsConsentHelper();

    bool FirstFlag = true;        // the question has not been answered yet
    bool IsPersonalized = false;  // ads may be personalised

    const std::string& ChooseTitleText() const { return chooseTitleText_; }
    const std::string& ChooseBodyText() const { return chooseBodyText_; }
    const std::string& ConfirmTitleText() const { return confirmTitleText_; }
    const std::string& ConfirmBodyText() const { return confirmBodyText_; }

    /// 22 (Japanese) switches the texts to Japanese; any other system-language code to English.
    void ChangeLanguage(int language);
    /// Queues the question; `onClosed` runs once the user has answered.
    void ShowDialog(std::function<void()> onClosed);

protected:
    std::string chooseTitleText_, chooseBodyText_, confirmTitleText_, confirmBodyText_;
    std::function<void()> OnClosed;

private:
    void YesCallback();
    void NoCallback();
    void AgreeCallback();
    void BackCallback();
    std::string BaseChooseTitleText, BaseChooseBodyText, BaseConfirmTitleText, BaseConfirmBodyTerxt;
};
