// The app's persistent key-value store: texts by key, kept in one JSON file (an object of
// string keys and string values) that Save() replaces atomically.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/atomic_file.h"

namespace engine {

class PersistentStore {
public:
    /// Seams into Save() for tests; an empty function means the real step.
    using TestHooks = AtomicFile::Hooks;

    /// Opens the store kept in `file`, creating its directory (0700) if needed, removing
    /// temporary files an interrupted save left and making a file that others may read
    /// private (0600). A file that is no JSON object (or no regular file) is moved aside to
    /// "<file>.corrupt-N" and the store starts empty; from a JSON object, the entries that
    /// are not texts or not valid UTF-8 are dropped, the others kept, and a copy of the file
    /// is kept as "<file>.corrupt-N". Never null: when the directory cannot be used, or the
    /// file cannot be read for a passing reason, the store works in memory and Save() fails.
    static std::unique_ptr<PersistentStore> Open(std::filesystem::path file);

    PersistentStore(const PersistentStore&) = delete;
    PersistentStore& operator=(const PersistentStore&) = delete;

    /// The text stored under `key`, or `defaultValue` when there is none.
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    /// Stores `value` under `key` (in memory until Save()).
    void SetString(const std::string& key, const std::string& value);
    /// True when a text is stored under `key`.
    bool HasKey(const std::string& key) const;
    /// Every key, in order.
    std::vector<std::string> Keys() const;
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
    void KeepAside(const std::string& reason);

    std::filesystem::path file_;
    std::map<std::string, std::string> values_;
    // The file is there but could not be read: a save would destroy what it holds.
    bool unread_ = false;
};

}  // namespace engine
