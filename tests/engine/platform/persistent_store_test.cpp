/*
 * Takes PersistentStore through the life of a settings file: opened, changed in memory, saved and
 * opened again, with damaged, unreadable, foreign or half-written files put in its way. Changes
 * reach the disk only through Save, so many tests open a second store on the same path to see what
 * was really written. Open hands back a store even when the file is unusable, which makes the
 * captured log lines the other result to check. The hooks that pick temporary names or stand in
 * for write are shared by all stores and are cleared after each test. Running out of descriptors
 * and being killed are tried in forked children, away from the test runner.
 */
#include "engine/platform/persistent_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "tests/support/kill_rounds.h"
#include "tests/support/temporary_folder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A path that cannot be opened reads as empty text, like an empty file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Asks about the entry itself, not a link's target, and gives 0 when there is none.
mode_t ModeOf(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Names in `dir` that start with the store's temporary-file prefix.
std::vector<std::string> TempFiles(const fs::path& dir) {
    // Left unsorted, since callers look only at whether it is empty. Entries are matched by name
    // alone, so links count as well as files.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".prefs.json.tmp-", 0) == 0)
            out.push_back(e.path().filename());
    return out;
}

class PersistentStoreTest : public ::testing::Test {
protected:
    // Runs even when an assertion ends the test early. The hooks hold references to local
    // variables of the test, which are gone by then.
    void TearDown() override { PersistentStore::SetTestHooks({}); }

    const testing_support::TemporaryFolder dir_{"store"};
    // Needs dir_ initialised first, so the two keep this order.
    const fs::path file_ = dir_ / "prefs.json";
};

TEST_F(PersistentStoreTest, SavedTextsReadBackAfterReopen) {
    auto store = PersistentStore::Open(file_);
    EXPECT_EQ(store->GetString("missing"), "");
    EXPECT_EQ(store->GetString("missing", "fallback"), "fallback");
    store->SetString("LocalSaveData", "QUJD+/==");
    store->SetString("name", "日本 \"quoted\"\n\\");
    store->SetString("gone", "x");
    // Set and deleted before any save, so the key must not show up in the file.
    store->DeleteKey("gone");
    ASSERT_TRUE(store->Save());

    // The first store is still alive; what this one returns can only have come from the file.
    auto again = PersistentStore::Open(file_);
    EXPECT_EQ(again->GetString("LocalSaveData"), "QUJD+/==");
    EXPECT_EQ(again->GetString("name"), "日本 \"quoted\"\n\\");
    EXPECT_FALSE(again->HasKey("gone"));
    EXPECT_TRUE(again->HasKey("name"));
    // Other tools may read the file: it is a plain JSON object of strings.
    const auto doc = nlohmann::json::parse(ReadFile(file_));
    // Comparing parsed documents ignores spacing and key order, yet still catches an extra or
    // missing entry.
    EXPECT_EQ(doc,
              nlohmann::json({{"LocalSaveData", "QUJD+/=="}, {"name", "日本 \"quoted\"\n\\"}}));

    again->DeleteAll();
    EXPECT_FALSE(again->HasKey("LocalSaveData"));
    ASSERT_TRUE(again->Save());
    EXPECT_FALSE(PersistentStore::Open(file_)->HasKey("LocalSaveData"));
    EXPECT_TRUE(TempFiles(dir_).empty());
}

TEST_F(PersistentStoreTest, ReadsAFileWrittenByHand) {
    fs::copy_file(fs::path(OSTRELLE_TEST_FIXTURES) / "platform" / "valid.json", file_);
    // Open warns about a file that others may read. A copied fixture can bring such a mode with
    // it, which would break the check for an empty log below.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    // Has to exist before Open, whose lines it is there to catch.
    LogCapture cap;
    auto store = PersistentStore::Open(file_);
    EXPECT_EQ(store->GetString("LocalSaveData"), "QUJD+/==");
    EXPECT_EQ(store->GetString("name"), "日本 \"quoted\"\n");
    // GetString returns empty text for a missing key too; only HasKey can tell the two apart.
    EXPECT_TRUE(store->HasKey("empty"));
    EXPECT_TRUE(cap.lines().empty());
}

// The parameter is the name of a fixture file, and the folder and hook clean-up come from the base
// class.
class CorruptStoreFile : public PersistentStoreTest,
                         public ::testing::WithParamInterface<const char*> {};

TEST_P(CorruptStoreFile, IsKeptAsideAndTheStoreStartsEmpty) {
    const fs::path fixture = fs::path(OSTRELLE_TEST_FIXTURES) / "platform" / GetParam();
    fs::copy_file(fixture, file_);
    LogCapture cap;
    auto store = PersistentStore::Open(file_);
    EXPECT_FALSE(store->HasKey("LocalSaveData"));
    const fs::path aside = dir_ / "prefs.json.corrupt-1";
    ASSERT_TRUE(fs::exists(aside));
    EXPECT_EQ(ReadFile(aside), ReadFile(fixture));
    EXPECT_FALSE(fs::exists(file_));
    // Looks for a part of the log and not the whole of it, so a further line, such as one about
    // the copied file's mode, does not matter here.
    EXPECT_TRUE(cap.Contains("PersistentStore::Open(): " + file_.string() + " is corrupt"))
        << cap.lines().size();
    EXPECT_TRUE(cap.Contains("moved it to " + aside.string()));

    // Once the damaged file is out of the way, saving works again, and it must not touch the copy
    // kept aside.
    store->SetString("LocalSaveData", "fresh");
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(PersistentStore::Open(file_)->GetString("LocalSaveData"), "fresh");
    EXPECT_EQ(ReadFile(aside), ReadFile(fixture));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CorruptStoreFile,
                         ::testing::Values("truncated.json", "array.json", "empty.json",
                                           "binary.json"));

// One unsound entry costs that entry only; the file as it was is kept beside the store.
TEST_F(PersistentStoreTest, UnsoundEntriesAreLeftOutAndTheRestIsKept) {
    struct Case {
        const char* fixture;
        // What the store should hold after opening; an empty map means that no entry was usable.
        std::map<std::string, std::string> kept;
        // The list of dropped entries exactly as the warning words it, with the reason behind each
        // key.
        const char* dropped;
    };
    const Case cases[] = {
        {"mixed_entries.json",
         {{"LocalSaveData", "QUJD+/=="}, {"name", "\xE6\x97\xA5\xE6\x9C\xAC"}},
         R"("Bad" (not valid UTF-8), "Nested" (not a text), "Number" (not a text))"},
        {"number_value.json", {}, R"("LocalSaveData" (not a text))"},
        {"nested_object.json", {}, R"("LocalSaveData" (not a text))"},
        {"bad_utf8.json", {}, R"("LocalSaveData" (not valid UTF-8))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // A copy left by the case before would push this one's to number 2.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        const fs::path fixture = fs::path(OSTRELLE_TEST_FIXTURES) / "platform" / c.fixture;
        fs::copy_file(fixture, file_);
        // Keeps the warning about an open mode out of the log, which is compared as a whole below.
        fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
        LogCapture cap;
        auto store = PersistentStore::Open(file_);
        std::map<std::string, std::string> values;
        // Collected through Keys and not by asking for the expected names, so an entry that should
        // have been dropped would show.
        for (const auto& key : store->Keys()) values[key] = store->GetString(key);
        EXPECT_EQ(values, c.kept);
        const fs::path copy = dir_ / "prefs.json.corrupt-1";
        EXPECT_EQ(cap.lines(),
                  std::vector<std::string>{"warning: PersistentStore::Open(): " + file_.string() +
                                           " has unusable entries, left out: " + c.dropped +
                                           "; the file as it was is kept as " + copy.string()});
        EXPECT_EQ(ReadFile(copy), ReadFile(fixture));
        EXPECT_EQ(ReadFile(file_), ReadFile(fixture)) << "left alone until the next save";

        // Opening it again before a save keeps no second copy of the same file.
        PersistentStore::Open(file_);
        EXPECT_EQ(TempFiles(dir_).size(), 0u);
        EXPECT_FALSE(fs::exists(dir_ / "prefs.json.corrupt-2"));

        // Only now does the file lose its unsound entries. An empty map converts to an empty JSON
        // object, so a store with nothing kept must save {} and not null.
        ASSERT_TRUE(store->Save());
        EXPECT_EQ(nlohmann::json::parse(ReadFile(file_)), nlohmann::json(c.kept));
    }
}

// Every damaged file is kept under a number of its own, the newest few of them.
TEST_F(PersistentStoreTest, EachCorruptionKeepsItsOwnNumberedCopy) {
    for (int i = 1; i <= 7; ++i) {
        // Round 3, for example, writes {"LocalSaveData": "3 with the string and the object left
        // open. The number makes every text different, so each surviving copy can be traced to its
        // round.
        WriteFile(file_, "{\"LocalSaveData\": \"" + std::to_string(i));  // truncated
        LogCapture cap;
        PersistentStore::Open(file_);
        EXPECT_TRUE(cap.Contains("moved it to " +
                                 (dir_ / ("prefs.json.corrupt-" + std::to_string(i))).string()));
    }
    // Seven rounds make numbers 1 to 7; the newest five, 3 to 7, stay and the two oldest are gone.
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json.corrupt-1"));
    EXPECT_FALSE(fs::exists(dir_ / "prefs.json.corrupt-2"));
    for (int i = 3; i <= 7; ++i)
        EXPECT_EQ(ReadFile(dir_ / ("prefs.json.corrupt-" + std::to_string(i))),
                  "{\"LocalSaveData\": \"" + std::to_string(i))
            << i;
}

// Nothing at the store's path can make start-up wait or settings unsavable.
TEST_F(PersistentStoreTest, WhatIsNoRegularFileIsMovedAsideWithoutBlocking) {
    struct Case {
        const char* name;
        std::function<void()> plant;
        const char* reason;
    };
    // Each of these defeats a plain open and read: a FIFO waits for a writer, a directory cannot
    // be read as a file, and /dev/zero never comes to an end. The directory has something inside,
    // so it could not be removed with a simple rmdir either.
    const Case cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0); }, "is a FIFO"},
        {"directory", [&] { fs::create_directories(file_ / "inside"); }, "is a directory"},
        {"link to a device", [&] { fs::create_symlink("/dev/zero", file_); }, "is a device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.plant();
        LogCapture cap;
        // Opened on another thread so that a blocked Open becomes a failed test after the time
        // limit and not a hung one.
        auto opened = std::async(std::launch::async, [&] { return PersistentStore::Open(file_); });
        if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // A reader stuck on a FIFO goes on once a writer opens it. Without this the FAIL below
            // would hang too, because the future from std::async waits for its thread when
            // destroyed. O_NONBLOCK makes this open fail at once if no reader is there.
            const int writer = ::open(file_.c_str(), O_WRONLY | O_NONBLOCK);  // lets it go
            if (writer >= 0) ::close(writer);
            FAIL() << "opening the store blocked";
        }
        auto store = opened.get();
        const fs::path aside = dir_ / "prefs.json.corrupt-1";
        EXPECT_TRUE(cap.Contains("PersistentStore::Open(): " + file_.string() + " is corrupt (" +
                                 c.reason + "); moved it to " + aside.string()))
            << (cap.lines().empty() ? "" : cap.lines()[0]);
        // symlink_status looks at the moved entry itself, so a link counts as present whatever it
        // leads to.
        EXPECT_TRUE(fs::exists(fs::symlink_status(aside)));
        store->SetString("k", "v");
        ASSERT_TRUE(store->Save());
        EXPECT_EQ(PersistentStore::Open(file_)->GetString("k"), "v");
    }
    // Only the link was to be moved, not the device behind it.
    EXPECT_TRUE(fs::exists("/dev/zero"));
}

// A file that cannot be read for a passing reason (here: no descriptors left) is never
// overwritten by a save of what little the store then holds.
TEST_F(PersistentStoreTest, AFileThatCouldNotBeReadIsNotOverwritten) {
    {
        auto store = PersistentStore::Open(file_);
        store->SetString("LocalSaveData", "precious");
        ASSERT_TRUE(store->Save());
    }
    const std::string before = ReadFile(file_);
    // The child uses up its own descriptor table; the parent's stays as it was.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Nothing is closed again, so the loop ends when the process reaches its descriptor limit,
        // and Open then fails with EMFILE.
        while (::open("/dev/null", O_RDONLY) >= 0) {
        }
        LogCapture cap;
        auto store = PersistentStore::Open(file_);
        // Each check leaves with its own code, because a gtest failure recorded in the child would
        // never reach the parent.
        if (store->HasKey("LocalSaveData")) ::_exit(2);
        if (!cap.Contains("cannot read " + file_.string() + ": Too many open files")) ::_exit(3);
        store->SetString("LocalSaveData", "fresh");
        // The store now holds just "fresh"; a save that went through would replace "precious" with
        // it.
        if (store->Save()) ::_exit(4);
        // With no descriptors left, Save could also fail simply because it cannot create a file.
        // The message proves that it refused on account of the earlier failed read.
        if (!cap.Contains("PersistentStore::Save(): " + file_.string() +
                          " could not be read when the store was opened; it is not overwritten"))
            ::_exit(5);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // WEXITSTATUS means something only for a child that exited normally.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(file_), before);
}

TEST_F(PersistentStoreTest, AFileOthersMayReadIsMadePrivateAtOpen) {
    {
        auto store = PersistentStore::Open(file_);
        store->SetString("k", "v");
        ASSERT_TRUE(store->Save());
    }
    // Adds read permission for group and others to a file the store had saved as its own.
    ASSERT_EQ(::chmod(file_.c_str(), 0644), 0);
    LogCapture cap;
    auto store = PersistentStore::Open(file_);
    EXPECT_EQ(ModeOf(file_), 0600u) << "at once, not at the next save";
    EXPECT_EQ(cap.lines(),
              std::vector<std::string>{"warning: PersistentStore::Open(): " + file_.string() +
                                       " was open to other users (mode 0644); made "
                                       "it 0600"});
    EXPECT_EQ(store->GetString("k"), "v");
    // Empties the log so that the next check sees only the second Open, which finds mode 0600 and
    // has nothing to say.
    cap.Clear();
    PersistentStore::Open(file_);
    EXPECT_TRUE(cap.lines().empty());
}

TEST_F(PersistentStoreTest, OpenRemovesTemporaryFilesLeftByAnInterruptedSave) {
    // Everything with the store's own prefix has to go: the half-written text, the name with
    // nothing after the prefix, and the link. The link's target, another store's temporary file
    // and an unrelated file have to stay.
    WriteFile(dir_ / ".prefs.json.tmp-Ab12Cd34", "{\"LocalSave");
    WriteFile(dir_ / ".prefs.json.tmp-", "");
    fs::create_symlink(dir_ / "elsewhere", dir_ / ".prefs.json.tmp-link");
    WriteFile(dir_ / "elsewhere", "keep");
    WriteFile(dir_ / ".other.json.tmp-Ab12Cd34", "keep");
    WriteFile(dir_ / "notes.txt", "keep");
    LogCapture cap;
    auto store = PersistentStore::Open(file_);
    EXPECT_TRUE(TempFiles(dir_).empty());
    EXPECT_TRUE(cap.Contains("PersistentStore::Open(): removed " +
                             (dir_ / ".prefs.json.tmp-Ab12Cd34").string() +
                             " left by an interrupted save"));
    EXPECT_EQ(ReadFile(dir_ / "elsewhere"), "keep");
    EXPECT_TRUE(fs::exists(dir_ / ".other.json.tmp-Ab12Cd34"));
    EXPECT_TRUE(fs::exists(dir_ / "notes.txt"));
}

TEST_F(PersistentStoreTest, FileIsPrivateEvenUnderAnOpenUmask) {
    // Neither "data" nor "ostrelle" exists yet, so the store has to create both, and the mode of
    // each is checked.
    const fs::path nested = dir_ / "data" / "ostrelle" / "prefs.json";
    // With the mask at 0, the modes found below are those the store asked for. Open comes after
    // this line because it may already create the folders.
    const mode_t old = ::umask(0);
    auto store = PersistentStore::Open(nested);
    store->SetString("k", "v");
    // Kept in a variable so that the umask is restored before the assertion can end the test.
    const bool saved = store->Save();
    ::umask(old);
    ASSERT_TRUE(saved);
    EXPECT_EQ(ModeOf(nested), 0600u);
    EXPECT_EQ(ModeOf(dir_ / "data" / "ostrelle"), 0700u);
    EXPECT_EQ(ModeOf(dir_ / "data"), 0700u);
}

TEST_F(PersistentStoreTest, LinkPlantedAtTheTemporaryPathIsNotFollowed) {
    auto store = PersistentStore::Open(file_);
    store->SetString("k", "old");
    ASSERT_TRUE(store->Save());
    const std::string before = ReadFile(file_);

    // One link to an existing file, one dangling (O_CREAT through it would create the target).
    WriteFile(dir_ / "victim", "victim");
    fs::create_symlink(dir_ / "victim", dir_ / ".prefs.json.tmp-PLANTED1");
    fs::create_symlink(dir_ / "created-through-link", dir_ / ".prefs.json.tmp-PLANTED2");
    // The name hook supplies the part after ".prefs.json.tmp-". calls++ % 2 + 1 gives 1, 2, 1, 2
    // and so on, so each try meets one of the two links and Save has to give up after a limited
    // number of tries.
    int calls = 0;
    PersistentStore::SetTestHooks(
        {[&] { return "PLANTED" + std::to_string(calls++ % 2 + 1); }, {}});
    store->SetString("k", "new");
    LogCapture cap;
    EXPECT_FALSE(store->Save());
    EXPECT_TRUE(cap.Contains("PersistentStore::Save(): cannot create a temporary file beside " +
                             file_.string()));
    EXPECT_EQ(ReadFile(dir_ / "victim"), "victim");
    // This is the dangling link's target, so its absence shows that no file was created through
    // the link.
    EXPECT_FALSE(fs::exists(dir_ / "created-through-link"));
    EXPECT_TRUE(fs::is_symlink(dir_ / ".prefs.json.tmp-PLANTED1"));
    EXPECT_EQ(ReadFile(file_), before);

    // A clash only costs a new name: the save goes through beside the links.
    calls = 0;
    // The first try clashes with PLANTED1 and the second gets the free name FRESH.
    PersistentStore::SetTestHooks(
        {[&] { return calls++ == 0 ? std::string("PLANTED1") : std::string("FRESH"); }, {}});
    EXPECT_TRUE(store->Save());
    EXPECT_EQ(ReadFile(dir_ / "victim"), "victim");
    EXPECT_EQ(PersistentStore::Open(file_)->GetString("k"), "new");
}

TEST_F(PersistentStoreTest, ShortAndInterruptedWritesStillWriteEverything) {
    std::mt19937 gen(5);
    // The second hook stands in for write. About one call in three fails with EINTR before writing
    // anything, and the others write 1 to 7 bytes, so the 3000 characters alone take at least 429
    // successful calls. The save must retry the first kind and carry on from the right offset
    // after the second.
    PersistentStore::SetTestHooks({{}, [&](int fd, const void* data, size_t size) -> ssize_t {
                                       if (gen() % 3 == 0) {
                                           errno = EINTR;
                                           return -1;
                                       }
                                       return ::write(fd, data,
                                                      std::min<size_t>(size, 1 + gen() % 7));
                                   }});
    auto store = PersistentStore::Open(file_);
    const std::string value(3000, 'q');
    store->SetString("k", value);
    ASSERT_TRUE(store->Save());
    PersistentStore::SetTestHooks({});
    EXPECT_EQ(PersistentStore::Open(file_)->GetString("k"), value);
}

TEST_F(PersistentStoreTest, FailedWriteLeavesTheOldFileAndNoTemporary) {
    auto store = PersistentStore::Open(file_);
    store->SetString("k", "old");
    ASSERT_TRUE(store->Save());
    const std::string before = ReadFile(file_);
    size_t written = 0;
    // Behaves like a disk with room for 10 bytes: calls get what is left of that, and once it is
    // used up the next one fails with ENOSPC. The early return also keeps 10 - written from going
    // below zero. The failure therefore comes after a part of the text is already in the temporary
    // file.
    PersistentStore::SetTestHooks({{}, [&](int fd, const void* data, size_t size) -> ssize_t {
                                       if (written >= 10) {
                                           errno = ENOSPC;
                                           return -1;
                                       }
                                       const ssize_t n =
                                           ::write(fd, data, std::min<size_t>(size, 10 - written));
                                       written += static_cast<size_t>(n);
                                       return n;
                                   }});
    store->SetString("k", std::string(500, 'n'));
    LogCapture cap;
    EXPECT_FALSE(store->Save());
    EXPECT_TRUE(cap.Contains("PersistentStore::Save(): write failed for " + file_.string()));
    // The old contents survive because the new text had gone to the temporary file, which is
    // removed again.
    EXPECT_EQ(ReadFile(file_), before);
    EXPECT_TRUE(TempFiles(dir_).empty());
    // The text is still in memory and a later save can succeed.
    PersistentStore::SetTestHooks({});
    EXPECT_TRUE(store->Save());
    EXPECT_EQ(PersistentStore::Open(file_)->GetString("k"), std::string(500, 'n'));
}

TEST_F(PersistentStoreTest, UnusableDirectoryKeepsTextsInMemory) {
    // A regular file where a folder is needed stops the creation for root as well, which missing
    // permissions would not.
    WriteFile(dir_ / "a-file", "x");
    const fs::path file = dir_ / "a-file" / "ostrelle" / "prefs.json";
    LogCapture cap;
    auto store = PersistentStore::Open(file);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(cap.Contains("PersistentStore::Open(): cannot create " +
                             (dir_ / "a-file" / "ostrelle").string()));
    // Without a usable folder the store still works for this run; only saving fails, and it says
    // so.
    store->SetString("k", "v");
    EXPECT_EQ(store->GetString("k"), "v");
    EXPECT_FALSE(store->Save());
    EXPECT_TRUE(cap.Contains("PersistentStore::Save(): cannot create a temporary file"));
}

TEST_F(PersistentStoreTest, CurrentStoreIsTheOneTheHostSet) {
    auto store = PersistentStore::Open(file_);
    // Current is a plain pointer that does not own the store. The one opened here is destroyed
    // when the test ends, so the earlier value is put back.
    PersistentStore* previous = PersistentStore::Current();
    PersistentStore::SetCurrent(store.get());
    EXPECT_EQ(PersistentStore::Current(), store.get());
    PersistentStore::SetCurrent(previous);
}

// A process killed at any moment of a save leaves either the old or the new file, whole
// (200 kills; OSTRELLE_KILL_ROUNDS=1000 for the long run).
TEST_F(PersistentStoreTest, SaveKilledAtRandomMomentsNeverLeavesAPartialFile) {
    // The lengths and letters differ, so a cut-off file or a blend of the two matches neither.
    const std::string a(40000, 'a'), b(70000, 'b');
    {
        // Gives the first round a file to lose. From here on, a missing file is a failure too,
        // because an empty value equals neither text.
        auto seed = PersistentStore::Open(file_);
        seed->SetString("v", a);
        ASSERT_TRUE(seed->Save());
    }
    // The fixed seed repeats the same delays on each run, though where a kill lands still depends
    // on scheduling.
    std::mt19937 gen(42);
    int sawA = 0, sawB = 0;
    const int rounds = testing_support::KillRounds(200);
    for (int i = 0; i < rounds; ++i) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(ready[0]);
            // Opened before the byte is sent, so that the random delay is spent on saves and not
            // on reading the file.
            auto store = PersistentStore::Open(file_);
            if (::write(ready[1], "r", 1) != 1) ::_exit(4);
            for (unsigned k = 0;; ++k) {
                // Both entries are set before one Save, so their agreement later shows whether a
                // file came from a single save. Pass 0 stores b with "0" and pass 1 stores a with
                // "1".
                store->SetString("v", k % 2 == 0 ? b : a);
                store->SetString("n", std::to_string(k));
                if (!store->Save()) ::_exit(3);
            }
        }
        // Start the clock once the child is saving, so the kill lands inside the save loop
        // however slow starting a process is on this machine.
        ::close(ready[1]);
        char byte = 0;
        // If the child died before writing, its end of the pipe is closed and this returns 0,
        // since the parent has closed its own write end.
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(gen() % 4000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // An exit of its own would show here with code 3 for a failed save or 4 for a failed pipe
        // write; only the kill counts as a valid round.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child stopped by itself: " << status;

        LogCapture cap;
        // Opening also clears away the temporary file that the killed save may have left, which
        // the check for leftovers below depends on.
        auto store = PersistentStore::Open(file_);
        const std::string v = store->GetString("v");
        ASSERT_TRUE(v == a || v == b) << "iteration " << i << ": value of " << v.size() << " bytes";
        // Both entries come from the same save: save k wrote b when k was even.
        if (store->HasKey("n")) {
            // The seed wrote no "n", so the entry is missing only as long as no child has
            // completed a save; after that it names the pass that wrote the file.
            const int k = std::stoi(store->GetString("n"));
            ASSERT_EQ(v, k % 2 == 0 ? b : a) << "iteration " << i << ": entries of two saves";
        }
        // A partial file would be moved aside and logged as corrupt, so the log is a second
        // witness beside the value itself.
        ASSERT_FALSE(cap.Contains("corrupt")) << "iteration " << i;
        ASSERT_TRUE(TempFiles(dir_).empty());
        (v == a ? sawA : sawB)++;
    }
    // Both versions were seen, so kills landed at different points of the save loop.
    EXPECT_GT(sawA, 0);
    // If only one text had turned up, the kills might all have landed at the same stage and the
    // checks above would prove little.
    EXPECT_GT(sawB, 0);
}

}  // namespace
}  // namespace engine
