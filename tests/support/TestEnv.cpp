#include "TestEnv.h"

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestEnv {

static std::string g_root;
// The own X server, -1 when none runs.
static pid_t g_display = -1;

static void makeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0700) != 0) throw std::runtime_error("cannot create " + path);
}

// Runs in the forked child: Xvfb, told to write its display number on descriptor 3 once it
// takes clients, and to end with this process.
static void execDisplayServer(int numberOut) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(numberOut, 3);
    const int quiet = open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) dup2(quiet, fd);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1920x1080x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
}

// The display number the server writes, or "" when none comes within 20 s.
static std::string readDisplayNumber(int numberIn) {
    std::string number;
    pollfd ready{numberIn, POLLIN, 0};
    char c = 0;
    while (poll(&ready, 1, 20000) > 0 && read(numberIn, &c, 1) == 1 && c != '\n') number += c;
    return number;
}

// Without Xvfb, the tests keep the display they were given.
static void startOwnDisplay() {
    int number[2];
    if (pipe(number) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) execDisplayServer(number[1]);
    close(number[1]);
    const std::string display = pid > 0 ? readDisplayNumber(number[0]) : std::string();
    close(number[0]);
    if (display.empty()) {
        if (pid > 0) kill(pid, SIGKILL);
        if (pid > 0) waitpid(pid, nullptr, 0);
        return;
    }
    g_display = pid;
    setenv("DISPLAY", (":" + display).c_str(), 1);
}

void isolate() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/rvtest-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create the test sandbox");
    g_root = pattern;
    const char* names[][2] = {{"HOME", "home"},
                              {"XDG_DATA_HOME", "home/.local/share"},
                              {"XDG_CONFIG_HOME", "home/.config"},
                              {"XDG_CACHE_HOME", "home/.cache"},
                              {"XDG_RUNTIME_DIR", "runtime"},
                              {"TMPDIR", "tmp"}};
    makeFolder(g_root + "/home");
    makeFolder(g_root + "/home/.local");
    makeFolder(g_root + "/home/.local/share");
    makeFolder(g_root + "/home/.config");
    makeFolder(g_root + "/home/.cache");
    makeFolder(g_root + "/runtime");
    makeFolder(g_root + "/tmp");
    for (auto& n : names) setenv(n[0], (g_root + "/" + n[1]).c_str(), 1);
    // Nothing listens on port 9: the video service and the maps script are never reached
    // unless a test serves them. No maps key unless a test gives one.
    const char* service[][2] = {{"RV_YT_API_BASE", "http://127.0.0.1:9"},
                                {"RV_YT_LOGIN_PAGE", "http://127.0.0.1:9/googleLogin/"},
                                {"RV_YT_LOGOUT_PAGE", "http://127.0.0.1:9/logout"},
                                {"RV_MAPS_SCRIPT_URL", "http://127.0.0.1:9/maps/api/js"}};
    for (auto& s : service) setenv(s[0], s[1], 1);
    unsetenv("RV_MAPS_API_KEY");
    // A session bus that nobody serves: without one, the first bus user (the accessibility
    // bridge) would start a bus by forking a helper from a process whose threads may hold
    // locks, which a sanitized build does not survive.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + g_root + "/no-bus").c_str(), 1);
    setTimeZone("");
    if (getenv("DISPLAY")) startOwnDisplay();
}

void release() {
    if (g_display > 0) {
        kill(g_display, SIGTERM);
        waitpid(g_display, nullptr, 0);
        g_display = -1;
    }
    if (!getenv("RV_KEEP_TEST_DIR")) std::system(("rm -rf '" + g_root + "'").c_str());
}

const std::string& root() { return g_root; }

std::string makeDir(const std::string& name) {
    std::string path = g_root + "/" + name;
    for (int i = 1; mkdir(path.c_str(), 0700) != 0; ++i)
        path = g_root + "/" + name + "-" + std::to_string(i);
    return path;
}

void setTimeZone(const std::string& tz) {
    setenv("TZ", tz.empty() ? "UTC" : tz.c_str(), 1);
    tzset();
}

}  // namespace TestEnv
