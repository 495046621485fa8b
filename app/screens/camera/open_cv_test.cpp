/*
 * Puts the camera's frames on a textured quad and matches two virtual cameras to it: the main one
 * frames the quad, and arCamera gets the field of view of the part that is visible. StartRoutin
 * asks for the feed, OnCameraFeedInitialized then builds the texture, and Update copies each new
 * frame into it. Errors and disposal tear the picture down, except while the feed is being
 * reopened for a turned screen. The isInitialized flag gates playing and pausing, so neither has
 * an effect before the feed has reported in.
 */
#include "app/screens/camera/open_cv_test.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <opencv2/calib3d.hpp>
#include <string>

#include "app/core/global_script.h"
#include "app/screens/camera/debug_test.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/type_registry.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/texture2d.h"

namespace {

// Six significant digits keep the log readable: 1234.5678 becomes 1234.57. The longest such
// results, like -1.23457e+308, fit the buffer easily.
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

const char* OrientationName(engine::ScreenOrientation o) {
    switch (o) {
        case engine::ScreenOrientation::Portrait:
            return "Portrait";
        case engine::ScreenOrientation::PortraitUpsideDown:
            return "PortraitUpsideDown";
        case engine::ScreenOrientation::LandscapeLeft:
            return "LandscapeLeft";
        case engine::ScreenOrientation::LandscapeRight:
            return "LandscapeRight";
        case engine::ScreenOrientation::AutoRotation:
            break;
    }
    return "AutoRotation";
}

// Elements are read as double, so the matrix must hold doubles, as the one from CreateCameraMatrix
// does. For a 640 x 480 frame the text is [640, 0, 320; 0, 640, 240; 0, 0, 1].
std::string MatrixText(const cv::Mat& k) {
    std::string text = "[";
    for (int r = 0; r < k.rows; ++r) {
        for (int c = 0; c < k.cols; ++c) {
            text += Number(k.at<double>(r, c));
            if (c + 1 < k.cols) text += ", ";
        }
        if (r + 1 < k.rows) text += "; ";
    }
    return text + "]";
}

}  // namespace

bool OpenCVTest::IsPlaying() const {
    return isInitialized && cameraCapture && cameraCapture->IsPlaying();
}

// Does nothing when the feed is not ready or already plays, so callers need not track its state;
// OnPause is the counterpart.
void OpenCVTest::OnPlay() {
    if (!isInitialized || !cameraCapture || cameraCapture->IsPlaying()) return;
    cameraCapture->Play();
}

void OpenCVTest::OnPause() {
    if (!isInitialized || !cameraCapture || !cameraCapture->IsPlaying()) return;
    cameraCapture->Pause();
}

void OpenCVTest::Start() {
    StartRoutine(StartRoutin());
}

engine::Routine OpenCVTest::StartRoutin() {
    cameraCapture = GetComponent<engine::CameraCapture>();
    if (!cameraCapture) {
        engine::LogWarning("OpenCVTest: '" + objectName() +
                           "' has no CameraCapture; no live picture");
        co_return;
    }
    cameraCapture->requestedIsFrontFacing =
        GlobalScript::Instance()->LocalSaveData.Options.IsFrontCamera;
    co_await engine::NextFrame();
    // Tested again because the capture may have gone during the frame waited for.
    if (!cameraCapture) co_return;
    // The front camera asks for fewer frames; the back camera keeps the scene's rate.
    if (cameraCapture->requestedIsFrontFacing) cameraCapture->requestedFPS = 15;
    // Recorded right before opening, as FollowScreen compares the screen with the orientation the
    // camera was opened in. A square screen counts as portrait.
    requestedPortrait_ = engine::Screen::height() >= engine::Screen::width();
    cameraCapture->Initialize();
}

void OpenCVTest::Update() {
    // Runs ahead of the playing test, so a resized screen is refitted even while the picture is
    // paused.
    FollowScreen();
    if (!cameraCapture || !cameraCapture->IsPlaying() || !cameraCapture->DidUpdateThisFrame() ||
        !texture)
        return;
    // A frame that arrives proves the camera works again; clearing the error makes CameraNotice
    // hide its panel.
    feedError_.reset();
    cameraCapture->CopyFrameTo(*texture);
}

void OpenCVTest::FollowScreen() {
    // The camera gives frames in the screen's orientation, of one size until it is opened
    // again: a turned phone needs it opened again, but only while the picture is live.
    const bool portrait = engine::Screen::height() >= engine::Screen::width();
    // FitToScreen stores the size it fitted, so this runs once per change of size and not every
    // frame.
    if (texture &&
        (engine::Screen::width() != fittedWidth_ || engine::Screen::height() != fittedHeight_))
        FitToScreen(texture->width(), texture->height());
    if (IsPlaying() && portrait != requestedPortrait_) {
        engine::LogInfo("OpenCVTest: the screen turned; the camera is opened again");
        // Noted before opening, so an attempt that fails is not repeated in every following frame.
        requestedPortrait_ = portrait;
        // The last picture stays on screen, fitted anew, until the first turned frame.
        reopening_ = true;
        // The flag is up just for this call, so it affects a disposal reported while Initialize
        // runs; a later one takes the full teardown.
        cameraCapture->Initialize();
        reopening_ = false;
    }
}

void OpenCVTest::OnDestroy() {
    DisposeCalibraton();
}

void OpenCVTest::OnCameraFeedInitialized() {
    engine::LogInfo("OpenCVTest: camera feed initialized");
    // The callback may come before StartRoutin has looked the capture up, so it is fetched here as
    // well.
    if (!cameraCapture) cameraCapture = GetComponent<engine::CameraCapture>();
    if (!cameraCapture) return;
    feedError_.reset();
    InitializeCalibraton(cameraCapture->GetFrameSize());
}

void OpenCVTest::OnCameraFeedDisposed() {
    engine::LogInfo("OpenCVTest: camera feed disposed");
    if (reopening_) {
        // The texture stays for display, but play, pause and another reopening are blocked until
        // the feed reports in again.
        isInitialized = false;
        return;
    }
    DisposeCalibraton();
}

void OpenCVTest::OnCameraFeedErrorOccurred(engine::CameraCapture::ErrorCode errorCode) {
    engine::LogWarning(std::string("OpenCVTest: camera feed error ") + engine::ToString(errorCode));
    // Held until a frame arrives or a feed is initialised. DisposeCalibraton leaves it alone, so
    // the reason outlives the picture.
    feedError_ = errorCode;
    // A camera opened again for a turned screen that fails leaves no stale picture behind.
    if (!isInitialized) DisposeCalibraton();
}

// Builds a pinhole matrix from an assumed lens, not a measured one: the focal length in pixels
// equals the longer side, and the optical centre is the middle of the frame. The longer side
// therefore spans 2 * atan(0.5), about 53 degrees.
cv::Mat OpenCVTest::CreateCameraMatrix(float width, float height) {
    const double f = double(int(std::max(width, height)));
    const float cx = width / 2, cy = height / 2;
    return (cv::Mat_<double>(3, 3) << f, 0, double(cx), 0, f, double(cy), 0, 0, 1);
}

void OpenCVTest::InitializeCalibraton(cv::Size frameSize) {
    const int W = frameSize.width, H = frameSize.height;
    if (W < 1 || H < 1) {
        engine::LogWarning("OpenCVTest: the camera feed has no frame to calibrate with");
        return;
    }

    // The picture's texture on this object's quad; the quad is made here when the scene
    // gives none, so one scene unit of the main camera's view is one frame pixel.
    texture = std::make_shared<engine::Texture2D>(W, H, engine::TextureFormat::RGBA32, false);
    texture->SetName("OpenCVTest frame");
    auto* renderer = GetComponent<engine::MeshRenderer>();
    if (!renderer) renderer = sceneObject()->AddComponent<engine::MeshRenderer>();
    if (!renderer->sharedMesh)
        renderer->sharedMesh = std::make_shared<engine::Mesh>(engine::Mesh::Quad(1, 1));
    // The texture and depth settings go to the renderer's own material, leaving the shared asset
    // as it was.
    const auto& material = renderer->material();
    material->SetMainTexture(texture);
    // The picture is the background: it neither tests nor leaves depth, so the screen's
    // clear of depth and the 3D camera's are one.
    material->depthTest = false;
    material->depthWrite = false;
    FitToScreen(W, H);
    // Set last, because other methods take this flag to mean that texture and quad are ready.
    isInitialized = true;
}

// Sizes the quad to one unit per frame pixel, then picks the orthographic size that fills the
// screen without bars and derives the matching angle for arCamera. W and H must be at least 1, as
// they are divided by; InitializeCalibraton checks this, and FollowScreen passes the size of an
// existing texture.
void OpenCVTest::FitToScreen(int W, int H) {
    transform()->SetLocalScale({float(W), float(H), 1});

    const int screenWidth = engine::Screen::width(), screenHeight = engine::Screen::height();
    fittedWidth_ = screenWidth;
    fittedHeight_ = screenHeight;
    engine::LogInfo("OpenCVTest: screen " + std::to_string(screenWidth) + " x " +
                    std::to_string(screenHeight) + ", " +
                    OrientationName(engine::Screen::orientation()));

    // The larger scale wins, so the frame covers the screen and the excess is cut. A 640 x 480
    // frame on a 1920 x 1080 screen has scales 3 and 2.25: the size is 640 * 1080 / 1920 / 2 =
    // 180, showing 360 of 480 rows. A 480 x 640 frame on 1080 x 2400 has 2.25 and 3.75: the size
    // is 320, showing all rows and 288 of 480 columns.
    const float widthScale = float(screenWidth) / float(W);
    const float heightScale = float(screenHeight) / float(H);
    float orthographicSize = 0, s = 1;
    if (widthScale > heightScale) {
        // The frame's width fills the screen's width; its top and bottom are cut.
        orthographicSize = float(W) * float(screenHeight) / float(screenWidth) * 0.5f;
        s = float(screenHeight) / float(screenWidth);
    } else {
        // The frame's height fills the screen's height; its sides are cut.
        orthographicSize = float(H) * 0.5f;
        s = 1;
    }
    if (engine::Camera* main = engine::Camera::main())
        main->orthographicSize = orthographicSize;
    else
        engine::LogWarning("OpenCVTest: no main camera to show the picture");

    const cv::Mat K = CreateCameraMatrix(float(W), float(H));
    engine::LogInfo("OpenCVTest: camera matrix " + MatrixText(K));

    // In the wide case W * s is the visible height, not a width: 640 * 0.5625 = 360 rows in the
    // example above. That is why arCamera's vertical angle is taken from fovx there, and from fovy
    // otherwise.
    const cv::Size2d imageSize(double(W) * double(s), double(H) * double(s));
    const double apertureWidth = 0, apertureHeight = 0;
    double fovx = 0, fovy = 0, focalLength = 0, aspectRatio = 0;
    cv::Point2d principalPoint;
    // With both apertures zero there is no physical sensor size to convert with, so the focal
    // length stays in pixels. Of the results, just the two angles are used further; the rest is
    // logged.
    cv::calibrationMatrixValues(K, imageSize, apertureWidth, apertureHeight, fovx, fovy,
                                focalLength, principalPoint, aspectRatio);
    engine::LogInfo("OpenCVTest: imageSize " + Number(imageSize.width) + " x " +
                    Number(imageSize.height) + ", apertureWidth " + Number(apertureWidth) +
                    ", apertureHeight " + Number(apertureHeight));
    engine::LogInfo("OpenCVTest: fovx " + Number(fovx) + ", fovy " + Number(fovy) +
                    ", focalLength " + Number(focalLength) + ", principalPoint (" +
                    Number(principalPoint.x) + ", " + Number(principalPoint.y) + "), aspectRatio " +
                    Number(aspectRatio));

    // OpenCV's angles span the principal point's two sides of the whole frame; these factors
    // turn them into the angle of the part the screen shows.
    const float f = float(int(std::max(W, H)));
    const float halfW = float(W) / 2, halfH = float(H) / 2;
    const float visibleW = float(imageSize.width), visibleH = float(imageSize.height);
    // The divisor is the angle OpenCV computed, in radians, so multiplying by fovx cancels it and
    // leaves 2 * atan(visibleW / (2 * f)) in degrees. With visibleW 360 and f 640 that is about
    // 31.4. In the tall case visibleH equals H, and fovYScale is 1.
    const double fovXScale = double(2 * std::atan(visibleW / (2 * f))) /
                             double(std::atan2(halfW, f) + std::atan2(visibleW - halfW, f));
    const double fovYScale = double(2 * std::atan(visibleH / (2 * f))) /
                             double(std::atan2(halfH, f) + std::atan2(visibleH - halfH, f));
    engine::LogInfo("OpenCVTest: fovXScale " + Number(fovXScale) + ", fovYScale " +
                    Number(fovYScale));

    if (arCamera) {
        arCamera->fieldOfView =
            float(widthScale > heightScale ? fovx * fovXScale : fovy * fovYScale);
        arCamera->nearClipPlane = 0.01f;
        engine::LogInfo("OpenCVTest: arCamera vertical field of view " +
                        Number(arCamera->fieldOfView) + " degrees");
    } else {
        engine::LogWarning("OpenCVTest: no arCamera; its field of view is left as it is");
    }
}

// Can be called repeatedly, as from an error followed by OnDestroy: without a texture it just
// clears the flag. The material is cleared only if it still shows this texture, so a different one
// assigned meanwhile is kept.
void OpenCVTest::DisposeCalibraton() {
    if (texture) {
        // The quad's material lets go too, so the texture is really released.
        if (auto* renderer = GetComponent<engine::MeshRenderer>())
            if (renderer->sharedMaterial && renderer->sharedMaterial->mainTexture() == texture)
                renderer->sharedMaterial->SetMainTexture(nullptr);
        texture.reset();
    }
    isInitialized = false;
}

// Registers DebugTest along with this component, so one call makes both types known.
void RegisterOpenCVTestTypes() {
    engine::TypeRegistry::Get()
        .Component<OpenCVTest>("OpenCVTest")
        .Field("arCamera", &OpenCVTest::arCamera)
        .Method("OnCameraFeedInitialized", &OpenCVTest::OnCameraFeedInitialized)
        .Method("OnCameraFeedDisposed", &OpenCVTest::OnCameraFeedDisposed)
        .Method("OnCameraFeedErrorOccurred", &OpenCVTest::OnCameraFeedErrorOccurred)
        .Method("OnPlay", &OpenCVTest::OnPlay)
        .Method("OnPause", &OpenCVTest::OnPause);
    RegisterDebugTestTypes();
}
