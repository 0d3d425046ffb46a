#pragma once
// What the base library needs of the application object. The real application implements this
// interface and registers itself with setAppSeam(); tests register a double. Without a registered
// object the library behaves as if every flag were clear: no trace, no client log.
#include <string>

class QEvent;
class QObject;
class TLogFile;

class TApplicationSeam {
public:
    virtual ~TApplicationSeam();

    // First flags byte: bit 0 enables the client log, bit 3 is the trace switch.
    virtual unsigned char flags() const = 0;
    // Second flags byte: bit 3 "@BUILD" wording and prefix "KORVA", bit 4 "Pravo", bit 5 "KORVA |".
    virtual unsigned char brandFlags() const = 0;
    // The program-language value sent by the server (2 selects the 1899-12-31 date base and keeps
    // the case of paths).
    virtual int programLanguage() const = 0;
    // The client's temporary folder, ending with a separator. The default is the per-user private
    // folder of the brand (created 0700); the application caches its own value.
    virtual std::string getTempDir(bool keepNative);
    // Folder name of the brand under the runtime folder.
    virtual std::string brandFolder() const { return "lumenfront"; }
    // The client log, owned by the application; null while there is none.
    virtual TLogFile* clientLog() = 0;
    // Rewrites the product words of a user-visible text for the brand.
    virtual std::string applyBrandNames(const std::string& text) const = 0;
    // The brand letter taken from the executable's name.
    virtual char brandLetter() const = 0;
    // True once the application has begun to quit.
    virtual bool quitting() const { return false; }
    // True while the application's quit-requested flag is set (a quit event is being delivered).
    virtual bool quitRequested() const { return false; }
    // Throws the ERR0029 remote exception when too little memory is free; nothing by default.
    virtual void checkFreeMemory() {}
    // Shows the user a failure that ends nothing but the work in hand (a message handler's error):
    // the text as built, with its source file (may be null) and line. By default only logged.
    virtual void reportError(const std::string& text, const char* file, int line);
};

namespace appflags {
constexpr unsigned char ClientLog = 0x01;
constexpr unsigned char Trace = 0x08;
constexpr unsigned char BrandBuild = 0x08; // second byte
constexpr unsigned char BrandPravo = 0x10; // second byte
constexpr unsigned char BrandKorvaBar = 0x20; // second byte
} // namespace appflags

// Qt's event queue is invisible to the thread checker (LF_TSAN): a thread that posts an event to
// another calls releaseBeforePost() first, and the receiving thread calls acquirePosted() before it
// reads an event (the application's notify does), so that what the poster wrote before posting is
// seen as ordered. One atomic counter; nothing else.
void releaseBeforePost();
void acquirePosted();
// The post of an event to an object of another thread: the event (and all it carries) is made
// before the call, then the hand-over is marked and the event posted.
void postMarked(QObject* receiver, QEvent* event);

// The registered application (null when none). setAppSeam(nullptr) unregisters.
TApplicationSeam* appSeam();
void setAppSeam(TApplicationSeam* seam);

// The registered application's program-language value (0 without one).
int programLanguage();

// True when an application is registered and it has begun to quit.
bool applicationQuitting();

// True when an application is registered and its quit-requested flag is set.
bool applicationQuitRequested();

// True when an application is registered and its trace switch is on.
bool traceEnabled();

// Writes the text to the application's client log when there is one (with a time stamp on request).
void writeLocalLog(const char* text, bool stamp);

// A warning that the client log holds whenever it is open, trace switch or not (a weakened safety
// setting, a setting that cannot be used): with the trace on it goes with the trace lines, else
// straight into the client log.
void writeLogWarning(const char* text);

// The brand prefix ("KORVA |", "KORVA", "Pravo" or "Velmoran <letter>") put in place of every
// "@BUILD" of the text; an empty text gives the prefix alone.
std::string brandTitle(const std::string& text);

// The product words of the text rewritten by the application (unchanged without one).
std::string applyBrandNames(const std::string& text);

// The code page of the calling thread: 1 cp1251, 2 UTF-8, anything else cp1252.
enum : int { CodePageCyrillic = 1, CodePageUtf8 = 2, CodePageWestern = 0 };
int threadCodePage();
void setThreadCodePage(int codePage);
