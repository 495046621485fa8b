/*
 * Checks TemporaryFolder on the real file system: where it makes folders, what it removes or
 * keeps, and how it reports failure. The tests steer it through environment variables, set by a
 * scope guard that restores them. Inner blocks end the folders' lives early, so that what is left
 * on disk can be checked afterwards.
 */
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::TemporaryFolder;

// Sets an environment variable for the scope, putting back what was there.
class ScopedVariable {
public:
    // Keeps the name as a bare pointer, so it must outlive this object; the string literals used
    // here do.
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    // Empty when the variable was not set, which the destructor must tell apart from one set to an
    // empty text.
    std::optional<std::string> old_;
};

TEST(TemporaryFolder, EachIsNewAndPrivateUnderTheSystemsFolderAndGoesWithAllItHolds) {
    const TemporaryFolder base("base");
    const fs::path outside = base / "outside.txt";
    std::ofstream(outside) << "not the test's";
    fs::path first, second;
    {
        // Declared before the folders so that it outlives them; base was made earlier, under the
        // system's own setting.
        const ScopedVariable tmpdir("TMPDIR", base.string());
        const TemporaryFolder a("named"), b("named");
        // Copies the path, as the folder objects are gone when the checks after the block need it.
        first = a;
        second = b;
        EXPECT_NE(first, second);
        EXPECT_EQ(first.parent_path(), base.path());
        EXPECT_EQ(first.filename().string().rfind("ostrelle-named-", 0), 0u) << first;
        EXPECT_TRUE(fs::is_empty(first));
        struct stat st {};
        ASSERT_EQ(::stat(first.c_str(), &st), 0);
        // The mask drops the file type but keeps the set-id and sticky bits, so those must be
        // clear too.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        // What a test may leave: nested files, a folder it took the rights from, and a link
        // out of the folder, whose target is not the folder's to remove.
        fs::create_directories(a / "deep" / "er");
        std::ofstream(a / "deep" / "er" / "file") << "x";
        fs::create_directory(a / "locked");
        std::ofstream(a / "locked" / "file") << "x";
        // Without rights the first removal fails here unless run as root, which takes the
        // destructor through RestoreRights and its second attempt.
        fs::permissions(a / "locked", fs::perms::none);
        fs::create_symlink(outside, a / "link");
        fs::create_directory_symlink(base, a / "folder-link");
    }
    EXPECT_FALSE(fs::exists(first));
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(fs::exists(outside));
}

TEST(TemporaryFolder, OstrelleE2eKeepKeepsIt) {
    fs::path kept;
    {
        // The destructor reads the variable, so this must be declared first to be still set when
        // the folder ends.
        const ScopedVariable keep("OSTRELLE_E2E_KEEP", "1");
        const TemporaryFolder folder("kept");
        kept = folder;
        std::ofstream(folder / "shot.png") << "x";
    }
    EXPECT_TRUE(fs::exists(kept / "shot.png"));
    // The kept folder has no owner any more, so the test clears it away itself.
    fs::remove_all(kept);
}

TEST(TemporaryFolder, AFolderThatCannotBeMadeIsAnErrorNamingWhere) {
    const TemporaryFolder base("base");
    std::ofstream(base / "a-file") << "x";
    // A regular file cannot serve as the temporary folder, so the lookup fails before mkdtemp is
    // reached, and the message quotes this setting.
    const ScopedVariable tmpdir("TMPDIR", (base / "a-file").string());
    try {
        const TemporaryFolder folder("never");
        ADD_FAILURE() << "made " << folder.string();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(base.string() + "/a-file"), std::string::npos)
            << e.what();
    }
}

}  // namespace
