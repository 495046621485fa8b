// Shares a text, with a picture of the screen or an image resource, through Android's send
// intent. The picture is written as a PNG into the data folder first; a desktop stops there.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "build_config.h"

class ShareHelper {
public:
    ShareHelper() = delete;

    /// What a share sends; a new record holds the defaults.
    class ShareData {
    public:
        /// First line of the message.
        std::string ShareText = "Happy game!";
        /// Second line of the message.
        std::string TagText = build_config::kDefaultHashtag;
        /// Third line of the message: the maker's page in the store.
        std::string GameLink = std::string("https://") + build_config::kStoreWebHost +
                               "/store/apps/developer?id=Vorlent";
        /// The intent's subject.
        std::string Subject = "GAME!";
        /// An image resource to share instead of the screen; empty: capture the screen.
        std::string ImageName;
    };

    /// Shares `shareData` (nothing happens when it is null), with an image when `withImage`.
    /// When it captures the screen, call it after the frame is drawn (in a routine, after
    /// co_await engine::EndOfFrame()). Returns the PNG file written, or an empty path when
    /// none was. Throws std::exception with the reason on failure (engine::JavaException for
    /// a failing Java call); a PNG written before the failure is kept.
    static std::filesystem::path Post(const ShareData* shareData, bool withImage);

    /// The PNG's name for a share at `time`: local time as "yyyy-MM-dd-HHmmss" + ".png".
    static std::string FileNameAt(std::chrono::system_clock::time_point time);

    /// Tests: the clock that names the files; an empty function is the system clock.
    static void SetClock(std::function<std::chrono::system_clock::time_point()> clock);
};
