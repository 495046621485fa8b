// A folder of a test's own under the system's temporary folder, removed with all it holds
// when the test is done, so that tests run side by side (ctest -j, several checkouts) never
// meet in one another's files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace testing_support {

class TemporaryFolder {
public:
    /// Makes a new, empty folder "ostrelle-<name>-XXXXXX" (owner-only, as mkdtemp makes it);
    /// throws std::runtime_error with the reason when it cannot, which fails the test.
    explicit TemporaryFolder(std::string_view name = "test");
    /// Removes the folder and its contents, or keeps it (and says where) when the environment
    /// sets OSTRELLE_E2E_KEEP, to look at what a run left there. After a failure it names the
    /// folder it removes, with that hint.
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The folder stands where its path does (calls, comparisons, messages).
    operator const std::filesystem::path&() const { return path_; }  // NOLINT
    std::string string() const { return path_.string(); }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return path_ / relative;
    }

private:
    std::filesystem::path path_;
};

}  // namespace testing_support
