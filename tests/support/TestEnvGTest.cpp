#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// The parent of process `pid`, from the fourth field of its stat line; 0 when unknown.
pid_t parentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t commandEnd = line.rfind(')');
    if (commandEnd == std::string::npos) return 0;
    char state = 0;
    pid_t parent = 0;
    std::istringstream(line.substr(commandEnd + 1)) >> state >> parent;
    return parent;
}

// The process that serves the X display `number`: the peer of a connection to its socket;
// 0 when none answers.
pid_t serverOf(const std::string& number) {
    const std::string path = "/tmp/.X11-unix/X" + number;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ucred peer{};
    socklen_t size = sizeof(peer);
    const bool answered =
        fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
    if (fd >= 0) close(fd);
    return answered ? peer.pid : 0;
}

// Tests running side by side under one X display shared its windows, its focus and its
// pointer: each test process now has a server of its own.
TEST(TestEnv, TheXDisplayIsAServerOfThisProcess) {
    const char* display = std::getenv("DISPLAY");
    if (!display) GTEST_SKIP() << "the tests run without an X display";
    ASSERT_EQ(display[0], ':') << display;
    const pid_t server = serverOf(display + 1);
    ASSERT_GT(server, 0) << "nothing serves display " << display;
    EXPECT_EQ(parentOf(server), getpid());
}

}  // namespace
