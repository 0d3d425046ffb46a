// A stand-in for the office bridge libraries, built once per library as a loadable module beside
// the test program: BRIDGE_WORD ("zvword"), BRIDGE_MESSAGE ("zvexcel", "zvproject") or BRIDGE_COM
// ("zvvisio.vsl"). Every call appends one line "<library> <export>(<arguments>)" to the file that
// LF_BRIDGE_LOG names, so the calls can be read after the library has been unloaded. A WORD_ONLY
// build exports only "OLECreateLink", "OLECloseLink" and "OLESetProperty"; COM_NO_LOAD leaves out
// "YtInterfaceLoad".
//
// What the stand-ins answer:
// - OLECreateLink: -1 for the document "falha", else 3; OLECreateLinkWithoutHeaderFooter: 4.
// - OLEGetProperty: 0 for "Vazia"; for "Longa" 1024 'x' without NUL (and a claim of 5000); else
//   "valor de <name>" with a claim of 99. OLECheckError: 0 for link 7, else 1. OLEGetPrintPreview:
//   the link. OLEWordIsConnected: 1. OLEGetCommandBarsState: "a;b;;c".
// - YtDllMessageQt: command 1 answers "eco:<input>"; 3 fills the buffer without NUL and claims 2000;
//   4 leaves "abc", a NUL and "def" and claims 7; others answer nothing.
// - YtGetProperty: 0 when the first number is 0, else "prop a.b.c". YtMethod: with a first number
//   of 99 it first calls the event function with (1, 2, 3, "it's", "ok"); then "feito:<argument>".
//   YtInterfaceLoad: 1 (0 when the file LF_BRIDGE_LOG + ".refuse" exists). YtComClientIsOk: 7.
#include "remote/services/officebridge_abi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

void log(const std::string& line) {
    const char* path = std::getenv("LF_BRIDGE_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s %s\n", BRIDGE_NAME, line.c_str());
        std::fclose(f);
    }
}
// Each bridge kind uses some of these helpers.
[[maybe_unused]] std::string s(const char* text) { return text ? text : "(null)"; }
[[maybe_unused]] std::string n(int v) { return std::to_string(v); }

[[maybe_unused]] void put(char* buffer, int size, const std::string& text) {
    std::snprintf(buffer, size_t(size), "%s", text.c_str());
}

} // namespace

#ifdef BRIDGE_WORD
EXPORT int OLECreateLink(const char* d) {
    log("OLECreateLink(" + s(d) + ")");
    return s(d) == "falha" ? -1 : 3;
}
EXPORT void OLECloseLink(int link, int flag) { log("OLECloseLink(" + n(link) + "," + n(flag) + ")"); }
EXPORT void OLESetProperty(int link, const char* a, const char* b) {
    log("OLESetProperty(" + n(link) + "," + s(a) + "," + s(b) + ")");
}
#ifndef WORD_ONLY
EXPORT int OLECreateLinkWithoutHeaderFooter(const char* d) {
    log("OLECreateLinkWithoutHeaderFooter(" + s(d) + ")");
    return 4;
}
#define LINK_EXPORT(name) \
    EXPORT void name(int link) { log(#name "(" + n(link) + ")"); }
LINK_EXPORT(OLEInitialize)
LINK_EXPORT(OLESaveFile)
LINK_EXPORT(OLECloseFile)
LINK_EXPORT(OLEUpDateFields)
LINK_EXPORT(OLEBringAppToFront)
EXPORT void OLENewFile(int link, const char* a) { log("OLENewFile(" + n(link) + "," + s(a) + ")"); }
EXPORT void OLEOpenFile(int link, const char* a, const char* b, const char* c, const char* d) {
    log("OLEOpenFile(" + n(link) + "," + s(a) + "," + s(b) + "," + s(c) + "," + s(d) + ")");
}
EXPORT void OLESaveAsFile(int link, const char* a, const char* b, const char* c, const char* d, const char* e) {
    log("OLESaveAsFile(" + n(link) + "," + s(a) + "," + s(b) + "," + s(c) + "," + s(d) + "," + s(e) + ")");
}
EXPORT void OLEPrintFile(int link, const char* a, int b, int c, int d) {
    log("OLEPrintFile(" + n(link) + "," + s(a) + "," + n(b) + "," + n(c) + "," + n(d) + ")");
}
EXPORT void OLESetDocumentVar(int link, const char* a, const char* b) {
    log("OLESetDocumentVar(" + n(link) + "," + s(a) + "," + s(b) + ")");
}
EXPORT void OLEExecuteMacro(int link, const char* a) { log("OLEExecuteMacro(" + n(link) + "," + s(a) + ")"); }
EXPORT void OLELoadAddIn(int link, const char* a, const char* b) {
    log("OLELoadAddIn(" + n(link) + "," + s(a) + "," + s(b) + ")");
}
EXPORT int OLEGetProperty(int link, char* buffer) {
    const std::string name(buffer, strnlen(buffer, kBridgeBufferSize));
    log("OLEGetProperty(" + n(link) + "," + name + ")");
    if (name == "Vazia") return 0;
    if (name == "Longa") {
        std::memset(buffer, 'x', kBridgeBufferSize);
        return 5000;
    }
    put(buffer, kBridgeBufferSize, "valor de " + name);
    return 99;
}
EXPORT int OLECheckError(int link) {
    log("OLECheckError(" + n(link) + ")");
    return link == 7 ? 0 : 1;
}
EXPORT int OLEWordIsConnected() {
    log("OLEWordIsConnected()");
    return 1;
}
EXPORT void OLESetPrintPreview(int link, int on) { log("OLESetPrintPreview(" + n(link) + "," + n(on) + ")"); }
EXPORT int OLEGetPrintPreview(int link) {
    log("OLEGetPrintPreview(" + n(link) + ")");
    return link;
}
EXPORT void OLESetCommandBarState(int link, const char* bar, int state) {
    log("OLESetCommandBarState(" + n(link) + "," + s(bar) + "," + n(state) + ")");
}
EXPORT int OLEGetCommandBarsState(int link, char* buffer, int size) {
    log("OLEGetCommandBarsState(" + n(link) + "," + n(size) + ")");
    put(buffer, size, "a;b;;c");
    return 1;
}
#endif
#endif

#ifdef BRIDGE_MESSAGE
EXPORT int YtDllMessageQt(int command, char* buffer, int size) {
    const std::string input(buffer, strnlen(buffer, size_t(size)));  // the whole buffer may be input
    log("YtDllMessageQt(" + n(command) + "," + input + "," + n(size) + ")");
    switch (command) {
    case 1: {
        const std::string out = "eco:" + input;
        put(buffer, size, out);
        return int(out.size());
    }
    case 3: std::memset(buffer, 'y', size_t(size)); return 2000;
    case 4: std::memcpy(buffer, "abc\0def", 8); return 7;
    default: return 0;
    }
}
#endif

#ifdef BRIDGE_COM
namespace {
YtEventFn g_event = nullptr;
}
#ifndef COM_NO_LOAD
EXPORT int YtInterfaceLoad() {
    log("YtInterfaceLoad()");
    const char* path = std::getenv("LF_BRIDGE_LOG");
    return path && ::access((std::string(path) + ".refuse").c_str(), F_OK) == 0 ? 0 : 1;
}
#endif
EXPORT void YtInterfaceUnLoad() { log("YtInterfaceUnLoad()"); }
EXPORT void YtCallbackProcAddr(YtEventFn f) {
    log(std::string("YtCallbackProcAddr(") + (f ? "function" : "none") + ")");
    g_event = f;
}
EXPORT int YtGetProperty(int a, int b, int c, char* buffer, int size) {
    log("YtGetProperty(" + n(a) + "," + n(b) + "," + n(c) + "," + std::string(buffer, strnlen(buffer, size_t(size))) + "," + n(size) + ")");
    if (a == 0) return 0;
    put(buffer, size, "prop " + n(a) + "." + n(b) + "." + n(c));
    return 1;
}
EXPORT void YtSetProperty(int a, int b, int c, const char* data, int length) {
    log("YtSetProperty(" + n(a) + "," + n(b) + "," + n(c) + "," + s(data) + "," + n(length) + ")");
}
EXPORT int YtMethod(int a, int b, int c, char* buffer, int size) {
    const std::string argument(buffer, strnlen(buffer, size_t(size)));
    log("YtMethod(" + n(a) + "," + n(b) + "," + n(c) + "," + argument + "," + n(size) + ")");
    if (a == 99 && g_event) g_event(1, 2, 3, "it's", "ok");
    put(buffer, size, "feito:" + argument);
    return 1;
}
EXPORT void YtAddEvent(int e) { log("YtAddEvent(" + n(e) + ")"); }
EXPORT void YtDelEvent(int e) { log("YtDelEvent(" + n(e) + ")"); }
EXPORT int YtComClientIsOk(const char* progId) {
    log("YtComClientIsOk(" + s(progId) + ")");
    return 7;
}
#endif
