#pragma once
// The office bridges: libraries of the office programs' maker, loaded by name when a command first
// needs them and kept for the whole process (shared by all sessions) until a command unloads them.
// The word-processor bridge ("zvword") serves code 400 with an unknown sub-command and codes 401 to
// 416; the spreadsheet and project bridges ("zvexcel", "zvproject") and the COM bridge
// ("zvvisio.vsl") serve sub-commands of code 400. Without the libraries every command answers as
// for a missing library: nothing, "-1" or "0". GUI thread only.
#include <QStringList>

class TExecParameters;
class TTerminalMessageHook;

// Code 400 with a sub-command other than "OfficeEvent" ("MsExcel", "XlInfo", "ComMethod", ..., or
// anything else for the word-processor link).
void officeCommand(TTerminalMessageHook& session, const TExecParameters& p, QStringList& results);
// Codes 401 to 416.
void wordCommand(int code, const TExecParameters& p, QStringList& results);
