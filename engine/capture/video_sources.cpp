#include "engine/capture/video_sources.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "engine/capture/still_picture_source.h"

namespace engine {
namespace {

using DeviceFactory = FrameSource* (*)(int, const CaptureRequest*);
using FileFactory = FrameSource* (*)(const char*, const CaptureRequest*);

struct Module {
    void* entry = nullptr;  // the module's factory
    std::string error;
};

/// Where a module of the program's is looked for, first to last.
std::vector<std::filesystem::path> ModuleCandidates(const char* fileName, const char* built) {
    std::vector<std::filesystem::path> out;
    // Installed beside the program: <prefix>/bin/ostrelle and <prefix>/<libdir>/ostrelle/.
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        out.push_back(self.parent_path() / fileName);
        out.push_back(self.parent_path().parent_path() / OSTRELLE_INSTALL_LIBDIR / "ostrelle" /
                      fileName);
    }
    out.push_back(built);  // the build tree
    return out;
}

/// The first of `candidates` that loads, is of this version and has `entry`; never unloaded,
/// as sources made by it may outlive any one session.
Module LoadModule(const std::vector<std::filesystem::path>& candidates, const std::string& what,
                  const char* entry) {
    Module module;
    std::string tried;
    for (const auto& candidate : candidates) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(candidate, ec)) continue;
        void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = dlerror();
            tried += "; " + candidate.string() + ": " + (why ? why : "cannot be loaded");
            continue;
        }
        auto abi = reinterpret_cast<int (*)()>(dlsym(handle, "ostrelle_video_abi"));
        if (!abi || abi() != kVideoModuleAbi) {
            tried += "; " + candidate.string() + ": built for another version";
            dlclose(handle);
            continue;
        }
        if ((module.entry = dlsym(handle, entry))) return module;
        dlclose(handle);
    }
    module.error = what + " is not installed" + tried;
    return module;
}

// Files and devices have a module each: OpenCV's video library, which only the devices
// use, pulls in dozens of libraries a file never needs.
FileFactory FileModule(std::string& error) {
    static const Module module = LoadModule(
        VideoModuleCandidates(), "the video module (ostrelle_video)", "ostrelle_video_file_source");
    error = module.error;
    return reinterpret_cast<FileFactory>(module.entry);
}

DeviceFactory DeviceModule(std::string& error) {
    static const Module module =
        LoadModule(ModuleCandidates(OSTRELLE_DEVICE_MODULE_NAME, OSTRELLE_DEVICE_MODULE_BUILT),
                   "the capture device module (ostrelle_device)", "ostrelle_video_device_source");
    error = module.error;
    return reinterpret_cast<DeviceFactory>(module.entry);
}

/// Stands for a device or file source until it opens, on the capture thread: a PNG or JPEG
/// file is read by our own decoder; anything else by the video module, loaded then.
class ModuleSource : public FrameSource {
public:
    ModuleSource(int index, std::filesystem::path file, CaptureRequest request)
        : index_(index), file_(std::move(file)), request_(request) {}

    std::optional<CaptureError> Open() override {
        if (!file_.empty() && StillPictureSource::Reads(file_)) {
            real_ = std::make_unique<StillPictureSource>(file_, request_);
            if (stop_) real_->WatchStop(*stop_);
            return real_->Open();
        }
        std::string error;
        if (!file_.empty()) {
            const FileFactory make = FileModule(error);
            if (!make) return CaptureError{CaptureErrorCode::Unspecified, error};
            real_.reset(make(file_.c_str(), &request_));
            if (stop_) real_->WatchStop(*stop_);
            return real_->Open();
        }
        const DeviceFactory make = DeviceModule(error);
        if (!make) return CaptureError{CaptureErrorCode::Unspecified, error};
        std::vector<int> indices{index_};
        if (index_ < 0) indices = PresentCaptureDevices();
        for (int i : indices) {
            real_.reset(make(i, &request_));
            if (stop_) real_->WatchStop(*stop_);
            auto error = real_->Open();
            if (!error) return std::nullopt;
            if (index_ >= 0) return error;
        }
        real_.reset();
        return CaptureError{CaptureErrorCode::NoCameraDevice, "no capture device could be opened"};
    }
    ReadStatus Read(cv::Mat& picture, std::string& why) override {
        if (!real_) {
            why = description() + " is not open";
            return ReadStatus::Broken;
        }
        return real_->Read(picture, why);
    }
    std::optional<std::pair<int, int>> heldSize() const override {
        return real_ ? real_->heldSize() : std::nullopt;
    }
    std::string TakeNotice() override { return real_ ? real_->TakeNotice() : std::string(); }
    bool paced() const override { return !file_.empty(); }
    double pacedRate() const override { return real_ ? real_->pacedRate() : 0; }
    bool still() const override { return real_ && real_->still(); }
    void WatchStop(const std::atomic<bool>& stop) override { stop_ = &stop; }
    std::string description() const override {
        if (real_) return real_->description();
        if (!file_.empty()) return file_.string();
        return "/dev/video" + std::to_string(std::max(index_, 0));
    }

private:
    int index_;
    std::filesystem::path file_;
    CaptureRequest request_;
    const std::atomic<bool>* stop_ = nullptr;
    std::unique_ptr<FrameSource> real_;
};

}  // namespace

std::vector<int> PresentCaptureDevices() {
    std::vector<int> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("video", 0) != 0 || name.size() == 5) continue;
        const std::string digits = name.substr(5);
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        // Four digits keep std::stoi within int; a longer run could make it throw.
        if (digits.size() > 4) continue;
        out.push_back(std::stoi(digits));
    }
    // Directory order is unspecified. Sorting numbers, not names, puts 2 before 10.
    std::sort(out.begin(), out.end());
    return out;
}

std::unique_ptr<FrameSource> MakeDeviceSource(int index, CaptureRequest request) {
    return std::make_unique<ModuleSource>(index, std::filesystem::path(), request);
}

std::unique_ptr<FrameSource> MakeFileSource(std::filesystem::path file, CaptureRequest request) {
    if (file.empty()) file = ".";
    // An absolute path: the video library reads "tcp:host:port" or "http://..." as an address
    // to connect to, but never a name that starts with a slash.
    std::error_code ec;
    if (auto absolute = std::filesystem::absolute(file, ec); !ec) file = absolute;
    return std::make_unique<ModuleSource>(-1, std::move(file), request);
}

std::vector<std::filesystem::path> VideoModuleCandidates() {
    return ModuleCandidates(OSTRELLE_VIDEO_MODULE_NAME, OSTRELLE_VIDEO_MODULE_BUILT);
}

}  // namespace engine
