// The video module's entry points, found by name when the capture layer loads the module
// (video_sources.cpp). The module holds everything that needs the video and image-file
// libraries, so that a program which never opens a file never loads them.
#include "engine/capture/video/file_source.h"
#include "engine/capture/video_sources.h"

extern "C" {

engine::FrameSource* ostrelle_video_file_source(const char* file,
                                                const engine::CaptureRequest* request) {
    return new engine::FileSource(file, *request);
}

int ostrelle_video_abi() {
    return engine::kVideoModuleAbi;
}
}
