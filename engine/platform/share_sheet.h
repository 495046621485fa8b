// The system's share sheet where the engine reaches one itself: in the browser, Web Share with
// the picture as a file, else a download of it. A desktop has none; Android's goes through
// the app's Java calls.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace engine {

class ShareSheet {
public:
    ShareSheet() = delete;

    /// Whether Send() reaches a share sheet on this platform.
    static bool available();
    /// Called, later and on the main thread, when the platform refused a share (a cancelled
    /// one is no failure), with the platform's reason.
    using Refused = std::function<void(const std::string& why)>;

    /// Offers `text` (and the PNG at `picture`, unless empty) to the user's choice of app. The
    /// answer comes later and is the user's: a cancelled share is no failure; a refused one
    /// calls `refused`.
    static void Send(const std::filesystem::path& picture, const std::string& text,
                     const std::string& subject, Refused refused = {});
};

}  // namespace engine
