#include "engine/core/arriving_files.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>

namespace engine {
namespace {

// Scene loads ask on the main thread; the set is guarded all the same, as Resources are.
std::mutex g_mutex;
std::set<std::string> g_pending;
std::atomic<int> g_waits{0};

std::string Key(const std::filesystem::path& file) {
    return file.lexically_normal().generic_string();
}

}  // namespace

void ArrivingFiles::Expect(const std::filesystem::path& file) {
    std::lock_guard lock(g_mutex);
    g_pending.insert(Key(file));
}

void ArrivingFiles::AllArrived() {
    std::lock_guard lock(g_mutex);
    g_pending.clear();
}

bool ArrivingFiles::Pending(const std::filesystem::path& file) {
    std::lock_guard lock(g_mutex);
    return !g_pending.empty() && g_pending.count(Key(file)) > 0;
}

ArrivingFiles::Wait::Wait() {
    ++g_waits;
}

ArrivingFiles::Wait::~Wait() {
    --g_waits;
}

bool ArrivingFiles::awaited() {
    return g_waits.load() > 0;
}

}  // namespace engine
