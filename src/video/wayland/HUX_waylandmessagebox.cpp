/* The Wayland message box: the dialog program "zenity" in a child process,
   which prints the label of the pressed button. */
#include "HUX_internal.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "HUX_scoped.h"
#include "video/HUX_sysvideo.h"

namespace {

constexpr int MAX_BUTTONS = 8;

/* "zenity" and its fixed options, icon, title, text and two per button. */
constexpr int MAX_ARGUMENTS = 5 + 2 + 2 + 2 + 2 * MAX_BUTTONS + 1;
static_assert(MAX_ARGUMENTS == 28, "argument array");

/* The option and its value, or the option alone with an empty value. */
void AddOption(const char **argv, int *argc, const char *option, const char *option_empty, const char *value)
{
    if (value && *value) {
        argv[(*argc)++] = option;
        argv[(*argc)++] = value;
    } else {
        argv[(*argc)++] = option_empty;
    }
}

const char *IconName(uint32_t flags)
{
    switch (flags) {
    case HUX_MESSAGEBOX_ERROR: return "dialog-error";
    case HUX_MESSAGEBOX_WARNING: return "dialog-warning";
    default: return "dialog-information";
    }
}

void CloseBoth(const int fd_pipe[2])
{
    close(fd_pipe[0]);
    close(fd_pipe[1]);
}

/* The id of the first button whose text is the label; -1 for none. */
int MatchButton(const HUX_MessageBoxData *messageboxdata, const char *label)
{
    for (int i = 0; i < messageboxdata->numbuttons; ++i) {
        const char *text = messageboxdata->buttons[i].text;
        if (text && *text && HUX_strcmp(label, text) == 0) {
            return messageboxdata->buttons[i].buttonid;
        }
    }
    return -1;
}

/* A display zenity can show on, found as its toolkit finds one: the Wayland
   socket named or the default one, or an X display. zenity without one
   exits as a dialog closed without a button does. */
HUX_bool HaveDisplay(void)
{
    const char *wayland = HUX_getenv("WAYLAND_DISPLAY");
    const char *x11 = HUX_getenv("DISPLAY");
    if ((wayland && *wayland) || (x11 && *x11)) {
        return HUX_TRUE;
    }
    const char *runtime = HUX_getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) {
        return HUX_FALSE;
    }
    char path[1024];
    HUX_snprintf(path, sizeof(path), "%s/wayland-0", runtime);
    struct stat st;
    return stat(path, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

HUX_INTERNAL int Wayland_ShowMessageBox(const HUX_MessageBoxData *messageboxdata, int *buttonid)
{
    if (messageboxdata->numbuttons > MAX_BUTTONS) {
        return HUX_SetError("Too many buttons (%d max allowed)", MAX_BUTTONS);
    }
    if (!HaveDisplay()) {
        return -1; /* no message system here: the caller says so */
    }

    /* Built before the fork: the child only redirects and runs it. */
    const char *argv[MAX_ARGUMENTS];
    int argc = 0;
    argv[argc++] = "zenity";
    argv[argc++] = "--question";
    argv[argc++] = "--switch";
    argv[argc++] = "--no-wrap";
    argv[argc++] = "--no-markup";
    argv[argc++] = "--icon-name";
    argv[argc++] = IconName(messageboxdata->flags);
    AddOption(argv, &argc, "--title", "--title=", messageboxdata->title);
    AddOption(argv, &argc, "--text", "--text=", messageboxdata->message);
    for (int i = 0; i < messageboxdata->numbuttons; ++i) {
        AddOption(argv, &argc, "--extra-button", "--extra-button=", messageboxdata->buttons[i].text);
    }
    argv[argc] = nullptr;

    int fd_pipe[2];
    if (pipe(fd_pipe) != 0) {
        return HUX_SetError("pipe() failed: %s", strerror(errno));
    }

    const pid_t pid = fork();
    if (pid == 0) {
        close(fd_pipe[0]);
        if (dup2(fd_pipe[1], STDOUT_FILENO) == -1) {
            _exit(128);
        }
        execvp("zenity", (char *const *)argv);
        _exit(129);
    }
    if (pid < 0) {
        const int error = errno;
        CloseBoth(fd_pipe);
        return HUX_SetError("fork() failed: %s", strerror(error));
    }

    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid) {
        const int error = errno;
        CloseBoth(fd_pipe);
        return HUX_SetError("Waiting on zenity failed: %s", strerror(error));
    }
    if (!WIFEXITED(status)) {
        CloseBoth(fd_pipe);
        return HUX_SetError("zenity failed for some reason");
    }
    if (WEXITSTATUS(status) >= 128) {
        CloseBoth(fd_pipe);
        return HUX_SetError("zenity reported error or failed to launch: %d", WEXITSTATUS(status));
    }

    close(fd_pipe[1]);
    if (!buttonid) {
        close(fd_pipe[0]);
        return 0;
    }
    *buttonid = -1;

    /* Room for the longest label and one byte more, so that a longer line
       read in part never equals a label. */
    size_t length = 1;
    for (int i = 0; i < messageboxdata->numbuttons; ++i) {
        const char *text = messageboxdata->buttons[i].text;
        if (text) {
            length = std::max(length, HUX_strlen(text));
        }
    }
    hux::HeapPtr<char[]> label = hux::HeapArray<char>(length + 2);
    if (!label) {
        close(fd_pipe[0]);
        return -1; /* HeapArray set the error */
    }

    FILE *output = fdopen(fd_pipe[0], "r");
    if (!output) {
        const int error = errno;
        close(fd_pipe[0]);
        return HUX_SetError("Couldn't open pipe for reading: %s", strerror(error));
    }
    const char *line = fgets(label.get(), (int)length + 2, output);
    fclose(output);

    /* Nothing read: the dialog was closed without a button. */
    if (line && label[0] != '\0' && label[0] != '\n') {
        if (char *newline = HUX_strrchr(label.get(), '\n')) {
            *newline = '\0';
        }
        *buttonid = MatchButton(messageboxdata, label.get());
    }
    return 0;
}
