#pragma once
// 8-bit text of a code page (localefunc.h) to Qt strings and back, at the widget boundary. The
// process locale plays no part. Include only where Qt strings are used.
#include <QByteArray>
#include <QString>
#include <QStringView>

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
// The same bytes as a byte array, of any length (a tString holds less than 1 MiB).
QByteArray bytesOfQString(QStringView text, int codePage = kThreadCodePage);
// How many UTF-16 units from the start of `text` make at most `maxBytes` bytes of 8-bit text in the
// code page, every LF counting two bytes when `crlf` (a CR goes before it); a surrogate pair is
// never split.
qsizetype prefixWithinBytes(QStringView text, qsizetype maxBytes, bool crlf = false, int codePage = kThreadCodePage);
// The most bytes one UTF-16 unit takes in the code page: 3 in UTF-8, 1 in the others.
int maxBytesPerUnit(int codePage = kThreadCodePage);

// A text of the program in the interface language: the installed translation's text (context
// "QObject"), the Portuguese text itself when there is none or it lacks the text.
QString trText(const char* portuguese);
// The same with the brand's product words applied (applyBrandNames), in UTF-8: the wording of the
// ERR texts.
std::string brandedText(const char* portuguese);
