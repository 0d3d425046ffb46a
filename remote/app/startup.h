#pragma once
// The life of the client process: start-up in its fixed order, the event loop, and the top-level
// error handlers that show and log whatever escapes.
#include <functional>
#include <string>

#include <QString>

class TApplication;
class TRemoteException;
class tAssertException;

// Opens the main session ("MAIN_THREAD") once start-up is done; the event loop runs next. The
// default connects to the application's server and port and, when that fails, shows and logs the
// ERR0002 connection error and ends the client.
using TMainSessionStarter = std::function<void(TApplication& app)>;
void setMainSessionStarter(TMainSessionStarter starter);   // empty restores the default

// The whole client: returns the process exit code (0 when another instance answered, -1 for every
// start that ends early, else the event loop's result). `socketPath` replaces the single-instance
// socket (tests).
int lumenfrontMain(int& argc, char** argv, const QString& socketPath = QString());

// The texts of the top-level handlers.
std::string remoteExceptionText(const TRemoteException& e);
std::string assertExceptionText(const tAssertException& e);
std::string unknownExceptionText();
// Unless the debug number is set: appends the text to the error log, then shows it.
void reportStartupError(TApplication& app, const std::string& text);

// Why the toolkit could not open a window: empty when a display is there (or the platform asked
// for needs none), else the one-line reason.
std::string missingDisplay();

// The connection error text of a failed connection to server:port.
std::string connectionErrorText(const QString& server, unsigned port);
// Why a connection could not be made, as the line that follows that text, in the interface
// language (UTF-8): a refused port, a host name not found, an unreachable network, a time-out (from
// the socket error, a Winsock number) or the TLS layer's reason. Empty when nothing is known.
std::string connectionFailureCause(int socketError, const QString& tlsFailure);
