/* URLs go to "xdg-open", started from a short-lived child so that it runs on
   detached from the application. The URL is passed as the program's only
   argument, never through a shell. */
#include "HUX_internal.h"

#include <errno.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HUX_scoped.h"
#include "url/HUX_sysurl.h"

extern char **environ;

namespace {

/* The current environment without LD_PRELOAD, as pointers into it. */
hux::HeapPtr<char *[]> OpenerEnvironment(void) {
    static constexpr char preload[] = "LD_PRELOAD=";
    size_t count = 0;
    while (environ && environ[count]) {
        count++;
    }
    hux::HeapPtr<char *[]> envp = hux::HeapArray<char *>(count + 1);
    if (!envp) {
        return envp;
    }
    size_t kept = 0;
    for (size_t i = 0; i < count; i++) {
        if (HUX_strncmp(environ[i], preload, sizeof(preload) - 1) != 0) {
            envp[kept++] = environ[i];
        }
    }
    envp[kept] = nullptr;
    return envp;
}

}  // namespace

HUX_INTERNAL int HUX_SYS_OpenURL(const char *url)
{
    /* The opener would take such a URL as one of its options. */
    if (url[0] == '-') {
        return HUX_InvalidParamError("url");
    }
    const hux::HeapPtr<char *[]> envp = OpenerEnvironment();
    if (!envp) {
        return -1; /* out of memory, said by HeapArray */
    }
    char *const argv[] = {(char *)"xdg-open", (char *)url, nullptr};

    const pid_t child = fork();
    if (child < 0) {
        return HUX_SetError("fork() failed: %s", strerror(errno));
    }
    if (child == 0) {
        /* The status tells the parent whether the opener could be started. */
        pid_t opener;
        _exit(posix_spawnp(&opener, "xdg-open", nullptr, nullptr, argv, envp.get()) == 0 ? 0 : 1);
    }

    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        return HUX_SetError("Waiting on xdg-open failed: %s", strerror(errno));
    }
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) == 0) {
            return 0;
        }
        return HUX_SetError("xdg-open reported error or failed to launch: %d", WEXITSTATUS(status));
    }
    return HUX_SetError("xdg-open failed for some reason");
}
