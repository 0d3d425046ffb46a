#pragma once
// The fonts built into the program. Reading and registering a font file costs start-up time and
// memory a session that never names the font does not need, so each file is registered with the
// toolkit the first time a font of its family is asked for: every place that makes a font from a
// family name it did not choose itself (the server's messages, print streams, style sheets) passes
// the name through here first. Safe from any thread.
#include <QFont>
#include <QString>

// Registers the built-in files of the families named (a family, or a comma-separated list as a
// QFont takes it, each with or without a "[foundry]"), compared without regard to case. A name
// that is not built in costs a few compares.
void useBuiltinFontFamily(const QString& families);
// A font of the family the server named: a family longer than any installed one is refused (one
// log line naming `where` and `what`) and the default family is used; otherwise its built-in file
// is registered first.
QFont serverFamilyFont(const QString& family, const char* where, const char* what);
// Registers the built-in files of every family a style sheet's text names.
void useBuiltinFontsNamedIn(const QString& text);
// Registers every built-in file (before the installed families are listed).
void useAllBuiltinFonts();
// The built-in files registered so far (the number that loaded), and how many there are.
int builtinFontsRegistered();
int builtinFontCount();
// The family each built-in file declares once registered, in table order (empty for a file not
// registered yet or that did not load).
QStringList registeredBuiltinFamilies();
// Forgets every registration, the toolkit's included, as in a process that has not asked for a
// built-in font yet: for a test that runs after others in one program. Not while a font is asked for.
void forgetBuiltinFonts();
