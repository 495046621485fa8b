// Says so on the camera screen when the camera gives no picture: "Camera not available" and
// the reason in a few words, in the user's language, until a picture arrives. The shutter is
// disabled (and drawn so) while there is no picture to take.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

class OpenCVTest;

class CameraNotice : public engine::Behaviour {
public:
    // Set in the scene.
    engine::Ref<OpenCVTest> openCVTest;
    engine::Ref<engine::SceneObject> panel;  ///< shown while the camera has failed
    engine::Ref<engine::Text> label;
    engine::Ref<engine::Button> shotButton;

protected:
    void Update() override;
};

void RegisterCameraNoticeTypes();
