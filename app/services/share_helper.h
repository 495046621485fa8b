// Shares a text, with a picture of the screen or an image resource, through Android's send
// intent or the browser's share sheet. The picture is written as a PNG into the data folder
// first, off the main thread; a desktop stops there.
#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>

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

    /// A share under way. Begin takes the picture on the calling thread (the screen's pixels
    /// are read, nothing more); its PNG is encoded and written on a worker thread, and Finish
    /// completes the share. Destroying it waits for the worker, so a picture begun is never
    /// dropped halfway (the file is written whole or not at all either way).
    class Posting {
    public:
        ~Posting();
        Posting(const Posting&) = delete;
        Posting& operator=(const Posting&) = delete;

        /// Whether the picture's write has ended (or there was none to make).
        bool done() const { return done_.load(); }
        /// Waits for the write; logs the file written and, on Android, sends the share.
        /// Returns the PNG file written, or an empty path when none was. Throws
        /// std::exception with the reason on failure (engine::JavaException for a failing
        /// Java call); a PNG written before the failure is kept. Call it once.
        std::filesystem::path Finish();
        /// What to do when the share sheet refuses the share after Finish sent it (a browser
        /// whose share was turned down); the reason comes later, on the main thread. Set it
        /// before Finish.
        void OnRefused(std::function<void(const std::string& why)> refused) {
            refused_ = std::move(refused);
        }

    private:
        friend class ShareHelper;
        Posting() = default;
        void Join();

        ShareData data_;
        bool send_ = false, withImage_ = false, finished_ = false;
        std::filesystem::path path_;
        std::function<void(const std::string&)> refused_;
        std::exception_ptr failure_;  // set by Begin's thread or, before done_, the worker's
        std::atomic<bool> done_{false};
        std::thread worker_;
    };

    /// Begins to share `shareData` (nothing happens when it is null), with an image when
    /// `withImage`. When it captures the screen, call it after the frame is drawn (in a
    /// routine, after co_await engine::EndOfFrame()). Never throws: what fails is thrown by
    /// Finish.
    static std::unique_ptr<Posting> Begin(const ShareData* shareData, bool withImage);

    /// Begin and Finish in one call.
    static std::filesystem::path Post(const ShareData* shareData, bool withImage);

    /// How many pictures of one second get a counter ("-1" to this) after the first.
    static constexpr int kMaxSameNamePictures = 9999;

    /// Writes `png` (whole, atomically, mode 0644) into `folder` as `name` or, when a file of
    /// that name exists, as the first free "<stem>-N<extension>"; an existing file is never
    /// replaced, however many writers there are. Makes the folder when missing and removes
    /// the temporaries of killed shares. Returns the path written; throws std::runtime_error
    /// with the reason on failure. Safe on any thread.
    static std::filesystem::path WriteNewPicture(const std::filesystem::path& folder,
                                                 const std::string& name,
                                                 std::span<const uint8_t> png);

    /// The PNG's name for a share at `time`: local time as "yyyy-MM-dd-HHmmss" + ".png".
    static std::string FileNameAt(std::chrono::system_clock::time_point time);

    /// Tests: the clock that names the files; an empty function is the system clock.
    static void SetClock(std::function<std::chrono::system_clock::time_point()> clock);
};
