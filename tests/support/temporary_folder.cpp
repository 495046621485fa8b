#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <system_error>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// Where temp_directory_path looks, for the message when it finds no folder there (its own
// error does not say).
std::string SystemFolderSetting() {
    for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"})
        if (const char* value = std::getenv(variable)) return std::string(variable) + "=" + value;
    return "/tmp";
}

fs::path MakeFolder(std::string_view name) {
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec)
        throw std::runtime_error("no temporary folder (" + SystemFolderSetting() +
                                 "): " + ec.message());
    std::string pattern = (base / ("ostrelle-" + std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder " + pattern + ": " +
                                 std::strerror(errno));
    return pattern;
}

// A test may leave a folder it took the rights from (to see a write refused): give them back,
// or the removal stops there when the tests do not run as root.
void RestoreRights(const fs::path& root) {
    std::error_code ec;
    fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != end(it);
         it.increment(ec)) {
        std::error_code ignored;
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
}

}  // namespace

TemporaryFolder::TemporaryFolder(std::string_view name) : path_(MakeFolder(name)) {}

TemporaryFolder::~TemporaryFolder() {
    if (std::getenv("OSTRELLE_E2E_KEEP") != nullptr) {
        std::cerr << "kept " << path_.string() << "\n";
        return;
    }
    // Not a trace on the test's messages: folders end in any order, and gtest's traces must
    // end in the order they began.
    if (testing::Test::HasFailure())
        std::cerr << "removing " << path_.string()
                  << ", the failed test's folder (OSTRELLE_E2E_KEEP=1 keeps it)\n";
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (!ec) return;
    RestoreRights(path_);
    fs::remove_all(path_, ec);
    if (ec) std::cerr << "could not remove " << path_.string() << ": " << ec.message() << "\n";
}

}  // namespace testing_support
