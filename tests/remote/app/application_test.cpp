// The application object: brand, product words, session numbers, memory check, styles, fonts and
// the error log.
#include "apptest.h"

#include "lib_base/assertion.h"
#include "remote/app/builtinfonts.h"
#include "remote/app/imagerepository.h"
#include "remote/app/startup.h"
#include "remote/app/styles.h"
#include "remote/utils/guiutils.h"

#include <QApplication>
#include <QBitmap>
#include <QFontDatabase>
#include <QIcon>
#include <QPixmap>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct AppTest : ::testing::Test {
    AppEnv env;
    AppHolder app{{"/opt/lf/lumenfront", "-m"}, env.socket()};
    void SetUp() override { app->detectBrand(); }   // as start-up does before anything can fail
};

TEST(BrandTest, LetterFromProgramName) {
    struct Case {
        const char* path;
        char letter;
    } cases[] = {
        {"/usr/bin/lumenfront", 'B'},     {"C:\\x\\LUMENFRONT.EXE", 'B'}, {"rmt", 'B'},
        {"/a/KorvaRmt.exe", 'T'},         {"dariveriraredid", 'T'},       {"/a/pravolumenfront", 'L'},
        {"/a/ab7rmt", '7'},               {"ab9rmt.exe", '9'},            {"x", 0},
        {"/a/b.c/lumenfront.bin", 'B'},
    };
    for (const Case& c : cases) EXPECT_EQ(TApplication::brandLetterForName(c.path), c.letter) << c.path;
}

TEST_F(AppTest, BrandPrefixAndFlags) {
    EXPECT_EQ(app->detectBrand(), 'B');
    EXPECT_EQ(app->brandPrefix(), "");
    EXPECT_EQ(app->flagsA() & 0x38, TApplication::FlagBrandWords | TApplication::FlagBrandB);
    struct Case {
        char letter;
        const char* prefix;
        unsigned char flags;
    } cases[] = {
        {'T', "korva", TApplication::FlagBrandWords},
        {'L', "korva", TApplication::FlagBrandWords | TApplication::FlagBrandL},
        {'7', "yt7", 0},
        {'9', "zv9", 0},
        {0, "zv", 0},
        {'B', "", TApplication::FlagBrandWords | TApplication::FlagBrandB},
    };
    for (const Case& c : cases) {
        app->setBrand(c.letter);
        EXPECT_EQ(app->brandPrefix(), c.prefix) << int(c.letter);
        EXPECT_EQ(app->flagsA() & 0x38, c.flags) << int(c.letter);
        EXPECT_EQ(app->brandFlags(), c.flags);
    }
    // A 4GL main program switches the brand to L, even after detection gave T.
    app->setBrand('T');
    app->setMainProgram("menu.4gl");
    EXPECT_EQ(app->mainProgram(), "MENU.4GL");
    EXPECT_EQ(app->brandLetter(), 'L');
    EXPECT_EQ(app->brandPrefix(), "korva");
}

TEST(BrandWordsTest, ProductWords) {
    const unsigned char on = TApplication::FlagBrandWords;
    EXPECT_EQ(TApplication::applyBrandWords("Erro no Velmoran Server", on), "Erro no KORVA Application Server");
    EXPECT_EQ(TApplication::applyBrandWords("o VELMORAN remote", on), "o KORVA Lumenfront");
    // A text that already names the Application Server keeps its other "Server" words.
    EXPECT_EQ(TApplication::applyBrandWords("Application Server e Server", on), "Application Server e Server");
    EXPECT_EQ(TApplication::applyBrandWords("Velmoran Server", 0), "Velmoran Server");
    // Words only: names that merely contain "server" or "remote" keep their spelling.
    EXPECT_EQ(TApplication::applyBrandWords("TWOTIER e SERVERDIR; ..\\remote\\x; remoteness; server.", on),
              "TWOTIER e SERVERDIR; ..\\Lumenfront\\x; remoteness; Application Server.");
}

TEST_F(AppTest, SessionNumbersUpTo132) {
    for (int i = 1; i <= 132; ++i) ASSERT_EQ(app->allocateSessionNumber(), i);
    try {
        app->allocateSessionNumber();
        FAIL() << "the 133rd session was given a number";
    } catch (const TRemoteException& e) {
        EXPECT_STREQ(e.text(), "ERR0010: Número máximo de sessões foi atingido. Máximo = 132");
        EXPECT_EQ(e.line(), 878);
    }
    app->releaseSessionNumber(5);
    app->releaseSessionNumber(0);      // out of range: ignored
    app->releaseSessionNumber(133);
    EXPECT_EQ(app->allocateSessionNumber(), 5);
}

TEST_F(AppTest, FreeMemoryFromMeminfo) {
    auto meminfo = [&](long long availableKb, long long swapKb) {
        const std::string path = env.dir + "/meminfo";
        std::ofstream(path) << "MemTotal:  100000 kB\nMemAvailable: " << availableKb << " kB\nSwapFree: " << swapKb
                            << " kB\n";
        return path;
    };
    EXPECT_EQ(freeMemoryBytes(meminfo(1000, 24).c_str()), 1024 * 1024);
    EXPECT_NO_THROW(checkFreeMemory(meminfo(2000, 48).c_str()));   // exactly 2 MiB
    try {
        checkFreeMemory(meminfo(2000, 47).c_str());
        FAIL() << "2047 KiB passed";
    } catch (const TRemoteException& e) {
        const std::string text = e.text();
        EXPECT_EQ(text.rfind("ERR0029: Memória insuficiente para continuar execução do KORVA Derazu.", 0), 0u) << text;
    }
    EXPECT_EQ(freeMemoryBytes((env.dir + "/missing").c_str()), -1);
    EXPECT_NO_THROW(checkFreeMemory((env.dir + "/missing").c_str()));
    EXPECT_GT(freeMemoryBytes(), 0);   // the real /proc/meminfo
}

TEST_F(AppTest, ThemesAndStyleNumbers) {
    QWidget widget;
    EXPECT_NE(dynamic_cast<TBaseStyle<TQWindowsStyle>*>(app->style()), nullptr);
    EXPECT_EQ(app->themeId(), 0);
    EXPECT_TRUE(isWindowsStyle(&widget));
    EXPECT_EQ(app->style()->styleHint(QStyle::SH_UnderlineShortcut), 1);

    app->setTheme("flat");
    EXPECT_NE(dynamic_cast<TFlatWindowsStyle*>(app->style()), nullptr);
    EXPECT_EQ(app->themeId(), 1);
    EXPECT_TRUE(isWindowsStyle(&widget));   // the flat theme is a windows style
    // Number 1 while the flat theme is in force switches; the theme id stays.
    app->setStyleNumber(1);
    EXPECT_EQ(dynamic_cast<TFlatWindowsStyle*>(app->style()), nullptr);
    EXPECT_NE(dynamic_cast<TBaseStyle<TQWindowsStyle>*>(app->style()), nullptr);
    EXPECT_EQ(app->themeId(), 1);

    // The style already in force is kept (the same object).
    QStyle* before = app->style();
    app->setStyleNumber(8);
    EXPECT_EQ(app->style(), before);

    app->setStyleNumber(4);
    EXPECT_NE(dynamic_cast<TQCDEStyle*>(app->style()), nullptr);
    before = app->style();
    app->setStyleNumber(3);   // CDE is a Motif style
    EXPECT_EQ(app->style(), before);
    app->setStyleNumber(5);
    EXPECT_NE(dynamic_cast<TPlastiqueStyle*>(app->style()), nullptr);
    EXPECT_EQ(app->style()->pixelMetric(QStyle::PM_TitleBarHeight), 25);
    EXPECT_FALSE(isWindowsStyle(&widget));
    app->setStyleNumber(3);
    EXPECT_NE(dynamic_cast<TQMotifStyle*>(app->style()), nullptr);
    EXPECT_EQ(dynamic_cast<TQCDEStyle*>(app->style()), nullptr);
    for (int n : {2, 6, 7}) {
        app->setStyleNumber(n);
        EXPECT_TRUE(styleMatchesNumber(app->style(), n)) << n;
    }
    before = app->style();
    app->setStyleNumber(9);
    app->setTheme("OCEAN");
    EXPECT_EQ(app->style(), before);
    app->setTheme("Windows");
    EXPECT_EQ(app->themeId(), 0);
}

TEST_F(AppTest, BuiltinFontsRegisteredOnFirstUseOfTheirFamily) {
    EXPECT_EQ(app->builtinFontsLoaded(), 0);   // none at start
    EXPECT_EQ(app->font().family(), "Arial");
    EXPECT_EQ(app->font().pixelSize(), 11);
    // Each request: the files registered after it (a family once registered is not registered again;
    // names are compared without regard to case, quotes or foundry).
    const struct {
        const char* kind;
        QString text;
        int registered;
    } cases[] = {
        {"family", "Helvetica", 0},
        {"family", "", 0},
        {"family", " fw TESSIVAL [Velmoran] ", 2},
        {"family", "FW Tessival", 2},
        {"family", "Arial, 'Andale Mono'", 3},
        {"sheet", "QLabel { font-family: \"Helvetica\"; }", 3},
        {"sheet", "QLabel { font: bold 12px \"FW Tessival Icon\"; }", 4},
        {"family", "Code 128", 5},
        {"all", "", 5},
    };
    for (const auto& c : cases) {
        if (QLatin1String(c.kind) == QLatin1String("family")) useBuiltinFontFamily(c.text);
        else if (QLatin1String(c.kind) == QLatin1String("sheet")) useBuiltinFontsNamedIn(c.text);
        else useAllBuiltinFonts();
        EXPECT_EQ(app->builtinFontsLoaded(), c.registered) << c.kind << " " << c.text.toStdString();
    }
    // What each file declares, in the table's order (the table is written beside the files).
    EXPECT_EQ(registeredBuiltinFamilies(),
              QStringList({"DejaVu Sans", "DejaVu Serif", "DejaVu Sans", "DejaVu Sans Mono", "DejaVu Sans Mono"}));
    EXPECT_TRUE(QFontDatabase::families().contains("DejaVu Sans"));
}

TEST_F(AppTest, TheBrandsWindowIconIsReadWhenFirstAskedFor) {
    std::vector<QString> trace;
    app->imageRepository()->setLookupTrace(&trace);
    // Each brand: nothing read when the brand is set; the brand's image read once, masked, when the
    // icon is first asked for.
    const struct {
        char letter;
        const char* image;
    } cases[] = {{'B', "korva"}, {'L', "forya"}};
    for (const auto& c : cases) {
        trace.clear();
        app->setBrand(c.letter);
        EXPECT_TRUE(trace.empty()) << c.letter;
        const QIcon icon = QApplication::windowIcon();
        EXPECT_FALSE(icon.isNull()) << c.letter;
        const QPixmap shown = icon.pixmap(32);
        EXPECT_FALSE(shown.isNull()) << c.letter;
        QPixmap expected;
        ASSERT_TRUE(app->imageRepository()->loadBuiltinPixmap(&expected, QString::fromLatin1(c.image))) << c.letter;
        const size_t reads = trace.size();
        expected.setMask(expected.createHeuristicMask());
        EXPECT_EQ(shown.toImage(), QIcon(expected).pixmap(32).toImage()) << c.letter;
        EXPECT_FALSE(icon.availableSizes().isEmpty()) << c.letter;
        EXPECT_EQ(trace.size(), reads) << c.letter;   // read once
        EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [&](const QString& p) { return p.contains(QLatin1String(c.image)); }))
            << c.letter;
    }
    app->imageRepository()->setLookupTrace(nullptr);
    // Read by the reader of their own kind: no image plugin was loaded for them (asked for a
    // picture of a named kind, the toolkit's loading loads every image plugin to ask each).
    std::ifstream maps("/proc/self/maps");
    std::string line, plugins;
    while (std::getline(maps, line))
        if (const size_t at = line.find('/'); at != std::string::npos && line.find("/imageformats/") != std::string::npos &&
                                                plugins.find(line.substr(at)) == std::string::npos)
            plugins += line.substr(at) + "\n";
    EXPECT_EQ(plugins, "");
}

TEST_F(AppTest, ErrorLogEntry) {
    app->detectBrand();
    app->setServer("erp.example");
    app->setPort(5555);
    app->setEnvironment("PROD");
    const std::string path = app->errorLogFileName();
    EXPECT_EQ(path, env.privateDir() + "korva_lumenfront_error_log_erp.example_5555.log");
    app->writeErrorLog("ERR0029: texto");
    const std::string entry = readAll(path);
    const char* pieces[] = {"Error datetime = ", "\nVersion =  - build 7.00.131227A Revision: 13348 ", "\nHost = ",
                            "\nUser = ", "\nCommand Line = /opt/lf/lumenfront -m\n", "Environment = PROD\n",
                            "Theme = Windows\n", "ERR0029: texto\n"};
    size_t at = 0;
    for (const char* p : pieces) {
        const size_t found = entry.find(p, at);
        ASSERT_NE(found, std::string::npos) << p << "\n" << entry;
        at = found + std::strlen(p);
    }
    EXPECT_EQ(at, entry.size());
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(app->errorLogExists());

    // At 4098 bytes the file starts anew; at 4097 it is appended to.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(4097, 'x');
    app->writeErrorLog("second");
    EXPECT_EQ(readAll(path).substr(0, 4097), std::string(4097, 'x'));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << std::string(4098, 'x');
    app->writeErrorLog("third");
    EXPECT_EQ(readAll(path).rfind("Error datetime = ", 0), 0u);

    QStringList lines;
    app->takeErrorLogLines(lines);
    EXPECT_TRUE(lines.contains("third"));
    EXPECT_FALSE(app->errorLogExists());
    app->takeErrorLogLines(lines);
    EXPECT_TRUE(lines.isEmpty());
}

TEST(AppLogTest, ErrorLogNameAndSecrets) {
    AppEnv env;
    AppHolder other{{"/opt/lf/lumenfront", "-m", "-SAMLID=tok=en", "/samlid=x", "-P=p"}, env.socket()};
    // A server name cannot lead the file out of the private folder.
    other->setServer("../../etc/x");
    const std::string path = other->errorLogFileName();
    EXPECT_EQ(path, env.privateDir() + "korva_lumenfront_error_log_.._.._etc_x_0.log");
    other->writeErrorLog("boom");
    const std::string entry = readAll(path);
    EXPECT_NE(entry.find("Command Line = /opt/lf/lumenfront -m -SAMLID=*** /samlid=*** -P=p\n"), std::string::npos)
        << entry;
    EXPECT_EQ(entry.find("tok"), std::string::npos);
}

TEST_F(AppTest, TopLevelHandlerTexts) {
    app->detectBrand();
    EXPECT_EQ(remoteExceptionText(TRemoteException("ERR0011: x")), "ERR0011: x");
    EXPECT_EQ(remoteExceptionText(TRemoteException("ERR0011: x", "..\\remote\\tapplication", 7)),
              "ERR0011: x\n..\\remote\\tapplication - line 7");
    EXPECT_EQ(assertExceptionText(tAssertException("list.cpp", 12, "index", 0)),
              "ERR0030: Erro interno no KORVA Derazu. Contate o administrador do sistema.\n index Linha 12 Arquivo "
              "list.cpp");
    EXPECT_EQ(unknownExceptionText().rfind("ERR0000: Falha indeterminada na execução do KORVA Derazu.\n", 0), 0u);

    BoxRecorder boxes;
    reportStartupError(*app, "ERR0011: x");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].kind, TBoxKind::Critical);
    EXPECT_EQ(boxes.boxes[0].text, "ERR0011: x");
    EXPECT_EQ(boxes.boxes[0].title, "KORVA | Lumenfront build 7.00.131227A");
    EXPECT_TRUE(app->errorLogExists());
}

TEST(AppLogTest, DebugNumberSilencesTheHandlers) {
    AppEnv env;
    AppHolder debug{{"/opt/lf/lumenfront", "-m", "-D=1"}, env.socket()};
    debug->parseCommandLine();
    BoxRecorder boxes;
    reportStartupError(*debug, "ERR0011: x");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_FALSE(debug->errorLogExists());
}

TEST(LocalServerTest, ProgramPathAndFailure) {
    AppEnv env;
    struct Case {
        char brand;
        const char* dir;
        const char* command;
    } cases[] = {
        {'B', "/nonexistent/Srv/", "/nonexistent/Srv/appserver"},
        {'T', "/nonexistent/Srv", "/nonexistent/Srv/korvaappserver"},
        {'7', "/nonexistent/Srv", "/nonexistent/srv/yt7srvwin"},
    };
    for (const Case& c : cases) {
        AppHolder app({"/opt/lf/lumenfront", "-m", std::string("-W=") + c.dir}, env.socket());
        app->setBrand(c.brand);
        app->parseCommandLine();
        try {
            app->startLocalServer();
            ADD_FAILURE() << "started " << c.command;
        } catch (const TRemoteException& e) {
            const std::string text = e.text();
            EXPECT_EQ(text.rfind("ERR0011: Erro executando ", 0), 0u) << text;
            EXPECT_NE(text.find(std::string("SERVERDIR=") + c.dir + "\nCOMMAND=" + c.command), std::string::npos)
                << text;
            EXPECT_EQ(e.line(), 1215);
        }
    }
    AppHolder oneTier({"/opt/lf/lumenfront", "-m"}, env.socket());
    EXPECT_NO_THROW(oneTier->startLocalServer());
}

// A freed control's widget whose deferred deletion is still queued when the application ends goes
// with the application, not with the discarded event.
TEST(AppEndTest, QueuedDeferredDeletionsRunBeforeTheApplicationGoes) {
    AppEnv env;
    auto app = std::make_unique<AppHolder>(std::vector<std::string>{"/opt/lf/lumenfront", "-m"}, env.socket());
    bool gone = false;
    auto* widget = new QWidget;
    QObject::connect(widget, &QObject::destroyed, [&] { gone = true; });
    postToApplication(new TDeleteMeLaterEvent(widget));
    EXPECT_FALSE(gone);
    app.reset();
    EXPECT_TRUE(gone);
}

TEST_F(AppTest, QuitEventEndsTheLoop) {
    postToApplication(new TApplicationQuitEvent);
    EXPECT_EQ(app->exec(), 0);
    EXPECT_FALSE(app->quitRequested());
}

// A thread of its own that runs an event loop, as the network access manager's does during an HTTP
// request of the server; it counts the calls delivered to it.
class LoopThread : public QThread {
public:
    std::atomic<int> delivered{0};

protected:
    void run() override {
        QObject target;
        QMetaObject::invokeMethod(&target, [this] { ++delivered; }, Qt::QueuedConnection);
        exec();
    }
};

// The quit is the GUI thread's. The application's event notification runs on every thread with an
// event loop; one that passes while the quit is requested (here left requested by the command line)
// neither takes the quit for its own loop nor clears it.
TEST(AppQuitTest, AnotherThreadsLoopLeavesTheQuitToTheGuiThread) {
    AppEnv env;
    AppHolder app({"/opt/lf/lumenfront", "-T"}, env.socket());
    BoxRecorder boxes;
    app->parseCommandLine();
    ASSERT_TRUE(app->quitRequested());
    LoopThread worker;
    worker.start();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (worker.delivered.load() == 0 && worker.isRunning() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(worker.delivered.load(), 1);
    EXPECT_TRUE(worker.isRunning());
    EXPECT_TRUE(app->quitRequested());
    worker.quit();
    EXPECT_TRUE(worker.wait(QDeadlineTimer(10000)));
}

} // namespace
