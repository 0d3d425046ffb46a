// Reading the client settings at start, and the first-run dialog when there are none.
#include "apptest.h"

#include "lib_base/logging.h"
#include "remote/app/inisettings.h"
#include "remote/app/startforms.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs `act` on the first-run dialog once it is open (bounded: about 5 s).
void whenFirstRunDialogOpens(std::function<void(TCreateIniFileDialog*)> act) {
    auto* timer = new QTimer(qApp);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, act] {
        auto* dialog = qobject_cast<TCreateIniFileDialog*>(QApplication::activeModalWidget());
        if (!dialog && ++*tries < 500) return;
        timer->stop();
        timer->deleteLater();
        if (dialog) act(dialog);
    });
    timer->start(10);
}

const char* const kFullIni = "[config]\n"
                             "language=es\n"
                             "browserenabled=1\n"
                             "gdiprintenabled=0\n"
                             "printfontfactor=1.25\n"
                             "twotier=1\n"
                             "envserver=P12\n"
                             "lastmainprog=mata010,mata020\n"
                             "locallog=1\n"
                             "locallogsize=2\n"
                             "latencylog=0\n"
                             "[PRINTER_MAP_PORT2SPOOL]\n"
                             "LPT1=Laser\n"
                             "lpt2=\n"
                             "[drivers]\n"
                             "active=TCP,SSL\n"
                             "[tcp]\n"
                             "secureconnection=1\n"
                             "server=erp.local\n"
                             "port=8080\n";

TEST(ReadSettingsTest, EveryKeyOfTheClientIni) {
    AppEnv env;
    env.writeIni(kFullIni);
    AppHolder app({"/opt/lf/lumenfront", "-m", "-Q"}, env.socket());
    app->detectBrand();
    EXPECT_TRUE(app->parseCommandLine());
    ASSERT_TRUE(app->readSettings());
    EXPECT_EQ(app->languageLetter(), 'e');
    EXPECT_TRUE(app->flagsA() & TApplication::FlagBrowser);
    EXPECT_FALSE(app->flagsB() & TApplication::FlagGdiPrint);
    EXPECT_FLOAT_EQ(app->printFontFactor(), 1.25f);
    ASSERT_EQ(app->printerPortMap().size(), 1u);
    EXPECT_EQ(app->printerPortMap().at("lpt1"), "Laser");
    EXPECT_TRUE(app->isTwoTier());
    EXPECT_EQ(app->serverDir(), "//bin/appserver");   // brand B has no prefix
    EXPECT_EQ(app->connectionName(), "TCP,SSL");      // its section is the part before the comma
    EXPECT_TRUE(app->isSecure());
    EXPECT_EQ(app->server(), "erp.local");
    EXPECT_EQ(app->port(), 8080);
    EXPECT_EQ(app->environment(), "P12");
    EXPECT_EQ(app->mainProgram(), "MATA010,MATA020");
    EXPECT_TRUE(app->flagsB() & TApplication::FlagClientLog);
    ASSERT_NE(app->clientLog(), nullptr);
    EXPECT_TRUE(app->clientLog()->IsEnabled());
    EXPECT_EQ(app->clientLog()->MaxSize(), 2 * 1048576);
    EXPECT_TRUE(traceEnabled());   // the client log carries the protocol and socket trace
    EXPECT_FALSE(app->latencyLogEnabled());
    EXPECT_EQ(app->brokerProxy(), -1);   // read only when the command line settled the start
}

TEST(ReadSettingsTest, CommandLineWinsAndDefaults) {
    AppEnv env;
    env.writeIni("[drivers]\nactive=tcp\n[tcp]\nserver=erp.local\n[other]\nserver=o\nport=1\n");
    AppHolder app({"/opt/lf/lumenfront", "-m", "-C=other", "-L=p", "-E=dev", "-P=x"}, env.socket());
    app->detectBrand();
    EXPECT_FALSE(app->parseCommandLine());
    ASSERT_TRUE(app->readSettings());
    EXPECT_EQ(app->languageLetter(), 'P');
    EXPECT_EQ(app->connectionName(), "OTHER");
    EXPECT_EQ(app->server(), "o");
    EXPECT_EQ(app->port(), 1);
    EXPECT_EQ(app->environment(), "DEV");
    EXPECT_EQ(app->mainProgram(), "X");
    EXPECT_TRUE(app->flagsB() & TApplication::FlagGdiPrint);
    EXPECT_FALSE(traceEnabled());
    EXPECT_FLOAT_EQ(app->printFontFactor(), -1.0f);
    EXPECT_FALSE(app->isTwoTier());
    EXPECT_TRUE(app->latencyLogEnabled());
    EXPECT_FALSE(app->clientLog()->IsEnabled());
}

TEST(ReadSettingsTest, MissingPortIsNotGiven) {
    // Never 65535: a port the settings do not give stays 0 and the start-parameters form asks.
    for (const char* line : {"", "port=0", "port=70000", "port=-1", "port=x"}) {
        AppEnv env;
        env.writeIni(std::string("[drivers]\nactive=tcp\n[tcp]\nserver=erp.local\n") + line + "\n");
        AppHolder app({"/opt/lf/lumenfront", "-m"}, env.socket());
        app->detectBrand();
        app->parseCommandLine();
        ASSERT_TRUE(app->readSettings());
        EXPECT_EQ(app->port(), 0) << line;
        EXPECT_EQ(app->environment(), "environment");
    }
}

TEST(ReadSettingsTest, BrokerProxyAndNoServer) {
    AppEnv env;
    env.writeIni("[drivers]\nactive=tcp\n[tcp]\nbrokerproxy=1\nport=5555\n");
    AppHolder app({"/opt/lf/lumenfront", "-m", "-P=x"}, env.socket());
    app->detectBrand();
    EXPECT_FALSE(app->parseCommandLine());
    BoxRecorder boxes;
    ASSERT_TRUE(app->readSettings());
    EXPECT_EQ(app->brokerProxy(), 1);
    // No broker library here: the user is told, and the session connects directly.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("[ 126 ] Erro ao carregar razovedezizoz.dll \n\nConexão via Broker"))
        << boxes.boxes[0].text.toStdString();
    EXPECT_EQ(app->port(), 5555);
    // Without a server the per-user copy is removed.
    EXPECT_FALSE(QFileInfo::exists(app->iniSettings()->userFilePath()));
}

TEST(FirstRunTest, DialogWritesTheIni) {
    AppEnv env;
    AppHolder app({"/opt/lf/lumenfront", "-m"}, env.socket());
    app->detectBrand();
    app->parseCommandLine();
    whenFirstRunDialogOpens([](TCreateIniFileDialog* d) {
        EXPECT_EQ(d->windowTitle(), "Parâmetros Iniciais");
        EXPECT_EQ(d->serverEdit()->text(), "localhost");
        EXPECT_EQ(d->portBox()->value(), 5555);
        d->serverEdit()->setText("erp.local");
        d->portBox()->setValue(7000);
        d->okButton()->click();
    });
    ASSERT_TRUE(app->readSettings());
    EXPECT_EQ(readAll(env.iniPath()), "[config]\r\nlastmainprog=dolmadv\r\nenvserver=environment\r\n\r\n"
                                      "[drivers]\r\nactive=tcp\r\n\r\n[tcp]\r\nserver=erp.local\r\nport=7000\r\n");
    EXPECT_EQ(app->server(), "erp.local");
    EXPECT_EQ(app->port(), 7000);
    EXPECT_EQ(app->mainProgram(), "DOLMADV");
    EXPECT_EQ(app->connectionName(), "tcp");
}

TEST(FirstRunTest, CancelEndsTheStart) {
    AppEnv env;
    AppHolder app({"/opt/lf/lumenfront", "-m"}, env.socket());
    app->detectBrand();
    whenFirstRunDialogOpens([](TCreateIniFileDialog* d) { d->cancelButton()->click(); });
    EXPECT_FALSE(app->readSettings());
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(env.iniPath())));
}

} // namespace
