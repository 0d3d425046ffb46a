#pragma once
// Small helpers the 4GL widgets share: their colour scheme and background, the 4GL colour codes, the message-box icon names, the
// backslash-n escapes of the server's texts, fitting a number into a field width and joining a message's pieces.
#include <QColor>
#include <QString>

class QWidget;
class t4JSColorScheme;
class tString;
class tStringList;

// The program's 4GL colour scheme (the application object's; a default one without it).
t4JSColorScheme& fourGLScheme();
// Fills the widget's background, in every colour group, with the colour.
void fillBackground(QWidget* widget, const QColor& colour);

// Sets `colour` for a 4GL colour code (1 white ... 8 black); any other code leaves it unchanged.
void t4JSColorCode(int code, QColor& colour);
// "INFO" 1, "EXCLAMATION" 2, "STOP" 3, "QUESTION" 4 (without case); anything else 0 (no icon).
int messageBoxIconCode(const QString& name);
// Every backslash followed by n becomes a line feed followed by a blank: the length stays.
void expandNewlineEscapes(tString& text);
// A numeric field's text fitted into `width` characters: cut, or asterisks when the integer part
// does not fit.
void fitNumberToWidth(tString& text, int width);
// The texts of a list joined without separator, up to `most` characters (a message's list may hold
// a million pieces; a line shows far fewer).
QString joinedUpTo(const tStringList& pieces, int most);
