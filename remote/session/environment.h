#pragma once
// The session hook's environment requests (settings files, sessions, look, fonts, workstation,
// programs, user checks, the remote store) and the points where later subsystems plug in. The
// requests are registered with TTerminalMessageHook::registerRequest when the first session hook is
// made; each runs on the GUI thread and answers through its message.
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

class QWidget;
class TTerminalMessageHook;
class tBinaryList;

void registerEnvironmentRequests();

// ZR_EXECINCLIENT: the local services' command runner. Without one every command fails (ERR0007).
// A failure inside is reported by throwing.
using TExecInClient =
    std::function<QStringList(TTerminalMessageHook& session, int command, const tBinaryList& buffers)>;
void setExecInClient(TExecInClient runner);

// ZR_SHOWHELPCPO: shows a help balloon on the focused widget with the text and the two lists; the
// balloon's F1 calls the session's callHelp. Without one nothing is shown.
using THelpBalloonShower = std::function<void(TTerminalMessageHook& session, QWidget* focused, const QString& text,
                                              const QStringList& list1, const QStringList& list2)>;
void setHelpBalloonShower(THelpBalloonShower shower);

// Runs a Windows command line (see platform/launch.h): 0 or the Windows error number. With `wait`
// the call returns when the program has ended, and the event loop keeps running meanwhile (every
// 10 ms at least), so that windows repaint and sessions go on; user input is held until the end.
unsigned runCommandLine(const QString& commandLine, int show, bool wait);

// The settings of the user check (ZR_ADUSERVALID), section "security": "usercheckcipher" (the cipher
// table's entry, default 21: Blowfish CBC), "usercheckkey" and "usercheckiv" (the positions taken
// from the key and IV pools, default 0), "pamservice" (default "login"), "pamconfdir" (a folder of
// PAM service files instead of the system's, default none). The enciphered password travels as
// hexadecimal text.
bool checkUserCredentials(const QString& domainOrSid, const QString& user, const QString& encipheredHex);

// The earlier build's credential test in place of PAM (its NTLM handshake): called with the composed
// name and the deciphered password. Installed by that program at its start; none (the default) asks PAM.
using TCredentialTest = std::function<bool(const std::string& name, const std::string& password)>;
void setCredentialTest(TCredentialTest test);
