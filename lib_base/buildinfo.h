#pragma once
// The build's identity: version, library version, revision and the compiler's build date.
#include <string>

const char* buildVersion();         // "7.00.131227A"
const char* buildLibraryVersion();  // "13.2.3.11"
const char* buildRevision();        // "Revision: 13348" (earlier build: "Revision: 11572")
const char* buildDate();            // the compiler's date of this build, e.g. "Apr 11 2017" (earlier: "Aug 18 2016")

// A compiler date ("Apr 11 2017", "Dec  5 2026") as eight digits year, month, day ("20170411",
// "20261205"). The month is the position of the first three letters (any case) among "Jan" ..
// "Dec", 13 when none matches; a blank of the day becomes '0'.
std::string buildDateDigits(const char* compilerDate);

// version "-" date digits "\n" library version "\n" revision, for the given compiler date (the
// earlier build leaves out the library version line).
std::string buildVersionText(const char* compilerDate);
// The same for this build.
std::string getBuildVersionText();
