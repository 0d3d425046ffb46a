#include "lib_base/buildinfo.h"

#include "lib_base/buildvariant.h"

#include <cstring>
#include <strings.h>

const char* buildVersion() { return "7.00.131227A"; }
const char* buildLibraryVersion() { return "13.2.3.11"; }
// The earlier build carries the values it was released with.
const char* buildRevision() { return isEarlierBuild() ? "Revision: 11572" : "Revision: 13348"; }
const char* buildDate() { return isEarlierBuild() ? "Aug 18 2016" : __DATE__; }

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
    // The earlier build's text has no library version line.
    std::string text = std::string(buildVersion()) + "-" + buildDateDigits(compilerDate) + "\n";
    if (!isEarlierBuild()) text += std::string(buildLibraryVersion()) + "\n";
    return text + buildRevision();
}

std::string getBuildVersionText() { return buildVersionText(buildDate()); }
