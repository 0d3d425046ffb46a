#include "remote/app/tapplication.h"
#include "remote/app/colorscheme4gl.h"

#include "remote/app/helperthreads.h"

#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/bounds.h"
#include "lib_base/buildinfo.h"
#include "lib_base/buildvariant.h"
#include "lib_base/clientutils.h"
#include "lib_base/generalfunc.h"
#include "lib_base/logging.h"
#include "lib_base/serialsupport.h"
#include "lib_comm/sslconfig.h"
#include "platform/dynlib.h"
#include "platform/serverpath.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "remote/app/builtinfonts.h"
#include "remote/app/commandline.h"
#include "remote/app/composedtext.h"
#include "remote/app/imagerepository.h"
#include "remote/app/inisettings.h"
#include "remote/app/securitysettings.h"
#include "remote/app/singleinstance.h"
#include "remote/app/startforms.h"
#include "remote/app/styles.h"
#include "remote/app/userboxes.h"
#include "remote/utils/toolkitprivate.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QBitmap>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TApplication* g_app = nullptr;

// The arguments as main gave them, kept before the toolkit takes its own options out.
std::vector<std::string>& pendingArguments() {
    static std::vector<std::string> args;
    return args;
}

int& rememberArguments(int& argc, char** argv) {
    auto& args = pendingArguments();
    args.clear();
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    return argc;
}

const char* const kErr0010 = "ERR0010: Número máximo de sessões foi atingido. Máximo = %1";
const char* const kErr0012 =
    "ERR0012: Parâmetro de execução %1 inválido. Verifique parametrização do Velmoran Derazu.";
const char* const kErr0029 = "ERR0029: Memória insuficiente para continuar execução do Velmoran Derazu.\n"
                             "Feche alguns aplicativos e execute o Velmoran Derazu novamente.";
const char* const kErr0011 = "ERR0011: Erro executando Velmoran Server Local (2 Tier).\n"
                             "Verifique os parâmetros TWOTIER e SERVERDIR no arquivo de configuração do Velmoran "
                             "Derazu.\n";
const char* const kSourceFile = "..\\remote\\tapplication";

bool isWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Replaces every occurrence of `word` (ASCII, any case) by `by`. With `wholeWords` a match inside a
// longer word ("SERVERDIR") is left alone.
void replaceNoCase(std::string& text, const std::string& word, const std::string& by, bool wholeWords) {
    size_t pos = 0;
    while (pos + word.size() <= text.size()) {
        const bool match = strncasecmp(text.c_str() + pos, word.c_str(), word.size()) == 0 &&
                           (!wholeWords || ((pos == 0 || !isWordChar(text[pos - 1])) &&
                                            (pos + word.size() == text.size() || !isWordChar(text[pos + word.size()]))));
        if (match) {
            text.replace(pos, word.size(), by);
            pos += by.size();
        } else {
            ++pos;
        }
    }
}

// The errors raised here carry their final wording: the product words of the brand.
[[noreturn]] void throwBranded(const QString& text, const char* file = nullptr, int line = 0) {
    // `text` is already in the interface language (trText).
    const std::string branded = applyBrandNames(text.toUtf8().toStdString());
    throw TRemoteException(branded.c_str(), file, line);
}

// Characters that may stand in a file name taken from the server's name.
std::string fileNamePart(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_' || c == ':';
        out += plain ? c : '_';
    }
    return out;
}

// The brand's window icon, read from the built-in images the first time it is asked for (a window
// shown, its size or pixmap taken). An image that does not load gives a null icon, as none set.
class BrandIconEngine final : public QIconEngine {
public:
    explicit BrandIconEngine(QString name) : m_name(std::move(name)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override { return icon().availableSizes(mode, state); }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("lf-brand"); }
    QIconEngine* clone() const override {
        auto* copy = new BrandIconEngine(m_name);
        copy->m_loaded = m_loaded;
        copy->m_icon = m_icon;
        return copy;
    }

private:
    const QIcon& icon() {
        if (!m_loaded) {
            m_loaded = true;
            QPixmap pixmap;
            TImageRepository* images = imageRepository();
            if (images && images->loadBuiltinPixmap(&pixmap, m_name) && !pixmap.isNull()) {
                pixmap.setMask(pixmap.createHeuristicMask());
                m_icon = QIcon(pixmap);
            }
        }
        return m_icon;
    }

    QString m_name;
    bool m_loaded = false;
    QIcon m_icon;
};

} // namespace

// ---- construction ----

TApplication::TApplication(int& argc, char** argv, const QString& socketPath)
    : QApplication(rememberArguments(argc, argv), argv) {
    m_arguments = std::move(pendingArguments());
    QAccessible::setActive(false);
    // The accessibility mode is off until the command line's AC switches it on.
    setAutoSipEnabled(false);
    g_app = this;
    setAppSeam(this);
    m_guiThreadId = platform::currentThreadId();
    m_collector = std::make_unique<TGarbageCollectorThread>();
    m_collector->start(QThread::LowestPriority);
    m_log = std::make_unique<TLogFile>();
    setTheme(QStringLiteral("WINDOWS"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(11);
    font.setPixelSize(11);
    font.setFixedPitch(true);
    setFont(font);
    m_images = std::make_unique<TImageRepository>();
    setStyleSheetSource(m_images.get());
    m_serial = std::make_unique<SerialSupportLibrary>();
    setQuitOnLastWindowClosed(false);
    // The built-in fonts are registered the first time their family is asked for (builtinfonts.h).
    setEffectEnabled(Qt::UI_AnimateCombo, false);
    // A click or a key the X server gave to a pop-up the client has closed since (its grab not yet
    // ended at the X server) is the person's, made at the window under it: a menu a held press
    // opened and the next held press closed at the replay was never seen. It then meets the event
    // filter, and the hold, like any input (toolkitprivate.h).
    toolkit::keepInputOfGoneWindowsOn();
    // The two deliverables never call each other: the earlier build's probe has its own socket.
    const QString appId = QLatin1String(kApplicationId) + (isEarlierBuild() ? QStringLiteral("_r11572") : QString());
    const QString path = socketPath.isEmpty()
                             ? TSingleInstance::socketPathFor(QString::fromStdString(brandFolder()), appId)
                             : socketPath;
    m_instance = std::make_unique<TSingleInstance>(path);
    // The TLS library is prepared (its error texts loaded) by the first TLS connection, which does
    // it before its context is made; prepared here it cost every client about 2 MB, TLS or not.
}

TApplication::~TApplication() {
    toolkit::keepInputOfGoneWindowsOff();
    // Widgets of freed hooks whose deferred deletion is still queued go now, not with the queue. A
    // deletion may queue another (a workspace its window area, the area its dialogs), which a pass
    // leaves for the next one: a few passes take every such chain.
    for (int pass = 0; pass < 8; ++pass) QCoreApplication::sendPostedEvents(this, TDeleteMeLaterEvent::kType);
    if (m_collector) m_collector->stop();
    m_collector.reset();
    stopLatencyThread();
    unregisterWin32Ext();
    if (m_serverProcess) {
        if (m_twoTier && m_serverProcess->state() != QProcess::NotRunning) m_serverProcess->close();
        delete m_serverProcess;
        m_serverProcess = nullptr;
    }
    m_instance.reset();
    if (m_styleSheets == m_images.get()) m_styleSheets = nullptr;
    m_images.reset();
    m_serial.reset();
    delete m_systemTray.data();
    sslCleanup();
    m_settings.reset();   // stamps the per-user copy
    m_log.reset();        // writes the closing lines
    if (appSeam() == this) setAppSeam(nullptr);
    if (g_app == this) g_app = nullptr;
}

TApplication* application() { return g_app; }

void postToApplication(QEvent* event) {
    if (!event) return;
    if (!g_app) {
        delete event;
        return;
    }
    QCoreApplication::postEvent(g_app, event);
}

void setApplicationTheme(const QString& name) {
    if (g_app) g_app->setTheme(name);
}

int currentThemeId() { return g_app ? g_app->themeId() : 0; }

// ---- flags and brand ----

void TApplication::setSecure(bool on) {
    if (on) m_flagsA |= FlagSecure;
    else m_flagsA &= static_cast<unsigned char>(~FlagSecure);
}

char TApplication::brandLetterForName(const std::string& programPath) {
    const size_t slash = programPath.find_last_of("/\\");
    std::string name = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
    const size_t dot = name.find('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The earlier build is installed beside the later one under its revision ("lumenfront-r11572"):
    // the same product, so the brand (and with it the settings file) is that of the plain name.
    static const std::string kEarlierSuffix = "-R11572";
    if (isEarlierBuild() && name.size() > kEarlierSuffix.size() &&
        name.compare(name.size() - kEarlierSuffix.size(), kEarlierSuffix.size(), kEarlierSuffix) == 0)
        name.resize(name.size() - kEarlierSuffix.size());
    if (name == "PRAVOLUMENFRONT") return 'L';
    if (name == "DARIVERIRAREDID" || name == "KORVARMT") return 'T';
    if (name == "LUMENFRONT" || name == "RMT") return 'B';
    if (name.size() >= 3 && static_cast<unsigned char>(name[2]) < 0x80) return name[2];
    return 0;
}

char TApplication::detectBrand() {
    if (m_brandDetected) return m_letter;
    setBrand(brandLetterForName(m_arguments.empty() ? std::string() : m_arguments[0]));
    return m_letter;
}

void TApplication::setBrand(char letter) {
    m_flagsA &= static_cast<unsigned char>(~0xC0);
    m_letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (m_letter == 'B') {
        m_prefix.clear();
        m_flagsA |= FlagBrandWords | FlagBrandB;
        m_flagsA &= static_cast<unsigned char>(~FlagBrandL);
    } else if (m_letter == 'L' || m_letter == 'T') {
        m_prefix = "korva";
        m_flagsA |= FlagBrandWords;
        m_flagsA &= static_cast<unsigned char>(~FlagBrandB);
        if (m_letter == 'L') m_flagsA |= FlagBrandL;
        else m_flagsA &= static_cast<unsigned char>(~FlagBrandL);
    } else {
        m_prefix = (letter != 0 && letter < '8') ? "yt" : "zv";
        if (letter) m_prefix += letter;
        m_flagsA &= static_cast<unsigned char>(~(FlagBrandWords | FlagBrandL | FlagBrandB));
    }
    m_brandDetected = true;
    // The brand's icon is every window's own unless it sets another: the task bar's entry and the
    // title bars of the inner windows (a workspace's sub-windows) show it, not the toolkit's logo.
    // It is read from the built-in images when a window first shows it, not at start.
    if (m_images) setWindowIcon(QIcon(new BrandIconEngine((m_flagsA & FlagBrandL) ? QStringLiteral("forya") : QStringLiteral("korva"))));
}

void TApplication::setMainProgram(const QString& name) {
    m_mainProgram = name.toUpper();
    if (m_mainProgram.contains(QStringLiteral(".4GL"))) setBrand('L');
}

std::string TApplication::applyBrandWords(const std::string& text, unsigned char flagsA) {
    if (!(flagsA & FlagBrandWords)) return text;
    std::string out = text;
    replaceNoCase(out, "velmoran", "KORVA", false);
    // "server" and "remote" as words only: a parameter name such as SERVERDIR stays as it is.
    if (out.find("Application Server") == std::string::npos) replaceNoCase(out, "server", "Application Server", true);
    replaceNoCase(out, "remote", "Lumenfront", true);
    return out;
}

std::string TApplication::applyBrandNames(const std::string& text) const { return applyBrandWords(text, m_flagsA); }

// config/locallog switches the client log on, and with it the trace the lower layers write there
// (protocol messages, sockets): the one switch a user has for a log of what happened.
unsigned char TApplication::flags() const {
    return (m_flagsB & FlagClientLog) ? static_cast<unsigned char>(appflags::ClientLog | appflags::Trace) : 0;
}

unsigned char TApplication::brandFlags() const {
    return m_flagsA & static_cast<unsigned char>(FlagBrandWords | FlagBrandL | FlagBrandB);
}

std::string TApplication::getTempDir(bool keepNative) {
    if (m_tempDir.empty()) m_tempDir = TApplicationSeam::getTempDir(keepNative);
    return m_tempDir;
}

// ---- session numbers ----

int TApplication::allocateSessionNumber() {
    for (int i = 0; i < kMaxSessions; ++i) {
        if (!m_sessions.test(i)) {
            m_sessions.set(i);
            return i + 1;
        }
    }
    const QString text = trText(kErr0010).arg(kMaxSessions);
    throw TRemoteException(text.toUtf8().constData(), kSourceFile, 878);
}

void TApplication::releaseSessionNumber(int number) {
    if (number >= 1 && number <= kMaxSessions) m_sessions.reset(number - 1);
}

// ---- command line ----

bool TApplication::parseCommandLine() {
    m_splash = true;
    bool formNeeded = true;
    char language = 0;
    bool quit = false;
    // Until the letter is known the locale decides, so that a refused argument is reported in the
    // language everything else will use.
    m_images->setLanguage(0);
    // The help and build texts, shown once the language letter of the whole line is known.
    std::vector<std::pair<QString, QString>> texts;
    for (size_t i = 1; i < m_arguments.size(); ++i) {
        const TCommandArgument arg = splitCommandArgument(QString::fromLocal8Bit(m_arguments[i].c_str()));
        if (arg.key.isEmpty()) throwBranded(trText(kErr0012).arg(arg.key), kSourceFile, 1319);
        const QString k = commandKeyAlias(arg.key);
        if (k == QLatin1String("P") && !arg.value.isEmpty()) {
            setMainProgram(arg.value);
            formNeeded = false;
        } else if (k == QLatin1String("E") && !arg.value.isEmpty()) {
            m_environment = arg.value;
        } else if (k == QLatin1String("C") && !arg.value.isEmpty()) {
            m_connection = arg.value;
        } else if (isDebugKey(arg.key, k) && !arg.value.isEmpty()) {
            quint32 n = 0;
            for (QChar c : arg.value) {
                if (!c.isDigit() || c.unicode() > '9') break;
                n = n * 10 + static_cast<quint32>(c.unicode() - '0');
            }
            m_debug = n;
            m_splash = false;
            formNeeded = false;
        } else if (k == QLatin1String("A")) {
            m_parameters << arg.value;
        } else if (k == QLatin1String("Q")) {
            m_splash = false;
        } else if (k == QLatin1String("W")) {
            m_twoTier = true;
            m_serverDir = arg.rawValue;
        } else if (k == QLatin1String("Z")) {
            m_server = arg.value;
            m_serverAsTyped = arg.rawValue.trimmed();
            if (m_port != 0) formNeeded = false;
        } else if (k == QLatin1String("Y")) {
            // A port is a number 1..65535; anything else is refused rather than cut to 16 bits.
            bool ok = false;
            const int port = arg.value.trimmed().toInt(&ok);
            if (!ok || port < 1 || port > 65535)
                throwBranded(trText(kErr0012).arg(arg.key), kSourceFile, 1319);
            m_port = static_cast<quint16>(port);
            if (!m_server.isEmpty()) formNeeded = false;
        } else {
            if (k == QLatin1String("L"))
                language = (!arg.value.isEmpty() && arg.value.at(0).unicode() <= 0xFF)
                               ? static_cast<char>(arg.value.at(0).unicode())
                               : 0;
            if (k == QLatin1String("T")) {
                texts.emplace_back(QStringLiteral("Build - Lumenfront"), QString::fromStdString(getBuildVersionText()));
                quit = true;
            }
            if (arg.key == QLatin1String("AC")) {
                m_accessibility = true;
                setAutoSipEnabled(true);
                QAccessible::setActive(true);
            }
            if (arg.key == QLatin1String("SAMLID") && !arg.rawValue.isEmpty()) m_samlId = arg.rawValue;
            if (k == QLatin1String("?")) {
                texts.emplace_back(QString(), QString());
                quit = true;
            }
        }
    }
    m_language = language;
    m_images->setLanguage(language);
    for (auto& [title, text] : texts) {
        const bool help = title.isEmpty();
        if (help) {
            title = trText("Parâmetros");
            text = commandLineHelpText();
        }
        // Also on standard output, so that the texts reach a terminal user.
        std::fprintf(stdout, "%s\n", text.toUtf8().constData());
        std::fflush(stdout);
        if (m_textOnly) continue;
        if (help) showOptionsBox(title, text);
        else showInformationBox(title, text);
    }
    m_parametersGiven = !formNeeded;
    // Set only now, so that a second box is not closed by the quit request of the first.
    if (quit) m_flagsA |= FlagQuit;
    return formNeeded;
}

bool TApplication::accessibilityActive() const { return m_accessibility || QAccessible::isActive(); }

// ---- settings ----

bool TApplication::execFirstRunDialog() {
    // The server as the user typed it (the command line's values are upper case), so that the
    // settings file says what the user wrote.
    const QString server =
        m_serverAsTyped.compare(m_server, Qt::CaseInsensitive) == 0 ? m_serverAsTyped : m_server;
    TCreateIniFileDialog dialog(m_settings->clientIniPath(), server, m_port);
    return dialog.exec() == QDialog::Accepted;
}

TIniPlace TApplication::iniPlace() {
    detectBrand();
    TIniPlace place;
    place.appDir = QCoreApplication::applicationDirPath();
    place.iniFileName = TIniPlace::iniFileNameFor(m_flagsA & FlagBrandWords, m_flagsA & FlagBrandB,
                                                  QString::fromStdString(m_prefix));
    place.configDir = TIniPlace::userConfigDir(place.iniFileName);
    place.brandPrefix = QString::fromStdString(m_prefix);
    place.tempDir = QString::fromStdString(getTempDir(false));
    place.userName = QString::fromStdString(getUserName());
    return place;
}

QString defaultIniPath() {
    TApplication* app = application();
    if (!app) return QString();
    return QDir::fromNativeSeparators(app->iniPlace().clientIniPath());
}

char brandLetter() {
    TApplication* app = application();
    return app ? app->detectBrand() : 0;
}

// The section of a connection name: the part before a comma after its first character.
static QString connectionSection(const QString& name) {
    const int comma = name.indexOf(QLatin1Char(','));
    return comma > 0 ? name.left(comma) : name;
}

bool TApplication::readSettings() {
    if (!m_settings) m_settings = std::make_unique<TIniSettings>(iniPlace());
    while (!m_settings->findIniFile())
        if (!execFirstRunDialog()) return false;

    TIniSettings& s = *m_settings;
    const QString config = QStringLiteral("config");
    const QString language = s.readString(config, QStringLiteral("language"));
    if (m_language == 0 && !language.isEmpty()) {
        m_language = language.at(0).unicode() <= 0xFF ? static_cast<char>(language.at(0).unicode()) : 0;
        m_images->setLanguage(m_language);
    }
    if (s.readBool(config, QStringLiteral("browserenabled"), false)) m_flagsA |= FlagBrowser;
    else m_flagsA &= static_cast<unsigned char>(~FlagBrowser);
    if (s.readBool(config, QStringLiteral("gdiprintenabled"), true)) m_flagsB |= FlagGdiPrint;
    else m_flagsB &= static_cast<unsigned char>(~FlagGdiPrint);
    m_printFontFactor = static_cast<float>(s.readFloat(config, QStringLiteral("printfontfactor"), -1.0));
    // The memory one drawing canvas may take, in MiB (0 or less: the default).
    lfbounds::setCanvasBytes(int64_t(s.readInt(config, QStringLiteral("canvaslimitmb"), 0)) * 1048576);
    const QString portMap = QStringLiteral("PRINTER_MAP_PORT2SPOOL");
    for (const QString& key : s.sectionKeys(portMap)) {
        const QString value = s.readString(portMap, key);
        if (!value.isEmpty()) m_printerPorts[key] = value;
    }
    // Section "drives": the folders of the server's drive letters and the devices of "lpt1", "com1"...
    platform::DriveTable drives;
    const QString drivesSection = QStringLiteral("drives");
    for (const QString& key : s.sectionKeys(drivesSection))
        drives.set(key.toLower().toStdString(), s.readString(drivesSection, key).toStdString());
    platform::setDriveTable(drives);
    if (!m_twoTier) m_twoTier = s.readBool(config, QStringLiteral("twotier"), false);
    if (m_twoTier && m_serverDir.isEmpty()) m_serverDir = s.readString(config, QStringLiteral("serverdir"));
    if (m_twoTier && m_serverDir.isEmpty())
        m_serverDir = QStringLiteral("/") + QString::fromStdString(m_prefix) + QStringLiteral("/bin/") +
                      ((m_flagsA & FlagBrandWords) ? QStringLiteral("appserver") : QStringLiteral("server"));
    if (m_connection.isEmpty()) m_connection = s.readString(QStringLiteral("drivers"), QStringLiteral("active"));
    readConnectionSettings(m_connection);
    if (m_server.isEmpty()) s.deleteUserFile();
    if (m_environment.isEmpty()) m_environment = s.readString(config, QStringLiteral("envserver"));
    if (m_mainProgram.isEmpty()) setMainProgram(s.readString(config, QStringLiteral("lastmainprog")));
    if (m_environment.isEmpty()) m_environment = QStringLiteral("environment");
    if (s.readBool(config, QStringLiteral("locallog"), false)) {
        m_flagsB |= FlagClientLog;
        m_log->SetMaxSize(static_cast<int64_t>(s.readInt(config, QStringLiteral("locallogsize"), 5)) * 1048576);
    } else {
        m_flagsB &= static_cast<unsigned char>(~FlagClientLog);
    }
    m_log->Open(m_flagsB & FlagClientLog);
    // After the log is open, so that a value that cannot be used is reported there.
    applySecuritySettings(s, connectionSection(m_connection));
    m_latencyLog = s.readBool(config, QStringLiteral("latencylog"), true);
    if (m_latencyLog) startLatencyThread();
    return true;
}

void TApplication::readConnectionSettings(const QString& name) {
    TIniSettings& s = *m_settings;
    const QString section = connectionSection(name);
    // A word ("yes") read as a number was 0: a plain connection where TLS was asked for.
    setSecure(s.readSwitch(section, QStringLiteral("secureconnection"), false));
    if (m_server.isEmpty()) m_server = s.readString(section, QStringLiteral("server"));
    if (m_port == 0) {
        // A missing or unusable port stays "not given" (0); the start-parameters form asks.
        const int port = s.readInt(section, QStringLiteral("port"), -1);
        m_port = (port >= 1 && port <= 65535) ? static_cast<quint16>(port) : 0;
    }
    if (m_parametersGiven) {
        m_brokerProxy = static_cast<qint16>(s.readInt(section, QStringLiteral("brokerproxy"), -1));
        if (m_brokerProxy == 1) startBrokerProxy();
    }
}

// ---- broker proxy and local server ----

void TApplication::startBrokerProxy() {
    static platform::DynamicLibrary library;   // stays loaded for the rest of the process
    const char* const name = "razovedezizoz.dll";
    const QString unavailable = QStringLiteral("Conexão via Broker está indisponível, \no sistema tentará se "
                                               "conectar diretamente\n com o Servidor de Aplicação.");
    using StartProxy = int (*)(const char* host, unsigned short port, unsigned short* localPort);
    StartProxy start = nullptr;
    int error = 0;
    if (!library.isLoaded()) {
        // Only the copy installed beside the program: a library of that name elsewhere on the
        // loader's path would run inside the client with the user's connection.
        for (const std::string& candidate : platform::libraryCandidates(name))
            if (candidate.find('/') != std::string::npos && library.load(candidate)) break;
    }
    if (library.isLoaded()) {
        start = reinterpret_cast<StartProxy>(library.symbol("vgc1_startClientProxy"));
        if (!start) error = 127;   // the export is missing
    } else {
        error = 126;               // the library is missing
    }
    if (!start) {
        showCriticalDialog(nullptr, QStringLiteral("[ %1 ] ").arg(error) +
                                        QStringLiteral("Erro ao carregar %1 ").arg(QLatin1String(name)) +
                                        QStringLiteral("\n\n") + unavailable);
        return;
    }
    unsigned short localPort = 0;
    const QByteArray host = m_server.toUtf8();
    const int status = start(host.constData(), m_port, &localPort);
    if (status == 0) {
        m_server = QStringLiteral("127.0.0.1");
        m_port = localPort;
    } else {
        showCriticalDialog(nullptr, QStringLiteral("[ %1 ] \n").arg(status) + unavailable);
    }
}

void TApplication::startLocalServer() {
    if (!m_twoTier) return;
    QString program = m_serverDir;
    if (!program.endsWith(QLatin1Char('/'))) program += QLatin1Char('/');
    if (m_flagsA & FlagBrandWords) {
        program += (m_flagsA & FlagBrandB) ? QStringLiteral("appserver") : QStringLiteral("korvaappserver");
    } else {
        program = (program + QString::fromStdString(m_prefix)).toLower() + QStringLiteral("srvwin");
    }
    const QString failure = QString::fromUtf8(brandedText(kErr0011).c_str()) +
                            QStringLiteral("SERVERDIR=%1\nCOMMAND=%2").arg(m_serverDir, program);
    // The server outlives the client: started detached, in its own folder; the process object
    // keeps no handle on it, so the client neither waits for it nor stops it at its end.
    delete m_serverProcess;
    m_serverProcess = new QProcess(this);
    m_serverProcess->setWorkingDirectory(m_serverDir);
    m_serverProcess->setProgram(program);
    m_serverProcess->setArguments({QStringLiteral("-daemon")});
    m_serverProcess->setStandardInputFile(QProcess::nullDevice());
    qint64 pid = 0;
    if (!m_serverProcess->startDetached(&pid))
        throw TRemoteException(failure.toUtf8().constData(), kSourceFile, 1215);
    m_serverPid = pid;
    // Wait for it to accept connections: at most a minute, then the same error.
    for (int attempt = 0; attempt < 60; ++attempt) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("localhost"), m_port);
        if (probe.waitForConnected(1000)) {
            probe.disconnectFromHost();
            return;
        }
        QThread::msleep(1000);
    }
    throw TRemoteException(failure.toUtf8().constData(), kSourceFile, 1215);
}

// ---- single instance ----

bool TApplication::startInstanceReceiver() {
    connect(m_instance.get(), &TSingleInstance::messageReceived, this, [this](const QString&) {
        // The main widget; before there is one (a start dialog is up), the dialog the user is
        // asked to answer, else the first window shown. The active window alone is not enough:
        // another program has the focus when the user starts the client a second time.
        QWidget* w = m_mainWindow ? m_mainWindow.data() : activeModalWidget();
        if (!w) w = activeWindow();
        if (!w) {
            for (QWidget* top : topLevelWidgets()) {
                if (top->isVisible() && top->isWindow() && top->windowType() != Qt::Desktop) {
                    w = top;
                    break;
                }
            }
        }
        if (!w) return;
        // Whatever its state: a minimised client comes back as it was before (maximised stays so).
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
        w->raise();
        w->activateWindow();
    });
    return m_instance->listen();
}

// ---- error log ----

std::string TApplication::errorLogFileName() {
    return getTempDir(false) + "korva_lumenfront_error_log_" + fileNamePart(m_server.toUtf8().toStdString()) + "_" +
           std::to_string(m_port) + ".log";
}

void TApplication::writeErrorLog(const std::string& text) {
    // Only into the private folder: without one (not the user's) the entry is not written anywhere.
    if (getTempDir(false).empty()) return;
    const std::string path = errorLogFileName();
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 4098 &&
        platform::ownedByUser(path))
        ::unlink(path.c_str());
    const int fd = platform::openPrivateFile(path);
    if (fd < 0) return;
    std::string entry;
    entry += "Error datetime = " +
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + "\n";
    std::string prefix = m_prefix;
    for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    entry += "Version = " + prefix + " - build " + buildVersion() + " " + buildRevision() + " " +
             getOSVersionName() + "\n";
    entry += "Host = " + getHostName() + "\n";
    entry += "User = " + getUserName() + "\n";
    entry += "Command Line =" + maskedCommandLine(m_arguments) + "\n";
    entry += "Environment = " + m_environment.toUtf8().toStdString() + "\n";
    entry += std::string("Theme = ") + (m_themeId == 1 ? "Flat" : "Windows") + "\n";
    entry += text;
    entry += "\n";
    size_t done = 0;
    while (done < entry.size()) {
        const ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

bool TApplication::errorLogExists() {
    try {
        return QFileInfo::exists(QString::fromStdString(errorLogFileName()));
    } catch (...) {
        return false;
    }
}

void TApplication::takeErrorLogLines(QStringList& lines) {
    lines.clear();
    try {
        const QString path = QString::fromStdString(errorLogFileName());
        if (!platform::ownedByUser(path.toStdString())) return;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return;
        while (!file.atEnd()) {
            QByteArray line = file.readLine();
            if (line.endsWith('\n')) line.chop(1);
            lines << QString::fromUtf8(line);
        }
        file.close();
        file.remove();
    } catch (...) {
        lines.clear();
    }
}

// ---- styles ----

void TApplication::setTheme(const QString& name) {
    if (name.compare(QStringLiteral("WINDOWS"), Qt::CaseInsensitive) == 0) {
        setStyle(isAppThemed() ? static_cast<QStyle*>(new TBaseStyle<TQWindowsXPStyle>())
                               : static_cast<QStyle*>(new TBaseStyle<TQWindowsStyle>()));
        m_themeId = 0;
    } else if (name.compare(QStringLiteral("FLAT"), Qt::CaseInsensitive) == 0) {
        setStyle(new TFlatWindowsStyle());
        m_themeId = 1;
    }
}

void TApplication::setStyleNumber(int number) {
    if (styleMatchesNumber(style(), number)) return;
    if (QStyle* s = createNumberedStyle(number)) setStyle(s);
}

// ---- events ----

namespace {

// The keys whose release clicks a button (Space and Select on any button; Return and Enter on a
// push button, which goes down on their press).
bool clicksOnRelease(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter;
}

// A button clicks on the release of a key only where it took that key's press. A press the window
// held while it waited never reached the button, yet its release, which is not held, came to the
// focus widget at once: a button that was down under the person's mouse (its release held too)
// clicked on it, and clicked again when its held mouse release was replayed. The replay gives a
// button the release of a key it replays there. `delivered`: the event goes on to its receiver.
bool isStrayKeyRelease(QObject* receiver, QEvent* event, bool delivered) {
    static std::map<int, QPointer<QObject>> pressedOn;  // the widget each such key's press reached
    const QEvent::Type t = event->type();
    if (t != QEvent::KeyPress && t != QEvent::KeyRelease) return false;
    const auto* k = static_cast<const QKeyEvent*>(event);
    if (!clicksOnRelease(k->key()) || k->isAutoRepeat()) return false;
    if (t == QEvent::KeyPress) {
        if (delivered) pressedOn[k->key()] = receiver;
        else pressedOn.erase(k->key());
        return false;
    }
    if (!event->spontaneous() || !qobject_cast<QAbstractButton*>(receiver)) return false;
    const auto at = pressedOn.find(k->key());
    const bool itsPress = at != pressedOn.end() && at->second == receiver;
    if (at != pressedOn.end()) pressedOn.erase(at);
    return !itsPress;
}

}  // namespace

bool TApplication::notify(QObject* receiver, QEvent* event) {
    // Qt calls notify on every thread that runs an event loop, the network access manager's during
    // an HTTP request of the server among them. What follows is the GUI thread's alone: the quit
    // (posted to the application, its flag set and cleared within that one delivery) - another
    // thread passing there meanwhile would end its own loop and take the flag, and the program would
    // go on running - and the filter over widgets, which would read a receiver that Qt handed over
    // to that thread by means the thread checker cannot see.
    acquirePosted();  // events posted by another thread (see releaseBeforePost)
    if (QThread::currentThread() != thread()) return QApplication::notify(receiver, event);
    if (receiver == this && event->type() == TDeleteMeLaterEvent::kType) {
        delete static_cast<TDeleteMeLaterEvent*>(event)->object();
        return true;
    }
    if (event->type() != QEvent::Paint) {
        if (receiver == this && event->type() == TApplicationQuitEvent::kType) {
            m_flagsA |= FlagQuit;
            m_quitCode = static_cast<TApplicationQuitEvent*>(event)->exitCode();
        }
        if (m_flagsA & FlagQuit) {
            QCoreApplication::exit(m_quitCode);
            m_flagsA &= static_cast<unsigned char>(~FlagQuit);
            return true;
        }
        if (deliverComposedTextInOrder(receiver, event)) return true;
        if (filterEvent(receiver, event)) {
            isStrayKeyRelease(receiver, event, false);
            return true;
        }
        if (isStrayKeyRelease(receiver, event, true)) return true;
        if (event->type() == QEvent::Shortcut) return deliverShortcut(receiver, event);
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
            receiver->isWidgetType()) {
            const auto restore = qScopeGuard([this, before = m_pressAt] { m_pressAt = before; });
            m_pressAt = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
            return QApplication::notify(receiver, event);
        }
    }
    return QApplication::notify(receiver, event);
}

void TApplication::checkFreeMemory() {
    // Asked before every batch of the server's messages, where reading the kernel's memory figures
    // costs more than executing a small batch: a reading well above the limit stands for a fifth
    // of a second; near the limit every call reads again.
    constexpr long long Margin = 64ll << 20;
    constexpr int64_t KeepMs = 200;
    static std::atomic<int64_t> readAt{0};
    static std::atomic<long long> lastFree{-1};
    const int64_t now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (lastFree.load() >= Margin && now - readAt.load() < KeepMs) return;
    const long long bytes = freeMemoryBytes();
    readAt = now;
    // Figures that cannot be read check nothing, as the check itself does.
    lastFree = bytes < 0 ? LLONG_MAX : bytes;
    if (bytes >= 0 && (bytes / 1024) * 1024 < 0x200000) throwBranded(trText(kErr0029));
}

void TApplication::reportError(const std::string& text, const char* file, int line) {
    QString shown = QString::fromUtf8(text.c_str());
    if (file && *file) shown += QStringLiteral("\n%1 - line %2").arg(QString::fromUtf8(file)).arg(line);
    if (debugNumber() != 0) return;
    writeErrorLog(shown.toUtf8().toStdString());
    showErrorBox(shown);
}

namespace {

QString errorBoxText(const QString& first, int more) {
    if (more <= 0) return first;
    return first + QStringLiteral("\n\n") + trText("E mais %1 erro(s), gravado(s) no log de erros.").arg(more);
}

}  // namespace

void TApplication::showErrorBox(const QString& text) {
    if (m_errorBox.up) {
        ++m_errorBox.more;
        writeLocalLog(QStringLiteral("Critical Dialog (counted in the box shown) - %1\n").arg(text), true);
        changeShownBoxText(errorBoxText(m_errorBox.text, m_errorBox.more));
        return;
    }
    m_errorBox = ErrorBox{true, text, 0};
    QTimer::singleShot(0, this, [this] {
        showCriticalDialog(nullptr, errorBoxText(m_errorBox.text, m_errorBox.more));
        m_errorBox = ErrorBox{};
    });
}

// ---- helper threads ----

void TApplication::startLatencyThread() {
    if (m_latency) return;
    m_latency = std::make_unique<TKorvingThread>();
    m_latency->start();
}

void TApplication::stopLatencyThread() {
    if (!m_latency) return;
    m_latency->stop();
    m_latency.reset();
}

// ---- memory ----

long long freeMemoryBytes(const char* meminfoPath) {
    FILE* f = std::fopen(meminfoPath, "r");
    if (!f) return -1;
    char line[256];
    long long available = -1, swapFree = -1;
    while (std::fgets(line, sizeof line, f)) {
        long long kb = 0;
        if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) available = kb;
        else if (std::sscanf(line, "SwapFree: %lld kB", &kb) == 1) swapFree = kb;
    }
    std::fclose(f);
    if (available < 0) return -1;
    return (available + (swapFree > 0 ? swapFree : 0)) * 1024;
}

void checkFreeMemory(const char* meminfoPath) {
    const long long bytes = freeMemoryBytes(meminfoPath);
    if (bytes < 0) return;
    if ((bytes / 1024) * 1024 < 0x200000) throwBranded(trText(kErr0029));
}

int TApplication::builtinFontsLoaded() { return builtinFontsRegistered(); }
