// A stand-in for the serial-port support library, built as a loadable module beside the test
// program. It records the calls it gets; the procedure number selects what it does:
//   1  output lines: the input split at ',' (an empty input gives no line)
//   2  the procedure throws
//   3  no output at all
//   4  fetching the output throws
//   5  one line of 1024 'x' without terminator
// An input of "throw" makes the input call throw. OMIT_DOIT, OMIT_INPUT and OMIT_OUTPUT leave
// out one entry point.
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string g_log;
std::vector<std::string> g_lines;
size_t g_next = 0;
int g_procedure = 0;
} // namespace

#ifndef OMIT_INPUT
EXPORT int serialsupportaddinputparam(const char* input, int size) {
    std::string text(input, static_cast<size_t>(size));
    g_log += "in(" + text + ");";
    if (text == "throw") throw std::runtime_error("bad input");
    g_lines.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        g_lines.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return 0;
}
#endif

#ifndef OMIT_DOIT
EXPORT int serialsupportdoit(int procedure) {
    g_log += "do(" + std::to_string(procedure) + ");";
    g_procedure = procedure;
    g_next = 0;
    if (procedure == 2) throw std::runtime_error("procedure failed");
    if (procedure == 3) g_lines.clear();
    if (procedure == 5) g_lines.assign(1, std::string(1024, 'x'));
    return 0;
}
#endif

#ifndef OMIT_OUTPUT
EXPORT int serialsupportgetoutputparam(char* buffer) {
    g_log += "out;";
    if (g_procedure == 4) throw std::runtime_error("output failed");
    if (g_next >= g_lines.size()) return -1;
    const std::string& line = g_lines[g_next++];
    std::memcpy(buffer, line.data(), std::min<size_t>(line.size(), 1024));
    if (line.size() < 1024) buffer[line.size()] = '\0';
    return g_next < g_lines.size() ? 1 : 0;
}
#endif

// For the tests: the calls so far, and a fresh start.
EXPORT const char* fakeserial_log() { return g_log.c_str(); }
EXPORT void fakeserial_reset() {
    g_log.clear();
    g_lines.clear();
    g_next = 0;
    g_procedure = 0;
}
