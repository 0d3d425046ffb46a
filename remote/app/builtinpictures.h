#pragma once
// The pictures of the start-up windows: the splash, the banner of the start dialogs
// ("login_activex", "login_activex_korva", "login_activex_forya") and the window icons ("korva",
// "forya"). A picture built into the program's resources under ":/remote/images/" (with or without
// ".png") is taken first; otherwise the program draws its own.
#include <QPixmap>
#include <QString>

// False (target untouched) only for a name that is neither built in nor drawn here.
bool loadStartupPicture(QPixmap* target, const QString& name);

// Reads a picture file (a resource too) whose kind is `format`, or else its suffix, with only the
// reader of that kind: asked to read a picture of a named kind, the toolkit otherwise loads every
// image plugin it has to ask each whether it reads that kind. A file the named reader cannot read
// is tried once more as the toolkit reads any file. False (target untouched) when unreadable.
bool readPictureFile(QPixmap* target, const QString& file, const char* format = nullptr);
