#pragma once
// The one application object of the client: start values from the command line and the settings,
// the brand of the installation, the application flags, session numbers, the error log, the
// settings files, styles and the single-instance link. The base library reaches it through the
// application seam (lib_base/appseam.h).
#include "lib_base/appseam.h"
#include "lib_base/qtext.h"
#include "remote/messages/event_types.h"

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QPoint>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <bitset>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QKeyEvent;
class QProcess;
class QSystemTrayIcon;
class SerialSupportLibrary;
class TImageRepository;
class TGarbageCollectorThread;
class TKorvingThread;
class TIniSettings;
class TInputOwnerWidget;
class TLogFile;
class TSingleInstance;
struct TIniPlace;

// Posted to the application with an object to delete when the event is delivered (hooks never
// delete their widgets themselves). An object deleted in between is skipped.
class TDeleteMeLaterEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = lfEventType(TEventNumber::DeleteMeLater);
    explicit TDeleteMeLaterEvent(QObject* object) : QEvent(kType), m_object(object) {}
    QObject* object() const { return m_object.data(); }

private:
    QPointer<QObject> m_object;
};

// Posted to the application to end the event loop of main (the main session has ended). The
// exit code becomes the process's: 0 for a normal end, -1 when the session ended in an error.
class TApplicationQuitEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = lfEventType(TEventNumber::ApplicationQuit);
    // The exit code of the event loop (a session that ended in failure quits with 1).
    explicit TApplicationQuitEvent(int exitCode = 0) : QEvent(kType), m_exitCode(exitCode) {}
    int exitCode() const { return m_exitCode; }

private:
    int m_exitCode;
};

// Where application style sheets find their named texts and image references (the image
// repository). Without one a "#name" sheet is empty and references stay as written.
class t4JSColorScheme;

class TStyleSheetSource {
public:
    virtual ~TStyleSheetSource() = default;
    virtual QString cssDictionaryValue(const QString& key) const = 0;
    virtual void resolveCssImages(QString& styleSheet) const = 0;
};

// What a self-update run answers: its status (0 done; 7, 8, 9, 10, 11 the known failures; else
// failed), the file whose copy failed (status 10) and the program folder it updated (the one whose
// write access status 8 is about).
// (On this system the running program can always be replaced, so no batch is left to run.)
struct TSelfUpdateResult {
    int status = -1;
    QString failedFile;
    QString programFolder;
};
using TSelfUpdateRunner = std::function<TSelfUpdateResult()>;

class TApplication : public QApplication, public TApplicationSeam {
    Q_OBJECT
public:
    static constexpr const char* kApplicationId = "korva_lumenfront";
    static constexpr int kMaxSessions = 132;

    // Flags A.
    enum : unsigned char {
        FlagSecure = 0x01,
        FlagBrowser = 0x02,
        FlagQuit = 0x04,
        FlagBrandWords = 0x08,
        FlagBrandL = 0x10,
        FlagBrandB = 0x20,
    };
    // Flags B.
    enum : unsigned char {
        FlagStyleSheet = 0x01,
        FlagGdiPrint = 0x04,
        FlagClientLog = 0x08,
    };

    // `socketPath` names the single-instance socket; empty takes the application id's socket in
    // the private folder.
    TApplication(int& argc, char** argv, const QString& socketPath = QString());
    ~TApplication() override;

    // The arguments exactly as main received them (before the toolkit took its own options out).
    const std::vector<std::string>& arguments() const { return m_arguments; }

    // ---- start values ----
    const QString& connectionName() const { return m_connection; }
    void setConnectionName(const QString& name) { m_connection = name; }
    // 0 = not given.
    quint16 port() const { return m_port; }
    void setPort(quint16 port) { m_port = port; }
    const QString& server() const { return m_server; }
    void setServer(const QString& server) { m_server = server; }
    const QString& environment() const { return m_environment; }
    void setEnvironment(const QString& env) { m_environment = env; }
    const QStringList& programParameters() const { return m_parameters; }
    quint32 debugNumber() const { return m_debug; }
    const QString& samlId() const { return m_samlId; }
    const QString& serverDir() const { return m_serverDir; }
    bool isTwoTier() const { return m_twoTier; }
    bool splashWanted() const { return m_splash; }
    bool parametersGiven() const { return m_parametersGiven; }
    bool remoteSession() const { return m_remoteSession; }
    void setRemoteSession(bool on) { m_remoteSession = on; }
    // The language letter chosen by the command line or config/language (0 = none).
    char languageLetter() const { return m_language; }
    // Accessibility asked for by the command line ("AC") or active on the desktop.
    bool accessibilityActive() const;
    float printFontFactor() const { return m_printFontFactor; }
    const std::map<QString, QString>& printerPortMap() const { return m_printerPorts; }
    bool latencyLogEnabled() const { return m_latencyLog; }
    int brokerProxy() const { return m_brokerProxy; }

    QString mainProgram() const { return m_mainProgram; }
    // Stores the name in upper case; a name with ".4GL" switches the brand to 'L'.
    void setMainProgram(const QString& name);

    unsigned char flagsA() const { return m_flagsA; }
    unsigned char flagsB() const { return m_flagsB; }
    bool isSecure() const { return m_flagsA & FlagSecure; }
    void setSecure(bool on);
    bool quitRequested() const override { return m_flagsA & FlagQuit; }
    // ERR0029 when too little memory is free (see ::checkFreeMemory).
    void checkFreeMemory() override;

    // ---- helper threads ----
    // The deletion thread, started by the constructor and stopped by the destructor.
    TGarbageCollectorThread* collector() const { return m_collector.get(); }
    // The latency logger: started by readSettings when config/latencylog is on; null otherwise.
    TKorvingThread* latencyThread() const { return m_latency.get(); }
    void startLatencyThread();
    void stopLatencyThread();

    // ---- brand ----
    // Detects the brand from the program's file name once; later calls answer the stored letter.
    char detectBrand();
    // The brand letter of a program path: its file name up to the first '.', in upper case, looked
    // up in the table of product names; else the name's third character (0 when there is none).
    static char brandLetterForName(const std::string& programPath);
    void setBrand(char letter);
    // The brand's file-name prefix: "korva", "" (brand B), or "yt"/"zv" and the letter.
    const std::string& brandPrefix() const { return m_prefix; }
    static std::string applyBrandWords(const std::string& text, unsigned char flagsA);

    // ---- session numbers ----
    // The lowest free number 1..132; ERR0010 when all are taken.
    int allocateSessionNumber();
    void releaseSessionNumber(int number);

    // ---- start-up ----
    // Reads the command line into the start values; true when the start-parameters form is needed.
    // The help and build texts also go to standard output; with `textOnly` (no display) only there.
    virtual bool parseCommandLine();
    void setTextOnly(bool on) { m_textOnly = on; }
    // Reads the client settings; false only when the user cancelled the first-run dialog.
    bool readSettings();
    TIniSettings* iniSettings() const { return m_settings.get(); }
    // Where the settings of the detected brand are (the client INI, the per-user folders).
    TIniPlace iniPlace();
    // Starts the local two-tier server (only in two-tier mode); ERR0011 when it cannot be started.
    void startLocalServer();
    // Starts the broker proxy of the connection; reports failures itself and then leaves server
    // and port as they are (the session connects directly).
    void startBrokerProxy();
    void showSplash(bool blank);

    // ---- single instance ----
    TSingleInstance& singleInstance() { return *m_instance; }
    // Starts receiving; a message from a later instance brings the main window to the front.
    bool startInstanceReceiver();
    QWidget* mainWindow() const { return m_mainWindow; }
    void setMainWindow(QWidget* window) { m_mainWindow = window; }

    // ---- error log ----
    std::string errorLogFileName();
    // Appends one entry (restarting a file that has reached 4098 bytes).
    void writeErrorLog(const std::string& text);
    bool errorLogExists();
    void takeErrorLogLines(QStringList& lines);

    // ---- styles ----
    // "WINDOWS" or "FLAT" (any case); any other name does nothing.
    void setTheme(const QString& name);
    // 1 to 8; nothing when the current style already is of that kind or for other numbers.
    void setStyleNumber(int number);
    int themeId() const { return m_themeId; }

    // The built-in fonts registered so far (the number that loaded): none until a session asks for
    // one of their families.
    static int builtinFontsLoaded();

    void setDateBase(int value) { m_dateBase = value; }

    // ---- services ----
    // Id of the thread that built the application (the GUI thread).
    unsigned mainThreadId() const { return m_guiThreadId; }
    // Registers the maker's extension library "vurur32ore" once per run (its "DllRegisterServer"
    // answering 0). False when the library or the export is missing or the export fails.
    bool registerWin32Ext();
    bool win32ExtRegistered() const { return m_win32ExtRegistered; }
    // Unregisters it again when this run registered it (called by the destructor).
    void unregisterWin32Ext();
    // The 4GL colour scheme, made on first use.
    t4JSColorScheme& colorSet();
    // Flags B bit 0 = text not empty. "#name" takes the named sheet of the style-sheet source
    // (every '#' removed from the name); any other text has its image references resolved. The
    // result becomes the application's style sheet.
    void setAppStyleSheet(const QString& text);
    void setStyleSheetSource(const TStyleSheetSource* source) { m_styleSheets = source; }
    void emitTAxFormEvent(const QStringList& list) { emit signalTAxFormEvent(list); }
    // The serial-port support library (owned; loaded on its first call).
    SerialSupportLibrary* serialSupport() const { return m_serial.get(); }
    // Asks whether to update when client and server versions differ, runs the update and reports
    // its status.
    void offerSelfUpdate();
    void setSelfUpdateRunner(TSelfUpdateRunner runner) { m_selfUpdate = std::move(runner); }
    // The server's HTTP requests: headers "name|value"; the reply headers come back as
    // "name: value\r\n" each. Answer the HTTP status code (or the client's failure code) and set
    // `reason` to its text.
    int webPost(const QString& url, const QString& data, int timeoutSeconds, const QStringList& requestHeaders,
                QString& replyHeaders, QString& replyBody, QString& reason);
    int webGet(const QString& url, int timeoutSeconds, const QStringList& requestHeaders, QString& replyHeaders,
               QString& replyBody, QString& reason);

    QSystemTrayIcon* systemTray() const;
    void setSystemTray(QSystemTrayIcon* tray);

    // The program name of the workspace tab added last (its first 29 characters).
    const QString& tabProgramName() const { return m_tabProgramName; }
    void setTabProgramName(const QString& name) { m_tabProgramName = name.left(29); }
    const QString& singleSignOnDir() const { return m_ssoDir; }
    void setSingleSignOnDir(const QString& dir) { m_ssoDir = dir; }
    // Texts the session hook keeps for the edit fields.
    std::map<QString, QString>& sessionTexts() { return m_sessionTexts; }
    // The local two-tier server's process (null when none was started).
    QProcess* serverProcess() const { return m_serverProcess; }
    // The process id of the local server started detached (0 when none was started).
    qint64 localServerPid() const { return m_serverPid; }

signals:
    void signalTAxFormEvent(const QStringList& list);

public:
    // ---- images, interface mode, language ----
    TImageRepository* imageRepository() const { return m_images.get(); }
    // The interface mode the server set ("mdi", "OCEAN"; empty until then).
    const QString& interfaceMode() const { return m_interfaceMode; }
    void setInterfaceMode(const QString& mode) { m_interfaceMode = mode; }
    // The language letter of the installed translation as a number (0 until one is set).
    int languageCode() const { return m_languageCode; }
    void setLanguageCode(int code) { m_languageCode = code; }

    // ---- TApplicationSeam ----
    unsigned char flags() const override;
    unsigned char brandFlags() const override;
    int programLanguage() const override { return m_dateBase; }
    std::string getTempDir(bool keepNative) override;
    TLogFile* clientLog() override { return m_log.get(); }
    std::string applyBrandNames(const std::string& text) const override;
    char brandLetter() const override { return m_letter; }
    // A message handler's failure: written to the error log and shown in the critical dialog once
    // the event in hand is over, as the program's top-level handler would show it.
    void reportError(const std::string& text, const char* file, int line) override;
    // Shows a failure in the critical dialog once the event in hand is over, one box at a time:
    // a failure that comes while the box is due or up is counted in it ("e mais N") and written
    // to the client log instead of opening a box inside it (a pack of failing messages would
    // otherwise nest boxes until the stack or the memory gave out).
    void showErrorBox(const QString& text);

    bool notify(QObject* receiver, QEvent* event) override;

    // ---- event filter (eventfilter.cpp) ----
    // The widget that last received the focus.
    QWidget* focusedWidget() const { return m_focused.data(); }
    void setFocusedWidget(QWidget* widget) { m_focused = widget; }
    // The program the server reports as running (ZR_SETVERSIONLIB); empty until then.
    const QString& currentProgram() const { return m_currentProgram; }
    void setCurrentProgram(const QString& name) { m_currentProgram = name; }
    // Modal dialog stacks, one per owner window (the last dialog is the top).
    void registerDialogOwner(QObject* owner);
    void unregisterDialogOwner(QObject* owner);
    void pushModalDialog(QObject* owner, QWidget* dialog);
    void popModalDialog(QObject* owner, QWidget* dialog);
    // Widgets below a modal dialog: their input is swallowed.
    void blockWidgetTree(QWidget* widget);
    void unblockWidgetTree(QWidget* widget);
    bool isWidgetBlocked(const QWidget* widget) const;
    // While the filter offers a user-input event to a window's hook: the widget it is aimed at.
    QWidget* inputReceiver() const { return m_inputReceiver; }
    // While a mouse press is delivered to a widget (the person's, or one held and replayed): where
    // on the screen it was made. What opens at a press (a control's context menu) opens there, not
    // where the pointer is now: a held press is replayed after the pointer has moved on.
    std::optional<QPoint> placeOfPressBeingDelivered() const { return m_pressAt; }
    // Whether the last press on the close button of the form's frame `frame` went to it without the
    // focus a press gives (the form held its input, or a dialog blocked it); asked once, as the
    // close it made is carried out.
    bool takeFrameCloseWithoutFocus(const QWidget* frame) {
        const bool without = frame && m_frameCloseWithoutFocus == frame;
        if (without) m_frameCloseWithoutFocus = nullptr;
        return without;
    }
    // Deletes the calculator and calendar pop-ups of the main window.
    void closeCalcAndCalendar();

protected:
    // The first-run dialog, modal; true when it wrote the client INI.
    virtual bool execFirstRunDialog();

private:
    void readConnectionSettings(const QString& section);
    // The event filter's steps before the toolkit's delivery; true when the event is consumed.
    bool filterEvent(QObject* receiver, QEvent* event);
    // Its step for an event aimed at `widget` in the pop-up `popup`; `restOfKey`: the event is the
    // press of a key whose check went on to the pop-up (m_keyLetThrough).
    bool filterPopupEvent(QWidget* popup, QWidget* widget, QEvent* event, bool restOfKey);
    // Its first step with a key's check or press (`widget`, `event`): true when the event is the
    // toolkit's second check of a press whose check has been delivered already (consumed, as
    // claimed). `restOfKey` is set for the press of a key whose check went on while its window
    // held nothing.
    bool keyCheck(QWidget* widget, QEvent* event, QWidget** restOfKey);
    // Whether a form's window is asked about input at all (a server dialog is not while the current
    // program is "VTDEBUG").
    bool asksWindow(const TInputOwnerWidget& owner) const;
    // Offers `event`, aimed at `receiver`, to the window `owner`; true when the window took it.
    bool offerTo(TInputOwnerWidget& owner, QWidget* receiver, QEvent* event);
    // The toolkit's delivery of a shortcut: one that put a button of a form's window down (its
    // animated click) holds the window's input until the click.
    bool deliverShortcut(QObject* receiver, QEvent* event);

    std::vector<std::string> m_arguments;
    QString m_connection;
    quint16 m_port = 0;
    QString m_server;
    QString m_serverAsTyped;   // the command line's -Z value before upper-casing
    std::string m_tempDir;
    QString m_environment;
    QStringList m_parameters;
    quint32 m_debug = 0;
    // Written on the GUI thread, read also by the session threads (brand words, the client log's
    // switch) and by the event notification of every thread that runs an event loop: atomic bytes.
    std::atomic<unsigned char> m_flagsA{0};
    int m_quitCode = 0;  // exit code of the quit being delivered (GUI thread only)
    std::atomic<unsigned char> m_flagsB{FlagGdiPrint};
    bool m_remoteSession = false;
    float m_printFontFactor = 0.0f;
    int m_dateBase = 0;
    char m_language = 0;
    QString m_samlId;
    std::map<QString, QString> m_printerPorts;
    int m_brokerProxy = -1;
    bool m_latencyLog = false;
    bool m_accessibility = false;
    bool m_textOnly = false;

    // settings record
    bool m_twoTier = false;
    bool m_splash = true;
    QString m_serverDir;
    char m_letter = 0;
    bool m_brandDetected = false;
    std::string m_prefix;
    int m_themeId = 0;
    std::bitset<kMaxSessions> m_sessions;
    std::unique_ptr<TIniSettings> m_settings;
    std::unique_ptr<TLogFile> m_log;
    QString m_mainProgram;
    bool m_parametersGiven = false;

    std::unique_ptr<SerialSupportLibrary> m_serial;
    std::unique_ptr<TImageRepository> m_images;
    QString m_interfaceMode;
    int m_languageCode = 0;
    std::unique_ptr<TGarbageCollectorThread> m_collector;
    std::unique_ptr<TKorvingThread> m_latency;
    std::unique_ptr<TSingleInstance> m_instance;
    QPointer<QWidget> m_mainWindow;
    QPointer<QWidget> m_focused;
    QString m_currentProgram;
    // Blocked widgets, each with the number of times it was blocked; an entry leaves with its widget.
    struct BlockedEntry {
        int count = 0;
        QMetaObject::Connection destroyed;
    };
    std::unordered_map<const QWidget*, BlockedEntry> m_blocked;
    QWidget* m_inputReceiver = nullptr;
    std::optional<QPoint> m_pressAt;
    QPointer<QWidget> m_frameCloseWithoutFocus;
    // One key's shortcut check (its ShortcutOverride) as the filter saw it: where it went, the key
    // and the key's time.
    struct KeyCheck {
        QPointer<QWidget> to;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        quint64 timestamp = 0;
        bool of(const QWidget* widget, const QKeyEvent& k) const;
    };
    // The last key whose shortcut check went on to a pop-up (`to`) or into a form's window (`to`:
    // the window) while that window held nothing: its press, which follows, is the rest of that
    // keystroke, and goes on with it (keyCheck).
    KeyCheck m_keyLetThrough;
    // The last shortcut check delivered to a widget, and the press sent by the client (the replay of
    // a held key) whose check that was: the toolkit checks such a press once more as it delivers it.
    KeyCheck m_lastCheck;
    KeyCheck m_checkedPress;
    std::map<QObject*, std::vector<QPointer<QWidget>>> m_dialogStacks;

    unsigned m_guiThreadId = 0;
    bool m_win32ExtRegistered = false;
    std::unique_ptr<t4JSColorScheme> m_colorSet;
    const TStyleSheetSource* m_styleSheets = nullptr;
    TSelfUpdateRunner m_selfUpdate;
    QPointer<QObject> m_systemTray;   // a QSystemTrayIcon
    QString m_tabProgramName;
    QString m_ssoDir;
    std::map<QString, QString> m_sessionTexts;
    QProcess* m_serverProcess = nullptr;
    qint64 m_serverPid = 0;
    // The error box due or up: its text and the failures counted in it since.
    struct ErrorBox {
        bool up = false;
        QString text;
        int more = 0;
    } m_errorBox;
};

// The application object (null before it is built and after it is gone).
TApplication* application();
// Posts the event to the application (ignored when either is missing).
void postToApplication(QEvent* event);
void setApplicationTheme(const QString& name);
// The brand letter, detected on first call (0 without an application).
char brandLetter();
// The client INI path for the brand, with '/' separators (empty without an application).
QString defaultIniPath();
// The brand's file-name prefix ("" without an application).
const char* brandPrefix();
// Lets the toolkit process pending events once.
void processEvents();
// The client log's received-message and sent-message trace lines.
void logProtocolMessage(const char* messageName, bool elapsed);
void logSentMessage(const char* messageName, bool elapsed);
// One line of text to the client log (in UTF-8), with or without time stamp.
void writeLocalLog(const QString& text, bool stamp);
int currentThemeId();

// Free memory (MemAvailable + SwapFree) read from a meminfo file; -1 when it cannot be read.
long long freeMemoryBytes(const char* meminfoPath = "/proc/meminfo");
// ERR0029 when less than 2 MiB (rounded down to whole KiB) is free; an unreadable file passes.
void checkFreeMemory(const char* meminfoPath = "/proc/meminfo");
