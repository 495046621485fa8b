#include "app/screens/camera/paint_test.h"

#include <algorithm>

#include "engine/core/instantiate.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_texture.h"
#include "engine/ui/event_system.h"

namespace {
constexpr engine::Color kLightColor{1, 1, 1, 1};
constexpr engine::Color kDarkColor{0, 0, 0, 1};
// Distance of the dab in front of the draw camera.
constexpr float kBrushDepth = 10;
}  // namespace

void PaintTest::Clear() {
    StartRoutine(ClearRoutin());
}

void PaintTest::Start() {
    drawCamera = cameraObject ? cameraObject->GetComponent<engine::Camera>() : nullptr;
    if (!drawCamera)
        engine::LogError("PaintTest::Start(): '" + objectName() +
                         "' has no cameraObject with a Camera; nothing will be painted");

    renderTexture = std::make_shared<engine::RenderTexture>(kTextureSize, kTextureSize, 1);
    renderTexture->SetName("PaintTexture");
    if (drawCamera) drawCamera->targetTexture = renderTexture;
    if (planeMaterial) planeMaterial->SetTexture("_MainTex2", renderTexture);

    if (brush && brush->root() && cameraObject) {
        brushObject = engine::Instantiate(brush->root(), cameraObject.Get());
        if (brushObject) brushRenderer_ = brushObject->GetComponent<engine::MeshRenderer>();
        if (!brushRenderer_)
            engine::LogError("PaintTest::Start(): the brush of '" + objectName() +
                             "' has no MeshRenderer; its colour cannot be set");
    }

    // The new texture gets its first wipe the same way as a later Clear().
    StartRoutine(ClearRoutin());
    // Replaces whatever the scene or a copy had set, so painting has to be switched on after Start
    // has run.
    IsPainting = false;
    IsPaintLight = true;
}

engine::Routine PaintTest::ClearRoutin() {
    wiping_ = true;
    while (!drawCamera) co_await engine::NextFrame();
    co_await engine::NextFrame();
    // The draw camera may have gone with its object while this routine waited.
    if (!drawCamera) co_return;
    drawCamera->clearFlags = engine::CameraClearFlags::SolidColor;
    // Dabs laid until now are wiped by this frame's clear; later ones are not.
    const long long dabsBeforeWipe = dabCount_;
    co_await engine::NextFrame();
    wiping_ = false;
    if (!drawCamera) co_return;
    // Only a background without alpha leaves nothing to see: the plane blends the texture's
    // premultiplied colour, so a transparent texel adds nothing to the picture.
    blank_ = dabCount_ == dabsBeforeWipe && drawCamera->backgroundColor.a <= 0;
    drawCamera->clearFlags = engine::CameraClearFlags::Depth;
}

void PaintTest::Update() {
    if (!drawCamera) return;
    // The draw camera renders into the paint texture only while painting or wiping it: the
    // camera screen's frames pay nothing for it.
    drawCamera->SetEnabled(IsPainting || wiping_);
    ShowPlane();
    const float s = drawCamera->orthographicSize;
    const engine::Vector3 planeScale = plane ? plane->transform()->localScale() : engine::Vector3{};

    // Each dab is drawn in the one frame that placed it.
    if (brushObject) brushObject->SetActive(false);
    TrackControlFingers();

    if (!IsPainting || engine::Input::touchCount() != 1) return;
    const engine::Touch touch = engine::Input::GetTouch(0);
    if (touch.phase != engine::TouchPhase::Began && touch.phase != engine::TouchPhase::Moved)
        return;
    if (std::find(controlFingers_.begin(), controlFingers_.end(), touch.fingerId) !=
        controlFingers_.end())
        return;

    if (brushRenderer_)
        brushRenderer_->material()->SetColor("_Color", IsPaintLight ? kLightColor : kDarkColor);
    PaintAt(touch.position, s, planeScale);
}

void PaintTest::TrackControlFingers() {
    for (const engine::Touch& t : engine::Input::touches()) {
        const auto at = std::find(controlFingers_.begin(), controlFingers_.end(), t.fingerId);
        if (t.phase == engine::TouchPhase::Began) {
            // The controls are tested only when the finger comes down, so a stroke that slides
            // over a button goes on painting.
            const bool onControl = !engine::EventSystem::RaycastAll(t.position).empty();
            if (onControl && at == controlFingers_.end()) controlFingers_.push_back(t.fingerId);
            // Finger ids are reused. An id still listed from an earlier touch whose end was not
            // seen here must be dropped, or the new touch could not paint.
            if (!onControl && at != controlFingers_.end()) controlFingers_.erase(at);
        } else if ((t.phase == engine::TouchPhase::Ended ||
                    t.phase == engine::TouchPhase::Canceled) &&
                   at != controlFingers_.end()) {
            controlFingers_.erase(at);
        }
    }
}

void PaintTest::PaintAt(engine::Vector2 screenPosition, float s, engine::Vector3 planeScale) {
    if (!mainCamera || !brushObject || !plane || !brush || !brush->root()) return;
    const engine::Ray ray = mainCamera->ScreenPointToRay({screenPosition.x, screenPosition.y, 0});
    const engine::Vector3 templateScale = brush->root()->transform()->localScale();
    for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(ray)) {
        if (!hit.collider || hit.collider->sceneObject() != plane.Get()) continue;
        const engine::Vector2 uv = hit.textureCoord;
        engine::Transform* t = brushObject->transform();
        t->SetPosition({2 * s * uv.x - s, 2 * s * uv.y - s, kBrushDepth});
        // The plane is stretched by x / z over the picture: narrow the dab by the same ratio
        // in the square texture so that it looks round on the plane.
        t->SetLocalScale(
            {templateScale.x * planeScale.z / planeScale.x, templateScale.y, templateScale.z});
        brushObject->SetActive(true);
        ++dabCount_;
        blank_ = false;
        ShowPlane();  // in the frame of the first dab already
    }
}

void PaintTest::ShowPlane() {
    // An empty texture over the picture would be a full-screen blend of nothing each frame.
    if (!plane) return;
    if (auto* shown = plane->GetComponent<engine::MeshRenderer>()) shown->SetEnabled(!blank_);
}

// Start creates the texture even when it finds no draw camera, so the texture's presence tells
// that Start has run. A component destroyed earlier leaves cameraObject alone.
void PaintTest::OnDestroy() {
    // The draw camera's object is this component's only from its start on.
    const bool started = renderTexture != nullptr;
    if (brushObject) engine::Destroy(brushObject.Get());
    if (started && cameraObject) engine::Destroy(cameraObject.Get());
    if (renderTexture) {
        // Unbind what this component made, so that the shared material asset does not keep
        // a released texture alive.
        if (planeMaterial && planeMaterial->GetTexture("_MainTex2") == renderTexture)
            planeMaterial->SetTexture("_MainTex2", nullptr);
        if (drawCamera && drawCamera->targetTexture == renderTexture)
            drawCamera->targetTexture.reset();
        renderTexture->Release();
        renderTexture->ExpireLifetime();
        renderTexture.reset();
    }
    // Comes last, after the references to the texture have been dropped above.
    const int released = engine::Resources::UnloadUnusedAssets();
    engine::LogInfo("PaintTest: destroyed; paint texture released, " + std::to_string(released) +
                    " unused assets unloaded");
}

void RegisterPaintTestTypes() {
    engine::TypeRegistry::Get()
        .Component<PaintTest>("PaintTest")
        .Field("mainCamera", &PaintTest::mainCamera)
        .Field("plane", &PaintTest::plane)
        .Field("brush", &PaintTest::brush)
        .Field("planeMaterial", &PaintTest::planeMaterial)
        .Field("cameraObject", &PaintTest::cameraObject)
        .Field("IsPainting", &PaintTest::IsPainting)
        .Field("IsPaintLight", &PaintTest::IsPaintLight)
        .Method("Clear", &PaintTest::Clear);
}
