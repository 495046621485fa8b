// The browser has no processes to start: the C library's spawn fails as an unsupported call.
// (Links open through the page instead; Application::OpenURL only logs there.)
#include <errno.h>
#include <spawn.h>

extern "C" int posix_spawnp(pid_t*, const char*, const posix_spawn_file_actions_t*,
                            const posix_spawnattr_t*, char* const[], char* const[]) {
    return ENOSYS;
}
