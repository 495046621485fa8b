// A UI test on an offscreen GLES context of its own size, with the UI drawn by the standalone
// renderer hook, for the tests that read drawn pixels back.
#pragma once

#include <memory>

#include "engine/render/egl_offscreen_context.h"
#include "engine/render/shader.h"
#include "engine/ui/ui_renderer.h"
#include "tests/engine/ui/ui_test_support.h"

namespace ui_test {

template <int Width, int Height>
class UiGpuTest : public UiTest {
protected:
    testing_support::TestHostOptions options() override {
        testing_support::TestHostOptions o;
        o.width = Width;
        o.height = Height;
        return o;
    }
    void SetUp() override {
        context = engine::EglOffscreenContext::Create(Width, Height);
        ASSERT_TRUE(context) << "no offscreen GLES 3 context";
        engine::Shader::SetDirectory(OSTRELLE_SOURCE_ASSETS "/shaders");
        UiTest::SetUp();
        engine::UiRenderer::InstallStandaloneHook(host->world());
    }
    void TearDown() override {
        UiTest::TearDown();
        context.reset();
    }

    std::unique_ptr<engine::EglOffscreenContext> context;
};

}  // namespace ui_test
