// Stand-in for the local application server: started with "-daemon", it notes its process id and
// folder in "started.txt" of its working folder, waits LF_FAKE_SERVER_DELAY_MS (default 1500) and
// then accepts connections on 127.0.0.1 port LF_FAKE_SERVER_PORT, counting them in "accepted.txt".
// It ends by itself after 60 seconds, so that a test that fails before stopping it leaves nothing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

int main(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "-daemon") != 0) return 2;
    char cwd[4096] = {};
    if (!::getcwd(cwd, sizeof cwd - 1)) return 3;
    if (FILE* f = std::fopen("started.txt", "w")) {
        std::fprintf(f, "%ld\n%s\n", static_cast<long>(::getpid()), cwd);
        std::fclose(f);
    }
    const char* delay = std::getenv("LF_FAKE_SERVER_DELAY_MS");
    ::usleep(static_cast<useconds_t>((delay ? std::atoi(delay) : 1500) * 1000));
    const char* port = std::getenv("LF_FAKE_SERVER_PORT");
    if (!port) return 4;
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(std::atoi(port)));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 8) != 0) return 5;
    const std::time_t end = std::time(nullptr) + 60;
    int accepted = 0;
    while (std::time(nullptr) < end) {
        timeval tv{1, 0};
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        if (::select(s + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
        const int c = ::accept(s, nullptr, nullptr);
        if (c < 0) continue;
        ::close(c);
        if (FILE* f = std::fopen("accepted.txt", "w")) {
            std::fprintf(f, "%d\n", ++accepted);
            std::fclose(f);
        }
    }
    return 0;
}
