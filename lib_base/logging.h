#pragma once
// Diagnostics: library log lines (logPrintf -> zrprintf, written only while the application's trace
// switch is on) and the client log file with its banners, protocol trace and rotation.
//
// The client log belongs to the application object; any thread may write to it. A lock inside the
// log keeps every line whole and keeps rotation away from concurrent writers.
#include <cstdint>
#include <memory>
#include <string>

// Library log call. Only the format and its arguments are used: the text goes to zrprintf.
int logPrintf(const char* channel, int facility, int level, int id, const char* unused1, const char* unused2,
              const char* format, ...) __attribute__((format(printf, 7, 8)));

// Writes the formatted text (at most 1022 characters; longer texts are replaced by an
// insufficient-buffer line) to the client log without a time stamp, only while the trace switch is
// on. Returns the C run-time error number.
int zrprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

class TLogFile {
public:
    static constexpr const char* FileName = "dorazuvurizazuv.iru";

    // Disabled; the file lives in the application's temporary folder.
    TLogFile();
    // Writes the closing banner and closes the file.
    ~TLogFile();
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;

    // Rotation threshold in bytes: at an opening and after every 200 lines a log of at least this
    // size is renamed with ".bak" appended (replacing an older one).
    void SetMaxSize(int64_t bytes);
    int64_t MaxSize() const;
    // Enables (opens the file, writes the opening banner) or disables the log.
    void Open(bool enable);
    void OpenFile();
    void Close();
    bool IsEnabled() const;
    const std::string& FilePath() const;

    // Writes the text as it is, with "[yymmdd HH:MM:SS.ms] " in front when stamp is set.
    void Write(const char* text, bool stamp);

    // Without `elapsed`: records now as the mark and answers "". With it: the time since the mark as
    // "       00:MM:SS.mmmm\n". The second form takes the current time in milliseconds since the epoch.
    std::string MarkOrElapsed(bool elapsed);
    std::string MarkOrElapsed(bool elapsed, int64_t nowMs);

    // Protocol trace: " RCV (<name>)\n" / " SND (<name>)\n" (marking the time), or the elapsed text.
    void LogReceive(const char* messageName, bool elapsed);
    void LogSend(const char* messageName, bool elapsed);

    // The banner texts as written (brand applied, newline appended).
    static std::string OpeningBanner();
    static std::string ClosingBanner();

private:
    struct Private;
    void checkRotationLocked();
    void openFileLocked();
    void closeLocked();
    void writeLocked(const char* text, bool stamp);
    void traceLocked(const char* tag, const char* messageName, bool elapsed);

    std::unique_ptr<Private> d;
    int64_t m_maxSize = 0;
};
