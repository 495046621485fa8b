#include "app/services/share_helper.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/platform/application.h"
#include "engine/platform/atomic_file.h"
#include "engine/platform/java_bridge.h"
#include "engine/platform/share_sheet.h"
#include "engine/render/graphics_device.h"
#include "engine/render/image_codec.h"
#include "engine/render/texture2d.h"

namespace {

// Post tests this before calling it, because calling an empty std::function throws
// std::bad_function_call.
std::function<std::chrono::system_clock::time_point()> g_clock;

// Since this never returns, the callers need no fallback value after a failed check.
[[noreturn]] void Fail(const std::string& reason) {
    throw std::runtime_error("ShareHelper::Post(): " + reason);
}

// The screen's PNG, opaque whatever alpha the drawing left in the screen. On the worker.
std::vector<uint8_t> EncodeScreen(engine::ScreenPixels& screen) {
    for (size_t i = 3; i < screen.rgba.size(); i += 4) screen.rgba[i] = 255;
    std::vector<uint8_t> png =
        engine::ImageCodec::EncodePng(screen.rgba, screen.width, screen.height);
    if (png.empty()) Fail("the screen could not be encoded as PNG");
    return png;
}

// The loader's own reason goes into the exception, which tells a missing resource from one that
// loaded but could not be encoded.
std::vector<uint8_t> LoadImage(const std::string& name) {
    std::string error;
    const auto texture = engine::Resources::Load<engine::Texture2D>(name, &error);
    if (!texture) Fail("no image resource \"" + name + "\" (" + error + ")");
    std::vector<uint8_t> png = texture->EncodeToPNG();
    if (png.empty()) Fail("the image \"" + name + "\" could not be encoded as PNG");
    return png;
}

// ".yyyy-MM-dd-HHmmss.png.tmp-<suffix>" or ".yyyy-MM-dd-HHmmss-N.png.tmp-<suffix>": the
// temporary file of a share's write.
bool IsShareTemporary(const std::string& name) {
    static constexpr std::string_view kStamp = ".dddd-dd-dd-dddddd";
    static constexpr std::string_view kRest = ".png.tmp-";
    if (name.size() <= kStamp.size() + kRest.size()) return false;
    for (size_t i = 0; i < kStamp.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(name[i])) != 0;
        if (kStamp[i] == 'd' ? !digit : name[i] != kStamp[i]) return false;
    }
    size_t at = kStamp.size();
    if (name[at] == '-') {  // the counter of a second share in the same second
        const size_t digits = at + 1;
        at = digits;
        while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at]))) ++at;
        if (at == digits) return false;
    }
    return name.compare(at, kRest.size(), kRest) == 0 && name.size() > at + kRest.size();
}

// A share killed while it wrote leaves its temporary file behind, a hidden picture nobody
// would ever remove; the next share removes those of earlier shares. One less than a minute
// old may be another instance's write in progress and stays.
void RemoveKilledWrites(const std::filesystem::path& folder) {
    std::error_code ec;
    const std::time_t now = std::time(nullptr);
    // With the error code passed in, a folder that cannot be opened gives an empty walk instead of
    // an exception, so the sweep does not stop the share.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::filesystem::path file = entry.path();
        struct stat st {};
        // lstat describes a symbolic link itself and not its target. An age of 59 seconds keeps
        // the file and 60 lets it go; a modification time in the future gives a negative age and
        // also keeps it.
        if (!IsShareTemporary(file.filename().string()) || ::lstat(file.c_str(), &st) != 0 ||
            S_ISDIR(st.st_mode) || now - st.st_mtime < 60)
            continue;
        if (std::filesystem::remove(file, ec))
            engine::LogInfo("ShareHelper::Post(): removed " + file.string() +
                            " left by an interrupted share");
    }
}

}  // namespace

std::filesystem::path ShareHelper::WriteNewPicture(const std::filesystem::path& folder,
                                                   const std::string& name,
                                                   std::span<const uint8_t> png) {
    std::string error;
    if (!engine::Application::CreatePrivateDirectory(folder, &error))
        Fail("cannot create the data folder " + folder.string() + " (" + error + ")");
    RemoveKilledWrites(folder);
    const std::string_view data(reinterpret_cast<const char*>(png.data()), png.size());
    const std::string stem = std::filesystem::path(name).stem().string();
    const std::string extension = std::filesystem::path(name).extension().string();
    for (int n = 0; n <= kMaxSameNamePictures; ++n) {
        const std::filesystem::path path =
            folder / (n == 0 ? name : stem + "-" + std::to_string(n) + extension);
        std::error_code ec;
        if (std::filesystem::symlink_status(path, ec).type() !=
            std::filesystem::file_type::not_found)
            continue;  // taken: not worth writing the picture only to find so
        // Created only where nothing is (renamed into place without replacing): two shares,
        // in one program or two, never take the same name.
        const auto result =
            engine::AtomicFile::Write(path, data, engine::AtomicFile::Mode::CreateNew, 0644);
        if (result.outcome == engine::AtomicFile::Outcome::AlreadyExists) continue;
        if (!result.written()) Fail("cannot write " + path.string() + " (" + result.error + ")");
        return path;
    }
    Fail("there are already " + std::to_string(kMaxSameNamePictures + 1) + " pictures named " +
         stem + "(-N)" + extension + " in " + folder.string());
}

ShareHelper::Posting::~Posting() {
    Join();
    // Not finished (its routine ended first): the picture is there all the same; say so.
    if (!finished_ && !failure_ && !path_.empty())
        engine::LogInfo("ShareHelper::Post(): " + path_.string());
}

void ShareHelper::Posting::Join() {
    if (worker_.joinable()) worker_.join();
}

std::unique_ptr<ShareHelper::Posting> ShareHelper::Begin(const ShareData* shareData,
                                                         bool withImage) {
    std::unique_ptr<Posting> posting(new Posting);
    if (!shareData) {
        posting->done_ = true;
        return posting;
    }
    posting->send_ = true;
    posting->data_ = *shareData;
    posting->withImage_ = withImage;
    if (!withImage) {
        posting->done_ = true;
        return posting;
    }
    try {
        // The screen is read now, in the frame that shares; a resource image is small and
        // encoded at once (its texture is the main thread's).
        const bool screen = shareData->ImageName.empty();
        engine::ScreenPixels pixels;
        if (screen) pixels = engine::GraphicsDevice::Current().ReadScreen();
        std::vector<uint8_t> png =
            screen ? std::vector<uint8_t>() : LoadImage(shareData->ImageName);
        const std::filesystem::path path =
            engine::Application::dataDir() /
            FileNameAt(g_clock ? g_clock() : std::chrono::system_clock::now());
        Posting* p = posting.get();
        p->worker_ = std::thread(
            [p, path, screen, pixels = std::move(pixels), png = std::move(png)]() mutable {
                try {
                    if (screen) png = EncodeScreen(pixels);
                    p->path_ = WriteNewPicture(path.parent_path(), path.filename(), png);
                } catch (...) {
                    p->failure_ = std::current_exception();
                }
                p->done_ = true;
            });
    } catch (...) {
        posting->failure_ = std::current_exception();
        posting->done_ = true;
    }
    return posting;
}

std::filesystem::path ShareHelper::Post(const ShareData* shareData, bool withImage) {
    return Begin(shareData, withImage)->Finish();
}

std::filesystem::path ShareHelper::Posting::Finish() {
    Join();
    finished_ = true;
    if (failure_) std::rethrow_exception(failure_);
    if (!send_) return {};
    const ShareData* shareData = &data_;
    const bool withImage = withImage_;
    const std::filesystem::path path = path_;
    // Said once the file is really there.
    if (!path.empty()) engine::LogInfo("ShareHelper::Post(): " + path.string());
    const std::string text =
        shareData->ShareText + "\n" + shareData->TagText + "\n" + shareData->GameLink;
    if (engine::ShareSheet::available()) {
        engine::ShareSheet::Send(withImage ? path : std::filesystem::path(), text,
                                 shareData->Subject, refused_);
        return path;
    }
    if (engine::Application::platform() != engine::Platform::Android) return path;

    // Every Java reference below is released when it goes out of scope, also on a throw.
    const engine::JavaObject activity = engine::JavaBridge::CurrentActivity();
    const engine::JavaClass intentClass("android.content.Intent");
    const engine::JavaObject intent = engine::JavaObject::New("android.content.Intent");
    intent.CallObject("setAction", {intentClass.GetStaticString("ACTION_SEND")});
    if (withImage && !path.empty()) {
        const engine::JavaObject context = activity.CallObject("getApplicationContext");
        const std::string authority = context.CallString("getPackageName") + ".fileprovider";
        const engine::JavaObject file = engine::JavaObject::New("java.io.File", {path.string()});
        const engine::JavaObject uri =
            engine::JavaClass("android.support.v4.content.FileProvider")
                .CallStaticObject("getUriForFile", {context, authority, file});
        intent.CallObject("putExtra", {intentClass.GetStaticString("EXTRA_STREAM"), uri});
        intent.CallObject("setType", {"image/png"});
    } else {
        intent.CallObject("setType", {"text/html"});
    }
    intent.CallObject("putExtra", {intentClass.GetStaticString("EXTRA_TEXT"), text});
    intent.CallObject("putExtra",
                      {intentClass.GetStaticString("EXTRA_SUBJECT"), shareData->Subject});
    // No chooser and no flags: the system shows its own list of apps.
    activity.Call("startActivity", {intent});
    return path;
}

// tm_year counts from 1900 and tm_mon from 0, hence the two additions: 124, 0 and 5 at 9:07:03
// become "2024-01-05-090703.png". The zero padding makes names sort by time and fits the digits
// IsShareTemporary expects, so the two formats must change together. Shares within the same second
// get the same name.
std::string ShareHelper::FileNameAt(std::chrono::system_clock::time_point time) {
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    localtime_r(&t, &local);
    char name[64];
    std::snprintf(name, sizeof name, "%04d-%02d-%02d-%02d%02d%02d.png", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return name;
}

void ShareHelper::SetClock(std::function<std::chrono::system_clock::time_point()> clock) {
    g_clock = std::move(clock);
}
