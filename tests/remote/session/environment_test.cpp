// The session hook's environment requests through a real session against the test server: every
// request is sent by the server, read by the client and answered; the answers are decoded by the
// server's own codec with the answer's field kinds (which must use the answer up exactly) and
// compared with what the test finds out by itself (the user database, /proc, findmnt, QFontMetrics,
// the settings files, the error log, stand-in programs on PATH). Real peers: a PAM stack with the
// test's own service folder and pam_userdb database (db_load), openssl for the enciphered password,
// lighttpd and tinyproxy for the HTTP requests.
#include "sessiontest.h"

#include "lib/security.h"
#include "lib_base/binarybuffer.h"
#include "lib_base/bounds.h"
#include "lib_base/logging.h"
#include "lib_base/qtext.h"
#include "lib_base/stringz.h"
#include "platform/launch.h"
#include "platform/locale.h"
#include "platform/serverpath.h"
#include "platform/workstation.h"
#include "remote/app/inisettings.h"
#include "remote/entry/registration.h"
#include "remote/session/environment.h"
#include "remote/windows/workspace.h"
#include "tests/lib_comm/http_services.h"
#include "tests/support/childproc.h"
#include "tests/support/unavailable.h"
#include "tests/support/usercheck.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QRegularExpression>
#include <QTime>
#include <QTimer>

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>

namespace {

namespace f = ts::f;
namespace v = ts::v;
using Fields = std::vector<ts::Field>;

std::string fileText(const std::string& path) { return readAll(path); }

void writeText(const std::string& path, const std::string& text, mode_t mode = 0644) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
}

// A date serial counted from 30 December 1899 (the server's own arithmetic).
double serial(int y, int m, int d) {
    auto days = [](int y, int m, int d) {
        y -= m <= 2;
        const int era = (y >= 0 ? y : y - 399) / 400;
        const int yoe = y - era * 400;
        const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    };
    return double(days(y, m, d) - days(1899, 12, 30));
}

bool waitForFile(const std::string& path, std::chrono::milliseconds limit = 5s) {
    return pumpUntil([&] { return std::filesystem::exists(path) && !fileText(path).empty(); }, limit);
}

// ---- the exchange of a table of requests ----

struct Case {
    std::string what;
    ts::Message request;
    const char* answer;  // the answer's kinds; nullptr: the request has no answer
    std::function<void(const Fields&)> check;  // null: the answer's layout alone
};

// The server's side: after the announcement (never answered: the client keeps reading) and the
// test's go, each request in its own pack, and for a request that answers the client's 0xC16E,
// decoded by the kinds. The quit ends the session.
struct Exchanges {
    std::vector<Case> cases;
    std::vector<std::optional<Fields>> answers;
    std::vector<std::string> errors;
    std::vector<ts::Message> others;
    std::atomic<bool> go{false};
    std::atomic<bool> answered{false};  // every request has been answered or run
    std::atomic<bool> release{false};   // the test has looked: the quit may come

    explicit Exchanges(std::vector<Case> list) : cases(std::move(list)), answers(cases.size()), errors(cases.size()) {}

    // A message that is not the answer looked for; the report of another session's end (which may
    // come as late as the last request) waits for its answer.
    void other(ts::Session& session, const ts::Message& m) {
        if (m.code == wire::ZR_MDISESSIONS_REMOVE) session.sendPack({ts::Message{1, wire::ZR_RETURN, {}}});
        // the keep-alive, answered as a server does (a request may set a short pulse time)
        if (m.code == wire::ZR_PULSESERVER) session.sendPack({ts::Message{1, wire::ZR_RETURN, {f::String("OK")}}});
        others.push_back(m);
    }

    ts::Script script() {
        ts::Script s;
        s.expectHello({}, true).reply(ts::BrokerReply::accept());
        s.call("requests", [this](ts::Session& session) {
            session.timeout = 30s;
            session.next();  // the announcement
            for (int i = 0; i < 2000 && !go; ++i) std::this_thread::sleep_for(10ms);
            for (size_t i = 0; i < cases.size(); ++i) {
                const Case& c = cases[i];
                session.sendPack({c.request});
                if (!c.answer) continue;
                for (;;) {
                    ts::Received r = session.next();
                    if (r.message.code != wire::ZR_RETURN || r.message.objectId != c.request.objectId) {
                        other(session, r.message);
                        continue;
                    }
                    try {
                        answers[i] = ts::decodeFields(r.body, ts::parseKinds(c.answer));
                    } catch (const ts::CodecError& e) {
                        errors[i] = std::string(e.what()) + " in " + ts::hex(r.body);
                    }
                    break;
                }
            }
            // One more request that answers: everything before it has run. Then the test looks at
            // the session before the quit ends it.
            session.sendPack({ts::Message{1, wire::ZR_GETTEMPPATH, {}}});
            for (ts::Received r = session.next(); r.message.code != wire::ZR_RETURN; r = session.next())
                other(session, r.message);
            answered = true;
            for (int i = 0; i < 3000 && !release; ++i) std::this_thread::sleep_for(10ms);
            session.sendPack({ts::Message{1, wire::ZR_QUIT, {}}});
            while (session.nextOrClose()) {
            }
        });
        return s;
    }

    // Lets the requests go and waits for every answer; `look` runs while the session still lives;
    // then the quit, the end, the server's own result, and the answers.
    template <class Client>
    void run(Client& client, ts::Server& server, const std::function<void()>& look = {}) {
        go = true;
        EXPECT_TRUE(pumpUntil([&] { return answered.load(); }, 60s));
        if (look) look();
        release = true;
        EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, 10s));
        ts::Result r = server.wait(10s);
        EXPECT_TRUE(r.ok) << r.text();
        verify();
    }

    // After the session: every answer there, decoded and as expected.
    void verify() {
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].what);
            if (!cases[i].answer) continue;
            EXPECT_EQ(errors[i], "");
            ASSERT_TRUE(answers[i].has_value());
            if (cases[i].check) cases[i].check(*answers[i]);
        }
    }
};

ts::Message req(uint16_t code, Fields fields = {}) { return ts::Message{1, code, std::move(fields)}; }

std::vector<std::string> items(const ts::Field& field) { return field.items; }

std::string str(const QString& s) { return s.toStdString(); }

std::string hostShort() {
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    std::string h = name;
    return h.substr(0, h.find('.'));
}

std::string loginName() {
    passwd* p = ::getpwuid(::geteuid());
    return p ? p->pw_name : "";
}

// The file system type of the folder, as findmnt sees it.
std::string fsTypeOf(const std::string& folder) {
    const std::string out = folder + "/../findmnt.txt";
    childproc::run({"/usr/bin/findmnt", "-n", "-o", "FSTYPE", "--target", folder}, out, "", 10000);
    std::string t = fileText(out);
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    return t;
}

// A scratch folder with a drive C, a bin folder first on PATH and the stand-in programs.
struct Scratch {
    std::string dir;
    std::string oldPath;
    explicit Scratch(const std::string& base) : dir(base + "/scratch") {
        std::filesystem::create_directories(dir + "/drivec/perfis");
        std::filesystem::create_directories(dir + "/bin");
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (dir + "/bin:" + oldPath).c_str(), 1);
        platform::DriveTable t;
        t.set("c", dir + "/drivec");
        t.set("d", dir + "/sem-pasta");
        platform::setDriveTable(t);
    }
    ~Scratch() {
        ::setenv("PATH", oldPath.c_str(), 1);
        platform::setDriveTable(platform::DriveTable());
    }
    // A shell script that writes its folder and arguments, one per line, into `record`.
    void recorder(const std::string& path, const std::string& record) const {
        writeText(path, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > '" + record + ".tmp'\nmv '" +
                            record + ".tmp' '" + record + "'\n",
                  0755);
    }
};

// ---- every request of the table ----

TEST(EnvironmentRequests, EveryRequestIsReadAndAnsweredWithItsTablesFields) {
    registerEntryHooks();
    // the balloon on the focused widget, with the text and the lists (recorded by a shower set once
    // the client has registered the windows library's own)
    QWidget* focused = nullptr;  // made with the application
    QStringList helpShown;
    // the library managers: the slot's own maker (in-process) and the agent-based one
    TTerminalMessageHook::setAgentLibraryManagerMaker([](TTerminalMessageHook& session) {
        auto* hook = new TMessageHook(1, static_cast<TMessageHook*>(&session));
        hook->setObjectName(QStringLiteral("agente"));
        return hook;
    });
    setExecInClient({});
    // The same font, made when the answers are checked (a font starts from the application's font,
    // which a request of the table changes).
    auto fontBold = [] {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSize(12);
        f.setWeight(QFont::Bold);
        f.setItalic(false);
        f.setUnderline(false);
        return f;
    };
    const uint32_t uid = ::geteuid();
    const std::string sid = "S-1-22-1-" + std::to_string(uid);
    std::string errorLogPath;
    std::string scratchDir;

    std::vector<Case> cases = {
        // settings files
        {"profile int of the client INI", req(wire::ZR_GETPROFILEINT, {f::String("teste"), f::String("numero"), f::Int(7), f::String(""), f::Int(0)}),
         "Int", [](const Fields& a) { EXPECT_EQ(a[0], f::Int(42)); }},
        {"profile int default", req(wire::ZR_GETPROFILEINT, {f::String("teste"), f::String("falta"), f::Int(7), f::String(""), f::Int(0)}),
         "Int", [](const Fields& a) { EXPECT_EQ(a[0], f::Int(7)); }},
        {"profile text of a named INI (server path)",
         req(wire::ZR_GETPROFILESTR, {f::String("geral"), f::String("nome"), f::String("x"), f::String("C:\\PERFIS\\outro.ini"), f::Int(0)}),
         "String", [](const Fields& a) { EXPECT_EQ(a[0], f::String("Lumen")); }},
        {"profile text of a file that cannot be mapped (UNC)",
         req(wire::ZR_GETPROFILESTR, {f::String("teste"), f::String("numero"), f::String("padrao"), f::String("\\\\srv\\x.ini"), f::Int(0)}),
         "String", [](const Fields& a) { EXPECT_EQ(a[0], f::String("padrao")); }},
        {"profile write into the per-user file",
         req(wire::ZR_WRITEPROFILESTR, {f::String("teste"), f::String("escrito"), f::String("sim"), f::String("")}), "Boolean",
         [](const Fields& a) { EXPECT_EQ(a[0], f::Boolean(true)); }},
        {"profile write into a named INI",
         req(wire::ZR_WRITEPROFILESTR, {f::String("novo"), f::String("chave"), f::String("valor"), f::String("c:\\perfis\\novo.ini")}),
         "Boolean", [](const Fields& a) { EXPECT_EQ(a[0], f::Boolean(true)); }},
        {"profile write to a drive without folder",
         req(wire::ZR_WRITEPROFILESTR, {f::String("a"), f::String("b"), f::String("c"), f::String("Q:\\nada\\x.ini")}), "Boolean",
         [](const Fields& a) { EXPECT_EQ(a[0], f::Boolean(false)); }},
        {"sections", req(wire::ZR_GETSECTIONSINIFILE, {f::String("C:\\perfis\\outro.ini")}), "StringArray",
         [](const Fields& a) { EXPECT_EQ(items(a[0]), (std::vector<std::string>{"geral", "segunda"})); }},
        {"client INI path", req(wire::ZR_GETREMOTEINIFILE), "String",
         [](const Fields& a) { EXPECT_EQ(a[0].bytes, str(defaultIniPath())); }},
        // sessions (the main session's view; more in the sessions test)
        {"sessions of the main session", req(wire::ZR_GETSESSIONS), "StringArray",
         [](const Fields& a) { EXPECT_EQ(items(a[0]), std::vector<std::string>{"MAIN_THREAD"}); }},
        {"run in a session nobody has", req(wire::ZR_RUNINSESSION, {f::String("NINGUEM"), f::String("U_X()")}), "StringArray",
         [](const Fields& a) { EXPECT_TRUE(items(a[0]).empty()); }},
        {"run without return in a session nobody has", req(wire::ZR_RUNINSESSION_WITHOUT_RETURN, {f::String("NINGUEM"), f::String("U_X()")}), "", nullptr},
        {"kill the main thread", req(wire::ZR_KILLSESSION, {f::String("main_thread")}), "", nullptr},
        {"pulse time-out", req(wire::ZR_SETPULSETIMEOUT, {f::Int(90)}), nullptr, nullptr},
        {"refresh", req(wire::ZR_REFRESH), nullptr, nullptr},
        {"system refresh", req(wire::ZR_SYSREFRESH), "", nullptr},
        // date, picture, language and look
        {"century", req(wire::ZR_SETCENTURYON, {f::Boolean(true)}), nullptr, nullptr},
        {"accents", req(wire::ZR_GETSETACENTO, {f::Boolean(true)}), nullptr, nullptr},
        {"epoch", req(wire::ZR_SETEPOCH, {f::Uint(1950)}), nullptr, nullptr},
        {"date format", req(wire::ZR_SETDATEFORMAT, {f::String("dd/mm/yyyy")}), nullptr, nullptr},
        {"picture format", req(wire::ZR_SETPICTUREFORMAT, {f::Int(1)}), "", nullptr},
        {"language", req(wire::ZR_SETLANGUAGE, {f::Char('3')}), nullptr, nullptr},
        {"interface mode", req(wire::ZR_SETTHEME, {f::String("OCEAN")}), nullptr, nullptr},
        {"flat controls", req(wire::ZR_SETFLATCONTROLS, {f::Boolean(true)}), nullptr, nullptr},
        {"style number", req(wire::ZR_SETSTYLE2, {f::Int(2)}), nullptr, nullptr},
        {"style sheet", req(wire::ZR_SETCSS, {f::String("QLabel { color: red; }")}), nullptr, nullptr},
        {"default caption", req(wire::ZR_SETDEFAULTWINDOWCAPTION, {f::String("Janela")}), nullptr, nullptr},
        {"default font", req(wire::ZR_SETDEFAULTFONT, {f::String("DejaVu Sans"), f::Boolean(true), f::Boolean(true), f::Boolean(false), f::Int(99), f::Int(-15)}),
         nullptr, nullptr},
        {"image dictionary", req(wire::ZR_SETIMGDICT, {f::String("TGET_F3_CALC"), f::String("MinhaCalc")}), nullptr, nullptr},
        {"folder key", req(wire::ZR_4GLSETFOLDERKEY, {f::Int(3), f::String("Pasta")}), "Boolean",
         [](const Fields& a) { EXPECT_EQ(a[0], f::Boolean(false)); }},
        {"program text", req(wire::ZR_SETVERSIONLIB, {f::String("ZUD_12")}), nullptr, nullptr},
        // fonts and measurement
        {"font list", req(wire::ZR_GETFONTLIST), "StringArray",
         [](const Fields& a) {
             std::vector<std::string> expected;
             for (const QString& family : QFontDatabase::families()) expected.push_back(fromQString(family).c_str());
             EXPECT_EQ(items(a[0]), expected);
         }},
        {"font height", req(wire::ZR_GETFONTPIXHEIGHT, {f::String("DejaVu Sans"), f::Int(12), f::Boolean(true), f::Boolean(false), f::Boolean(false)}),
         "Int", [&](const Fields& a) { EXPECT_EQ(a[0], f::Int(QFontMetrics(fontBold()).height())); }},
        {"character widths", req(wire::ZR_GETFONTPIXSIZES, {f::String("DejaVu Sans"), f::Int(12), f::Boolean(true), f::Boolean(false), f::Boolean(false)}),
         "BinaryBuffer",
         [&](const Fields& a) {
             ASSERT_EQ(a[0].bytes.size(), 1020u);
             const QFontMetrics metrics(fontBold());
             for (int c = 1; c <= 255; ++c) {
                 const char byte = char(c);
                 const int expected = metrics.horizontalAdvance(toQString(&byte, 1));
                 const auto* p = reinterpret_cast<const unsigned char*>(a[0].bytes.data()) + (c - 1) * 4;
                 EXPECT_EQ(int(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24), expected) << c;
             }
         }},
        {"field width", req(wire::ZR_CALCFIELDSIZE, {f::String("DejaVu Sans"), f::Boolean(false), f::Boolean(true), f::Boolean(false), f::Int(-14), f::String("Largura")}),
         "Int",
         [](const Fields& a) {
             QFont font(QStringLiteral("DejaVu Sans"));
             font.setWeight(QFont::Normal);
             font.setItalic(true);
             font.setUnderline(false);
             font.setPixelSize(14);
             EXPECT_EQ(a[0], f::Int(QFontMetrics(font).horizontalAdvance(QStringLiteral("Largura"))));
         }},
        {"colour parts, opaque", req(wire::ZR_COLOR2RGB, {f::Int(0x00FF8040)}), "VariantList",
         [](const Fields& a) { EXPECT_EQ(a[0].variants, (std::vector<ts::Variant>{v::N(64), v::N(128), v::N(255), v::N(255)})); }},
        {"colour parts, alpha", req(wire::ZR_COLOR2RGB, {f::Int(int32_t(0x80FF8040u))}), "VariantList",
         [](const Fields& a) { EXPECT_EQ(a[0].variants, (std::vector<ts::Variant>{v::N(64), v::N(128), v::N(255), v::N(128)})); }},
        // workstation
        {"temporary folder", req(wire::ZR_GETTEMPPATH), "String",
         [](const Fields& a) {
             EXPECT_TRUE(std::filesystem::is_directory(a[0].bytes)) << a[0].bytes;
             EXPECT_EQ(a[0].bytes.back(), '/');
         }},
        {"client folder", req(wire::ZR_GETCLIENTDIR), "String",
         [](const Fields& a) {
             EXPECT_EQ(a[0].bytes, std::filesystem::read_symlink("/proc/self/exe").parent_path().string());
         }},
        {"user", req(wire::ZR_USERLOGED), "String", [](const Fields& a) { EXPECT_EQ(a[0].bytes, loginName()); }},
        {"user SID", req(wire::ZR_USERCLSID), "String", [&](const Fields& a) { EXPECT_EQ(a[0].bytes, sid); }},
        {"computer name (no single sign-on library)", req(wire::ZR_COMPUTERNAME), "String",
         [](const Fields& a) { EXPECT_EQ(a[0].bytes, ""); }},
        {"SID of the user", req(wire::ZR_GETUSERFROMSID, {f::String(sid)}), "String String Boolean",
         [](const Fields& a) {
             EXPECT_EQ(a, (Fields{f::String(hostShort()), f::String(loginName()), f::Boolean(true)}));
         }},
        {"SID of no user here", req(wire::ZR_GETUSERFROMSID, {f::String("S-1-5-18")}), "String String Boolean",
         [](const Fields& a) { EXPECT_EQ(a, (Fields{f::String(""), f::String(""), f::Boolean(false)})); }},
        {"not a SID", req(wire::ZR_GETUSERFROMSID, {f::String("S-1-x")}), "String String Boolean",
         [](const Fields& a) { EXPECT_EQ(a[2], f::Boolean(false)); }},
        {"nine entries", req(wire::ZR_GETRMTINFO), "StringArray",
         [](const Fields& a) {
             const std::vector<std::string> e = items(a[0]);
             ASSERT_EQ(e.size(), 9u);
             EXPECT_EQ(e[0], hostShort().substr(0, 32));
             EXPECT_FALSE(e[1].empty());
             utsname u{};
             ::uname(&u);
             EXPECT_EQ(e[2], u.release);
             std::ifstream mem("/proc/meminfo");
             std::string key;
             long long kib = 0;
             mem >> key >> kib;
             EXPECT_EQ(key, "MemTotal:");
             EXPECT_EQ(e[3], std::to_string(kib / 1024));
             EXPECT_EQ(e[4], std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)));
             EXPECT_TRUE(e[5] == "Fail" || QRegularExpression(QStringLiteral("^\\d+ MHZ$")).match(QString::fromStdString(e[5])).hasMatch()) << e[5];
             EXPECT_FALSE(e[6].empty());
             EXPECT_EQ(e[7], "00000416");  // pt_BR, set by the test
             EXPECT_EQ(e[8], "");
         }},
        {"date", req(wire::ZR_GETRMTDATE), "Datetime",
         [](const Fields& a) {
             const QDate d = QDate::currentDate();
             EXPECT_EQ(a[0], f::Datetime(serial(d.year(), d.month(), d.day())));
         }},
        {"time", req(wire::ZR_GETRMTTIME), "String",
         [](const Fields& a) {
             const QTime t = QTime::fromString(QString::fromStdString(a[0].bytes), QStringLiteral("HH:mm:ss"));
             ASSERT_TRUE(t.isValid()) << a[0].bytes;
             EXPECT_LT(std::abs(t.secsTo(QTime::currentTime())), 120);
         }},
        {"one screen", req(wire::ZR_GETSCREENRES), "VariantList", [](const Fields& a) { EXPECT_TRUE(a[0].variants.empty()); }},
        {"drives", req(wire::ZR_LISTDRIVES), "StringArray StringArray",
         [&](const Fields& a) {
             EXPECT_EQ(items(a[0]), (std::vector<std::string>{"C:\\", "D:\\"}));
             const std::string type = fsTypeOf(scratchDir + "/drivec");
             const std::string expected = type == "tmpfs" || type == "ramfs" ? "6" : type == "nfs" || type == "nfs4" || type == "cifs" ? "4" : "3";
             EXPECT_EQ(items(a[1]), (std::vector<std::string>{expected, "1"})) << type;
         }},
        {"build text", req(wire::ZR_GETLUMENFRONTBUILD), "String",
         [](const Fields& a) {
             const QString t = QString::fromStdString(a[0].bytes);
             ASSERT_TRUE(t.startsWith(QStringLiteral("7.00.131227A-"))) << a[0].bytes;
             EXPECT_TRUE(QDate::fromString(t.mid(13), QStringLiteral("yyyyMMdd")).isValid()) << a[0].bytes;
         }},
        {"exec in client without runner", req(wire::ZR_EXECINCLIENT, {f::Int(5), f::BinaryBufferList({"abc"})}), "StringArray",
         [](const Fields& a) { EXPECT_TRUE(items(a[0]).empty()); }},
        {"error log", req(wire::ZR_GETREMOTEERRORLOG), "StringArray",
         [&](const Fields& a) {
             const std::vector<std::string> lines = items(a[0]);
             std::string all;
             for (const std::string& l : lines) all += l + "\n";
             EXPECT_NE(all.find("primeira falha"), std::string::npos) << all;
             EXPECT_NE(all.find("segunda falha"), std::string::npos) << all;
             EXPECT_FALSE(std::filesystem::exists(errorLogPath));
         }},
        {"companion", req(wire::ZR_HASVVSPEAK), "Boolean", [](const Fields& a) { EXPECT_EQ(a[0], f::Boolean(false)); }},
        // programs, windows and tools
        {"missing program", req(wire::ZR_WINEXEC, {f::String("programa_que_nao_existe.exe"), f::Int(1)}), "Int",
         [](const Fields& a) { EXPECT_EQ(a[0], f::Int(2)); }},
        {"missing folder", req(wire::ZR_WINEXEC, {f::String("\"C:\\nao existe\\prog.exe\" a"), f::Int(1)}), "Int",
         [](const Fields& a) { EXPECT_EQ(a[0], f::Int(3)); }},
        {"calculator", req(wire::ZR_CALCULATOR), "", nullptr},
        {"a URL", req(wire::ZR_SHELLEXECUTE, {f::String("open"), f::String("https://exemplo.com.br/a b"), f::String(""), f::String(""), f::Int(1)}),
         "Int", [](const Fields& a) { EXPECT_EQ(a[0], f::Int(42)); }},
        {"a missing document", req(wire::ZR_SHELLEXECUTE, {f::String("open"), f::String("C:\\perfis\\falta.pdf"), f::String(""), f::String(""), f::Int(1)}),
         "Int", [](const Fields& a) { EXPECT_EQ(a[0], f::Int(2)); }},
        {"a document in a missing folder", req(wire::ZR_SHELLEXECUTE, {f::String("open"), f::String("C:\\falta\\x.pdf"), f::String(""), f::String(""), f::Int(1)}),
         "Int", [](const Fields& a) { EXPECT_EQ(a[0], f::Int(3)); }},
        {"agent library manager", req(wire::ZR_ROZAVADAVIRA, {f::Boolean(true), f::Boolean(false), f::String(""), f::Int(0)}), nullptr, nullptr},
        {"user check, undecipherable", req(wire::ZR_ADUSERVALID, {f::String(""), f::String("ninguem"), f::String("zz")}), "Boolean",
         [](const Fields& a) { EXPECT_EQ(a[0], f::Boolean(false)); }},
        {"clipboard", req(wire::ZR_COPYTOCLIPBOARD, {f::String("copiado")}), nullptr, nullptr},
        {"companion text", req(wire::ZR_VVSPEAK, {f::String("oi")}), nullptr, nullptr},
        {"help balloon", req(wire::ZR_SHOWHELPCPO, {f::String("ajuda"), f::StringList({"a"}), f::StringList({"b", "c"})}), "", nullptr},
        {"bring to front", req(wire::ZR_APPBRINGTOFRONT), "", nullptr},
        {"foreground", req(wire::ZR_APPLICATION_FOREGROUND), "", nullptr},
        {"wait cursor", req(wire::ZR_CURSORWAIT), "", nullptr},
        {"arrow", req(wire::ZR_CURSORARROW), "", nullptr},
        {"arrow without a cursor set", req(wire::ZR_CURSORARROW), "", nullptr},
        {"wait cursor again", req(wire::ZR_CURSORWAIT), "", nullptr},
        {"beep", req(wire::ZR_TONE, {f::Int(440), f::Int(100)}), "Boolean", [](const Fields& a) { EXPECT_EQ(a[0], f::Boolean(true)); }},
        // the remote store
        {"store", req(wire::ZR_SAVERMT, {f::String("bloco"), f::BinaryBuffer("um")}), nullptr, nullptr},
        {"store again", req(wire::ZR_SAVERMT, {f::String("bloco"), f::BinaryBuffer(std::string("do\0is", 5))}), nullptr, nullptr},
        {"store another", req(wire::ZR_SAVERMT, {f::String("a"), f::BinaryBuffer("x")}), nullptr, nullptr},
        {"load", req(wire::ZR_LOADRMT, {f::String("bloco")}), "BinaryBuffer",
         [](const Fields& a) { EXPECT_EQ(a[0].bytes, std::string("do\0is", 5)); }},
        {"load a missing key", req(wire::ZR_LOADRMT, {f::String("nada")}), "BinaryBuffer", [](const Fields& a) { EXPECT_EQ(a[0].bytes, ""); }},
        {"list", req(wire::ZR_LISTRMT), "StringArray", [](const Fields& a) { EXPECT_EQ(items(a[0]), (std::vector<std::string>{"a", "bloco"})); }},
        {"delete", req(wire::ZR_DELETERMT, {f::String("a")}), nullptr, nullptr},
        {"list after delete", req(wire::ZR_LISTRMT), "StringArray", [](const Fields& a) { EXPECT_EQ(items(a[0]), std::vector<std::string>{"bloco"}); }},
        {"clear", req(wire::ZR_CLEARRMT), nullptr, nullptr},
        {"list after clear", req(wire::ZR_LISTRMT), "StringArray", [](const Fields& a) { EXPECT_TRUE(items(a[0]).empty()); }},
        // accepted without effect
        {"overlay", req(wire::ZR_SETBMPOVL, {f::String("img"), f::Int(1)}), nullptr, nullptr},
        {"menu items", req(wire::ZR_PTMENUITEMS, {f::Int(1), f::Stream("xyz")}), nullptr, nullptr},
        {"senhap", req(wire::ZR_GETSENHAP, {f::String("a"), f::String("b"), f::String("c")}), "String", [](const Fields& a) { EXPECT_EQ(a[0].bytes, ""); }},
        {"need file", req(wire::ZR_CHECKNEEDFILE, {f::String("f"), f::Uint(1)}), "Boolean", [](const Fields& a) { EXPECT_EQ(a[0], f::Boolean(false)); }},
        {"corrector", req(wire::ZR_SETCORRETOR, {f::String("a"), f::String("b")}), "Boolean", [](const Fields& a) { EXPECT_EQ(a[0], f::Boolean(false)); }},
        {"dock", req(wire::ZR_DOCKONNOSHAPE, {f::HandleC(5), f::String("t")}), "Boolean Coords Coords",
         [](const Fields& a) { EXPECT_EQ(a, (Fields{f::Boolean(false), f::Coords(0), f::Coords(0)})); }},
        // the last: the language letter decides texts from now on
        {"program language", req(wire::ZR_PROGLANGUAGE, {f::Int(2)}), nullptr, nullptr},
    };
    Exchanges exchanges(std::move(cases));
    ts::Server server(exchanges.script());
    server.start();
    SessionClient client(server.port(), "[teste]\nnumero=42\n");
    ASSERT_NE(client.session, nullptr);
    setHelpBalloonShower([&](TTerminalMessageHook&, QWidget* w, const QString& text, const QStringList& l1, const QStringList& l2) {
        helpShown << (w == focused ? QStringLiteral("focused") : QStringLiteral("other")) << text << l1 << l2;
    });
    TApplication* app = client.app->app.get();
    Scratch scratch(client.env.dir);
    scratchDir = scratch.dir;
    writeText(scratch.dir + "/drivec/perfis/outro.ini", "[geral]\r\nnome=Lumen\r\n[segunda]\r\nx=1\r\n");
    scratch.recorder(scratch.dir + "/bin/xdg-open", scratch.dir + "/xdg-open.txt");
    scratch.recorder(scratch.dir + "/calculadora", scratch.dir + "/calc.txt");
    app->iniSettings()->writeUserValue(QStringLiteral("config"), QStringLiteral("calculator"),
                                       QString::fromStdString(scratch.dir + "/calculadora"));
    auto focusedWidget = std::make_unique<QWidget>();
    focused = focusedWidget.get();
    app->setFocusedWidget(focused);
    app->writeErrorLog("primeira falha");
    app->writeErrorLog("segunda falha");
    errorLogPath = app->errorLogFileName();
    ASSERT_TRUE(std::filesystem::exists(errorLogPath));
    const std::string oldLcAll = std::getenv("LC_ALL") ? std::getenv("LC_ALL") : "";
    ::setenv("LC_ALL", "pt_BR.UTF-8", 1);
    // what the requests without answer changed, while the session lives
    exchanges.run(client, server, [&] {
        if (oldLcAll.empty()) ::unsetenv("LC_ALL");
        else ::setenv("LC_ALL", oldLcAll.c_str(), 1);
        TTerminalMessageHook* s = client.session;
        EXPECT_EQ(app->iniSettings()->readString(QStringLiteral("teste"), QStringLiteral("escrito")), QStringLiteral("sim"));
        EXPECT_NE(fileText(str(app->iniSettings()->userFilePath())).find("escrito"), std::string::npos);
        EXPECT_NE(fileText(scratch.dir + "/drivec/perfis/novo.ini").find("chave = valor"), std::string::npos);
        EXPECT_EQ(s->dateSettings().flags & (TDateSettings::Century | TDateSettings::Accents), TDateSettings::Century | TDateSettings::Accents);
        EXPECT_EQ(s->dateSettings().epoch, 1950);
        EXPECT_EQ(s->dateSettings().dateFormat, QStringLiteral("dd/mm/yyyy"));
        EXPECT_EQ(s->dateSettings().pictureFormat, 1);
        EXPECT_EQ(platform::uiLanguage(), platform::UiLanguage::English);
        platform::clearUiLanguage();
        EXPECT_EQ(app->interfaceMode(), QStringLiteral("OCEAN"));
        EXPECT_EQ(app->themeId(), 1);
        EXPECT_EQ(app->styleSheet(), QStringLiteral("QLabel { color: red; }"));
        EXPECT_EQ(s->defaultCaption(), QStringLiteral("Janela"));
        const QFont font = QApplication::font();
        EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(font.pixelSize(), 15);
        EXPECT_TRUE(font.bold());
        EXPECT_TRUE(font.italic());
        EXPECT_FALSE(font.underline());
        EXPECT_EQ(app->sessionTexts()[QStringLiteral("tget_f3_calc")], QStringLiteral("minhacalc"));
        EXPECT_EQ(s->folderKeys()[3], QStringLiteral("Pasta"));
        EXPECT_EQ(app->currentProgram(), QStringLiteral("ZUD_12"));
        EXPECT_EQ(app->programLanguage(), 2);
        EXPECT_TRUE(s->libraryAgent());
        EXPECT_TRUE(s->libraryAgentOption());
        EXPECT_EQ(brandLetter(), 'B');  // the program's file name "lumenfront"
        EXPECT_EQ(TTerminalMessageHook::libraryAgentBaseName(), QStringLiteral("rozavadavira"));
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("copiado"));
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QApplication::restoreOverrideCursor();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(helpShown, (QStringList{QStringLiteral("focused"), QStringLiteral("ajuda"), QStringLiteral("a"),
                                          QStringLiteral("b"), QStringLiteral("c")}));
        ASSERT_NE(s->subHook(TTerminalMessageHook::LibraryManager), nullptr);
        EXPECT_EQ(s->subHook(TTerminalMessageHook::LibraryManager)->objectName(), QStringLiteral("agente"));
    });
    // the stand-ins: xdg-open with the URL; the calculator of the settings, in its folder
    ASSERT_TRUE(waitForFile(scratch.dir + "/xdg-open.txt"));
    const std::string opened = fileText(scratch.dir + "/xdg-open.txt");
    EXPECT_EQ(opened.substr(opened.find('\n') + 1), "https://exemplo.com.br/a b\n");
    ASSERT_TRUE(waitForFile(scratch.dir + "/calc.txt"));
    EXPECT_EQ(fileText(scratch.dir + "/calc.txt"), scratch.dir + "\n");
    // the command without runner: ERR0007 with its number
    pumpFor(100ms);
    ASSERT_EQ(client.boxes.boxes.size(), 1u);
    EXPECT_TRUE(client.boxes.boxes[0].text.startsWith(
        QStringLiteral("ERR0007: Erro interno no plugin executado pela função ExecInClient() Função 5.")))
        << str(client.boxes.boxes[0].text);
    setHelpBalloonShower({});
    TTerminalMessageHook::setAgentLibraryManagerMaker({});
}


// ---- sessions ----

// The server of a second session: the announcement is answered (the session idles, and speaks
// only when it sends), then `serve`.
ts::Script otherSessionScript(std::function<void(ts::Session&)> serve) {
    ts::Script s;
    s.expectHello({}, true).reply(ts::BrokerReply::accept());
    s.call("other", [serve](ts::Session& session) {
        session.timeout = 30s;
        session.next();  // the announcement
        session.sendPack({ts::Message{1, wire::ZR_RETURN, {}}});
        serve(session);
    });
    return s;
}

// The second session "OUTRA" against its own server (the port the application names next).
TTerminalMessageHook* startOther(SessionClient& client, const ts::Server& server) {
    (*client.app)->setPort(server.port());
    return client.terminal->createSession(QStringLiteral("OUTRA"), QStringLiteral("Y"), {}, nullptr, false, nullptr,
                                          nullptr);
}

// Two sessions: the main one lists the sessions, runs expressions in the other through its
// execInServer, shares the remote store with it and ends it with ZR_KILLSESSION (its workspace
// - the real workspace hook of that session asks its server to close the workspace - and as an MDI
// session it reports the close to its own server).
TEST(EnvironmentRequests, SessionsListRunAndKillAcrossTwoSessionsWithOneStore) {
    std::vector<Case> mainCases = {
        {"store", req(wire::ZR_SAVERMT, {f::String("comum"), f::BinaryBuffer("abc")}), nullptr, nullptr},
        {"stored", req(wire::ZR_LISTRMT), "StringArray",
         [](const Fields& a) { EXPECT_EQ(items(a[0]), std::vector<std::string>{"comum"}); }},
        {"list", req(wire::ZR_GETSESSIONS), "StringArray",
         [](const Fields& a) {
             EXPECT_EQ(items(a[0]), (std::vector<std::string>{"MAIN_THREAD", "OUTRA"}));
         }},
        {"run", req(wire::ZR_RUNINSESSION, {f::String("outra"), f::String("U_SOMA(1)")}), "StringArray",
         [](const Fields& a) {
             EXPECT_EQ(items(a[0]), (std::vector<std::string>{"2", "ok"}));
         }},
        {"run without return",
         req(wire::ZR_RUNINSESSION_WITHOUT_RETURN, {f::String("OUTRA"), f::String("U_LOG()")}), "", nullptr},
        {"kill", req(wire::ZR_KILLSESSION, {f::String("Outra")}), "", nullptr},
    };
    Exchanges main(std::move(mainCases));
    // the other server: its announcement answered, then two evaluations; inside the second it asks
    // its own requests (an MDI session; the store the main session filled); then the close report
    Fields otherSessions, otherLoad;
    std::vector<std::pair<uint16_t, Fields>> workspaceCloses;
    std::vector<std::string> evaluated;
    std::atomic<bool> otherDone{false};
    ts::Script otherScript = otherSessionScript([&](ts::Session& session) {
        auto ask = [&](const ts::Message& m, const char* kinds) {
            session.sendPack({m});
            for (;;) {
                ts::Received r = session.next();
                if (r.message.code == wire::ZR_RETURN) return ts::decodeFields(r.body, ts::parseKinds(kinds));
            }
        };
        for (const std::vector<std::string>& answer : {std::vector<std::string>{"2", "ok"}, std::vector<std::string>{"x"}}) {
            ts::Received r = session.next();
            while (r.message.code != wire::ZR_EXECINSERVER) r = session.next();
            evaluated.push_back(ts::decodeFields(r.body, ts::parseKinds("String"))[0].bytes);
            if (evaluated.size() == 2) {
                otherSessions = ask(req(wire::ZR_GETSESSIONS), "StringArray");
                otherLoad = ask(req(wire::ZR_LOADRMT, {f::String("comum")}), "BinaryBuffer");
            }
            session.sendPack({ts::Message{1, wire::ZR_RETURN, {f::StringList(answer)}}});
        }
        while (workspaceCloses.size() < 2) {
            ts::Received r = session.next();
            if (r.message.code != wire::ZR_WORKSPACECLOSE) continue;
            workspaceCloses.emplace_back(r.message.objectId, ts::decodeFields(r.body, ts::parseKinds("Boolean")));
            session.sendPack(
                {ts::Message{r.message.objectId, wire::ZR_RETURN, {}}}); // answered as a server does
        }
        otherDone = true;
        while (session.nextOrClose()) {
        }
    });
    ts::Server mainServer(main.script());
    mainServer.start();
    ts::Server otherServer(std::move(otherScript));
    otherServer.start();
    SessionClient client(mainServer.port());
    ASSERT_NE(client.session, nullptr);
    TTerminalMessageHook* other = startOther(client, otherServer);
    ASSERT_NE(other, nullptr);
    auto* workspace = new TWorkspaceHook(77, nullptr, other);
    ASSERT_EQ(other->workspaceHook(), workspace);
    other->setMdiMainObject(new QObject);
    main.run(client, mainServer, [&] {
        EXPECT_TRUE(pumpUntil([&] { return otherDone.load(); }, 10s));
        client.terminal->removeSession(2);
    });
    ts::Result o = otherServer.wait(10s);
    EXPECT_TRUE(o.ok) << o.text();
    EXPECT_EQ(evaluated, (std::vector<std::string>{"U_SOMA(1)", "U_LOG()"}));
    ASSERT_EQ(otherSessions.size(), 1u);
    EXPECT_TRUE(otherSessions[0].items.empty());  // not the main session
    ASSERT_EQ(otherLoad.size(), 1u);
    EXPECT_EQ(otherLoad[0].bytes, "abc");
    // the workspace's own request first, then the session's
    const std::vector<std::pair<uint16_t, Fields>> closes = {{77, Fields{f::Boolean(true)}}, {1, Fields{f::Boolean(true)}}};
    EXPECT_EQ(workspaceCloses, closes);
}

// The session asked to evaluate ends while the main session waits for it: the main session
// answers an empty list and goes on (the wait never touches the ended session).
TEST(EnvironmentRequests, RunInASessionThatEndsMeanwhileAnswersEmpty) {
    std::vector<Case> mainCases = {
        {"run", req(wire::ZR_RUNINSESSION, {f::String("OUTRA"), f::String("U_X()")}), "StringArray",
         [](const Fields& a) { EXPECT_TRUE(items(a[0]).empty()); }},
        {"list afterwards", req(wire::ZR_GETSESSIONS), "StringArray",
         [](const Fields& a) { EXPECT_EQ(items(a[0]), std::vector<std::string>{"MAIN_THREAD"}); }},
    };
    Exchanges main(std::move(mainCases));
    ts::Script otherScript = otherSessionScript([](ts::Session& session) {
        session.next();  // the evaluation: the server goes away instead of answering
        session.close();
    });
    ts::Server mainServer(main.script());
    mainServer.start();
    ts::Server otherServer(std::move(otherScript));
    otherServer.start();
    SessionClient client(mainServer.port());
    ASSERT_NE(client.session, nullptr);
    ASSERT_NE(startOther(client, otherServer), nullptr);
    main.run(client, mainServer);
}

// ---- the user check through PAM ----

using usercheck::encipher;

TEST(EnvironmentRequests, UserCheckAgainstAPamServiceOfTheTestsOwn) {
    httpservices::Folder dir;
    // the module in the system's PAM folder (of whatever architecture)
    bool module = false;
    for (const char* base : {"/lib", "/usr/lib", "/lib64", "/usr/lib64"}) {
        std::error_code ec;
        module = module || std::filesystem::exists(std::string(base) + "/security/pam_userdb.so", ec);
        for (const auto& entry : std::filesystem::directory_iterator(base, ec))
            module = module || std::filesystem::exists(entry.path() / "security/pam_userdb.so", ec);
    }
    const std::string dbLoad = httpservices::findProgram("db_load");
    if (dbLoad.empty() || !module) {
        LF_UNAVAILABLE("pam_userdb or db_load (db-util) is not installed");
    }
    // the database of users (key, then value) and the service that checks against it
    writeText(dir / "users.txt", "maria\nsegredo 1\n");
    if (childproc::run({dbLoad, "-T", "-t", "hash", "-f", dir / "users.txt", dir / "usuarios.db"}, dir / "db.log", "", 10000) != 0) {
        LF_UNAVAILABLE("db_load failed: " + fileText(dir / "db.log"));
    }
    writeText(dir / "pam.d/lumenteste", "auth required pam_userdb.so db=" + (dir / "usuarios") +
                                            " crypt=none\naccount required pam_permit.so\n");
    std::string error;
    const std::string right = encipher(dir.path, "segredo 1", error);
    const std::string wrong = encipher(dir.path, "segredo 2", error);
    if (!error.empty()) LF_UNAVAILABLE(error);
    const std::string computer = hostShort();
    std::vector<Case> cases = {
        {"right password", req(wire::ZR_ADUSERVALID, {f::String(""), f::String("maria"), f::String(right)}),
         "Boolean", [](const Fields& a) { EXPECT_EQ(a[0], f::Boolean(true)); }},
        {"this computer as domain",
         req(wire::ZR_ADUSERVALID, {f::String(computer), f::String("maria"), f::String(right)}), "Boolean",
         [](const Fields& a) { EXPECT_EQ(a[0], f::Boolean(true)); }},
        {"wrong password", req(wire::ZR_ADUSERVALID, {f::String(""), f::String("maria"), f::String(wrong)}),
         "Boolean", [](const Fields& a) { EXPECT_EQ(a[0], f::Boolean(false)); }},
        {"undecipherable",
         req(wire::ZR_ADUSERVALID, {f::String(""), f::String("maria"), f::String("0011223344556677")}),
         "Boolean", [](const Fields& a) { EXPECT_EQ(a[0], f::Boolean(false)); }},
        {"another domain",
         req(wire::ZR_ADUSERVALID, {f::String("EMPRESA"), f::String("maria"), f::String(right)}), "Boolean",
         [](const Fields& a) { EXPECT_EQ(a[0], f::Boolean(false)); }},
        {"unknown user", req(wire::ZR_ADUSERVALID, {f::String(""), f::String("jose"), f::String(right)}),
         "Boolean", [](const Fields& a) { EXPECT_EQ(a[0], f::Boolean(false)); }},
    };
    Exchanges exchanges(std::move(cases));
    ts::Server server(exchanges.script());
    server.start();
    SessionClient client(server.port(), "[security]\npamservice=lumenteste\npamconfdir=" + (dir / "pam.d") + "\n");
    ASSERT_NE(client.session, nullptr);
    TApplication* app = client.app->app.get();
    app->clientLog()->Open(true);  // the client log with its protocol trace
    exchanges.run(client, server);
    // no password, clear or enciphered, in the logs
    const std::string logText = fileText(app->getTempDir(false) + "dorazuvurizazuv.iru");
    EXPECT_NE(logText.find("ZR_ADUSERVALID"), std::string::npos);  // the log is the one written
    for (const std::string& secret : {std::string("segredo"), right, wrong})
        EXPECT_EQ(logText.find(secret), std::string::npos) << secret;
    EXPECT_FALSE(app->errorLogExists());
}

// ---- programs ----

TEST(EnvironmentRequests, ProgramsStartFromQuotedPathsAndTheShellOpensDocumentsAndUrls) {
    std::vector<Case> cases = {
        {"a quoted path with blanks",
         req(wire::ZR_WINEXEC,
             {f::String("\"C:\\Com Espaco\\meu prog.exe\" \"um arg\" dois\\\"tres"), f::Int(1)}),
         "Int", [](const Fields& a) { EXPECT_EQ(a[0], f::Int(0)); }},
        {"not a program", req(wire::ZR_WINEXEC, {f::String("C:\\perfis\\dados.txt"), f::Int(1)}), "Int",
         [](const Fields& a) { EXPECT_EQ(a[0], f::Int(5)); }},
        {"a program with expanded parameters",
         req(wire::ZR_SHELLEXECUTE,
             {f::String("open"), f::String("C:\\com espaco\\OUTRO.EXE"),
              f::String("\"%LF_AMBIENTE%\" %NAO_EXISTE%"), f::String("C:\\perfis"), f::Int(1)}),
         "Int", [](const Fields& a) { EXPECT_EQ(a[0], f::Int(42)); }},
        {"a document",
         req(wire::ZR_SHELLEXECUTE, {f::String("open"), f::String("C:\\perfis\\dados.txt"), f::String(""),
                                     f::String(""), f::Int(1)}),
         "Int", [](const Fields& a) { EXPECT_EQ(a[0], f::Int(42)); }},
        {"a local command",
         req(wire::ZR_EXECINCLIENT, {f::Int(1), f::BinaryBufferList({"um", std::string("d\0s", 3)})}),
         "StringArray",
         [](const Fields& a) {
             EXPECT_EQ(items(a[0]), (std::vector<std::string>{"1", "um", "3"}));
         }},
        {"a local command that fails", req(wire::ZR_EXECINCLIENT, {f::Int(9), f::BinaryBufferList({})}),
         "StringArray", [](const Fields& a) { EXPECT_TRUE(items(a[0]).empty()); }},
    };
    // the local services' runner: command 1 answers its number and the buffers' texts or sizes
    setExecInClient([](TTerminalMessageHook&, int command, const tBinaryList& buffers) {
        if (command != 1) throw std::runtime_error("falhou");
        QStringList out{QString::number(command)};
        for (int i = 0; i < buffers.Count(); ++i) {
            const tBinaryBuffer* b = buffers[i];
            // a received block keeps one terminating byte beyond its bytes
            const QByteArray bytes(reinterpret_cast<const char*>(b->Data()), b->Length() - 1);
            out << (bytes.contains('\0') ? QString::number(bytes.size()) : QString::fromLatin1(bytes));
        }
        return out;
    });
    Exchanges exchanges(std::move(cases));
    ts::Server server(exchanges.script());
    server.start();
    SessionClient client(server.port());
    ASSERT_NE(client.session, nullptr);
    Scratch scratch(client.env.dir);
    const std::string folder = scratch.dir + "/drivec/Com Espaco";
    scratch.recorder(folder + "/meu prog", scratch.dir + "/prog1.txt");
    scratch.recorder(folder + "/outro", scratch.dir + "/prog2.txt");
    writeText(scratch.dir + "/drivec/perfis/dados.txt", "dados");
    scratch.recorder(scratch.dir + "/bin/xdg-open", scratch.dir + "/xdg-open.txt");
    ::setenv("LF_AMBIENTE", "valor do ambiente", 1);
    exchanges.run(client, server);
    ::unsetenv("LF_AMBIENTE");
    // the program ran in its folder with the arguments split as Windows splits them; the shell's
    // program in the folder given, with the variables expanded
    ASSERT_TRUE(waitForFile(scratch.dir + "/prog1.txt"));
    EXPECT_EQ(fileText(scratch.dir + "/prog1.txt"), folder + "\num arg\ndois\"tres\n");
    ASSERT_TRUE(waitForFile(scratch.dir + "/prog2.txt"));
    EXPECT_EQ(fileText(scratch.dir + "/prog2.txt"), scratch.dir + "/drivec/perfis\nvalor do ambiente\n%NAO_EXISTE%\n");
    ASSERT_TRUE(waitForFile(scratch.dir + "/xdg-open.txt"));
    const std::string opened = fileText(scratch.dir + "/xdg-open.txt");
    EXPECT_EQ(opened.substr(opened.find('\n') + 1), scratch.dir + "/drivec/perfis/dados.txt\n");
    // the failing command: ERR0007 with its number, as a remote exception
    setExecInClient({});
    pumpFor(100ms);
    ASSERT_EQ(client.boxes.boxes.size(), 1u);
    EXPECT_TRUE(client.boxes.boxes[0].text.startsWith(
        QStringLiteral("ERR0007: Erro interno no plugin executado pela função ExecInClient() Função 9.")))
        << str(client.boxes.boxes[0].text);
}

// A program waited for: the event loop goes on meanwhile (a timer fires) and the call returns only
// once the program has ended.
// The profile reads' repeat time is the server's: 2147483647 ms (24.8 days of reads every 5 ms)
// ends at the bound, -1 and 0 read once, and the window goes on repainting meanwhile; a question
// sent after them is answered. Each answer comes within the bound (the wait limit is the bound plus
// the exchange on a loaded machine).
TEST(EnvironmentRequests, ProfileReadsEndWithinTheirBoundWhileTheWindowRepaints) {
    using Clock = std::chrono::steady_clock;
    struct Read {
        const char* what;
        bool text;
        int32_t wait;
    };
    const Read reads[] = {{"int, the longest wait", false, 2147483647}, {"text, the longest wait", true, 2147483647},
                          {"int, -1", false, -1},                       {"text, -1", true, -1},
                          {"int, 0", false, 0},                         {"text, 0", true, 0}};
    constexpr size_t kReads = std::size(reads);
    const auto limit = std::chrono::milliseconds(lfbounds::kMaxProfileWaitMs) + 5s;
    std::vector<Fields> answers(kReads + 1);
    std::vector<Clock::time_point> sentAt(kReads), answeredAt(kReads);
    std::atomic<bool> done{false};
    ts::Script script;
    script.expectHello({}, true).reply(ts::BrokerReply::accept());
    script.call("reads", [&](ts::Session& session) {
        session.timeout = std::chrono::duration_cast<std::chrono::seconds>(limit) + 1s;
        session.next();  // the announcement
        for (size_t i = 0; i < kReads; ++i) {
            const Read& r = reads[i];
            sentAt[i] = Clock::now();
            session.sendPack(
                {r.text ? req(wire::ZR_GETPROFILESTR, {f::String("teste"), f::String("nome"),
                                                       f::String("padrao"), f::String(""), f::Int(r.wait)})
                        : req(wire::ZR_GETPROFILEINT, {f::String("teste"), f::String("numero"), f::Int(7),
                                                       f::String(""), f::Int(r.wait)})});
            ts::Received a = session.next();
            answeredAt[i] = Clock::now();
            if (a.message.code != wire::ZR_RETURN) throw ts::ScriptError(std::string(r.what) + ": no answer");
            answers[i] = ts::decodeFields(a.body, ts::parseKinds(r.text ? "String" : "Int"));
        }
        // a question after them
        session.sendPack({req(wire::ZR_GETTEMPPATH)});
        ts::Received a = session.next();
        if (a.message.code != wire::ZR_RETURN) throw ts::ScriptError("the question after them: no answer");
        answers[kReads] = ts::decodeFields(a.body, ts::parseKinds("String"));
        done = true;
        session.sendPack({ts::Message{1, wire::ZR_QUIT, {}}});
        while (session.nextOrClose()) {
        }
    });
    ts::Server server(std::move(script));
    server.start();
    SessionClient client(server.port(), "[teste]\nnumero=42\nnome=Lumen\n");
    // A window that asks to be repainted every 50 ms, and when it was (the reads run once the test
    // lets the event loop go).
    class Painted : public QWidget {
    public:
        std::vector<Clock::time_point> paints;
        void paintEvent(QPaintEvent*) override { paints.push_back(Clock::now()); }
    };
    Painted window;
    window.resize(200, 100);
    window.show();
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &window, [&] { window.update(); });
    repaint.start(50);
    ASSERT_TRUE(pumpUntil([&] { return done.load() || client.ended(); }, limit * int(kReads) + 20s));
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, 10s));
    ts::Result r = server.wait(10s);
    ASSERT_TRUE(r.ok) << r.text();
    for (size_t i = 0; i < kReads; ++i) {
        SCOPED_TRACE(reads[i].what);
        EXPECT_EQ(answers[i], (Fields{reads[i].text ? f::String("Lumen") : f::Int(42)}));
        EXPECT_LE(answeredAt[i] - sentAt[i], limit);
        if (reads[i].wait > 0) {
            const auto painted = std::count_if(window.paints.begin(), window.paints.end(), [&](Clock::time_point t) {
                return t > sentAt[i] && t < answeredAt[i];
            });
            EXPECT_GE(painted, 10) << "the window repaints while the reads go on (" << window.paints.size()
                                   << " paints in all, the read took "
                                   << std::chrono::duration_cast<std::chrono::milliseconds>(answeredAt[i] - sentAt[i]).count()
                                   << " ms)";
        }
    }
    ASSERT_EQ(answers[kReads].size(), 1u);
    EXPECT_FALSE(answers[kReads][0].bytes.empty());
}

// The server's pulse time: at least a second between two pulses (0 or less sent one at every pass
// of the idle loop, four a second), at most a day.
TEST(EnvironmentRequests, ThePulseTimeIsBounded) {
    struct Pulse {
        int32_t given, taken;
    };
    for (const Pulse& p : {Pulse{0, 1}, Pulse{-7, 1}, Pulse{2147483647, 86400}, Pulse{90, 90}}) {
        SCOPED_TRACE(p.given);
        Exchanges exchanges(
            {{"pulse time-out", req(wire::ZR_SETPULSETIMEOUT, {f::Int(p.given)}), nullptr, nullptr}});
        ts::Server server(exchanges.script());
        server.start();
        SessionClient client(server.port());
        ASSERT_NE(client.session, nullptr);
        int32_t taken = 0;
        exchanges.run(client, server, [&] {
            if (!client.ended()) taken = client.session->thread()->control().pulseTimeout.load();
        });
        EXPECT_EQ(taken, p.taken);
    }
}

TEST(EnvironmentRequests, WaitingForAProgramKeepsTheEventLoopRunning) {
    AppEnv env;
    AppHolder app({"/opt/lf/lumenfront", "-m"}, env.socket());
    Scratch scratch(env.dir);
    writeText(scratch.dir + "/bin/devagar", "#!/bin/sh\nsleep 0.4\necho fim > '" + scratch.dir + "/fim.txt'\n", 0755);
    bool fired = false;
    QTimer::singleShot(100, [&] { fired = true; });
    EXPECT_EQ(runCommandLine(QStringLiteral("devagar.exe"), 1, true), 0u);
    EXPECT_TRUE(fired);
    EXPECT_EQ(fileText(scratch.dir + "/fim.txt"), "fim\n");
    EXPECT_EQ(runCommandLine(QStringLiteral("nao_ha_tal_programa"), 1, true), 2u);
}

TEST(EnvironmentRequests, WindowsCommandLinesSplitAsTheRunTimeSplitsThem) {
    struct Row {
        const char* line;
        std::vector<std::string> args;
    };
    const std::vector<Row> rows = {
        {"prog a b", {"prog", "a", "b"}},
        {"  \"C:\\Program Files\\x.exe\"  \"a b\"\tc ", {"C:\\Program Files\\x.exe", "a b", "c"}},
        {"p a\\\\b \\\"x\\\" \"y\\\\\" z", {"p", "a\\\\b", "\"x\"", "y\\", "z"}},
        {"p \"a \"\"b\"\" c\"", {"p", "a \"b\" c"}},
        {"p \"\" x", {"p", "", "x"}},
        {"C:\\dir\\p\\ x", {"C:\\dir\\p\\", "x"}},
        {"", {}},
    };
    for (const Row& r : rows) EXPECT_EQ(platform::splitWindowsCommandLine(r.line), r.args) << r.line;
}

// ---- HTTP ----

TEST(EnvironmentRequests, HttpRequestsReachLighttpdDirectlyAndThroughTinyproxy) {
    httpservices::Lighttpd web;
    if (!web.missing.empty()) LF_UNAVAILABLE(web.missing);
    httpservices::Tinyproxy proxy;
    if (!proxy.missing.empty()) LF_UNAVAILABLE(proxy.missing);
    std::vector<Case> cases = {
        {"get",
         req(wire::ZR_HTTPCGET,
             {f::String(web.url("/hello.txt")), f::String(""), f::Int(10), f::StringList({"X-Pedido|um"})}),
         "String String Int String",
         [](const Fields& a) {
             EXPECT_NE(a[0].bytes.find("Content-Type: text/plain\r\n"), std::string::npos) << a[0].bytes;
             EXPECT_EQ(a[1].bytes, httpservices::Lighttpd::Hello);
             EXPECT_EQ(a[2], f::Int(200));
             EXPECT_EQ(a[3].bytes, "OK");
         }},
        {"post",
         req(wire::ZR_HTTPCPOST,
             {f::String(web.url("/echo.sh")), f::String("dados"), f::Int(10), f::StringList({})}),
         "String String Int String",
         [](const Fields& a) {
             EXPECT_NE(a[0].bytes.find("X-Echo: yes\r\n"), std::string::npos) << a[0].bytes;
             EXPECT_EQ(a[2], f::Int(200));
         }},
        {"missing",
         req(wire::ZR_HTTPCGET,
             {f::String(web.url("/nada.txt")), f::String(""), f::Int(10), f::StringList({})}),
         // the download client's own code for a missing page (Qt's "content not found")
         "String String Int String", [](const Fields& a) { EXPECT_EQ(a[2], f::Int(203)); }},
        // the server's time-outs of 0 and of 68 years (bounded: in milliseconds no int holds it)
        {"the longest time-out",
         req(wire::ZR_HTTPCGET, {f::String(web.url("/hello.txt?longest")), f::String(""), f::Int(2147483647),
                                 f::StringList({})}),
         "String String Int String", [](const Fields& a) { EXPECT_EQ(a[2], f::Int(200)); }},
        {"no time-out",
         req(wire::ZR_HTTPCPOST,
             {f::String(web.url("/echo.sh")), f::String("dados"), f::Int(0), f::StringList({})}),
         "String String Int String", [](const Fields& a) { EXPECT_EQ(a[2], f::Int(200)); }},
        {"through the proxy",
         req(wire::ZR_HTTPCGET,
             {f::String("http://localhost:" + std::to_string(web.port) + "/hello.txt?via=proxy"),
              f::String(""), f::Int(10), f::StringList({})}),
         "String String Int String",
         [](const Fields& a) {
             EXPECT_EQ(a[1].bytes, httpservices::Lighttpd::Hello);
             EXPECT_EQ(a[2], f::Int(200));
             EXPECT_NE(a[0].bytes.find("tinyproxy"), std::string::npos) << a[0].bytes;  // its Via line
         }},
    };
    Exchanges exchanges(std::move(cases));
    ts::Server server(exchanges.script());
    server.start();
    SessionClient client(server.port());
    ASSERT_NE(client.session, nullptr);
    // the desktop's proxy, except for 127.0.0.1: the last request names the host "localhost"
    ::setenv("http_proxy", ("127.0.0.1:" + std::to_string(proxy.port)).c_str(), 1);
    ::setenv("no_proxy", "127.0.0.1", 1);
    exchanges.run(client, server, [] {
        ::unsetenv("http_proxy");
        ::unsetenv("no_proxy");
    });
    EXPECT_NE(proxy.log().find("hello.txt?via=proxy"), std::string::npos) << proxy.log();
}

} // namespace

