#pragma once
// The controls that need a large library of their own - the web browser (Qt WebEngine), the media
// player (Qt Multimedia) and the drawing of charts (Qt Charts) - live in plugins beside the program,
// loaded the first time a session needs one. A session that never shows them never loads those
// libraries, which cost most of a cold start (the web engine makes an OpenGL context as soon as it
// is linked) and much of an idle client's memory.
//
// A plugin holds only its control's code: it is resolved against the program, which exports its
// symbols, so the program's objects that a plugin calls are kept in every program that links this
// library (controlplugins.cpp lists them).
#include <QString>
#include <QStringList>

namespace controlplugins {

enum class Plugin { Web, Media, Charts };

// The plugin's file name ("liblumenfront-web.so", ...).
const char* fileName(Plugin plugin);
// The folders searched, in order: "../lib/lumenfront" from the program's folder (an installed
// copy), then the plugin folder of the build that made the program. Never the current folder.
QStringList searchFolders();
// Replaces the folders searched and forgets earlier failures (a test's folder without plugins).
void setSearchFolders(const QStringList& folders);
// An entry point of the plugin, loading the plugin the first time; null when the plugin is missing
// or cannot be loaded (logged once per plugin with the loader's reason) or lacks the entry.
void* entry(Plugin plugin, const char* name);

}  // namespace controlplugins
