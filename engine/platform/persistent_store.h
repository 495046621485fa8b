// The app's persistent key-value store: texts by key, kept in one JSON file (an object of
// string keys and string values) that Save() replaces atomically.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

class PersistentStore {
public:
    /// Seams into Save() for tests; an empty function means the real step.
    struct TestHooks {
        /// The random part of the temporary file's name (".<file>.tmp-<suffix>").
        std::function<std::string()> tempSuffix;
        /// Stands in for write(2) on the temporary file.
        std::function<ssize_t(int fd, const void* data, size_t size)> write;
    };

    /// Opens the store kept in `file`, creating its directory (0700) if needed and removing
    /// temporary files an interrupted save left. A file that is not a JSON object of texts
    /// is moved aside to "<file>.corrupt" and the store starts empty. Never null: when the
    /// directory cannot be used the store works in memory and Save() fails.
    static std::unique_ptr<PersistentStore> Open(std::filesystem::path file);

    PersistentStore(const PersistentStore&) = delete;
    PersistentStore& operator=(const PersistentStore&) = delete;

    /// The text stored under `key`, or `defaultValue` when there is none.
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    /// Stores `value` under `key` (in memory until Save()).
    void SetString(const std::string& key, const std::string& value);
    /// True when a text is stored under `key`.
    bool HasKey(const std::string& key) const;
    /// Removes the text under `key`, if any.
    void DeleteKey(const std::string& key);
    /// Removes every key.
    void DeleteAll();

    /// Writes every key to the file: a new file (mode 0600) is written and synced beside the
    /// old one, then renamed over it, so the file always holds one complete version. False,
    /// with a log line, when that fails; the old file is then left as it was.
    bool Save();

    /// The file this store reads and writes.
    const std::filesystem::path& file() const { return file_; }

    /// The app's store (the host opens <data dir>/prefs.json); null until one is set.
    static PersistentStore* Current();
    /// Host and tests: sets the app's store; the caller keeps ownership.
    static void SetCurrent(PersistentStore* store);

    /// Tests: replaces Save()'s seams; pass {} to go back to the real ones.
    static void SetTestHooks(TestHooks hooks);

private:
    explicit PersistentStore(std::filesystem::path file) : file_(std::move(file)) {}
    void Load();
    std::filesystem::path TempPath(const std::string& suffix) const;
    void RemoveStrayTempFiles() const;

    std::filesystem::path file_;
    std::map<std::string, std::string> values_;
};

}  // namespace engine
