#pragma once
// Desktop facts that the Windows build asked of the system and that have no counterpart here.

#include <string>

namespace platform {

// Whether the desktop draws the program with visual themes (the Windows theme library). That
// library does not exist here: always false.
bool desktopThemed();

// The window of the companion program that takes text messages. The companion runs only on
// Windows: there is never such a window (0), and sending to it does nothing and answers 0.
using WindowHandle = unsigned long;
WindowHandle findCompanionWindow();
long sendCompanionText(WindowHandle window, const char* text);

// Whether the X server that the display name (DISPLAY) names answers: empty when it does, else
// the one-line reason. A connection is opened and closed at once (authorisation included), so a
// name of a server that is gone is found before the toolkit, which would abort the process.
std::string x11DisplayProblem(const char* displayName);

} // namespace platform
