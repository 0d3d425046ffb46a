#pragma once
// The program's command line: arguments "key=value", the key led by '-' or '/'.
#include <QString>

#include <string>
#include <vector>

struct TCommandArgument {
    QString key;       // before the first '=', without '-', '/', NUL and characters above U+00FF,
                       // upper case, trimmed
    QString rawValue;  // after the first '=', as given (further '=' are kept)
    QString value;     // the same in upper case
};

TCommandArgument splitCommandArgument(const QString& argument);

// The letter key of a numeric key ("1" P, "2" E, "3" C, "4" V, "5" D, "6" A, "7" Q, "8" W, "9" Z,
// "10" Y, "11" L, "12" T, "13" ?); any other key is its own alias. The earlier build knows no
// numeric keys: every key is its own alias there.
QString commandKeyAlias(const QString& key);

// True when some argument after the program path is exactly "-m" or "-14" (any case); the earlier
// build knows "-m" only.
bool multipleInstancesAllowed(const std::vector<std::string>& arguments);

// True when the key (upper case, see splitCommandArgument) with its alias is the debug option: "D"
// or "DEBUG"; in the earlier build every key beginning with D.
bool isDebugKey(const QString& key, const QString& alias);

// The help box text ("Parâmetros").
QString commandLineHelpText();

// The arguments as the error log shows them: every argument, including the program path, after a
// blank; the value of a SAMLID argument is shown as "***".
std::string maskedCommandLine(const std::vector<std::string>& arguments);
