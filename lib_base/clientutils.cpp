#include "lib_base/clientutils.h"

#include "lib_base/appseam.h"
#include "platform/desktop.h"
#include "platform/hostinfo.h"
#include "platform/paths.h"
#include "platform/process.h"

#include <atomic>
#include <string>

std::string getTempDir(bool keepNative) {
    if (TApplicationSeam* app = appSeam()) return app->getTempDir(keepNative);
    return platform::privateFolder("lumenfront");
}

std::string getHostName(int (*query)(char*, size_t)) {
    std::string name = platform::hostName(query);
    return name.empty() ? "UNKNOWHOST" : name;
}

std::string getUserName() { return platform::userName(); }

bool isAppThemed() {
    static const bool themed = platform::desktopThemed();
    return themed;
}

bool appModeIsTwo() { return programLanguage() == 2; }

namespace {
platform::WindowHandle companionWindow() {
    static const platform::WindowHandle window = platform::findCompanionWindow();
    return window;
}
} // namespace

bool vvLinkFound() { return companionWindow() != 0; }

long vvLinkSend(const char* text) {
    platform::WindowHandle window = companionWindow();
    return window ? platform::sendCompanionText(window, text) : 0;
}

bool runPing(const std::string& host, std::string& output, int count, const std::atomic<bool>* cancel) {
    if (count < 1 || count > 1000 || !platform::validHostName(host)) return false;
    std::string ping = platform::findSystemProgram("ping");
    if (ping.empty()) return false;
    // The C locale keeps the summary lines in the form the callers parse.
    platform::ProcessResult r = platform::runProcess(
        ping, {"-c", std::to_string(count), "-n", "--", host}, 30000, {"LC_ALL=C"}, cancel);
    if (!r.started || !r.finished) return false;
    output = r.output;
    return true;
}
