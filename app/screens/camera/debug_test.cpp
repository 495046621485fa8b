/*
 * Formats the camera's current field of view into a small stack buffer and logs it on each Update,
 * returning at once while no camera is set.
 */
#include "app/screens/camera/debug_test.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/core/type_registry.h"
#include "engine/render/camera.h"

void DebugTest::Update() {
    if (!targetCamera) return;
    char text[64];
    std::snprintf(text, sizeof text, "DebugTest: fieldOfView %g",
                  double(targetCamera->fieldOfView));
    engine::LogInfo(text);
}

void RegisterDebugTestTypes() {
    engine::TypeRegistry::Get()
        .Component<DebugTest>("DebugTest")
        .Field("targetCamera", &DebugTest::targetCamera);
}
