// Device and file sources. Their reading lives in modules of their own, ostrelle_video for
// files and ostrelle_device for capture devices, each loaded on the capture thread the first
// time one of its sources opens: the video and image-file libraries they need are many and
// slow to load, and most runs never open a device or a file.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/capture/frame_source.h"

namespace engine {

/// Changes whenever the modules' entry points or FrameSource change.
inline constexpr int kVideoModuleAbi = 3;

/// The indices of the capture device nodes present (/dev/video<N>), lowest first.
std::vector<int> PresentCaptureDevices();
/// Device `index`; a negative index takes the first present device that opens.
std::unique_ptr<FrameSource> MakeDeviceSource(int index, CaptureRequest request);
/// A video (looping) or a still image: a PNG or JPEG is read by our own decoder, anything
/// else by the video module. The file is the one the path names, never a URL.
std::unique_ptr<FrameSource> MakeFileSource(std::filesystem::path file, CaptureRequest request);

/// Where the video module is looked for, first to last.
std::vector<std::filesystem::path> VideoModuleCandidates();

}  // namespace engine
