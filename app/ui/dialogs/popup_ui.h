// The one modal message window: callers queue messages with a caption, a body, a button
// layout and up to three callbacks; the window springs in, and fades out when closed unless
// the next message is already waiting.
#pragma once

#include <deque>
#include <functional>
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

class PopupUI : public engine::Behaviour {
public:
    enum class ButtonType : int {
        NoneButton = 0,
        OkButton = 1,
        BackButton = 2,
        OkBackButton = 3,
        OkBackDetailButton = 4,
        LoadingButton = 5,
    };
    using DecideDelegate = std::function<void()>;
    using DiscardDelegate = std::function<void()>;
    using DetailDelegate = std::function<void()>;

    // Set in the template; all panels start inactive.
    engine::Ref<engine::SceneObject> GroupPanel;
    engine::Ref<engine::SceneObject> WindowPanel;
    engine::Ref<engine::SceneObject> MessagePanel;
    engine::Ref<engine::SceneObject> OkPanel;
    engine::Ref<engine::SceneObject> BackPanel;
    engine::Ref<engine::SceneObject> OkBackPanel;
    engine::Ref<engine::SceneObject> OkBackDetailPanel;
    engine::Ref<engine::SceneObject> CaptionObject;
    engine::Ref<engine::SceneObject> LoadingObject;
    engine::Ref<engine::SceneObject> fadePanel;
    engine::Ref<engine::RectTransform> animationRect;

    bool IsOk() const { return isOk_; }
    bool IsBack() const { return isBack_; }
    bool IsDetail() const { return isDetail_; }
    bool IsShow() const { return isShow_; }
    ButtonType CurrentButtonType = ButtonType::NoneButton;

    /// The callbacks of the message on screen (one set for the whole class).
    static inline DecideDelegate decideDelegate;
    static inline DiscardDelegate discardDelegate;
    static inline DetailDelegate detailDelegate;
    /// Drops the callbacks (a popup's end, and a run's start and end: they belong to a run).
    static void ForgetDelegates();

    /// Queues a message; it shows at the next update when nothing is on screen, or when the
    /// message on screen closes.
    void Show(ButtonType buttonType, const std::string& captionText, const std::string& bodyText,
              DecideDelegate decide, DiscardDelegate discard, DetailDelegate detail);
    /// Shows the next queued message.
    void ShowRoutin();
    /// Takes the popup off the screen at once, without effect or sound.
    void Hide();
    /// OK pressed: sound, flag, callback, then the window closes (or the next message shows).
    void OnOkButton();
    /// Back pressed: as OnOkButton with the back sound, flag and callback.
    void OnBackButton();
    /// Detail pressed: as OnOkButton with the select sound and the detail callback.
    void OnDetailButton();

    /// Messages waiting (for tests and diagnostics).
    size_t queuedCount() const { return MessageSets.size(); }

protected:
    void Update() override;
    void OnDestroy() override;

private:
    struct MessageSet {
        PopupUI::ButtonType ButtonType;
        std::string CaptionText;
        std::string BodyText;
        DecideDelegate Decide;
        DiscardDelegate Discard;
        DetailDelegate Detail;
    };
    engine::Routine PopupInRoutin();
    engine::Routine FadeHide();
    void Press(bool& flag, int sound, const std::function<void()>& callback);
    void StopAnimations();

    bool isOk_ = false;
    bool isBack_ = false;
    bool isDetail_ = false;
    bool isShow_ = false;
    std::deque<MessageSet> MessageSets;
    engine::RoutineHandle popupIn_;
    engine::RoutineHandle fade_;
    engine::Ref<engine::Image> fadeImage_;
    engine::Color fadeBaseColor_ = engine::Color::white();
};

void RegisterPopupTypes();
