#include "lib_base/buildinfo.h"

#include <cstring>
#include <strings.h>

const char* buildVersion() { return "7.00.131227A"; }
const char* buildLibraryVersion() { return "13.2.3.11"; }
const char* buildRevision() { return "Revision: 13348"; }
const char* buildDate() { return __DATE__; }

std::string buildDateDigits(const char* compilerDate) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // "Mmm dd yyyy": month at 0, day at 4, year at 7.
    char date[12] = "??? ?? ????";
    if (compilerDate) std::memcpy(date, compilerDate, strnlen(compilerDate, 11));
    int month = 13;
    for (int i = 0; i < 12; ++i)
        if (::strncasecmp(date, months[i], 3) == 0) month = i + 1;
    std::string out(date + 7, 4);
    out += static_cast<char>('0' + month / 10);
    out += static_cast<char>('0' + month % 10);
    for (int i = 4; i < 6; ++i) out += date[i] == ' ' ? '0' : date[i];
    return out;
}

std::string buildVersionText(const char* compilerDate) {
    return std::string(buildVersion()) + "-" + buildDateDigits(compilerDate) + "\n" + buildLibraryVersion() + "\n" +
           buildRevision();
}

std::string getBuildVersionText() { return buildVersionText(buildDate()); }
