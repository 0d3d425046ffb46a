#pragma once
// Small services of the client over the platform layer and the application object: the
// temporary folder, user and computer names, desktop facts, the companion program's window and
// the ping runner. The build texts are in buildinfo.h, the key codes in inkey.h, brandTitle in
// appseam.h.
#include <cstddef>
#include <atomic>
#include <string>

// The client's temporary folder, ending with '/': the application's (cached) folder, or the
// per-user private folder when no application is registered. Native and '/' separators are the
// same here, so `keepNative` changes nothing.
std::string getTempDir(bool keepNative = false);

// The computer name, or "UNKNOWHOST" when it cannot be read. `query` replaces gethostname (tests).
std::string getHostName(int (*query)(char* buffer, size_t size) = nullptr);
// The login name of the effective user; empty when unknown.
std::string getUserName();

// Whether the desktop themes the program (computed once). Always false here.
bool isAppThemed();
// True when the application's program-language value is 2.
bool appModeIsTwo();

// The companion program's window, looked up once and remembered (also when absent; it is always
// absent here). vvLinkSend answers 0 without the window.
bool vvLinkFound();
long vvLinkSend(const char* text);

// Runs the system ping `count` times (1 to 1000) against the host and keeps its whole standard
// output. The host must be a host name or an address (see platform::validHostName); it is passed
// after "--", never through a shell. True when ping ran and ended within 30 s; false too when
// `cancel` became true first (the ping is killed then).
bool runPing(const std::string& host, std::string& output, int count, const std::atomic<bool>* cancel = nullptr);
