// A component is copied only as Instantiate copies it: a fresh component with its registered
// fields set. A C++ copy would share what must not be shared (a camera's capture thread and
// buffers, a renderer's material instance, a paint camera's target), so none can be made;
// transforms, which Instantiate copies whole, are the one exception.
#include <gtest/gtest.h>

#include <type_traits>

#include "app/screens/camera/open_cv_test.h"
#include "app/screens/camera/paint_test.h"
#include "app/ui/button_switch.h"
#include "engine/capture/camera_capture.h"
#include "engine/core/transform.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_renderer.h"

namespace {

TEST(ComponentCopy, NoComponentButATransformCanBeCopied) {
    EXPECT_FALSE(std::is_copy_constructible_v<engine::CameraCapture>);
    EXPECT_FALSE(std::is_copy_constructible_v<engine::MeshRenderer>);
    EXPECT_FALSE(std::is_copy_constructible_v<engine::SpriteRenderer>);
    EXPECT_FALSE(std::is_copy_constructible_v<ButtonSwitch>);
    EXPECT_FALSE(std::is_copy_constructible_v<PaintTest>);
    EXPECT_FALSE(std::is_copy_constructible_v<OpenCVTest>);
    EXPECT_FALSE(std::is_copy_constructible_v<engine::Behaviour>);
    EXPECT_TRUE(std::is_copy_constructible_v<engine::Transform>);
}

}  // namespace
