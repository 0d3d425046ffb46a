// Stand-ins for the single sign-on library, built beside the test program. WRITE is the text the
// library writes, REPORT the count it returns; NO_EXPORT leaves the entry point out.
#include <cstring>

#ifndef NO_EXPORT
extern "C" __attribute__((visibility("default"))) int SSGetComputerName(char* buffer) {
    // The buffer must arrive holding an empty text.
    if (buffer[0] != 0) return -7;
    std::strcpy(buffer, WRITE);
    return REPORT;
}
#else
extern "C" __attribute__((visibility("default"))) int SomethingElse() {
    return 0;
}
#endif
