// The broker client library is taken only from the program's folder. Built twice: as a program with
// the stand-in library beside it, and as one that has the library only on its loader's search path.
#include "platform/dynlib.h"
#include "remote/app/tapplication.h"
#include "remote/app/userboxes.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace {

struct BrokerApp {
    int argc = 2;
    char arg0[32] = "/opt/lf/lumenfront";
    char arg1[4] = "-m";
    char* argv[3] = {arg0, arg1, nullptr};
    TApplication app{argc, argv, QString::fromStdString(::testing::TempDir() + "/lf-broker-" + std::to_string(::getpid()) + ".sock")};
    QStringList texts;

    BrokerApp() {
        setBoxShower([this](TBoxKind, QWidget*, const QString&, const QString& text, int, int) {
            texts << text;
            return 1;
        });
        app.setServer(QStringLiteral("erp.example"));
        app.setPort(7000);
    }
    ~BrokerApp() { setBoxShower({}); }
};

}  // namespace

#ifdef LF_BROKER_BESIDE
// The library beside the test program answers as the environment tells it.
TEST(BrokerProxyTest, StatusZeroGivesTheProxyElseTheMessageAndADirectConnection) {
    BrokerApp b;
    TApplication* app = &b.app;

    // Through the toolkit's environment calls, which take its lock: the application's threads (the
    // toolkit's own among them) read the environment meanwhile, and a plain setenv that moves the
    // environment under a reader makes it read freed memory.
    qputenv("LF_FAKE_BROKER_STATUS", "5");
    app->startBrokerProxy();
    ASSERT_EQ(b.texts.size(), 1);
    EXPECT_EQ(b.texts[0], QStringLiteral("[ 5 ] \nConexão via Broker está indisponível, \no sistema tentará "
                                                  "se conectar diretamente\n com o Servidor de Aplicação."));
    EXPECT_EQ(app->server(), QStringLiteral("erp.example"));
    EXPECT_EQ(app->port(), 7000);

    b.texts.clear();
    qputenv("LF_FAKE_BROKER_STATUS", "0");
    qputenv("LF_FAKE_BROKER_PORT", "7001");
    app->startBrokerProxy();
    EXPECT_TRUE(b.texts.isEmpty());
    EXPECT_EQ(app->server(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(app->port(), 7001);

    // The copy the client loaded is the one beside the program, and it saw the configured server.
    const std::string beside = platform::applicationFolder() + "librazovedezizoz.so";
    void* handle = ::dlopen(beside.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr) << "the library beside the program is not loaded";
    using LastCall = int (*)(const char**, unsigned short*);
    auto lastCall = reinterpret_cast<LastCall>(::dlsym(handle, "fakeBrokerLastCall"));
    ASSERT_NE(lastCall, nullptr);
    const char* host = nullptr;
    unsigned short port = 0;
    EXPECT_EQ(lastCall(&host, &port), 2);
    EXPECT_STREQ(host, "erp.example");
    EXPECT_EQ(port, 7000);
    ::dlclose(handle);
    qunsetenv("LF_FAKE_BROKER_STATUS");
    qunsetenv("LF_FAKE_BROKER_PORT");
}
#else

TEST(BrokerProxyPathTest, LibraryOnlyOnTheLoaderPathIsNotLoaded) {
    // The loader does find it (the test program's run path holds it) ...
    void* found = ::dlopen("librazovedezizoz.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(found, nullptr) << ::dlerror();
    ::dlclose(found);

    BrokerApp b;
    TApplication& app = b.app;
    QStringList& texts = b.texts;
    app.startBrokerProxy();
    // ... but the client did not take it.
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("[ 126 ] Erro ao carregar razovedezizoz.dll \n\nConexão via Broker"))) << texts[0].toStdString();
    EXPECT_EQ(app.server(), QStringLiteral("erp.example"));
    EXPECT_EQ(app.port(), 7000);
    EXPECT_EQ(::dlopen("librazovedezizoz.so", RTLD_NOW | RTLD_NOLOAD), nullptr);
}
#endif
