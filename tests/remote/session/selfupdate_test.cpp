// The self-update against the test server: a session the server ends with error kind 14 leads to
// the offer, the update link of kind 11 lists a throwaway program folder and receives the new
// files; backup, installed files with their times, progress and final text. Each failure result
// from its own cause, and every failure after the program was moved leaves a runnable program.
#include "lib_comm/connerror.h"
#include "lib_base/logging.h"
#include "remote/app/selfupdate.h"
#include "remote/messages/message_codes.h"
#include "remote/session/selfupdate_link.h"
#include "remote/session/terminal.h"
#include "remote/session/terminal_hook.h"
#include "tests/remote/app/apptest.h"
#include "tests/server/server.h"
#include "tests/legacy/variant.h"
#include "tests/support/childproc.h"
#include "tests/support/qtpump.h"
#include "tests/support/unavailable.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QProgressDialog>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace session_selfupdate_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr uint16_t kDirInfo = ZR_RMTUPD_DIRINFO | BIT_COMMIT;
constexpr uint16_t kCreate = ZR_RMTUPD_CREATEFILE | BIT_COMMIT;
constexpr uint16_t kWrite = ZR_RMTUPD_WRITEFILE | BIT_COMMIT;
constexpr uint16_t kClose = ZR_RMTUPD_CLOSEFILE | BIT_COMMIT;
// 2024-03-05 10:20:30 UTC as a Windows file time.
constexpr int64_t kFileTime = (1709634030LL + 11644473600LL) * 10000000LL;
constexpr int64_t kFileSeconds = 1709634030LL;

struct File {
    std::string name;
    std::string content;
    bool close = true;
};

// The update exchange: the listing, then the files (announced as `announced`), then the answer.
ts::Script updateExchange(ts::Script s, const std::vector<File>& files, int announced) {
    s.expectHello([](const ts::BrokerHello& h) {
         if (h.kind != 11) throw ts::ScriptError("kind " + std::to_string(h.kind));
     }).reply(ts::BrokerReply::accept());
    s.expect(kDirInfo, 1, ts::parseKinds("Int StringArray"));
    for (const File& f : files) {
        s.send(ts::Message{1, kCreate, {ts::f::String(f.name), ts::f::FileTime(kFileTime), ts::f::Int(announced)}})
            .expectAnswer(1, ts::parseKinds("Boolean"));
        s.send(ts::Message{1, kWrite, {ts::f::BinaryBuffer(f.content)}}).expectAnswer(1, ts::parseKinds("Boolean"));
        if (f.close) s.send(ts::Message{1, kClose, {}}).expectAnswer(1, {});
    }
    s.answer(1, {ts::f::Boolean(true)});
    return s;
}

ts::Script acceptedUpdate(const std::vector<File>& files, int announced) {
    return updateExchange(ts::Script(), files, announced);
}

const char* const kNewProgram = "#!/bin/sh\nexit 3\n";

// The application (brand B) with the test server in its settings, and a throwaway program folder:
// a copy of a small system program under the program's name and two files beside it.
struct UpdateClient {
    AppEnv env;
    BoxRecorder boxes;
    std::unique_ptr<AppHolder> app;
    QString dir;
    std::string exe;

    explicit UpdateClient(uint16_t port, const std::string& moreConfig = "") {
        env.writeIni("[config]\nlatencylog=0\n" + moreConfig + "[drivers]\nactive=TCP\n[tcp]\nserver=127.0.0.1\nport=" +
                     std::to_string(port) + "\n");
        app = std::make_unique<AppHolder>(std::vector<std::string>{"/opt/lf/lumenfront", "-m"}, env.socket());
        (*app)->setBrand('B');
        (*app)->parseCommandLine();
        (*app)->readSettings();
        TTerminalThread::setHandshakeTimeout(5);
        const fs::path prog = fs::path(env.dir) / "prog";
        fs::create_directories(prog);
        dir = QString::fromStdString(prog.string());
        const unsigned char flags = (*app)->flagsA();
        exe = updateExecutableName(flags & TApplication::FlagBrandWords, flags & TApplication::FlagBrandB,
                                   QString::fromStdString((*app)->brandPrefix()))
                  .toStdString();
        fs::copy_file("/bin/true", prog / exe);
        write("lib.dat", "old library");
        write("README", "old readme");
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(fs::path(dir.toStdString()) / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const { return readAll((fs::path(dir.toStdString()) / name).string()); }
    bool exists(const std::string& name) const { return fs::exists(fs::path(dir.toStdString()) / name); }
    // The program in the folder runs; its exit code.
    int runProgram() const {
        QProcess p;
        p.start(dir + QLatin1Char('/') + QString::fromStdString(exe), {});
        if (!p.waitForFinished(10000)) return -100;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -101;
    }
    int runUpdate(QString* failed = nullptr) {
        TUpdateDriver driver(nullptr, dir);
        const int status = driver.run();
        if (failed) *failed = driver.context().failedFile;
        return status;
    }
};

}  // namespace

TEST(SelfUpdate, ASessionEndedWithKind14OffersTheUpdateAndInstallsTheServersFiles) {
    ts::Script script;
    script.expectHello().reply(ts::BrokerReply::error(14)).accept();
    script = updateExchange(std::move(script),
                            {{"lib.dat", "new library"}, {"NEW.txt", std::string(70000, 'n')}, {"lumenfront", kNewProgram},
                             {"Readme", "new readme"}},
                            4);
    ts::Server server(std::move(script));
    server.start();
    UpdateClient client(server.port());
    ASSERT_EQ(client.exe, "lumenfront");
    installSelfUpdateRunner(**client.app, client.dir);
    client.boxes.answer = 3;   // "&Sim"
    QFileInfo before(client.dir + QStringLiteral("/lib.dat"));
    const QString listedLib = QStringLiteral("lib.dat;11;") + before.lastModified().toString(Qt::ISODate);
    const std::string listedReadme =
        "README;10;" + QFileInfo(client.dir + "/README").lastModified().toString(Qt::ISODate).toStdString();

    // The progress window as the run goes: maximum and value seen at every label.
    std::vector<std::pair<QString, int>> progress;
    int maximum = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w)) {
                maximum = p->maximum();
                const QString label = p->labelText();
                if (progress.empty() || progress.back().first != label) progress.emplace_back(label, p->value());
            }
    });
    watch.start(0);
    {
        TTerminal terminal;
        terminal.createSession(QStringLiteral("MAIN_THREAD"), QStringLiteral("MATA010"), {}, nullptr, false, nullptr,
                               nullptr);
        EXPECT_TRUE(pumpUntil([&] { return client.boxes.boxes.size() >= 2; }, 30s));
    }
    watch.stop();
    ts::Result r = server.wait();
    ASSERT_TRUE(r.ok) << r.text();
    ASSERT_EQ(client.boxes.boxes.size(), 2u);
    EXPECT_TRUE(client.boxes.boxes[0].text.contains(QStringLiteral("incompatíveis em versão")));
    EXPECT_EQ(client.boxes.boxes[1].text, QStringLiteral("Atualização realizada com sucesso.\n- Reinicie o Velmoran Derazu")
                                              .replace(QStringLiteral("Velmoran Derazu"),
                                                       QString::fromUtf8(applyBrandNames("Velmoran Derazu").c_str())));

    // The listing: version 1 and one "name;size;time" entry per file of the folder.
    const ts::Received& listing = r.received.at(0);
    EXPECT_EQ(listing.message.fields.at(0), ts::f::Int(1));
    const auto& items = listing.message.fields.at(1).items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], listedReadme);
    EXPECT_EQ(items[1], listedLib.toStdString());
    EXPECT_EQ(items[2].rfind("lumenfront;", 0), 0u);

    // Installed under the server's names with the server's time; "Readme" replaced "README".
    EXPECT_EQ(client.read("lib.dat"), "new library");
    EXPECT_EQ(client.read("NEW.txt"), std::string(70000, 'n'));
    EXPECT_EQ(client.read("Readme"), "new readme");
    EXPECT_FALSE(client.exists("README"));
    EXPECT_EQ(QFileInfo(client.dir + "/lib.dat").lastModified().toSecsSinceEpoch(), kFileSeconds);
    EXPECT_EQ(QFileInfo(client.dir + "/NEW.txt").lastModified().toSecsSinceEpoch(), kFileSeconds);
    // The new program runs (it kept the executable mode); the old one waits as "<name>.bkp".
    EXPECT_EQ(client.runProgram(), 3);
    EXPECT_TRUE(client.exists("lumenfront.bkp"));
    // The backup holds the folder as it was; the received files stay in the temporary folder.
    EXPECT_EQ(client.read("bkp_remote.001/lib.dat"), "old library");
    EXPECT_EQ(client.read("bkp_remote.001/README"), "old readme");
    EXPECT_TRUE(client.exists("bkp_remote.001/lumenfront"));
    EXPECT_EQ(client.read("temp_atu.001/lib.dat"), "new library");
    // Progress: 4 files give the maximum 6; one step per closed file, then backup and install.
    EXPECT_EQ(maximum, 6);
    ASSERT_FALSE(progress.empty());
    auto label = [&](const QString& text) {
        for (const auto& p : progress)
            if (p.first == text) return p.second;
        return -1;
    };
    // (seen at the next message: the label of a file, with the files closed before it)
    EXPECT_EQ(label(QStringLiteral("Recebendo arquivo lib.dat")), 0);
    EXPECT_EQ(label(QStringLiteral("Recebendo arquivo NEW.txt")), 1);
    EXPECT_EQ(label(QStringLiteral("Recebendo arquivo Readme")), 3);
    EXPECT_EQ(label(QStringLiteral("Efetuando backup dos arquivos")), 5);
    EXPECT_EQ(label(QStringLiteral("Efetuando a atualização")), 6);

    // The next start removes the leftovers.
    cleanUpAfterUpdate(client.dir, QStringLiteral("lumenfront"), QString());
    EXPECT_FALSE(client.exists("temp_atu.001"));
    EXPECT_FALSE(client.exists("lumenfront.bkp"));
    EXPECT_EQ(client.runProgram(), 3);
}

// Each failure result from its own cause; the program folder keeps a runnable program.
TEST(SelfUpdate, EveryFailureHasItsResultAndLeavesARunnableProgram) {
    struct Case {
        const char* what;
        std::function<ts::Script()> script;
        std::function<void(UpdateClient&)> prepare;
        int status;
        bool installedNothing;
    };
    const std::vector<File> one = {{"lib.dat", "new library"}};
    const Case cases[] = {
        {"version error", [] { return ts::Script().expectHello().reply(ts::BrokerReply::error(3)); }, {}, 4, true},
        {"update requested again", [] { return ts::Script().expectHello().reply(ts::BrokerReply::error(14)); }, {}, 6,
         true},
        {"other connection error", [] { return ts::Script().expectHello().reply(ts::BrokerReply::error(5)); }, {}, 2,
         true},
        {"server closes during the listing",
         [] {
             return ts::Script().expectHello().reply(ts::BrokerReply::accept()).expect(kDirInfo, 1,
                                                                                       ts::parseKinds("Int StringArray"))
                 .close();
         },
         {}, 2, true},
        {"no file", [&] { return acceptedUpdate({}, 0); }, {}, 7, true},
        {"empty program folder", [] { return ts::Script().expectHello().reply(ts::BrokerReply::accept()); },
         [](UpdateClient& c) {
             for (const auto& e : fs::directory_iterator(c.dir.toStdString())) fs::remove_all(e.path());
         },
         9, true},
        {"program cannot be moved", [&] { return acceptedUpdate(one, 1); },
         [](UpdateClient& c) { fs::create_directories(c.dir.toStdString() + "/lumenfront.bkp/busy"); }, 8, true},
        {"a file cannot be copied (after the move)",
         [&] { return acceptedUpdate({{"lib.dat", "new library"}, {"lumenfront", kNewProgram}, {"data", "x"}}, 3); },
         [](UpdateClient& c) { fs::create_directories(c.dir.toStdString() + "/data/inside"); }, 10, true},
        {"a name with a separator", [&] { return acceptedUpdate({{"lib.dat", "new"}, {"../evil", "x"}}, 2); }, {}, -1,
         true},
        {"an absolute name", [&] { return acceptedUpdate({{"/tmp/evil-lf-update", "x"}}, 1); }, {}, -1, true},
        {"a drive name", [&] { return acceptedUpdate({{"C:evil", "x"}}, 1); }, {}, -1, true},
        {"dot dot", [&] { return acceptedUpdate({{"..", "x"}}, 1); }, {}, -1, true},
        {"fewer files than announced", [&] { return acceptedUpdate({{"lib.dat", "new library"}}, 2); }, {}, -1, true},
        {"a file not closed", [&] { return acceptedUpdate({{"lib.dat", "new library", false}}, 1); }, {}, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ts::Server server(c.script());
        server.start();
        UpdateClient client(server.port());
        if (c.prepare) c.prepare(client);
        const bool hadProgram = client.exists(client.exe);
        const QString cwd = QDir::currentPath();
        QString failed;
        EXPECT_EQ(client.runUpdate(&failed), c.status);
        EXPECT_EQ(QDir::currentPath(), cwd);
        ts::Result r = server.wait(10s);
        EXPECT_TRUE(r.ok) << r.text();
        if (c.status == 10) EXPECT_EQ(failed, client.dir + "/data");
        if (c.installedNothing && hadProgram) {
            EXPECT_EQ(client.read("lib.dat"), "old library");
            EXPECT_EQ(client.runProgram(), 0);   // the program that was there runs
        }
        EXPECT_FALSE(fs::exists("/tmp/evil-lf-update"));
        EXPECT_FALSE(fs::exists(fs::path(client.dir.toStdString()).parent_path() / "evil"));
        EXPECT_FALSE(client.exists("evil"));
    }
}

TEST(SelfUpdate, NoServerIsResult1) {
    uint16_t port = 0;
    {
        // a port that was just given up: nobody listens on it
        ts::Server probe(ts::Script{}, {false, false});
        probe.start();
        port = probe.port();
    }
    UpdateClient client(port);
    EXPECT_EQ(client.runUpdate(), 1);
    EXPECT_EQ(client.runProgram(), 0);
}

// Each deliverable replaces its own program file, not the other one's.
TEST(SelfUpdate, EachDeliverableUpdatesItself) {
    for (BuildVariant v : kBothBuilds) {
        ScopedBuildVariant build(v);
        EXPECT_EQ(updateExecutableName(true, true, QString()).toStdString(), buildName(v));
    }
}

// Other programs sharing the program's folder (the other deliverable, any program of a "bin"
// folder) are neither listed to the server, backed up nor replaced.
TEST(SelfUpdate, OnlyTheProgramsOwnFilesTakePart) {
    ts::Server server(acceptedUpdate({{"lib.dat", "new library"}, {"lumenfront", kNewProgram}}, 2));
    server.start();
    UpdateClient client(server.port());
    const fs::path dir = client.dir.toStdString();
    fs::copy_file("/bin/true", dir / "lumenfront-r11572");
    fs::copy_file("/bin/false", dir / "outro-programa");
    EXPECT_EQ(client.runUpdate(), 0);
    ts::Result r = server.wait(10s);
    ASSERT_TRUE(r.ok) << r.text();
    std::vector<std::string> listed;
    for (const std::string& item : r.received.at(0).message.fields.at(1).items) listed.push_back(item.substr(0, item.find(';')));
    EXPECT_EQ(listed, (std::vector<std::string>{"README", "lib.dat", "lumenfront"}));
    EXPECT_EQ(client.read("lib.dat"), "new library");
    EXPECT_EQ(client.runProgram(), 3);
    EXPECT_FALSE(client.exists("bkp_remote.001/lumenfront-r11572"));
    EXPECT_FALSE(client.exists("bkp_remote.001/outro-programa"));
    EXPECT_EQ(client.read("lumenfront-r11572"), readAll("/bin/true"));
    EXPECT_EQ(client.read("outro-programa"), readAll("/bin/false"));
}

// A program folder the user cannot write (an installed copy): the run ends at once, before any
// connection, with the status of a program that cannot be moved, and the client log says why.
// Offered to the user of a program started from another working folder, the box names the
// program's folder, the one the log names.
TEST(SelfUpdate, AReadOnlyProgramFolderFailsAtOnceAndSaysWhy) {
    uint16_t port = 0;
    {
        // nobody listens: a run that tried to connect would end with 1
        ts::Server probe(ts::Script{}, {false, false});
        probe.start();
        port = probe.port();
    }
    UpdateClient client(port, "locallog=1\n");
    const std::string dir = client.dir.toStdString();
    const std::vector<std::string> before = {client.read("lib.dat"), client.read("README")};
    bool mounted = false;
    if (::geteuid() == 0) {
        // the superuser writes whatever the modes say: a read-only view of the folder instead
        const std::string out = client.env.dir + "/mount.out";
        if (childproc::run({"mount", "--bind", dir, dir}, out, "", 10000) != 0)
            LF_UNAVAILABLE("no read-only folder for the superuser: mount --bind failed: " + readAll(out));
        mounted = true;
        if (childproc::run({"mount", "-o", "remount,bind,ro", dir}, out, "", 10000) != 0) {
            childproc::run({"umount", dir}, "", "", 10000);
            LF_UNAVAILABLE("no read-only folder for the superuser: remount failed: " + readAll(out));
        }
    } else {
        fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    }
    QString failed;
    const int status = client.runUpdate(&failed);
    // The same through the offer, from the folder above the program's as the working folder.
    installSelfUpdateRunner(**client.app, client.dir);
    client.boxes.answer = 3;   // "&Sim"
    const fs::path working = fs::current_path();
    fs::current_path(client.env.dir);
    (*client.app)->offerSelfUpdate();
    fs::current_path(working);
    if (mounted) childproc::run({"umount", dir}, "", "", 10000);
    else fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(status, 8);
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ((std::vector<std::string>{client.read("lib.dat"), client.read("README")}), before);
    EXPECT_FALSE(client.exists("temp_atu.001"));
    EXPECT_FALSE(client.exists("bkp_remote.001"));
    EXPECT_EQ(client.runProgram(), 0);
    ASSERT_NE((*client.app)->clientLog(), nullptr);
    const std::string log = readAll((*client.app)->clientLog()->FilePath());
    EXPECT_NE(log.find("self-update: the program folder " + dir + " is not writable"), std::string::npos) << log;
    ASSERT_EQ(client.boxes.boxes.size(), 2u);
    const QString box = client.boxes.boxes[1].text;
    EXPECT_TRUE(box.contains(QStringLiteral("direitos de escrita no diretório (") + client.dir +
                             QStringLiteral(") ou se o executável pode ser sobrescrito!")))
        << box.toStdString();
    EXPECT_FALSE(box.contains(QStringLiteral("(") + QString::fromStdString(client.env.dir) + QStringLiteral(")")))
        << box.toStdString();
}

}  // namespace session_selfupdate_test
