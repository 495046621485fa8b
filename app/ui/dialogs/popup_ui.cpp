/*
 * Messages travel from a queue to the screen and out again: Show appends to the queue, Update
 * calls ShowRoutin while nothing is showing, and ShowRoutin installs the message's callbacks,
 * activates its panel and starts the spring-in. A button handler goes through Press, which runs
 * the callback and then starts FadeHide; that either shows the next message directly or fades the
 * window and calls Hide. isShow_ stays true through the fade, so a message queued meanwhile waits
 * until Hide clears it. The callbacks in use are static, shared by every instance, while the
 * queue, the flags and the animation handles belong to one popup.
 */
#include "app/ui/dialogs/popup_ui.h"

#include <algorithm>

#include "app/audio/se_control.h"
#include "app/core/global_script.h"
#include "app/localisation/message_catalogue.h"
#include "app/ui/children_mul_color_ui.h"
#include "app/ui/interpolation_curve.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/ui/image.h"
#include "engine/ui/mesh_text.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_renderer.h"

namespace {

// Needs an existing GlobalScript instance; when its SE is unset the sound is skipped and the popup
// works on silently.
void PlaySe(int type) {
    if (SEControl* se = GlobalScript::Instance()->SE) se->Play(type, true, false, 0);
}

// Unset references are skipped, so a template may leave out panels it does not use.
void Activate(const engine::Ref<engine::SceneObject>& object, bool value) {
    if (object) object->SetActive(value);
}

// The label of an object: a plain UI text, or else a mesh text.
void SetLabel(engine::SceneObject* object, const std::string& text) {
    if (!object) return;
    if (auto* label = object->GetComponent<engine::Text>())
        label->SetText(MessageCatalogue::ExpandLineBreaks(text));
    else if (auto* mesh = object->GetComponent<engine::MeshText>())
        mesh->SetText(MessageCatalogue::ExpandLineBreaks(text));
}

}  // namespace

void PopupUI::Show(ButtonType buttonType, const std::string& captionText,
                   const std::string& bodyText, DecideDelegate decide, DiscardDelegate discard,
                   DetailDelegate detail) {
    MessageSets.push_back(MessageSet{buttonType, captionText, bodyText, std::move(decide),
                                     std::move(discard), std::move(detail)});
    // It opens in the next update: its pictures decode meanwhile.
    if (engine::SceneObject* o = sceneObject()) engine::UiRenderer::PrepareToShow(*o);
}

void PopupUI::Update() {
    // Update only opens a message when none is showing; replacing one that is closing is left to
    // FadeHide.
    if (!isShow_ && !MessageSets.empty()) ShowRoutin();
    if (LoadingObject && LoadingObject->activeSelf()) {
        engine::Transform* t = LoadingObject->transform();
        engine::Vector3 e = t->localEulerAngles();
        // One clockwise turn a second: a frame of 1/60 s subtracts 6 degrees. The wrap below keeps
        // the angle small, so -364 becomes -4.
        e.z -= 360.0f * engine::Time::deltaTime();
        if (e.z <= -360.0f) e.z += 360.0f;
        t->SetLocalEulerAngles(e);
    }
}

void PopupUI::OnDestroy() {
    // The callbacks are shared by the class; they must not outlive the popup they serve.
    ForgetDelegates();
}

// Clears only the installed callbacks; those stored with messages still in the queue are
// untouched.
void PopupUI::ForgetDelegates() {
    decideDelegate = nullptr;
    discardDelegate = nullptr;
    detailDelegate = nullptr;
}

// Replaces whatever is on screen with the front message; an empty queue leaves the screen as it
// is. The order matters: StopAnimations must come before Hide so that no old routine goes on
// changing what Hide resets, and isShow_ and CurrentButtonType are set after Hide because Hide
// clears both.
void PopupUI::ShowRoutin() {
    if (MessageSets.empty()) return;
    MessageSet message = std::move(MessageSets.front());
    MessageSets.pop_front();
    StopAnimations();
    Hide();
    // Cleared here and not in Hide, so the answer to the last message can still be read after it
    // closes; until then Press ignores further presses.
    isOk_ = isBack_ = isDetail_ = false;
    isShow_ = true;
    decideDelegate = message.Decide;
    discardDelegate = message.Discard;
    detailDelegate = message.Detail;
    CurrentButtonType = message.ButtonType;

    engine::SceneObject* panel = nullptr;
    switch (message.ButtonType) {
        case ButtonType::NoneButton:
            panel = MessagePanel;
            break;
        case ButtonType::OkButton:
            panel = OkPanel;
            break;
        case ButtonType::BackButton:
            panel = BackPanel;
            break;
        case ButtonType::OkBackButton:
            panel = OkBackPanel;
            break;
        case ButtonType::OkBackDetailButton:
            panel = OkBackDetailPanel;
            break;
        case ButtonType::LoadingButton:
            if (LoadingObject) {
                // A random starting angle; Update turns the spinner on from there for as long as
                // it is active.
                LoadingObject->transform()->SetLocalEulerAngles(
                    {0, 0, engine::Random::Range(0.0f, 360.0f)});
                LoadingObject->SetActive(true);
            }
            break;
        default:
            break;  // no panel and no spinner: only code can take it down
    }
    Activate(GroupPanel, true);
    // The loading layout ends here with only the group and the spinner active: caption and body
    // are not used, nothing springs in, and isShow_ holds back the queue until Hide or another
    // ShowRoutin call.
    if (!panel) return;
    Activate(WindowPanel, true);
    panel->SetActive(true);
    // Only direct children are searched, and the first one with this exact name gets the text; a
    // panel without one shows no body.
    for (const auto& child : panel->children())
        if (child->name() == "Body Text") {
            SetLabel(child.get(), message.BodyText);
            break;
        }
    SetLabel(CaptionObject, message.CaptionText);
    popupIn_ = StartRoutine(PopupInRoutin());
}

// Besides deactivating everything, this undoes what an unfinished fade leaves on the group's
// multiplier and the fade panel's scale. It neither stops running routines nor empties the queue,
// so the next update opens the next waiting message.
void PopupUI::Hide() {
    if (GroupPanel)
        if (auto* mul = GroupPanel->GetComponent<ChildrenMulColorUI>())
            mul->color = engine::Color::white();
    if (fadePanel) fadePanel->transform()->SetLocalScale({1, 1, 1});
    Activate(GroupPanel, false);
    Activate(WindowPanel, false);
    Activate(MessagePanel, false);
    Activate(OkPanel, false);
    Activate(BackPanel, false);
    Activate(OkBackPanel, false);
    Activate(OkBackDetailPanel, false);
    Activate(fadePanel, false);
    Activate(LoadingObject, false);
    CurrentButtonType = ButtonType::NoneButton;
    isShow_ = false;
}

void PopupUI::StopAnimations() {
    // A message replacing one that is still springing in or fading: the old animations must
    // not keep moving the window or fading the new message.
    if (popupIn_ && !popupIn_.done()) StopRoutine(popupIn_);
    popupIn_ = {};
    if (fade_ && !fade_.done()) {
        StopRoutine(fade_);
        // A stopped routine never reaches its own clean-up, so the colour it saved is put back
        // here; otherwise the next fade would take the half-faded colour as its base.
        if (fadeImage_) fadeImage_->color = fadeBaseColor_;
    }
    fade_ = {};
    fadeImage_.Reset();
}

void PopupUI::OnOkButton() {
    Press(isOk_, SEControl::SeBaseType::Decide, decideDelegate);
}
void PopupUI::OnBackButton() {
    Press(isBack_, SEControl::SeBaseType::Discard, discardDelegate);
}
void PopupUI::OnDetailButton() {
    Press(isDetail_, SEControl::SeBaseType::Select, detailDelegate);
}

// The flag passed in is both the recorded answer and the lock: once one of the three is set,
// further presses do nothing until ShowRoutin clears them.
void PopupUI::Press(bool& flag, int sound, const std::function<void()>& callback) {
    // Nothing on screen (a fresh popup): the static callbacks may be another popup's.
    if (isOk_ || isBack_ || isDetail_ || !isShow_) return;
    PlaySe(sound);
    // Set before the callback runs, so the callback can read the answer and a press made from
    // inside it returns at once.
    flag = true;
    // Call a copy: the callback may show a message whose callbacks replace the static ones.
    if (callback) {
        std::function<void()> call = callback;
        call();
    }
    // Started after the callback, so a message the callback queued is already there when FadeHide
    // looks at the queue.
    fade_ = StartRoutine(FadeHide());
}

engine::Routine PopupUI::PopupInRoutin() {
    PlaySe(SEControl::SeType::PageDown);
    const float duration = 0.33333334f;
    float elapsed = 0;
    while (elapsed < duration) {
        const float t = elapsed / duration;
        if (engine::RectTransform* rect = animationRect) {
            // The third control point lies above the target, so the window overshoots: y is -300
            // at the start, -75 at t = 0.5, about 46 at t = 0.8, then falls back towards 0.
            rect->anchoredPosition =
                Vorlent::InterpolationCurve::GetBezier({0, -300}, {0, -300}, {0, 200}, {0, 0}, t);
            const engine::Vector2 s =
                Vorlent::InterpolationCurve::GetBezier({0.35f, 0.35f}, {1, 1}, t);
            rect->SetLocalScale({s.x, s.y, rect->localScale().z});
        }
        elapsed += engine::Time::deltaTime();
        co_await engine::NextFrame();
    }
    // The loop ends without drawing t = 1, so the exact resting position and scale are set here.
    if (engine::RectTransform* rect = animationRect) {
        rect->anchoredPosition = {0, 0};
        rect->SetLocalScale({1, 1, rect->localScale().z});
    }
}

engine::Routine PopupUI::FadeHide() {
    // A waiting message takes over immediately, without the closing sound or the fade.
    if (!MessageSets.empty()) {
        ShowRoutin();
        co_return;
    }
    PlaySe(SEControl::SeType::PageUp);
    // The loop below spans many frames, so this and the other references are tested again at each
    // use.
    engine::Ref<ChildrenMulColorUI> mul =
        GroupPanel ? GroupPanel->GetComponent<ChildrenMulColorUI>() : nullptr;
    engine::Color m = engine::Color::white();
    fadeImage_ = fadePanel ? fadePanel->GetComponent<engine::Image>() : nullptr;
    fadeBaseColor_ = fadeImage_ ? fadeImage_->color : engine::Color::white();
    engine::Color c = fadeBaseColor_;
    engine::Vector3 s{1, 1, 1};
    if (fadePanel) fadePanel->transform()->SetLocalScale(s);
    Activate(fadePanel, true);
    const float duration = 0.3f;
    float elapsed = 0;
    while (true) {
        // The share of the fade this frame covers: 0.03 s gives 0.1, added to the scale and taken
        // from both alphas. The scale therefore grows from 1 to about 2, while a panel whose alpha
        // starts at 0.5 is already invisible halfway through.
        const float d = engine::Time::deltaTime() / duration;
        s.x += d;
        s.y += d;
        if (fadePanel) fadePanel->transform()->SetLocalScale(s);
        // Alphas stop at 0: a negative alpha would darken what is drawn behind.
        c.a = std::max(0.0f, c.a - d);
        if (fadeImage_) fadeImage_->color = c;
        m.a = std::max(0.0f, m.a - d);
        if (mul) mul->color = m;
        elapsed += engine::Time::deltaTime();
        co_await engine::NextFrame();
        if (elapsed > duration) break;
    }
    // The panel's own colour must be back before the image reference is dropped, since Hide
    // restores the scale and the multiplier but not this colour.
    if (fadeImage_) fadeImage_->color = fadeBaseColor_;
    if (mul) mul->color = engine::Color::white();
    if (fadePanel) fadePanel->transform()->SetLocalScale({1, 1, 1});
    fadeImage_.Reset();
    Hide();
}

// The numbers repeat the enum's values in the header and must change with them. A new layout also
// needs a case in ShowRoutin, or it falls to the default and shows no panel.
void RegisterPopupTypes() {
    auto& registry = engine::TypeRegistry::Get();
    registry.Enum<PopupUI::ButtonType>({{"NoneButton", 0},
                                        {"OkButton", 1},
                                        {"BackButton", 2},
                                        {"OkBackButton", 3},
                                        {"OkBackDetailButton", 4},
                                        {"LoadingButton", 5}});
    registry.Component<PopupUI>("PopupUI")
        .Field("GroupPanel", &PopupUI::GroupPanel)
        .Field("WindowPanel", &PopupUI::WindowPanel)
        .Field("MessagePanel", &PopupUI::MessagePanel)
        .Field("OkPanel", &PopupUI::OkPanel)
        .Field("BackPanel", &PopupUI::BackPanel)
        .Field("OkBackPanel", &PopupUI::OkBackPanel)
        .Field("OkBackDetailPanel", &PopupUI::OkBackDetailPanel)
        .Field("CaptionObject", &PopupUI::CaptionObject)
        .Field("LoadingObject", &PopupUI::LoadingObject)
        .Field("fadePanel", &PopupUI::fadePanel)
        .Field("animationRect", &PopupUI::animationRect)
        .Method("OnOkButton", &PopupUI::OnOkButton)
        .Method("OnBackButton", &PopupUI::OnBackButton)
        .Method("OnDetailButton", &PopupUI::OnDetailButton)
        .Method("ShowRoutin", &PopupUI::ShowRoutin)
        .Method("Hide", &PopupUI::Hide);
}
