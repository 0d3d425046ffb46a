#pragma once
// 8-bit text of a code page (localefunc.h) to Qt strings and back, at the widget boundary. The
// process locale plays no part. Include only where Qt strings are used.
#include <QString>

#include <string>

class tString;

// -1: the calling thread's code-page id.
constexpr int kThreadCodePage = -1;

// Bytes of cp1251 and cp1252 without a character (0x81 in cp1252, 0x98 in cp1251, ...) become the
// control character of the same number, so that such a byte comes back unchanged; invalid UTF-8
// becomes U+FFFD.
QString toQString(const char* text, int length = -1, int codePage = kThreadCodePage);
QString toQString(const tString& text, int codePage = kThreadCodePage);

// Characters the code page cannot hold become '?'.
tString fromQString(const QString& text, int codePage = kThreadCodePage);

// A text of the program in the interface language: the installed translation's text (context
// "QObject"), the Portuguese text itself when there is none or it lacks the text.
QString trText(const char* portuguese);
// The same with the brand's product words applied (applyBrandNames), in UTF-8: the wording of the
// ERR texts.
std::string brandedText(const char* portuguese);
