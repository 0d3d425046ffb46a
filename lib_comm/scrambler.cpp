#include "lib_comm/scrambler.h"

#include "lib_base/stringz.h"

#include <cstring>
#include <string>

tScrambleSchedule::tScrambleSchedule() {
    SetFromText(DefaultSchedule);
}

bool tScrambleSchedule::SetFromText(const char* text) {
    if (!text) return false;
    unsigned char parsed[2 * Amounts];
    int n = 0;
    for (const char* p = text; *p; ++p) {
        if ((*p == ',' || *p == ' ') && n == Amounts && (p == text || (p[-1] >= '0' && p[-1] <= '7')))
            continue;
        if (*p < '0' || *p > '7' || n == 2 * Amounts) return false;
        parsed[n++] = static_cast<unsigned char>(*p - '0');
    }
    if (n != 2 * Amounts) return false;
    std::memcpy(amounts, parsed, sizeof amounts);
    return true;
}

tScrambleSchedule& scrambleSchedule() {
    static tScrambleSchedule schedule;
    return schedule;
}

namespace {

inline unsigned char rotate(unsigned char b, unsigned amount, bool left) {
    amount &= 7;
    if (!amount) return b;
    return left ? static_cast<unsigned char>((b << amount) | (b >> (8 - amount)))
                : static_cast<unsigned char>((b >> amount) | (b << (8 - amount)));
}

} // namespace

void scrambleFieldValue(const tString& input, tString& output, bool left, bool phase) {
    const int length = input.Length();
    // Read from a private copy: the output may be the input itself.
    const std::string source(input.c_str(), static_cast<size_t>(length));
    const unsigned char* from = reinterpret_cast<const unsigned char*>(source.data());
    char* to = output.GetBuffer(length + 1);
    const unsigned char* amounts = scrambleSchedule().amounts[phase ? 1 : 0];
    const bool towardsLeft = phase ? !left : left;
    for (int i = 0; i < length; ++i)
        to[i] = static_cast<char>(rotate(from[i], amounts[i % tScrambleSchedule::Amounts], towardsLeft));
    output.SetLength(length);
}
