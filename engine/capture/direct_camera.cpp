#include "engine/capture/direct_camera.h"

namespace engine {

std::unique_ptr<DirectCamera> MakeDirectCamera(const CaptureRequest&) {
    // Natively every camera's pictures come through memory: devices and files.
    return nullptr;
}

}  // namespace engine
