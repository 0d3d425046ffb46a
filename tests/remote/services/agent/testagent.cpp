// The tests' own interop agent: started by the client as "<agent> <library> <folder> <log word>",
// it writes its key into "<folder><pid>_<library without .dll>.agt", then serves the request
// lines the client writes into the ".rmt" file of the same stem with the library's entry point,
// and ends on the close request (or after a while without requests). With the log word "log" it
// keeps every request line it read, one a line, in the ".log" file of the stem.
//
// The library name chooses a few misbehaviours: "silent" ends before writing anything, "nokey"
// reports the key 0, "norequest" puts a folder where the request file belongs. Some procedures
// do the same for one call: 50 answers the input as the whole answer text, 97 answers the
// agent's process id, 98 answers and ends, 99 ends without answering, 60 puts a folder in place of
// the answer file and then answers (result 60, text "resposta") into the file the client holds.
// Built without the sanitizers: it starts in a few milliseconds, as the client's timing expects.
#include "remote/services/libentry.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

const int kKey = 7;

std::string withoutDll(std::string name) {
    for (size_t i = 0; i + 4 <= name.size();) {
        if (::strncasecmp(name.c_str() + i, ".dll", 4) == 0)
            name.erase(i, 4);
        else
            ++i;
    }
    return name;
}

bool writeFile(const std::string& path, const std::string& text, bool create) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

std::string readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return std::string();
    std::string text;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    ::close(fd);
    return text;
}

off_t sizeOf(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Whether the client, this agent's parent, has `path` open now.
bool clientHoldsNow(const std::string& path) {
    const std::string fds = "/proc/" + std::to_string(::getppid()) + "/fd/";
    bool found = false;
    if (DIR* dir = ::opendir(fds.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            char target[4096];
            const ssize_t n = ::readlink((fds + e->d_name).c_str(), target, sizeof target - 1);
            if (n > 0 && std::string(target, size_t(n)) == path) found = true;
        }
        ::closedir(dir);
    }
    return found;
}

// Waits (at most 10 s) until the client has `path` open.
void clientHolds(const std::string& path) {
    for (int waited = 0; waited < 10000 && !clientHoldsNow(path); waited += 5) sleepMs(5);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return 2;
    const std::string library = argv[1];
    const std::string folder = argv[2];
    const bool log = std::strcmp(argv[3], "log") == 0;
    const std::string base = withoutDll(library);
    const std::string stem = folder + std::to_string(::getpid()) + "_" + base;
    const std::string answerFile = stem + ".agt", requestFile = stem + ".rmt", logFile = stem + ".log";

    if (base == "silent") return 0;
    if (base == "nokey") {
        writeFile(answerFile, "0_sem chave", true);
        return 0;
    }
    writeFile(answerFile, std::to_string(kKey) + "_agente", true);
    int idleLimitMs = 30000;
    if (base == "norequest") {
        ::mkdir(requestFile.c_str(), 0700);
        idleLimitMs = 3000;
    }

    // The library, from the agent's own folder.
    std::string self(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    self.resize(n > 0 ? size_t(n) : 0);
    const std::string libraryPath = self.substr(0, self.rfind('/') + 1) + "lib" + base + ".so";
    void* handle = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* entry = handle ? ::dlsym(handle, LF_EXECINCLIENT_NAME) : nullptr;
    if (handle && !entry) entry = ::dlsym(handle, LF_EXECINCLIENT_OLD_NAME);
    const bool sized = base.find("sized") != std::string::npos;

    int idleMs = 0;
    const std::string prefix = std::to_string(kKey) + "_";
    for (;;) {
        // A request is read once the client has closed its file: the client opens, writes and
        // closes it for each request, and a file that merely stopped growing for a moment may be
        // half written on a busy machine (a 20,000-byte request was once read at 16 KiB).
        const off_t size = sizeOf(requestFile);
        std::string line;
        if (size > 0) {
            for (int waited = 0; waited < 2000 && clientHoldsNow(requestFile); ++waited) sleepMs(1);
            if (!clientHoldsNow(requestFile)) line = readFile(requestFile);
        }
        if (line.empty()) {
            sleepMs(1);
            if (++idleMs > idleLimitMs) return 1;
            continue;
        }
        idleMs = 0;
        if (log) {
            const int fd = ::open(logFile.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0600);
            if (fd >= 0) {
                const std::string entryLine = line + "\n";
                (void)!::write(fd, entryLine.data(), entryLine.size());
                ::close(fd);
            }
        }
        // key "_" kind "_" procedure "_" input
        const size_t afterKey = line.find('_') + 1;
        const size_t afterKind = line.find('_', line.find("DLL", afterKey) + 3) + 1;
        const std::string kind = line.substr(afterKey, afterKind - afterKey - 1);
        const size_t afterProcedure = line.find('_', afterKind) + 1;
        const int procedure = std::atoi(line.substr(afterKind, afterProcedure - afterKind - 1).c_str());
        const std::string input = line.substr(afterProcedure);
        if (kind == "ZR_EXECINDLLCLOSE") return 0;
        writeFile(requestFile, std::string(), false);
        if (procedure == 99) return 3;

        std::string answer;
        if (procedure == 50) {
            answer = input;
        } else if (procedure == 60) {
            answer = prefix + "%60%_resposta";
        } else if (procedure == 97) {
            answer = prefix + (kind == "ZR_EXECINDLLRUN0" ? "" : "%0%_") + std::to_string(::getpid());
        } else if (kind == "ZR_EXECINDLLRUN0" && entry && !sized) {
            char output[256] = {};
            reinterpret_cast<ExecInClientTextEntry>(entry)(procedure, input.c_str(), output, 255);
            answer = prefix + output;
        } else if (kind == "ZR_EXECINDLLRUN2" && entry && !sized) {
            static char output[20001];
            std::memset(output, 0, sizeof output);
            const int result = reinterpret_cast<ExecInClientTextEntry>(entry)(procedure, input.c_str(), output, 20000);
            answer = prefix + "%" + std::to_string(result) + "%_" + output;
        } else if (kind == "ZR_EXECINDLLRUN3" && entry && sized) {
            static char output[20000];
            std::memset(output, 0, sizeof output);
            int size = 20000;
            const int result = reinterpret_cast<ExecInClientSizedEntry>(entry)(procedure, input.c_str(),
                                                                             int(input.size()), output, &size);
            answer = prefix + "%" + std::to_string(result) + "%_" + std::string(output, size_t(size < 0 ? 0 : size));
        } else {
            answer = prefix + "%-1%_?";
        }
        if (procedure == 60) {
            // The folder takes the answer file's place before the answer is written, into the
            // file the client already holds open: the client's reset after reading it meets the
            // folder whatever the machine's load.
            clientHolds(answerFile);
            ::rename(answerFile.c_str(), (answerFile + ".old").c_str());
            ::mkdir(answerFile.c_str(), 0700);
            writeFile(answerFile + ".old", answer, false);
            continue;
        }
        writeFile(answerFile, answer, true);
        if (procedure == 98) return 0;
    }
}
