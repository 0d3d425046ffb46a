// The application's services: the extension library's registration, colour set, style sheets,
// the self-update offer and its folders, the server's HTTP requests, the splash, the TLS set-up
// and what the destructor releases.
#include "apptest.h"
#include "remote/app/colorscheme4gl.h"

#include "lib_comm/sslconfig.h"
#include "remote/app/builtinpictures.h"
#include "remote/app/imagerepository.h"
#include "remote/app/selfupdate.h"
#include "remote/app/splash.h"

#include <QSignalSpy>

#include <algorithm>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

struct ServicesTest : ::testing::Test {
    AppEnv env;
    AppHolder app{{"/opt/lf/lumenfront", "-m"}, env.socket()};
    void SetUp() override { app->detectBrand(); }
};

TEST(Win32ExtTest, RegisteredOnceAndUnregisteredAtExit) {
    AppEnv env;
    const std::string log = env.dir + "/calls.log";
    ::setenv("LF_WIN32EXT_LOG", log.c_str(), 1);
    {
        ::setenv("LF_WIN32EXT_RESULT", "5", 1);
        AppHolder failing({"/opt/lf/lumenfront", "-m"}, env.socket());
        EXPECT_FALSE(failing->registerWin32Ext());
        EXPECT_FALSE(failing->win32ExtRegistered());
    }
    EXPECT_EQ(readAll(log), "register\n");   // a failed registration is not undone
    fs::remove(log);
    ::setenv("LF_WIN32EXT_RESULT", "0", 1);
    {
        AppHolder ok({"/opt/lf/lumenfront", "-m"}, env.socket());
        EXPECT_TRUE(ok->registerWin32Ext());
        EXPECT_TRUE(ok->registerWin32Ext());   // once per run
        EXPECT_TRUE(ok->win32ExtRegistered());
        EXPECT_EQ(readAll(log), "register\n");
    }
    EXPECT_EQ(readAll(log), "register\nunregister\n");
    ::unsetenv("LF_WIN32EXT_RESULT");
    ::unsetenv("LF_WIN32EXT_LOG");
}

TEST_F(ServicesTest, ColourSetAndFields) {
    t4JSColorScheme& set = app->colorSet();
    EXPECT_EQ(&set, &app->colorSet());
    EXPECT_EQ(set.colors[0], QColor(217, 230, 251));
    EXPECT_EQ(set.colors[1], QColor(250, 248, 222));
    EXPECT_EQ(set.colors[2], QColor(138, 170, 217));
    EXPECT_EQ(set.colors[3], QColor(237, 28, 36));
    EXPECT_FALSE(set.embedded);

    app->setTabProgramName(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"));
    EXPECT_EQ(app->tabProgramName(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012"));
    EXPECT_NE(app->mainThreadId(), 0u);

    QSignalSpy spy(app.app.get(), &TApplication::signalTAxFormEvent);
    app->emitTAxFormEvent({QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toStringList(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

struct FakeSheets : TStyleSheetSource {
    QString cssDictionaryValue(const QString& key) const override {
        return key == QStringLiteral("dark") ? QStringLiteral("QWidget { color: white; }") : QString();
    }
    void resolveCssImages(QString& sheet) const override { sheet.replace(QStringLiteral("ruz:"), QStringLiteral("/t/")); }
};

TEST_F(ServicesTest, AppStyleSheet) {
    FakeSheets sheets;
    app->setStyleSheetSource(&sheets);
    app->setAppStyleSheet(QStringLiteral("#da#rk"));
    EXPECT_EQ(app->styleSheet(), QStringLiteral("QWidget { color: white; }"));
    EXPECT_TRUE(app->flagsB() & TApplication::FlagStyleSheet);
    app->setAppStyleSheet(QStringLiteral("QLabel { image: url(ruz:a.png); }"));
    EXPECT_EQ(app->styleSheet(), QStringLiteral("QLabel { image: url(/t/a.png); }"));
    app->setAppStyleSheet(QString());
    EXPECT_EQ(app->styleSheet(), QString());
    EXPECT_FALSE(app->flagsB() & TApplication::FlagStyleSheet);
    app->setStyleSheetSource(nullptr);
}

TEST_F(ServicesTest, SelfUpdateOffer) {
    app->setBrand('T');
    BoxRecorder boxes;
    int runs = 0;
    int status = 0;
    app->setSelfUpdateRunner([&] {
        ++runs;
        return TSelfUpdateResult{status, QStringLiteral("/opt/lf/x.so"), QStringLiteral("/opt/lf")};
    });
    boxes.answer = 4;   // "&Não"
    app->offerSelfUpdate();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("KORVA Derazu e KORVA Application Server estão incompatíveis em "
                                                  "versão.\nDeseja atualizar a versão do KORVA Derazu ?"));
    EXPECT_EQ(runs, 0);

    const struct {
        int status;
        const char* start;
    } cases[] = {
        {0, "Atualização realizada com sucesso.\n- Reinicie o KORVA Derazu"},
        {7, "Não foi recebido nenhum arquivo a atualizar.\n- Notifique o Administrador"},
        {8, "Não foi possível atualizar o executável do KORVA Derazu.\n- Verifique se possui direitos de escrita no "
            "diretório (/opt/lf) ou se o executável pode ser sobrescrito!"},
        {9, "Não foi possível identificar os arquivos no diretório do KORVA Derazu.\n"},
        {10, "Não foi possível atualizar um arquivo do KORVA Derazu.\nArquivo [/opt/lf/x.so]\n- Verifique os "
             "atributos"},
        {11, "Não foi possível atualizar o atributo de execução do KORVA Derazu.\n"},
        {1, "Não foi possivel atualizar automaticamente o Derazu.\n- Notifique"},
    };
    boxes.answer = 3;   // "&Sim"
    for (const auto& c : cases) {
        boxes.boxes.clear();
        status = c.status;
        app->offerSelfUpdate();
        ASSERT_EQ(boxes.boxes.size(), 2u) << c.status;
        EXPECT_TRUE(boxes.boxes[1].text.startsWith(QString::fromUtf8(c.start))) << boxes.boxes[1].text.toStdString();
    }
    EXPECT_EQ(runs, 7);
}

void touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

TEST(SelfUpdateFolders, CleanUpRotateAndTempFolder) {
    AppEnv env;
    const fs::path dir = env.dir + "/prog";
    const QString appDir = QString::fromStdString(dir.string());
    EXPECT_EQ(chooseUpdateTempDir(appDir), appDir + "/temp_atu.001");
    touch(dir / "temp_atu.002" / "a.dll");
    touch(dir / "temp_atu.009" / "b");
    EXPECT_EQ(chooseUpdateTempDir(appDir), appDir + "/temp_atu.010");

    // Clean-up: received folders, the moved-away program of both namings and the batch go; a
    // linked folder and its target stay.
    touch(dir / "lumenfront.bkp");
    touch(dir / "rmt.exe.bkp");
    touch(dir / "zv8updx.bat");
    touch(dir / "lumenfront");
    touch(dir / "outside" / "keep");
    fs::create_directory_symlink(dir / "outside", dir / "temp_atu.011");
    cleanUpAfterUpdate(appDir, updateExecutableName(true, true, QString()), QString());
    EXPECT_FALSE(fs::exists(dir / "temp_atu.002"));
    EXPECT_FALSE(fs::exists(dir / "temp_atu.009"));
    EXPECT_FALSE(fs::exists(dir / "lumenfront.bkp"));
    EXPECT_FALSE(fs::exists(dir / "rmt.exe.bkp"));
    EXPECT_FALSE(fs::exists(dir / "zv8updx.bat"));
    EXPECT_TRUE(fs::exists(dir / "lumenfront"));
    EXPECT_TRUE(fs::exists(dir / "outside" / "keep"));

    // Backups: the first missing of three; with all three the oldest goes and the rest move down.
    EXPECT_EQ(rotateBackupFolders(appDir), appDir + "/bkp_remote.001");
    touch(dir / "bkp_remote.001" / "one");
    touch(dir / "bkp_remote.002" / "two");
    EXPECT_EQ(rotateBackupFolders(appDir), appDir + "/bkp_remote.003");
    touch(dir / "bkp_remote.003" / "three");
    EXPECT_EQ(rotateBackupFolders(appDir), appDir + "/bkp_remote.003");
    EXPECT_TRUE(fs::exists(dir / "bkp_remote.001" / "two"));
    EXPECT_TRUE(fs::exists(dir / "bkp_remote.002" / "three"));
    EXPECT_FALSE(fs::exists(dir / "bkp_remote.003"));
    EXPECT_FALSE(fs::exists(dir / "bkp_remote.001" / "one"));

    EXPECT_EQ(updateExecutableName(true, false, QStringLiteral("korva")), QStringLiteral("dariveriraredid"));
    EXPECT_EQ(updateExecutableName(false, false, QStringLiteral("yt7")), QStringLiteral("yt7rmt"));
}

// A scripted HTTP peer on loopback: keeps the request, answers with the given reply.
struct HttpPeer {
    QTcpServer server;
    QByteArray request;
    QByteArray reply;
    explicit HttpPeer(QByteArray answer) : reply(std::move(answer)) {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                request += socket->readAll();
                const int end = request.indexOf("\r\n\r\n");
                if (end < 0) return;
                const int lengthAt = request.toLower().indexOf("content-length:");
                const int length = lengthAt < 0 ? 0 : request.mid(lengthAt + 15, request.indexOf("\r\n", lengthAt) - lengthAt - 15).trimmed().toInt();
                if (request.size() < end + 4 + length) return;
                socket->write(reply);
                socket->disconnectFromHost();
            });
        });
    }
    QString url() const { return QStringLiteral("127.0.0.1:%1/api/x").arg(server.serverPort()); }
};

TEST_F(ServicesTest, WebGetAndPost) {
    HttpPeer peer("HTTP/1.1 201 Created\r\nX-Answer: yes\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    ASSERT_TRUE(peer.server.isListening());
    QString headers, body, reason;
    const int status = app->webPost(peer.url(), QStringLiteral("k=v"), 10, {QStringLiteral("X-Token|abc")}, headers,
                                    body, reason);
    EXPECT_EQ(status, 201);
    EXPECT_EQ(reason, QStringLiteral("Created"));
    EXPECT_EQ(body, QString());   // the download client keeps no reply text of a POST
    EXPECT_NE(headers.indexOf(QStringLiteral("X-Answer: yes\r\n")), -1) << headers.toStdString();
    EXPECT_TRUE(peer.request.startsWith("POST /api/x HTTP/1.1\r\n")) << peer.request.constData();
    EXPECT_NE(peer.request.indexOf("X-Token: abc\r\n"), -1);
    EXPECT_TRUE(peer.request.endsWith("\r\n\r\nk=v"));

    peer.request.clear();
    EXPECT_EQ(app->webGet(peer.url(), 10, {}, headers, body, reason), 201);
    EXPECT_TRUE(peer.request.startsWith("GET /api/x HTTP/1.1\r\n"));
    EXPECT_EQ(body, QStringLiteral("hello"));

    // A failure at once (a header without "|"): nothing is waited for or copied, the failure's
    // code and text come back.
    headers = body = QStringLiteral("unchanged");
    EXPECT_EQ(app->webGet(peer.url(), 10, {QStringLiteral("X-Broken")}, headers, body, reason), -30);
    EXPECT_EQ(reason, QStringLiteral("Reguest head Fail"));
    EXPECT_EQ(body, QStringLiteral("unchanged"));
}

TEST_F(ServicesTest, Splash) {
    // The built-in "splash" is looked up as every built-in image, the brand's variant first; this
    // program has none in its resources and draws its own picture of the product instead.
    std::vector<QString> lookups;
    ASSERT_NE(imageRepository(), nullptr);
    imageRepository()->setLookupTrace(&lookups);
    const QPixmap picture = TSplash::picture();
    imageRepository()->setLookupTrace(nullptr);
    ASSERT_FALSE(lookups.empty());
    EXPECT_TRUE(lookups.front().startsWith(QStringLiteral(":/remote/images/splash_"))) << lookups.front().toStdString();
    EXPECT_NE(std::find(lookups.begin(), lookups.end(), QStringLiteral(":/remote/images/splash")), lookups.end());
    QPixmap drawn;
    ASSERT_TRUE(loadStartupPicture(&drawn, QStringLiteral("splash")));
    EXPECT_EQ(picture.toImage(), drawn.toImage());
    EXPECT_FALSE(picture.isNull());
    TSplash full(false);
    EXPECT_EQ(full.size(), picture.size());
    EXPECT_TRUE(full.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(full.windowFlags() & Qt::WindowStaysOnTopHint);

    // The blank splash hides itself, which ends its modal run (a guard ends a stuck one).
    TSplash blank(true);
    EXPECT_EQ(blank.size(), QSize(1, 1));
    bool guard = false;
    QTimer::singleShot(5000, &blank, [&] {
        guard = true;
        blank.reject();
    });
    blank.exec();
    EXPECT_FALSE(guard);
}

TEST_F(ServicesTest, StartupPicturesAndIniPath) {
    for (const char* name : {"splash", "login_activex", "login_activex_korva", "login_activex_forya", "korva", "forya"}) {
        QPixmap picture;
        EXPECT_TRUE(loadStartupPicture(&picture, QString::fromLatin1(name))) << name;
        EXPECT_FALSE(picture.isNull()) << name;
    }
    QPixmap untouched;
    EXPECT_FALSE(loadStartupPicture(&untouched, QStringLiteral("nothing")));
    EXPECT_TRUE(untouched.isNull());

    EXPECT_EQ(defaultIniPath().toStdString(), env.iniPath());   // brand B, no INI beside the program
    EXPECT_EQ(brandLetter(), 'B');
    EXPECT_STREQ(brandPrefix(), "");
}

TEST(SplashTest, QuietStartShowsNone) {
    AppEnv env;
    AppHolder quiet({"/opt/lf/lumenfront", "-m", "-Q"}, env.socket());
    quiet->parseCommandLine();
    EXPECT_FALSE(quiet->splashWanted());
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = QApplication::activeModalWidget() != nullptr;
        if (QWidget* w = QApplication::activeModalWidget()) w->hide();
    });
    quiet->showSplash(false);   // returns at once
    EXPECT_FALSE(shown);
}

TEST(AppLifeTest, TlsSettingsAndTrayReleasedAtExit) {
    AppEnv env;
    QPointer<QSystemTrayIcon> tray;
    {
        AppHolder app({"/opt/lf/lumenfront", "-m"}, env.socket());
        ASSERT_TRUE(SSLConnectionInsert("https://erp.example", 3));
        tray = new QSystemTrayIcon;
        app->setSystemTray(tray);
        EXPECT_EQ(app->systemTray(), tray.data());
    }
    EXPECT_TRUE(tray.isNull());
    unsigned char code = 0;
    EXPECT_FALSE(SSLConnectionLookup("https://erp.example", &code));
}

} // namespace
