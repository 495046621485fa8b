// The capture device module's entry points, found by name when the capture layer loads the
// module (video_sources.cpp). Only capture devices need OpenCV's video library; a program
// that never opens one never loads it.
#include "engine/capture/video/device_source.h"
#include "engine/capture/video_sources.h"

extern "C" {

engine::FrameSource* ostrelle_video_device_source(int index,
                                                  const engine::CaptureRequest* request) {
    return new engine::DeviceSource(index, *request);
}

int ostrelle_video_abi() {
    return engine::kVideoModuleAbi;
}
}
