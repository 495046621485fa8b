// Shared setup of the rendering GPU tests: one 64 x 64 offscreen GLES context per suite,
// a pixel-space orthographic projection, and helpers to draw rectangles and read pixels.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/math.h"
#include "engine/render/egl_offscreen_context.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/shader.h"

namespace render_test {

inline constexpr int kSize = 64;

// The context and the quad are static, so one pair serves a whole suite, while SetUp puts the
// target, the clear and the device settings back before each test. Draw state changed by one test
// therefore must not be relied on by the next.
class GpuTest : public ::testing::Test {
protected:
    // The quad is one unit wide and centred on its origin, which lets DrawRect use a rectangle's
    // width and height directly as scale.
    static void SetUpTestSuite() {
        context_ = engine::EglOffscreenContext::Create(kSize, kSize);
        quad_ = std::make_shared<engine::Mesh>(engine::Mesh::Quad(1, 1));
    }
    // The mesh goes first, while the context its native mesh was drawn with still exists.
    static void TearDownTestSuite() {
        quad_.reset();
        context_.reset();
    }
    void SetUp() override {
        // A fatal failure here makes googletest skip the test body, which would otherwise reach
        // device() and dereference a null context_.
        ASSERT_TRUE(context_) << "no offscreen GLES 3 context";
        context_->MakeCurrent();
        engine::GlesDevice::SetErrorChecks(true);
        engine::Shader::SetDirectory(OSTRELLE_SOURCE_ASSETS "/shaders");
        device().ResizeScreen(kSize, kSize);
        // An earlier test may have left a render texture bound, so the screen is selected before
        // the clear.
        device().BeginTarget({});
        device().Clear(true, engine::Color::black(), true);
    }

    static engine::GlesDevice& device() { return context_->device(); }

    /// Pixel coordinates: (0, 0) bottom-left, z from -10 (far) to 10 (near).
    static engine::Matrix4x4 PixelProjection(int width = kSize, int height = kSize) {
        return engine::Matrix4x4::Ortho(0, float(width), 0, float(height), -10, 10);
    }

    /// Draws `material` on the rectangle `r` (pixels) at depth `z` into the current target.
    static void DrawRect(const engine::Material& material, const engine::Rect& r, float z = 0,
                         int targetWidth = kSize, int targetHeight = kSize,
                         engine::Mesh* mesh = nullptr) {
        engine::DrawCall call;
        material.ApplyTo(call);
        // A mesh passed by the caller is scaled like the quad, so it must also be one unit in size
        // and centred to fill `r`.
        call.mesh = (mesh ? mesh : quad_.get())->GetNativeMesh();
        // Rect(32, 0, 32, 32) gives centre (48, 16) and scale 32, so the quad's corners at -0.5
        // and 0.5 land on x 32 and 64, y 0 and 32.
        call.model = engine::Matrix4x4::TRS({r.center().x, r.center().y, z},
                                            engine::Quaternion::identity(), {r.width, r.height, 1});
        // The width and height have to be those of the bound target, or pixel coordinates no
        // longer match its pixels.
        call.projection = PixelProjection(targetWidth, targetHeight);
        device().Draw(call);
    }

    /// Draws a flat colour rectangle.
    static void FillRect(const engine::Rect& r, const engine::Color& colour, float z = 0,
                         engine::BlendMode blend = engine::BlendMode::Opaque,
                         bool depthTest = false) {
        engine::Material m("unlit_color");
        m.SetColor(colour);
        m.blend = blend;
        m.depthTest = depthTest;
        m.depthWrite = true;
        DrawRect(m, r, z);
    }

    // Reads from whichever target is bound at the moment, so callers select it first.
    static engine::Color32 PixelAt(int x, int y) {
        const auto bytes = device().ReadPixels({x, y, 1, 1});
        return {bytes[0], bytes[1], bytes[2], bytes[3]};
    }

    static inline std::unique_ptr<engine::EglOffscreenContext> context_;
    static inline std::shared_ptr<engine::Mesh> quad_;
};

}  // namespace render_test

namespace engine {
// It sits in Color32's own namespace because googletest finds PrintTo by argument-dependent
// lookup. The casts to int make the channels print as numbers instead of characters.
inline void PrintTo(const Color32& c, std::ostream* os) {
    *os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
}  // namespace engine
