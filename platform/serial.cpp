#include "platform/serial.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <termios.h>
#include <vector>

#include "platform/winerror.h"

namespace platform {

namespace {

bool speedOf(int baud, speed_t& out) {
    static const struct {
        int baud;
        speed_t speed;
    } table[] = {{50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
                 {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
                 {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
                 {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
                 {576000, B576000}, {921600, B921600}};
    for (const auto& e : table) {
        if (e.baud == baud) {
            out = e.speed;
            return true;
        }
    }
    return false;
}

} // namespace

SerialSettings parseSerialSettings(const char* text) {
    SerialSettings s;
    if (!text) return s;
    std::vector<std::string> fields(1);
    for (const char* p = text; *p; ++p) {
        if (*p == ',') fields.emplace_back();
        else fields.back() += *p;
    }
    if (fields.size() < 4) return s;
    s.baud = std::atoi(fields[0].c_str());
    s.parity = std::atoi(fields[1].c_str());
    s.dataBits = std::atoi(fields[2].c_str());
    s.stopBits = std::atoi(fields[3].c_str());
    if (fields.size() >= 5) {
        // The terminal's wait ends at 25.5 s whatever is asked; a number beyond an int is taken as
        // that much (atoi's result would be undefined).
        const long long ms = std::strtoll(fields[4].c_str(), nullptr, 10);
        s.readTimeoutMs = static_cast<int>(std::clamp<long long>(ms, INT_MIN, INT_MAX));
    }
    return s;
}

bool serialTermios(termios& t, const SerialSettings& s) {
    speed_t speed;
    if (!speedOf(s.baud, speed) || s.dataBits < 5 || s.dataBits > 8 || s.parity < 0 || s.parity > 4 ||
        s.stopBits < 0 || s.stopBits > 2)
        return false;
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cflag |= s.dataBits == 5 ? CS5 : s.dataBits == 6 ? CS6 : s.dataBits == 7 ? CS7 : CS8;
    switch (s.parity) {
    case 1: t.c_cflag |= PARENB | PARODD; break;
    case 2: t.c_cflag |= PARENB; break;
    case 3: t.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (s.stopBits != 0) t.c_cflag |= CSTOPB;
    // time-out in tenths of a second, at most 25.5 s; 0 stays "return at once"
    const long long tenths = s.readTimeoutMs <= 0 ? 0 : (static_cast<long long>(s.readTimeoutMs) + 99) / 100;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = static_cast<cc_t>(tenths > 255 ? 255 : tenths);
    return true;
}

unsigned applySerialSettings(int fd, const SerialSettings& s) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return win32FromErrno(errno);
    if (!serialTermios(t, s)) return win32::kInvalidParameter;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return win32FromErrno(errno);
    return 0;
}

} // namespace platform
