// Paints light or dark strokes over the frozen camera picture: a draw camera renders one
// dab of the brush per painting frame into a render texture it never clears, so the dabs
// accumulate; the plane over the picture shows that texture as its second texture.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"

namespace engine {
class Camera;
class Material;
class MeshRenderer;
class RenderTexture;
class Template;
}  // namespace engine

class PaintTest : public engine::Behaviour {
public:
    /// Side of the square paint texture in texels, whatever the screen size.
    static constexpr int kTextureSize = 512;

    // Set in the scene.
    engine::Ref<engine::Camera> mainCamera;   ///< touch rays start at this camera
    engine::Ref<engine::SceneObject> plane;   ///< the painted surface, with a mesh collider
    std::shared_ptr<engine::Template> brush;  ///< one dab: a mesh whose material has "_Color"
    std::shared_ptr<engine::Material> planeMaterial;  ///< receives the paint as "_MainTex2"
    engine::Ref<engine::SceneObject> cameraObject;    ///< carries the draw camera; owned from Start

    /// Touches paint only while true.
    bool IsPainting = false;
    /// True: the light (white) brush; false: the dark (black) one.
    bool IsPaintLight = true;

    PaintTest() = default;

    /// Wipes the painting once the draw camera exists (callable before this component starts).
    void Clear();
    /// How many dabs have been laid since this component started (a wipe does not reset it).
    long long dabCount() const { return dabCount_; }
    /// True once a wipe to a clear background has left the texture empty, until the next dab:
    /// the plane is then not drawn (it would blend nothing over the picture).
    bool isBlank() const { return blank_; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Routine ClearRoutin();
    /// Notes which fingers came down on a control this frame, and forgets lifted ones.
    void TrackControlFingers();
    /// Places and shows the brush at the touch's point of the plane, if the ray hits it.
    void PaintAt(engine::Vector2 screenPosition, float orthoSize, engine::Vector3 planeScale);
    /// Draws the plane unless the texture is blank.
    void ShowPlane();

    engine::Ref<engine::SceneObject> brushObject;
    engine::Ref<engine::Camera> drawCamera;
    std::shared_ptr<engine::RenderTexture> renderTexture;
    engine::Ref<engine::MeshRenderer> brushRenderer_;
    /// True while ClearRoutin wipes the texture (the draw camera must run for it).
    bool wiping_ = false;
    /// Fingers that came down on a control (a button over the picture): they press it and
    /// paint nothing, however they move, until they lift.
    std::vector<int> controlFingers_;
    long long dabCount_ = 0;
    bool blank_ = false;
};

void RegisterPaintTestTypes();
