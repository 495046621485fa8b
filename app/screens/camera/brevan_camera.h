// The camera screen's controller: puts the mountain at the chosen distance and shows it,
// switches between camera mode (live picture, turning with the phone) and paint mode (the
// picture frozen for painting), and starts the share of the painted picture.
#pragma once

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"

namespace engine {
class Image;
class Text;
class Transform;
}  // namespace engine

class CameraController;
class OpenCVTest;
class PaintTest;

class BrevanCamera : public engine::Behaviour {
public:
    /// Scene units per kilometre.
    static constexpr float Scale = 1000;
    static inline const engine::Color SelectedButtonColor{0.08627451f, 0.6235294f, 0.5215687f,
                                                          0.5f};
    static inline const engine::Color UnselectedButtonColor{1, 1, 1, 0.5f};

    // Set in the scene.
    engine::Ref<engine::Transform> brevanPosition;   ///< the mountain's anchor; local z = distance
    engine::Ref<engine::Text> kmText;                ///< shows the distance in kilometres
    engine::Ref<engine::SceneObject> cameraUI;       ///< camera-mode controls
    engine::Ref<engine::SceneObject> paintUI;        ///< paint-mode controls
    engine::Ref<OpenCVTest> openCVTest;              ///< the live feed
    engine::Ref<CameraController> cameraController;  ///< enabled: the view follows the phone
    engine::Ref<PaintTest> paintTest;                ///< painting
    engine::Ref<engine::Image> lightButton;          ///< its colour marks the light brush as chosen
    engine::Ref<engine::Image> darkButton;           ///< its colour marks the dark brush as chosen
    engine::Ref<engine::SceneObject> dontTouch;      ///< shown only while a share is prepared

    /// Back to the home screen, with the system's sleep setting restored.
    void OnReturnButton();
    /// Steps the mountain's distance: +1 km up to 5 km near, +10 km up to 100 km far, then 1 km.
    void OnKmButton();
    /// Camera mode to paint mode, once the feed runs.
    void OnShotButton();
    /// Paint mode to camera mode, painting wiped, once the feed runs.
    void OnReturnClickInPaint();
    void OnPaintLightClick();
    void OnPaintDarkClick();
    /// Starts the share of the painted picture.
    void OnShareClick();

    /// The distance label's text for the anchor's current distance.
    std::string KmLabelText() const;

protected:
    void Start() override;
    void Update() override;

private:
    engine::Routine ShareRoutin();
    void SelectBrush(bool light);
};

void RegisterBrevanCameraTypes();
