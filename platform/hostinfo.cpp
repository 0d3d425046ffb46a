#include "platform/hostinfo.h"

#include <arpa/inet.h>
#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {

std::string userName() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_name)
        return {};
    return found->pw_name;
}

std::string hostName(HostNameQuery query) {
    char buffer[260] = {};
    if ((query ? query : ::gethostname)(buffer, sizeof buffer - 1) != 0) return {};
    buffer[sizeof buffer - 1] = '\0'; // a cut name need not be terminated
    std::string name = buffer;
    return name.substr(0, name.find('.'));
}

bool validHostName(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    unsigned char address[16];
    if (::inet_pton(AF_INET, host.c_str(), address) == 1 || ::inet_pton(AF_INET6, host.c_str(), address) == 1)
        return true;
    size_t labelStart = 0;
    for (size_t i = 0; i <= host.size(); ++i) {
        if (i == host.size() || host[i] == '.') {
            size_t length = i - labelStart;
            if (length == 0 || length > 63) return false;
            if (host[labelStart] == '-' || host[i - 1] == '-') return false;
            labelStart = i + 1;
            continue;
        }
        char c = host[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

} // namespace platform
