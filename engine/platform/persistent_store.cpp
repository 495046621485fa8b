/*
 * Keeps a map of texts in memory and mirrors it to one JSON file, which is read on opening and
 * written whole by Save(). Opening prepares the directory, clears stray temporaries and then
 * loads: the file's kind, mode and size are checked before its text is parsed, and content that
 * cannot be used is moved or copied aside where possible. The setters and deletes touch only the
 * map, so a change lasts beyond the object only after a Save(). A file that could not be read for
 * a passing reason sets unread_, and Save() then refuses to write. The map itself has no lock;
 * only the current-store pointer and the test hooks are guarded.
 */
#include "engine/platform/persistent_store.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/regular_file.h"
#include "engine/platform/application.h"

namespace engine {
namespace {

// A store file is a few kilobytes; anything this large is not one of ours.
constexpr std::size_t kMaxFileSize = 64u << 20;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The atomic covers the pointer alone: it neither owns the store nor guards calls made on it.
std::atomic<PersistentStore*> g_current{nullptr};

std::mutex g_hooksMutex;
PersistentStore::TestHooks g_hooks;

// Returns a copy made under the lock, so a save works with one consistent set and runs the hooks
// without holding the mutex.
PersistentStore::TestHooks Hooks() {
    std::lock_guard lock(g_hooksMutex);
    return g_hooks;
}

std::string Errno(int err) {
    return std::strerror(err);
}

// The mask leaves at most four octal digits, which fit the buffer with their terminator; 0644
// comes out as "0644".
std::string Octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// A bare name such as "prefs.json" has an empty parent path, so the current directory is named
// explicitly.
std::filesystem::path DirectoryOf(const std::filesystem::path& file) {
    const auto parent = file.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// `text` with every byte sequence that is not UTF-8 replaced by U+FFFD: the library writes a
// string with its replacing error handler, and the written literal is read back.
std::string ReplaceInvalidUtf8(const std::string& text) {
    // Parsing undoes the quotes and escapes that dump() added, so text that was valid UTF-8 comes
    // back unchanged. Parse() relies on this to tell whether anything was replaced.
    const std::string literal =
        nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(literal).get<std::string>();
}

// The replacing handler keeps a key with bad bytes from making dump() throw, and the JSON escapes
// keep a key with a line break on one log line.
std::string Quoted(const std::string& key) {
    return nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Missing values mean that the whole document was refused; an empty map is a valid result, as from
// "{}".
struct Parsed {
    std::optional<std::map<std::string, std::string>> values;
    std::string reason;                // why there are no values
    std::vector<std::string> dropped;  // entries left out, each with why
};

// The entries of a store file. One unsound entry costs that entry, not the others.
Parsed Parse(const std::string& text) {
    Parsed out;
    // The last argument turns exceptions off: a syntax error gives a discarded value, which is
    // tested below.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    // The reader refuses a whole document for one bad byte in one string: read it again with
    // such bytes replaced, and leave out the entries that held them.
    bool replaced = false;
    if (doc.is_discarded()) {
        const std::string clean = ReplaceInvalidUtf8(text);
        // Equal texts mean there were no bad bytes, so the fault is in the JSON itself and a
        // second parse would fail in the same way.
        if (clean != text) {
            doc = nlohmann::json::parse(clean, nullptr, false);
            replaced = true;
        }
    }
    if (doc.is_discarded()) {
        out.reason = "not valid JSON";
        return out;
    }
    if (!doc.is_object()) {
        out.reason = "not a JSON object";
        return out;
    }
    std::map<std::string, std::string> values;
    for (const auto& [key, value] : doc.items()) {
        // From {"a": "x", "b": 3} the entry "a" is kept and "b" is reported as dropped.
        if (!value.is_string()) {
            out.dropped.push_back(Quoted(key) + " (not a text)");
            continue;
        }
        const std::string& str = value.get_ref<const std::string&>();
        // After a repair, a U+FFFD that was in the file from the start looks the same as a
        // replaced byte, so its entry is left out too. Without a repair such entries are kept.
        if (replaced && (key.find(kReplacement) != std::string::npos ||
                         str.find(kReplacement) != std::string::npos)) {
            out.dropped.push_back(Quoted(key) + " (not valid UTF-8)");
            continue;
        }
        values[key] = str;
    }
    out.values = std::move(values);
    return out;
}

// Errors that speak of the process or device at this moment rather than of the file. Load() leaves
// the file in place for these, while another error, such as EACCES, gets it moved aside.
bool IsPassingFailure(int err) {
    return err == EMFILE || err == ENFILE || err == ENOMEM || err == EINTR || err == EAGAIN ||
           err == EIO;
}

}  // namespace

std::unique_ptr<PersistentStore> PersistentStore::Open(std::filesystem::path file) {
    std::unique_ptr<PersistentStore> store(new PersistentStore(std::move(file)));
    std::string error;
    const auto dir = DirectoryOf(store->file_);
    // Without the directory there is nothing to scan or load, so the store is returned empty.
    if (!Application::CreatePrivateDirectory(dir, &error)) {
        LogError("PersistentStore::Open(): cannot create " + dir.string() + " (" + error +
                 "); settings are kept in memory only");
        return store;
    }
    for (const auto& path : AtomicFile::RemoveStrayTemporaries(store->file_))
        LogInfo("PersistentStore::Open(): removed " + path.string() +
                " left by an interrupted save");
    store->Load();
    return store;
}

// Whether or not the move succeeds, values_ stays empty and unread_ stays false, so a later Save()
// may write to file_ again.
void PersistentStore::KeepAside(const std::string& reason) {
    // Keep the damaged file for inspection instead of overwriting it at the next save.
    std::string error;
    if (const auto aside = AtomicFile::KeepAside(file_, error)) {
        LogWarning("PersistentStore::Open(): " + file_.string() + " is corrupt (" + reason +
                   "); moved it to " + aside->string() + " and started empty");
    } else {
        LogWarning("PersistentStore::Open(): " + file_.string() + " is corrupt (" + reason +
                   ") and could not be moved aside (" + error + "); started empty");
    }
}

// Fills values_ in one step, after the whole document has been accepted; each earlier return
// leaves the store empty. The order matters: the mode is tightened before the content is read, and
// the size is checked before memory is spent on it.
void PersistentStore::Load() {
    RegularFile in = RegularFile::Open(file_);
    switch (in.status()) {
        case RegularFile::Status::Missing:
            return;  // a first start
        case RegularFile::Status::NotRegular:
            KeepAside(in.error());
            return;
        case RegularFile::Status::Failed:
            if (IsPassingFailure(in.errorNumber())) {
                unread_ = true;
                LogError("PersistentStore::Open(): cannot read " + file_.string() + ": " +
                         in.error() + "; settings are kept in memory and the file is left alone");
                return;
            }
            KeepAside("cannot be opened: " + in.error());
            return;
        case RegularFile::Status::Open:
            break;
    }
    const mode_t mode = in.info().st_mode & 07777;
    // The bits 077 are those of group and others. Only the owner's bits survive, so 0644 becomes
    // 0600. The change goes through the open descriptor and so reaches the very file being read;
    // if it fails, loading still goes on.
    if ((mode & 077) != 0) {
        const mode_t tight = mode & 0700;
        if (::fchmod(in.fd(), tight) == 0)
            LogWarning("PersistentStore::Open(): " + file_.string() +
                       " was open to other users (mode " + Octal(mode) + "); made it " +
                       Octal(tight));
        else
            LogWarning("PersistentStore::Open(): " + file_.string() +
                       " is open to other users (mode " + Octal(mode) +
                       ") and cannot be made private: " + Errno(errno));
    }
    // A file of exactly 67108864 bytes still passes. ReadAll() is given the same limit, since the
    // file may grow after its size was taken.
    if (static_cast<std::uintmax_t>(in.info().st_size) > kMaxFileSize) {
        KeepAside("larger than " + std::to_string(kMaxFileSize) + " bytes");
        return;
    }
    const auto text = in.ReadAll(kMaxFileSize);
    // Unlike a failure to open, a failed read is not sorted by its error number: the content is
    // unknown, so the file stays in place and saving is blocked.
    if (!text) {
        unread_ = true;
        LogError("PersistentStore::Open(): " + file_.string() + ": " + in.error() +
                 "; settings are kept in memory and the file is left alone");
        return;
    }
    Parsed parsed = Parse(*text);
    if (!parsed.values) {
        KeepAside(parsed.reason);
        return;
    }
    values_ = std::move(*parsed.values);
    if (parsed.dropped.empty()) return;

    std::string dropped;
    for (const auto& entry : parsed.dropped) dropped += (dropped.empty() ? "" : ", ") + entry;
    std::string error;
    // The copy is made from the text already read, so it holds the dropped entries as they were.
    // The original stays in place until a save rewrites it with the kept entries only.
    const auto copy = AtomicFile::CopyAside(file_, *text, error);
    LogWarning("PersistentStore::Open(): " + file_.string() +
               " has unusable entries, left out: " + dropped + "; " +
               (copy ? "the file as it was is kept as " + copy->string()
                     : "no copy of it could be kept (" + error + ")"));
}

// An empty text that was stored is returned as it is; defaultValue stands in only for an absent
// key.
std::string PersistentStore::GetString(const std::string& key,
                                       const std::string& defaultValue) const {
    const auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

// The value is not checked for UTF-8 here. Bad bytes stay in memory as given and are replaced only
// in the text that Save() writes.
void PersistentStore::SetString(const std::string& key, const std::string& value) {
    values_[key] = value;
}

bool PersistentStore::HasKey(const std::string& key) const {
    return values_.count(key) > 0;
}

// The order is the map's, by byte value, so "B" comes before "a". The result is a separate list,
// so the caller may delete keys while going through it.
std::vector<std::string> PersistentStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& [key, value] : values_) keys.push_back(key);
    return keys;
}

void PersistentStore::DeleteKey(const std::string& key) {
    values_.erase(key);
}

void PersistentStore::DeleteAll() {
    values_.clear();
}

bool PersistentStore::Save() {
    // Nothing in this class clears unread_, so saving stays blocked for the life of this object.
    if (unread_) {
        LogError("PersistentStore::Save(): " + file_.string() +
                 " could not be read when the store was opened; it is not overwritten");
        return false;
    }
    // The map becomes an object with sorted keys, so equal contents give equal files; an empty map
    // is written as "{}".
    const nlohmann::json doc(values_);
    std::string text;
    try {
        // The strict form comes first because it throws on invalid UTF-8, which is how the warning
        // below is logged only when bytes really get replaced.
        text = doc.dump(1, '\t');
    } catch (const nlohmann::json::exception&) {
        LogWarning(
            "PersistentStore::Save(): a value is not valid UTF-8; its bad bytes are saved as "
            "U+FFFD");
        text = doc.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    }
    text += '\n';

    const auto result = AtomicFile::Write(file_, text, AtomicFile::Mode::Replace, Hooks());
    if (!result.written()) {
        LogError("PersistentStore::Save(): " + result.error + "; the saved file is unchanged");
        return false;
    }
    return true;
}

PersistentStore* PersistentStore::Current() {
    return g_current.load();
}

void PersistentStore::SetCurrent(PersistentStore* store) {
    g_current.store(store);
}

// Takes effect from the next Save(); one already past its call to Hooks() keeps its own copy.
void PersistentStore::SetTestHooks(TestHooks hooks) {
    std::lock_guard lock(g_hooksMutex);
    g_hooks = std::move(hooks);
}

}  // namespace engine
