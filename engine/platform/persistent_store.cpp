#include "engine/platform/persistent_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>

#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace engine {
namespace {

// A store file is a few kilobytes; anything this large is not one of ours.
constexpr std::uintmax_t kMaxFileSize = 64u << 20;
// Name clashes at the temporary path (a stale file, a planted link) are skipped this often.
constexpr int kTempAttempts = 8;

std::atomic<PersistentStore*> g_current{nullptr};

std::mutex g_hooksMutex;
PersistentStore::TestHooks g_hooks;

PersistentStore::TestHooks Hooks() {
    std::lock_guard lock(g_hooksMutex);
    return g_hooks;
}

std::string Errno(int err) {
    return std::strerror(err);
}

// Its own generator, so temporary names never disturb the seeded engine::Random sequence.
std::string RandomSuffix() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 gen{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 2);
    std::string s(8, 'x');
    for (char& c : s) c = alphabet[pick(gen)];
    return s;
}

std::filesystem::path DirectoryOf(const std::filesystem::path& file) {
    const auto parent = file.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

std::string TempPrefix(const std::filesystem::path& file) {
    return "." + file.filename().string() + ".tmp-";
}

// Writes all of `data`, resuming after short writes and interrupted calls.
bool WriteAll(int fd, const std::string& data, const PersistentStore::TestHooks& hooks, int& err) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = hooks.write ? hooks.write(fd, data.data() + done, data.size() - done)
                                      : ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        if (n == 0) {
            err = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The entries of a store file, or nothing with the reason it is not one.
std::optional<std::map<std::string, std::string>> Parse(const std::string& text,
                                                        std::string& reason) {
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        reason = "not valid JSON";
        return std::nullopt;
    }
    if (!doc.is_object()) {
        reason = "not a JSON object";
        return std::nullopt;
    }
    std::map<std::string, std::string> values;
    for (const auto& [key, value] : doc.items()) {
        if (!value.is_string()) {
            reason = "the value of \"" + key + "\" is not a string";
            return std::nullopt;
        }
        values[key] = value.get<std::string>();
    }
    return values;
}

}  // namespace

std::unique_ptr<PersistentStore> PersistentStore::Open(std::filesystem::path file) {
    std::unique_ptr<PersistentStore> store(new PersistentStore(std::move(file)));
    std::string error;
    const auto dir = DirectoryOf(store->file_);
    if (!Application::CreatePrivateDirectory(dir, &error)) {
        LogError("PersistentStore::Open(): cannot create " + dir.string() + " (" + error +
                 "); settings are kept in memory only");
        return store;
    }
    store->RemoveStrayTempFiles();
    store->Load();
    return store;
}

void PersistentStore::RemoveStrayTempFiles() const {
    const auto dir = DirectoryOf(file_);
    const std::string prefix = TempPrefix(file_);
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        LogWarning("PersistentStore::Open(): cannot list " + dir.string() + ": " + Errno(errno));
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.rfind(prefix, 0) != 0) continue;
        const auto path = dir / name;
        struct stat st {};
        // lstat: a link at a temporary name is removed itself, never what it points at.
        if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0)
            LogInfo("PersistentStore::Open(): removed " + path.string() +
                    " left by an interrupted save");
    }
    ::closedir(d);
}

void PersistentStore::Load() {
    std::error_code ec;
    const auto status = std::filesystem::status(file_, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) return;  // a first start
    std::string reason;
    std::optional<std::map<std::string, std::string>> values;
    if (status.type() != std::filesystem::file_type::regular) {
        LogError("PersistentStore::Open(): " + file_.string() +
                 " is not a regular file; settings are kept in memory");
        return;
    }
    if (std::filesystem::file_size(file_, ec) > kMaxFileSize && !ec) {
        reason = "larger than " + std::to_string(kMaxFileSize) + " bytes";
    } else {
        std::ifstream in(file_, std::ios::binary);
        if (!in) {
            LogError("PersistentStore::Open(): cannot read " + file_.string() + ": " +
                     Errno(errno));
            return;
        }
        std::ostringstream text;
        text << in.rdbuf();
        values = Parse(text.str(), reason);
    }
    if (values) {
        values_ = std::move(*values);
        return;
    }
    // Keep the damaged file for inspection instead of overwriting it at the next save.
    auto aside = file_;
    aside += ".corrupt";
    if (::rename(file_.c_str(), aside.c_str()) == 0) {
        LogWarning("PersistentStore::Open(): " + file_.string() + " is corrupt (" + reason +
                   "); moved it to " + aside.string() + " and started empty");
    } else {
        LogWarning("PersistentStore::Open(): " + file_.string() + " is corrupt (" + reason +
                   ") and could not be moved to " + aside.string() + ": " + Errno(errno) +
                   "; started empty");
    }
}

std::filesystem::path PersistentStore::TempPath(const std::string& suffix) const {
    return DirectoryOf(file_) / (TempPrefix(file_) + suffix);
}

std::string PersistentStore::GetString(const std::string& key,
                                       const std::string& defaultValue) const {
    const auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void PersistentStore::SetString(const std::string& key, const std::string& value) {
    values_[key] = value;
}

bool PersistentStore::HasKey(const std::string& key) const {
    return values_.count(key) > 0;
}

void PersistentStore::DeleteKey(const std::string& key) {
    values_.erase(key);
}

void PersistentStore::DeleteAll() {
    values_.clear();
}

bool PersistentStore::Save() {
    const TestHooks hooks = Hooks();
    const nlohmann::json doc(values_);
    std::string text;
    try {
        text = doc.dump(1, '\t');
    } catch (const nlohmann::json::exception&) {
        LogWarning(
            "PersistentStore::Save(): a value is not valid UTF-8; its bad bytes are saved as "
            "U+FFFD");
        text = doc.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    }
    text += '\n';

    std::filesystem::path temp;
    int fd = -1;
    int err = 0;
    for (int attempt = 0; attempt < kTempAttempts && fd < 0; ++attempt) {
        temp = TempPath(hooks.tempSuffix ? hooks.tempSuffix() : RandomSuffix());
        // O_EXCL|O_NOFOLLOW: never write through a file or link that was already there.
        fd = ::open(temp.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
        err = errno;
        if (fd < 0 && err != EEXIST) break;
    }
    if (fd < 0) {
        LogError("PersistentStore::Save(): cannot create a temporary file beside " +
                 file_.string() + ": " + Errno(err));
        return false;
    }
    const auto fail = [&](const std::string& step, int e) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        LogError("PersistentStore::Save(): " + step + " failed for " + file_.string() + ": " +
                 Errno(e) + "; the saved file is unchanged");
        return false;
    };
    // The umask may have taken bits away, or (umask 000) none: the file is private either way.
    if (::fchmod(fd, 0600) != 0) return fail("fchmod", errno);
    if (!WriteAll(fd, text, hooks, err)) return fail("write", err);
    if (::fsync(fd) != 0) return fail("fsync", errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) return fail("close", errno);
    if (::rename(temp.c_str(), file_.c_str()) != 0) return fail("rename", errno);

    // The new name is in place; syncing the directory makes the rename itself survive a crash.
    const auto dir = DirectoryOf(file_);
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 || ::fsync(dirFd) != 0)
        LogWarning("PersistentStore::Save(): cannot sync " + dir.string() + ": " + Errno(errno));
    if (dirFd >= 0) ::close(dirFd);
    return true;
}

PersistentStore* PersistentStore::Current() {
    return g_current.load();
}

void PersistentStore::SetCurrent(PersistentStore* store) {
    g_current.store(store);
}

void PersistentStore::SetTestHooks(TestHooks hooks) {
    std::lock_guard lock(g_hooksMutex);
    g_hooks = std::move(hooks);
}

}  // namespace engine
