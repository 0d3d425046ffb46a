// Reading the client settings at start, and the first-run dialog when there are none.
#include "apptest.h"

#include "lib/security.h"
#include "lib_base/logging.h"
#include "lib_base/zrzip.h"
#include "lib_comm/scrambler.h"
#include "lib_comm/sslconfig.h"
#include "remote/app/inisettings.h"
#include "remote/app/startforms.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <QGroupBox>
#include <QLabel>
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

// The server of the command line is shown and written as the user typed it, and the dialog's texts
// name the product as the brand's rules make it (the banner draws the same word).
TEST(FirstRunTest, TheCommandLinesServerAsTypedAndOneProductName) {
    AppEnv env;
    AppHolder app({"/opt/lf/lumenfront", "-m", "-Z=Erp.Local", "-Y=7001"}, env.socket());
    app->detectBrand();
    app->parseCommandLine();
    QStringList texts;
    whenFirstRunDialogOpens([&texts](TCreateIniFileDialog* d) {
        EXPECT_EQ(d->serverEdit()->text(), "Erp.Local");
        EXPECT_EQ(d->portBox()->value(), 7001);
        for (QLabel* label : d->findChildren<QLabel*>()) texts << label->text();
        for (QGroupBox* group : d->findChildren<QGroupBox*>()) texts << group->title();
        d->okButton()->click();
    });
    ASSERT_TRUE(app->readSettings());
    EXPECT_NE(readAll(env.iniPath()).find("[tcp]\r\nserver=Erp.Local\r\nport=7001\r\n"), std::string::npos)
        << readAll(env.iniPath());
    const QString all = texts.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("KORVA"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Velmoran"))) << all.toStdString();
    EXPECT_FALSE(all.contains(QStringLiteral("Lumenfront"))) << all.toStdString();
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

TEST(ReadSettingsTest, SecuritySettingsReachTheLayersThatUseThem) {
    struct Row {
        const char* ini;        // the connection section's and the "security" section's keys
        bool verify;
        const char* caFile;
        int minimum, maximum;   // tSSLConfig versions
        const char* ciphers;
        bool phraseGiven;
        const char* schedule;   // the scrambler's schedule afterwards
        const char* warning;    // a WARN line of the client log, or null
    };
    const Row rows[] = {
        {"", true, "", tSSLConfig::Tls12, tSSLConfig::AnyVersion, "", false, tScrambleSchedule::DefaultSchedule,
         nullptr},
        {"[tcp]\nsslverify=0\nsslcafile=/etc/erp/ca.pem\nsslminversion=1.1\nsslmaxversion=1.2\nsslciphers=HIGH\n"
         "sslpassphrase=Outro segredo\n[security]\nscrambleschedule=1234567,7654321\n",
         false, "/etc/erp/ca.pem", tSSLConfig::Tls11, tSSLConfig::Tls12, "HIGH", true, "1234567,7654321", nullptr},
        {"[tcp]\nsslminversion=1.4\n", true, "", tSSLConfig::Tls12, tSSLConfig::AnyVersion, "", false,
         tScrambleSchedule::DefaultSchedule,
         "[WARN ][SETTINGS] [tcp] sslminversion: not a TLS version (1.0, 1.1, 1.2 or 1.3); the built-in default "
         "stays."},
        {"[tcp]\nsslmaxversion=1.1\n", true, "", tSSLConfig::Tls12, tSSLConfig::AnyVersion, "", false,
         tScrambleSchedule::DefaultSchedule,
         "[WARN ][SETTINGS] [tcp] sslmaxversion: below the minimum version; the built-in default stays."},
        {"[security]\nkeypool=00ff\nscrambleschedule=12345678\n", true, "", tSSLConfig::Tls12,
         tSSLConfig::AnyVersion, "", false, tScrambleSchedule::DefaultSchedule,
         "[WARN ][SETTINGS] [security] keypool: not 8192 bytes in hexadecimal; the built-in default stays."},
        {"[security]\narchivekey=0102030405060\n", true, "", tSSLConfig::Tls12, tSSLConfig::AnyVersion, "", false,
         tScrambleSchedule::DefaultSchedule,
         "[WARN ][SETTINGS] [security] archivekey: not 7 bytes in hexadecimal; the built-in default stays."},
        // A word for "on" is on (read as a number it was 0, the check off); one that is no switch
        // keeps the check on.
        {"[tcp]\nsslverify=Yes\n", true, "", tSSLConfig::Tls12, tSSLConfig::AnyVersion, "", false,
         tScrambleSchedule::DefaultSchedule, nullptr},
        {"[tcp]\nsslverify=OFF\n", false, "", tSSLConfig::Tls12, tSSLConfig::AnyVersion, "", false,
         tScrambleSchedule::DefaultSchedule, nullptr},
        {"[tcp]\nsslverify=sim\n", true, "", tSSLConfig::Tls12, tSSLConfig::AnyVersion, "", false,
         tScrambleSchedule::DefaultSchedule,
         "[WARN ][SETTINGS] [tcp] sslverify: not a switch (1, yes, true, on or 0, no, false, off); the built-in "
         "default stays."},
        // A cipher list without one usable cipher is reported whatever the verbose flag says.
        {"[tcp]\nsslciphers=NONSENSE\n", true, "", tSSLConfig::Tls12, tSSLConfig::AnyVersion, "", false,
         tScrambleSchedule::DefaultSchedule,
         "[WARN ][SETTINGS] [tcp] sslciphers: no usable cipher in the list (it governs TLS 1.2 and earlier); the "
         "built-in default stays."},
    };
    const std::string defaultKeys = tCryptoKeySettings::defaultKeyPool();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.ini);
        AppEnv env;
        env.writeIni(std::string("[config]\nlatencylog=0\nlocallog=1\n[drivers]\nactive=TCP\n") +
                     (std::string(r.ini).find("[tcp]") == std::string::npos ? "[tcp]\n" : "") +
                     "server=erp.local\nport=8080\n" + r.ini);
        AppHolder app({"/opt/lf/lumenfront", "-m", "-Q"}, env.socket());
        app->detectBrand();
        ASSERT_TRUE(app->parseCommandLine());
        ASSERT_TRUE(app->readSettings());
        {
            tWaiting guard(&sslConfigLock());
            const tSSLConfig& c = GetSSLConfig();
            EXPECT_EQ(c.verifyPeer, r.verify);
            EXPECT_STREQ(c.caFile.c_str(), r.caFile);
            EXPECT_EQ(c.minVersion, r.minimum);
            EXPECT_EQ(c.maxVersion, r.maximum);
            EXPECT_STREQ(c.cipherList.c_str(), r.ciphers);
            EXPECT_EQ(c.passPhraseGiven, r.phraseGiven);
            EXPECT_STREQ(c.passPhrase.c_str(), r.phraseGiven ? "Outro segredo" : tSSLConfig::DefaultPassPhrase);
        }
        tScrambleSchedule expected;
        ASSERT_TRUE(expected.SetFromText(r.schedule));
        EXPECT_EQ(std::memcmp(scrambleSchedule().amounts, expected.amounts, sizeof expected.amounts), 0);
        EXPECT_EQ(cryptoKeySettings().keyPool, defaultKeys);
        std::ifstream in(app->clientLog()->FilePath(), std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (r.warning) EXPECT_NE(log.find(r.warning), std::string::npos) << log;
        else EXPECT_EQ(log.find("[WARN ][SETTINGS]"), std::string::npos) << log;
        EXPECT_EQ(log.find("Outro segredo"), std::string::npos) << "a secret reached the log";
        scrambleSchedule() = tScrambleSchedule();
    }
}

// secureconnection is a switch of words too: "yes" asks for TLS (read as a number it was a plain
// connection); a value that is no switch leaves the connection plain and is reported.
TEST(ReadSettingsTest, SecureConnectionIsASwitch) {
    struct Row {
        const char* value;
        bool secure;
        bool warned;
    };
    const Row rows[] = {{"1", true, false},   {"yes", true, false},   {"True", true, false}, {"ON", true, false},
                        {"0", false, false},  {"no", false, false},   {"off", false, false}, {"", false, false},
                        {"sim", false, true}, {"2", false, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        AppEnv env;
        env.writeIni(std::string("[config]\nlatencylog=0\nlocallog=1\n[drivers]\nactive=TCP\n[tcp]\n"
                                 "server=erp.local\nport=8080\nsecureconnection=") +
                     r.value + "\n");
        AppHolder app({"/opt/lf/lumenfront", "-m", "-Q"}, env.socket());
        app->detectBrand();
        ASSERT_TRUE(app->parseCommandLine());
        ASSERT_TRUE(app->readSettings());
        EXPECT_EQ(app->isSecure(), r.secure);
        std::ifstream in(app->clientLog()->FilePath(), std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(log.find("[WARN ][SETTINGS] [tcp] secureconnection: not a switch") != std::string::npos, r.warned)
            << log;
    }
}

TEST(ReadSettingsTest, TheArchiveKeyOfTheSettingsScramblesStoredPasswords) {
    // An archive with a password written under the key of the settings: the password's bytes at the
    // positions the key covers are the key's bytes combined with the password's.
    AppEnv env;
    env.writeIni("[config]\nlatencylog=0\n[drivers]\nactive=tcp\n[tcp]\nserver=erp.local\nport=8080\n"
                 "[security]\narchivekey=A1B2C3D4E5F607\n");
    AppHolder app({"/opt/lf/lumenfront", "-m", "-Q"}, env.socket());
    app->detectBrand();
    ASSERT_TRUE(app->parseCommandLine());
    ASSERT_TRUE(app->readSettings());
    const std::string folder = env.dir + "/zip";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/a.txt") << "abc";
    {
        tZRZip zip((folder + "/a.zrz").c_str(), "senha", false);
        ASSERT_TRUE(zip.AddFile("", (folder + "/a.txt").c_str(), false, true));
        ASSERT_TRUE(zip.Write());
    }
    std::ifstream in(folder + "/a.zrz", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t directory = 0;
    std::memcpy(&directory, bytes.data() + bytes.size() - 4, 4);
    const std::string stored = bytes.substr(bytes.size() - 4 - directory + 4, 5);
    const unsigned char key[] = {0xA1, 0xB2, 0xC3, 0xD4, 0xE5};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(static_cast<unsigned char>(stored[i]), static_cast<unsigned char>("senha"[i] ^ key[i])) << i;
    tZRZip::SetScrambleKey(tZRZip::DefaultScrambleKey, tZRZip::KeyLength);
}
