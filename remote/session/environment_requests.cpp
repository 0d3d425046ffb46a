// The session hook's own environment requests: each handler reads its fields from the message,
// acts, and fills the answer fields; the answer goes out after the handler (see `add`).
#include "lib_base/buildvariant.h"
#include "remote/app/builtinfonts.h"
#include "remote/session/environment.h"

#include "cliconn/cliconnmanager.h"
#include "lib/security.h"
#include "lib_base/assertion.h"
#include "lib_base/bounds.h"
#include "lib_base/buildinfo.h"
#include "lib_base/clientutils.h"
#include "lib_base/datefunc.h"
#include "lib_base/generalfunc.h"
#include "lib_base/qtext.h"
#include "lib_comm/singlesign.h"
#include "platform/hostinfo.h"
#include "platform/launch.h"
#include "platform/pamcheck.h"
#include "platform/serverpath.h"
#include "platform/workstation.h"
#include "remote/app/inisettings.h"
#include "remote/app/tapplication.h"
#include "remote/messages/all_messages.h"
#include "remote/session/replay_links.h"
#include "remote/session/terminal.h"
#include "remote/session/terminal_hook.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDate>
#include <QEventLoop>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTime>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace {

struct Plugs {
    std::mutex lock;
    TExecInClient execInClient;
    THelpBalloonShower helpBalloon;
    TCredentialTest credentialTest;
};

Plugs& plugs() {
    static Plugs p;
    return p;
}

// Registers a handler for the message class; the answer (its fields as the handler left them)
// goes out afterwards when the message answers.
template <class M>
void add(std::function<void(TTerminalMessageHook&, M&)> handler) {
    TTerminalMessageHook::registerRequest(M::Code, [handler](TTerminalMessageHook& session, TReceiveMessage& message) {
        handler(session, static_cast<M&>(message));
        if (message.answers()) session.sendAnswer(&message);
    });
}

// Read and answered with the answer's defaults.
template <class M>
void accept() {
    add<M>([](TTerminalMessageHook&, M&) {});
}

QString text(const tString& t) { return toQString(t); }

QStringList toList(const tStringList& list) {
    QStringList out;
    for (const char* item : list) out << toQString(item);
    return out;
}

void fill(tStringList& out, const QStringList& list) {
    out.Clear();
    for (const QString& item : list) out.Add(fromQString(item));
}

tString local(const std::string& s) { return fromQString(QString::fromStdString(s)); }

// A font size in pixels from the server: its absolute value (a negative size names the same pixels),
// held to what a glyph may take. Taken as a 64-bit number first: the negation of INT_MIN is no int.
int fontPixels(int32_t size) {
    return lfbounds::clampTo(size < 0 ? -int64_t(size) : int64_t(size), 0, lfbounds::kMaxFontPixels);
}

// A settings file named by the server: its local path (empty when it cannot be mapped).
QString profileFile(const tString& serverPath) {
    const QString name = text(serverPath);
    if (name.isEmpty()) return name;
    platform::LocalPath mapped = platform::mapServerPath(name.toStdString());
    return QString::fromStdString(mapped.device ? std::string() : mapped.path);
}

// A named file that cannot be mapped is read as a missing file, never as the client INI.
bool unmappable(const tString& serverPath) { return !serverPath.IsEmpty() && profileFile(serverPath).isEmpty(); }

TIniSettings* settings() {
    TApplication* app = application();
    return app ? app->iniSettings() : nullptr;
}

QString setting(const char* section, const char* key, const QString& fallback) {
    TIniSettings* s = settings();
    return s ? s->readString(QString::fromLatin1(section), QString::fromLatin1(key), fallback) : fallback;
}

// ---- sessions ----

// The sessions in ascending number.
std::vector<TTerminalThread*> sessionsOf(TTerminalMessageHook& session) {
    std::vector<TTerminalThread*> out;
    if (TTerminal* t = session.terminal())
        for (int number : t->sessionNumbers())
            if (TTerminalThread* thread = t->session(number)) out.push_back(thread);
    return out;
}

TTerminalMessageHook* sessionNamed(TTerminalMessageHook& session, const QString& name) {
    for (TTerminalThread* thread : sessionsOf(session))
        if (thread->name().compare(name, Qt::CaseInsensitive) == 0) return thread->hook();
    return nullptr;
}

QStringList runInSession(TTerminalMessageHook& session, const tString& name, const tString& expression) {
    TTerminalMessageHook* target = sessionNamed(session, text(name));
    return target ? target->execInServer(text(expression)) : QStringList();
}

// ---- fonts ----

QFont requestedFont(const tString& family, bool bold, bool italic, bool underline) {
    const QString name = text(family);
    QFont font = serverFamilyFont(name, "TTerminalMessageHook", "font family");
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

// ---- user check ----

QByteArray fromHex(const QString& hexText, bool& ok) {
    ok = hexText.size() % 2 == 0 && !hexText.isEmpty() &&
         QRegularExpression(QStringLiteral("^[0-9A-Fa-f]+$")).match(hexText).hasMatch();
    return ok ? QByteArray::fromHex(hexText.toLatin1()) : QByteArray();
}

void wipe(std::string& s) {
    volatile char* p = s.data();
    for (size_t i = 0; i < s.size(); ++i) p[i] = 0;
    s.clear();
}

void wipe(AutoChar& block, int length) {
    if (length > 0) block.memset(0, length);
}

// ---- programs ----

// %NAME% replaced by the environment's value; an unknown name stays as written.
QString expandEnvironment(const QString& in) {
    QString out;
    int i = 0;
    while (i < in.size()) {
        const int open = in.indexOf(QLatin1Char('%'), i);
        const int close = open < 0 ? -1 : in.indexOf(QLatin1Char('%'), open + 1);
        if (open < 0 || close < 0) {
            out += in.mid(i);
            break;
        }
        out += in.mid(i, open - i);
        const QString name = in.mid(open + 1, close - open - 1);
        const QByteArray value = name.isEmpty() ? QByteArray() : qgetenv(name.toLocal8Bit().constData());
        if (!name.isEmpty() && qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
            out += QString::fromLocal8Bit(value);
            i = close + 1;
        } else {
            out += in.mid(open, close - open);
            i = close;
        }
    }
    return out;
}

bool isUrl(const QString& s) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:(//|[^\\\\/])"));
    return scheme.match(s).hasMatch() && !(s.size() >= 2 && s[1] == QLatin1Char(':'));
}

// Windows' shell results: 42 done, 2 file not found, 3 path not found, 31 no program for the file.
int shellExecute(const QString& fileIn, const QString& parametersIn, const QString& directoryIn) {
    constexpr int kDone = 42, kFileNotFound = 2, kPathNotFound = 3, kNoAssociation = 31;
    const QString file = expandEnvironment(fileIn).trimmed();
    const QString parameters = expandEnvironment(parametersIn);
    const QString directory = expandEnvironment(directoryIn);
    if (file.isEmpty()) return kFileNotFound;
    auto open = [&](const std::string& target) {
        unsigned error = 0;
        const std::string opener = platform::resolveProgram("xdg-open", error);
        if (opener.empty()) return kNoAssociation;
        platform::StartedProgram p = platform::startProgram(opener, {opener, target}, std::string(), false);
        return p.error ? kNoAssociation : kDone;
    };
    if (isUrl(file)) return open(file.toStdString());
    unsigned error = 0;
    std::string program = platform::resolveProgram(file.toStdString(), error);
    if (!program.empty()) {
        // a program: started with the parameters, split as a command line, in the folder given
        std::vector<std::string> arguments = platform::splitWindowsCommandLine("x " + parameters.toStdString());
        arguments[0] = program;
        std::string folder;
        if (!directory.isEmpty()) folder = platform::mapServerPath(directory.toStdString()).path;
        if (folder.empty()) folder = program.substr(0, program.rfind('/') + 1);
        platform::StartedProgram p = platform::startProgram(program, arguments, folder, false);
        return p.error == 0 ? kDone : p.error == 3 ? kPathNotFound : kFileNotFound;
    }
    // a document: opened by the desktop's program for it
    platform::LocalPath mapped = platform::mapServerPath(file.toStdString());
    if (mapped.path.empty()) return mapped.error == 3 ? kPathNotFound : kFileNotFound;
    if (!QFileInfo::exists(QString::fromStdString(mapped.path)))
        return QFileInfo::exists(QFileInfo(QString::fromStdString(mapped.path)).absolutePath()) ? kFileNotFound
                                                                                              : kPathNotFound;
    return open(mapped.path);
}

} // namespace

void setExecInClient(TExecInClient runner) {
    std::lock_guard<std::mutex> g(plugs().lock);
    plugs().execInClient = std::move(runner);
}

void setHelpBalloonShower(THelpBalloonShower shower) {
    std::lock_guard<std::mutex> g(plugs().lock);
    plugs().helpBalloon = std::move(shower);
}

void setCredentialTest(TCredentialTest test) {
    std::lock_guard<std::mutex> g(plugs().lock);
    plugs().credentialTest = std::move(test);
}

unsigned runCommandLine(const QString& commandLine, int, bool wait) {
    platform::StartedProgram p = platform::runCommandLine(commandLine.toStdString(), wait);
    if (p.error || !wait) return p.error;
    // The program's end is looked at every 10 ms while the event loop goes on: windows repaint,
    // timers and sessions run, but the user's input waits until the program has ended.
    int exitCode = 0;
    QEventLoop loop;
    while (!platform::programEnded(p.pid, exitCode)) {
        loop.processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

bool checkUserCredentials(const QString& domainOrSid, const QString& user, const QString& encipheredHex) {
    // 1. the password, deciphered with the pools both ends hold
    bool hexOk = false;
    const QByteArray cipherText = fromHex(encipheredHex, hexOk);
    if (!hexOk) return false;
    std::string password;
    {
        const int cipher = setting("security", "usercheckcipher", QStringLiteral("21")).toInt();
        const int keyAt = setting("security", "usercheckkey", QStringLiteral("0")).toInt();
        const int ivAt = setting("security", "usercheckiv", QStringLiteral("0")).toInt();
        securityInit();
        AutoChar clear(1, __FILE__, __LINE__);
        int length = 0;
        try {
            tRandomKey pools(tCryptoKeySettings::KeyPoolSize);
            pools.SetPoolsFromSettings();
            tCryptoEVP evp;
            evp.SetRandomKey(&pools);
            evp.SetKey(keyAt, ivAt);
            evp.Decrypt(cipher, 0, 0, cipherText.constData(), int(cipherText.size()), clear, length);
            if (length > 0 && length <= 1024 && std::memchr(clear.data(), 0, size_t(length)) == nullptr)
                password.assign(clear.data(), size_t(length));
        } catch (const tAssertException&) {
            length = 0;
        }
        wipe(clear, length);
        securityRelease();
    }
    if (password.empty()) return false;
    // 2. the account: by SID when no user is given
    QString name = user.trimmed();
    QString domain = domainOrSid;
    if (name.isEmpty()) {
        std::string d, u;
        if (platform::lookupSid(domainOrSid.trimmed().toStdString(), d, u) != platform::SidLookup::Found) {
            wipe(password);
            return false;
        }
        name = QString::fromStdString(u);
        domain = QString::fromStdString(d);
    }
    // 3. the login: this computer's accounts go by their name alone
    const QString computer = QString::fromStdString(platform::hostName());
    domain = domain.trimmed();
    if (!domain.isEmpty() && domain.compare(computer, Qt::CaseInsensitive) != 0)
        name += QLatin1Char('@') + domain;
    TCredentialTest test;
    {
        std::lock_guard<std::mutex> g(plugs().lock);
        test = plugs().credentialTest;
    }
    // The earlier build checks by its own handshake only (without it nothing passes); the later one by PAM.
    const bool valid =
        isEarlierBuild() ? (test && test(name.toStdString(), password))
             : platform::checkUserPassword(setting("security", "pamservice", QStringLiteral("login")).toStdString(),
                                           setting("security", "pamconfdir", QString()).toStdString(),
                                           name.toStdString(), password);
    wipe(password);
    return valid;
}

namespace {

// Between two reads of a profile read: the window goes on repainting (and other sessions working)
// while the server's wait runs, the user's input waiting until it is over. The session's end, or
// any session's, is held back meanwhile (TTerminal::HoldEnds), and ends the reads at the next pause.
class ProfilePause {
public:
    explicit ProfilePause(TTerminalMessageHook& session) : m_terminal(session.terminal()), m_hold(m_terminal) {}
    bool operator()(int ms) {
        if (m_terminal && m_terminal->endHeld()) return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        // This runs inside the delivery of a posted event (the session's batch), where the event
        // loop's own pass delivers no posted events: the windows' repaint requests are delivered
        // here, and only they (a posted replay of held input, say, waits for the answer too).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QEventLoop loop;
        loop.processEvents(QEventLoop::ExcludeUserInputEvents, ms);
        std::this_thread::sleep_until(until);
        return !(m_terminal && m_terminal->endHeld());
    }

private:
    TTerminal* m_terminal;
    TTerminal::HoldEnds m_hold;
};

}  // namespace

void registerEnvironmentRequests() {
    // ---- settings files ----
    add<MESSAGE_ZR_GETPROFILEINT>([](TTerminalMessageHook& session, MESSAGE_ZR_GETPROFILEINT& m) {
        int value = m.defaultValue;
        if (TIniSettings* s = unmappable(m.fileName) ? nullptr : settings()) {
            ProfilePause pause(session);
            s->getProfileInt(profileFile(m.fileName), text(m.section), text(m.key), m.defaultValue, m.timeout, value,
                             std::ref(pause));
        }
        m.value = value;
    });
    add<MESSAGE_ZR_GETPROFILESTR>([](TTerminalMessageHook& session, MESSAGE_ZR_GETPROFILESTR& m) {
        QString value = text(m.defaultText);
        if (TIniSettings* s = unmappable(m.fileName) ? nullptr : settings()) {
            ProfilePause pause(session);
            s->getProfileString(profileFile(m.fileName), text(m.section), text(m.key), value, m.timeout, value,
                                std::ref(pause));
        }
        m.value = fromQString(value);
    });
    add<MESSAGE_ZR_WRITEPROFILESTR>([](TTerminalMessageHook&, MESSAGE_ZR_WRITEPROFILESTR& m) {
        TIniSettings* s = settings();
        const QString file = profileFile(m.fileName);
        m.written = s && (file.isEmpty() == text(m.fileName).isEmpty()) &&
                    s->writeProfileString(file, text(m.section), text(m.key), text(m.value));
    });
    add<MESSAGE_ZR_GETSECTIONSINIFILE>([](TTerminalMessageHook&, MESSAGE_ZR_GETSECTIONSINIFILE& m) {
        QString file = profileFile(m.fileName);
        if (text(m.fileName).isEmpty() && settings()) file = settings()->clientIniPath();
        if (!file.isEmpty()) fill(m.sections, TIniSettings::getSections(file));
    });
    add<MESSAGE_ZR_GETREMOTEINIFILE>([](TTerminalMessageHook&, MESSAGE_ZR_GETREMOTEINIFILE& m) {
        m.path = fromQString(defaultIniPath());
    });

    // ---- sessions ----
    add<MESSAGE_ZR_GETSESSIONS>([](TTerminalMessageHook& session, MESSAGE_ZR_GETSESSIONS& m) {
        if (session.isMdiSession()) return;
        for (TTerminalThread* thread : sessionsOf(session)) m.sessions.Add(fromQString(thread->name()));
    });
    add<MESSAGE_ZR_RUNINSESSION>([](TTerminalMessageHook& session, MESSAGE_ZR_RUNINSESSION& m) {
        fill(m.lines, runInSession(session, m.sessionName, m.text));
    });
    add<MESSAGE_ZR_RUNINSESSION_WITHOUT_RETURN>(
        [](TTerminalMessageHook& session, MESSAGE_ZR_RUNINSESSION_WITHOUT_RETURN& m) {
            runInSession(session, m.session, m.command);
        });
    add<MESSAGE_ZR_KILLSESSION>([](TTerminalMessageHook& session, MESSAGE_ZR_KILLSESSION& m) {
        const QString name = text(m.sessionName);
        if (name.compare(QLatin1String("MAIN_THREAD"), Qt::CaseInsensitive) == 0) return;
        TTerminalMessageHook* target = sessionNamed(session, name);
        if (!target) return;
        if (auto* workspace = dynamic_cast<TWorkspaceLink*>(target->workspaceHook())) workspace->closeWorkspace(true);
        if (target->mdiMainObject()) {
            auto* close = new MESSAGE_ZR_WORKSPACECLOSE(target->objectId());
            close->flag = true;
            target->SendMessage(close);
        }
    });

    // ---- date, picture, language and look ----
    add<MESSAGE_ZR_PROGLANGUAGE>([](TTerminalMessageHook&, MESSAGE_ZR_PROGLANGUAGE& m) {
        if (TApplication* app = application()) app->setDateBase(m.language);
    });
    add<MESSAGE_ZR_SETTHEME>([](TTerminalMessageHook&, MESSAGE_ZR_SETTHEME& m) {
        if (TApplication* app = application()) app->setInterfaceMode(text(m.theme));
    });
    add<MESSAGE_ZR_SETFLATCONTROLS>([](TTerminalMessageHook&, MESSAGE_ZR_SETFLATCONTROLS& m) {
        setApplicationTheme(m.flat ? QStringLiteral("FLAT") : QStringLiteral("WINDOWS"));
    });
    add<MESSAGE_ZR_SETSTYLE2>([](TTerminalMessageHook&, MESSAGE_ZR_SETSTYLE2& m) {
        if (TApplication* app = application()) app->setStyleNumber(m.style);
    });
    add<MESSAGE_ZR_SETCSS>([](TTerminalMessageHook&, MESSAGE_ZR_SETCSS& m) {
        if (TApplication* app = application()) app->setAppStyleSheet(text(m.styleSheet));
    });
    add<MESSAGE_ZR_SETDEFAULTWINDOWCAPTION>([](TTerminalMessageHook& session, MESSAGE_ZR_SETDEFAULTWINDOWCAPTION& m) {
        session.setDefaultCaption(text(m.caption));
    });
    add<MESSAGE_ZR_SETDEFAULTFONT>([](TTerminalMessageHook&, MESSAGE_ZR_SETDEFAULTFONT& m) {
        QFont font = requestedFont(m.family, m.bold, m.italic, m.underline);
        if (const int size = fontPixels(m.pixelSize); size > 0) font.setPixelSize(size);
        QApplication::setFont(font);
    });
    add<MESSAGE_ZR_SETIMGDICT>([](TTerminalMessageHook&, MESSAGE_ZR_SETIMGDICT& m) {
        if (TApplication* app = application()) app->sessionTexts()[text(m.name).toLower()] = text(m.replacement).toLower();
    });
    add<MESSAGE_ZR_4GLSETFOLDERKEY>([](TTerminalMessageHook& session, MESSAGE_ZR_4GLSETFOLDERKEY& m) {
        session.folderKeys()[m.key] = text(m.text);
        m.result = false;
    });
    add<MESSAGE_ZR_SETVERSIONLIB>([](TTerminalMessageHook&, MESSAGE_ZR_SETVERSIONLIB& m) {
        if (TApplication* app = application()) app->setCurrentProgram(text(m.version));
    });

    // ---- fonts and text measurement ----
    add<MESSAGE_ZR_GETFONTLIST>([](TTerminalMessageHook&, MESSAGE_ZR_GETFONTLIST& m) {
        // The built-in families are in the list as the session has always seen them.
        useAllBuiltinFonts();
        fill(m.families, QFontDatabase::families());
    });
    add<MESSAGE_ZR_GETFONTPIXHEIGHT>([](TTerminalMessageHook&, MESSAGE_ZR_GETFONTPIXHEIGHT& m) {
        QFont font = requestedFont(m.family, m.bold, m.italic, m.underline);
        if (m.pointSize > 0) font.setPointSize(std::min(m.pointSize, lfbounds::kMaxFontPoints));
        m.height = QFontMetrics(font).height();
    });
    add<MESSAGE_ZR_GETFONTPIXSIZES>([](TTerminalMessageHook&, MESSAGE_ZR_GETFONTPIXSIZES& m) {
        QFont font = requestedFont(m.family, m.bold, m.italic, m.underline);
        if (m.pointSize > 0) font.setPointSize(std::min(m.pointSize, lfbounds::kMaxFontPoints));
        const QFontMetrics metrics(font);
        uint8_t widths[255 * 4];
        for (int c = 1; c <= 255; ++c) {
            const char byte[2] = {static_cast<char>(c), 0};
            const uint32_t w = static_cast<uint32_t>(metrics.horizontalAdvance(toQString(byte, 1)));
            for (int k = 0; k < 4; ++k) widths[(c - 1) * 4 + k] = static_cast<uint8_t>(w >> (8 * k));
        }
        m.widths.Assign(widths, sizeof widths);
    });
    add<MESSAGE_ZR_CALCFIELDSIZE>([](TTerminalMessageHook&, MESSAGE_ZR_CALCFIELDSIZE& m) {
        QFont font = requestedFont(m.family, m.bold, m.italic, m.underline);
        if (const int size = fontPixels(m.pixelSize); size > 0) font.setPixelSize(size);
        m.width = QFontMetrics(font).horizontalAdvance(text(m.text));
    });
    add<MESSAGE_ZR_COLOR2RGB>([](TTerminalMessageHook&, MESSAGE_ZR_COLOR2RGB& m) {
        const uint32_t c = static_cast<uint32_t>(m.color);
        const uint32_t parts[4] = {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, c < 0x1000000u ? 255u : c >> 24};
        for (uint32_t p : parts) {
            auto* v = new tVariant;
            v->SetNumber(p);
            m.parts.Add(v);
        }
    });

    // ---- workstation ----
    add<MESSAGE_ZR_GETTEMPPATH>([](TTerminalMessageHook&, MESSAGE_ZR_GETTEMPPATH& m) { m.tempPath = local(getTempDir()); });
    add<MESSAGE_ZR_GETCLIENTDIR>([](TTerminalMessageHook&, MESSAGE_ZR_GETCLIENTDIR& m) {
        m.clientDir = fromQString(QCoreApplication::applicationDirPath());
    });
    add<MESSAGE_ZR_USERLOGED>([](TTerminalMessageHook&, MESSAGE_ZR_USERLOGED& m) {
        m.user = local(platform::userName().substr(0, 512));
    });
    add<MESSAGE_ZR_USERCLSID>([](TTerminalMessageHook&, MESSAGE_ZR_USERCLSID& m) { m.sid = local(platform::userSid()); });
    add<MESSAGE_ZR_COMPUTERNAME>([](TTerminalMessageHook&, MESSAGE_ZR_COMPUTERNAME& m) { m.name = fromQString(singleSignName()); });
    add<MESSAGE_ZR_GETUSERFROMSID>([](TTerminalMessageHook&, MESSAGE_ZR_GETUSERFROMSID& m) {
        std::string domain, user;
        switch (platform::lookupSid(text(m.sid).toStdString(), domain, user)) {
        case platform::SidLookup::Found:
            m.domain = local(domain);
            m.user = local(user);
            m.found = true;
            return;
        case platform::SidLookup::InvalidParameter:
            writeLocalLog(QStringLiteral("Invalid parameter."), true);
            break;
        case platform::SidLookup::InvalidSid:
            writeLocalLog(QStringLiteral("String SID parameter doesn't represent a valid SID."), true);
            break;
        case platform::SidLookup::NoneMapped:
            writeLocalLog(QStringLiteral("LookupAccountSid Error 1332: ERROR_NONE_MAPPED\n"), true);
            break;
        }
        m.found = false;
    });
    add<MESSAGE_ZR_GETRMTINFO>([](TTerminalMessageHook&, MESSAGE_ZR_GETRMTINFO& m) {
        char computer[33] = {};
        getComputerName(computer, 32);
        const platform::MachineFacts facts = platform::machineFacts();
        const std::string locale = platform::windowsLocaleNumber();
        m.info.Add(computer);
        m.info.Add(getOSVersionName());
        m.info.Add(local(facts.kernelRelease));
        m.info.Add(local(std::to_string(facts.memoryMiB)));
        m.info.Add(local(std::to_string(facts.processors)));
        m.info.Add(facts.mhz >= 0 ? local(std::to_string(facts.mhz) + " MHZ") : tString("Fail"));
        m.info.Add(facts.processorName.empty() ? tString("Fail") : local(facts.processorName));
        m.info.Add(locale.empty() ? tString("Fail") : local(locale));
        m.info.Add("");
    });
    add<MESSAGE_ZR_GETRMTDATE>([](TTerminalMessageHook& session, MESSAGE_ZR_GETRMTDATE& m) {
        const QDate today = QDate::currentDate();
        TApplication* app = application();
        m.date = encodeDate(today.year(), today.month(), today.day(), session.dateSettings().epoch,
                            app && app->programLanguage() == 2);
    });
    add<MESSAGE_ZR_GETRMTTIME>([](TTerminalMessageHook&, MESSAGE_ZR_GETRMTTIME& m) {
        m.time = fromQString(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    });
    add<MESSAGE_ZR_GETSCREENRES>([](TTerminalMessageHook&, MESSAGE_ZR_GETSCREENRES& m) {
        const QList<QScreen*> screens = QGuiApplication::screens();
        if (screens.size() < 2) return;
        for (QScreen* screen : screens) {
            for (int value : {screen->geometry().width(), screen->geometry().height()}) {
                auto* v = new tVariant;
                v->SetNumber(value);
                m.sizes.Add(v);
            }
        }
    });
    add<MESSAGE_ZR_LISTDRIVES>([](TTerminalMessageHook&, MESSAGE_ZR_LISTDRIVES& m) {
        for (const platform::DriveEntry& d : platform::logicalDrives()) {
            m.roots.Add(local(d.root));
            m.types.Add(local(std::to_string(d.type)));
        }
    });
    add<MESSAGE_ZR_GETLUMENFRONTBUILD>([](TTerminalMessageHook&, MESSAGE_ZR_GETLUMENFRONTBUILD& m) {
        m.build = local(std::string(buildVersion()) + "-" + buildDateDigits(buildDate()));
    });
    add<MESSAGE_ZR_GETREMOTEERRORLOG>([](TTerminalMessageHook&, MESSAGE_ZR_GETREMOTEERRORLOG& m) {
        QStringList lines;
        if (TApplication* app = application()) app->takeErrorLogLines(lines);
        fill(m.lines, lines);
    });
    add<MESSAGE_ZR_HASVVSPEAK>([](TTerminalMessageHook&, MESSAGE_ZR_HASVVSPEAK& m) {
        static const bool found = vvLinkFound();
        m.result = found;
    });

    // ---- programs, windows and tools ----
    add<MESSAGE_ZR_WINEXEC>([](TTerminalMessageHook&, MESSAGE_ZR_WINEXEC& m) {
        m.result = static_cast<int32_t>(runCommandLine(text(m.commandLine), m.showMode, false));
    });
    add<MESSAGE_ZR_CALCULATOR>([](TTerminalMessageHook&, MESSAGE_ZR_CALCULATOR&) {
        runCommandLine(setting("config", "calculator", QStringLiteral("gnome-calculator")), 5, false);
    });
    add<MESSAGE_ZR_SHELLEXECUTE>([](TTerminalMessageHook&, MESSAGE_ZR_SHELLEXECUTE& m) {
        m.instance = shellExecute(text(m.file), text(m.parameters), text(m.directory));
    });
    add<MESSAGE_ZR_EXECINCLIENT>([](TTerminalMessageHook& session, MESSAGE_ZR_EXECINCLIENT& m) {
        TExecInClient runner;
        {
            std::lock_guard<std::mutex> g(plugs().lock);
            runner = plugs().execInClient;
        }
        auto fail = [&] {
            const std::string message = QStringLiteral("ERR0007: Erro interno no plugin executado pela função "
                                                       "ExecInClient() Função %1.")
                                            .arg(m.command)
                                            .toStdString();
            throw TRemoteException(message.c_str(), "session", 1062);
        };
        if (!runner) fail();
        QStringList results;
        try {
            results = runner(session, m.command, m.args);
        } catch (const TRemoteException&) {
            fail();
        } catch (const std::exception&) {
            fail();
        }
        fill(m.results, results);
    });
    add<MESSAGE_ZR_ROZAVADAVIRA>([](TTerminalMessageHook& session, MESSAGE_ZR_ROZAVADAVIRA& m) {
        session.switchLibraryManager(!m.inProcess, m.agentFlag);
    });
    auto http = [](bool post, const tString& url, const tString& body, int timeout, const tStringList& headers,
                   tString& replyHeaders, tString& replyBody, int32_t& status, tString& reason) {
        TApplication* app = application();
        if (!app) return;
        QString h, b, r;
        // The request runs while the server waits for its answer: at most as long as a broker's
        // reply may take (a time-out of days, in milliseconds, is beyond an int as well). None (0 or
        // less) is the HTTPS requests' own default, 30 s: 0 timed the request out before it began.
        timeout = timeout <= 0 ? 30
                               : lfbounds::within(timeout, 1, lfbounds::kMaxNetworkWaitSeconds, "TTerminalMessageHook",
                                                  "web request time-out");
        status = post ? app->webPost(text(url), text(body), timeout, toList(headers), h, b, r)
                      : app->webGet(text(url), timeout, toList(headers), h, b, r);
        replyHeaders = fromQString(h);
        replyBody = fromQString(b);
        reason = fromQString(r);
    };
    add<MESSAGE_ZR_HTTPCPOST>([http](TTerminalMessageHook&, MESSAGE_ZR_HTTPCPOST& m) {
        http(true, m.url, m.body, m.timeout, m.headers, m.responseHeaders, m.responseBody, m.status, m.statusText);
    });
    add<MESSAGE_ZR_HTTPCGET>([http](TTerminalMessageHook&, MESSAGE_ZR_HTTPCGET& m) {
        http(false, m.url, m.body, m.timeout, m.headers, m.responseHeaders, m.responseBody, m.status, m.statusText);
    });
    add<MESSAGE_ZR_ADUSERVALID>([](TTerminalMessageHook&, MESSAGE_ZR_ADUSERVALID& m) {
        m.valid = checkUserCredentials(text(m.domain), text(m.user), text(m.password));
        // the enciphered password leaves memory with the message's own text
        const int length = m.password.Length();
        if (length > 0) std::memset(m.password.GetBuffer(length), 0, size_t(length));
    });
    add<MESSAGE_ZR_COPYTOCLIPBOARD>([](TTerminalMessageHook&, MESSAGE_ZR_COPYTOCLIPBOARD& m) {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text(m.text));
    });
    add<MESSAGE_ZR_VVSPEAK>([](TTerminalMessageHook&, MESSAGE_ZR_VVSPEAK& m) { vvLinkSend(m.text.c_str()); });
    add<MESSAGE_ZR_SHOWHELPCPO>([](TTerminalMessageHook& session, MESSAGE_ZR_SHOWHELPCPO& m) {
        TApplication* app = application();
        QWidget* focused = app ? app->focusedWidget() : nullptr;
        if (!focused) return;
        THelpBalloonShower shower;
        {
            std::lock_guard<std::mutex> g(plugs().lock);
            shower = plugs().helpBalloon;
        }
        if (shower) shower(session, focused, text(m.text), toList(m.list1), toList(m.list2));
    });
    // The foreground requests only raise: a window manager decides itself whether a program may take
    // the focus from another.
    add<MESSAGE_ZR_APPBRINGTOFRONT>([](TTerminalMessageHook&, MESSAGE_ZR_APPBRINGTOFRONT&) {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->window()->raise();
    });
    add<MESSAGE_ZR_APPLICATION_FOREGROUND>([](TTerminalMessageHook&, MESSAGE_ZR_APPLICATION_FOREGROUND&) {
        TApplication* app = application();
        if (QWidget* main = app ? app->mainWindow() : nullptr) main->raise();
    });
    add<MESSAGE_ZR_CURSORWAIT>([](TTerminalMessageHook&, MESSAGE_ZR_CURSORWAIT&) {
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    });
    add<MESSAGE_ZR_CURSORARROW>([](TTerminalMessageHook&, MESSAGE_ZR_CURSORARROW&) {
        if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    });
    add<MESSAGE_ZR_TONE>([](TTerminalMessageHook&, MESSAGE_ZR_TONE& m) {
        QApplication::beep();
        m.result = true;
    });

    // ---- the remote store, shared by the sessions of the process ----
    auto store = [](TTerminalMessageHook& session) -> std::map<std::string, std::vector<uint8_t>>* {
        return session.terminal() ? &session.terminal()->remoteStore() : nullptr;
    };
    add<MESSAGE_ZR_SAVERMT>([store](TTerminalMessageHook& session, MESSAGE_ZR_SAVERMT& m) {
        if (auto* s = store(session)) {
            std::vector<uint8_t>& block = (*s)[m.name.c_str()];
            block.assign(m.content.bytes, m.content.bytes + m.content.size);
            m.content.Clear();
        }
    });
    add<MESSAGE_ZR_LOADRMT>([store](TTerminalMessageHook& session, MESSAGE_ZR_LOADRMT& m) {
        auto* s = store(session);
        if (!s) return;
        auto it = s->find(m.name.c_str());
        if (it != s->end() && !it->second.empty()) m.content.Assign(it->second.data(), uint32_t(it->second.size()));
    });
    add<MESSAGE_ZR_DELETERMT>([store](TTerminalMessageHook& session, MESSAGE_ZR_DELETERMT& m) {
        if (auto* s = store(session)) s->erase(m.name.c_str());
    });
    add<MESSAGE_ZR_CLEARRMT>([store](TTerminalMessageHook& session, MESSAGE_ZR_CLEARRMT&) {
        if (auto* s = store(session)) s->clear();
    });
    add<MESSAGE_ZR_LISTRMT>([store](TTerminalMessageHook& session, MESSAGE_ZR_LISTRMT& m) {
        if (auto* s = store(session))
            for (const auto& entry : *s) m.names.Add(entry.first.c_str());
    });

    // ---- accepted without effect ----
    accept<MESSAGE_ZR_SETBMPOVL>();
    accept<MESSAGE_ZR_PTMENUITEMS>();
    accept<MESSAGE_ZR_GETSENHAP>();
    accept<MESSAGE_ZR_CHECKNEEDFILE>();
    accept<MESSAGE_ZR_SETCORRETOR>();
    accept<MESSAGE_ZR_DOCKONNOSHAPE>();
}
