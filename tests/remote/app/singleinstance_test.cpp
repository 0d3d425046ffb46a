// One client per desktop: the local-socket link between instances, and the program itself
// finding a running instance.
#include "apptest.h"

#include "remote/app/singleinstance.h"
#include "tests/support/childproc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QHostAddress>
#include <QMutex>
#include <QTcpServer>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <sys/wait.h>
#include <gtest/gtest.h>

namespace {

// The socket classes need an application object.
struct CoreApp {
    int argc = 1;
    char name[8] = "lf-test";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

// A receiving instance with its own event loop on another thread.
struct Receiver {
    QThread thread;
    TSingleInstance* instance = nullptr;
    std::atomic<bool> listening{false};
    std::atomic<int> received{0};
    QString last;
    QMutex lock;

    explicit Receiver(const QString& path) {
        instance = new TSingleInstance(path);
        instance->moveToThread(&thread);
        QObject::connect(instance, &TSingleInstance::messageReceived, instance, [this](const QString& m) {
            QMutexLocker l(&lock);
            last = m;
            ++received;
        }, Qt::DirectConnection);
        QObject::connect(&thread, &QThread::started, instance, [this] { listening = instance->listen(); });
        QObject::connect(&thread, &QThread::finished, instance, &QObject::deleteLater);
        thread.start();
        QElapsedTimer t;
        t.start();
        while (!listening && t.elapsed() < 5000) QThread::msleep(5);
    }
    ~Receiver() {
        thread.quit();
        thread.wait(5000);
    }
};

TEST(SingleInstanceTest, MessageReachesTheRunningInstance) {
    CoreApp core;
    AppEnv env;
    const QString path = QString::fromStdString(env.socket());
    TSingleInstance sender(path);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(sender.sendMessage("Do I exist?", 5000));   // nobody there
    EXPECT_LT(t.elapsed(), 4000);
    Receiver receiver(path);
    ASSERT_TRUE(receiver.listening);
    EXPECT_TRUE(sender.sendMessage("Do I exist?", 5000));
    QMutexLocker l(&receiver.lock);
    EXPECT_EQ(receiver.received, 1);
    EXPECT_EQ(receiver.last, "Do I exist?");
}

TEST(SingleInstanceTest, OneListenerPerSocket) {
    CoreApp core;
    AppEnv env;
    const QString path = QString::fromStdString(env.socket());
    Receiver first(path);
    ASSERT_TRUE(first.listening);
    TSingleInstance second(path);
    EXPECT_FALSE(second.listen());
}

TEST(SingleInstanceTest, StaleSocketIsReplaced) {
    CoreApp core;
    AppEnv env;
    const QString path = QString::fromStdString(env.socket());
    {
        // A socket file whose owner is gone.
        TSingleInstance gone(path);
        ASSERT_TRUE(gone.listen());
    }
    std::ofstream(env.dir + "/marker");
    TSingleInstance again(path);
    EXPECT_TRUE(again.listen());
    TSingleInstance inPrivate(TSingleInstance::socketPathFor("lumenfront", "korva_lumenfront"));
    EXPECT_EQ(inPrivate.socketPath().toStdString(), env.privateDir() + "korva_lumenfront.sock");
}

TEST(SingleInstanceTest, OversizedMessageIsDropped) {
    CoreApp core;
    AppEnv env;
    const QString path = QString::fromStdString(env.socket());
    Receiver receiver(path);
    ASSERT_TRUE(receiver.listening);
    QLocalSocket socket;
    socket.connectToServer(path);
    ASSERT_TRUE(socket.waitForConnected(5000));
    const char huge[4] = {0x7f, 0, 0, 0};
    socket.write(huge, 4);
    socket.waitForBytesWritten(5000);
    socket.waitForDisconnected(5000);
    EXPECT_EQ(socket.state(), QLocalSocket::UnconnectedState);
    EXPECT_EQ(receiver.received, 0);
}

std::string program() { return std::string(std::getenv("LF_BINARY_DIR")) + "/apps/lumenfront/lumenfront"; }

// The program, started a second time, finds the first instance and ends with 0.
TEST(ProgramTest, SecondStartFindsTheFirst) {
    AppEnv env;
    AppHolder first({"/opt/lf/lumenfront", "-m"}, std::string());   // the private folder's socket
    ASSERT_TRUE(first->startInstanceReceiver());
    QWidget mainWindow;
    first->setMainWindow(&mainWindow);
    int messages = 0;
    QObject::connect(&first->singleInstance(), &TSingleInstance::messageReceived, [&](const QString& m) {
        EXPECT_EQ(m, "Do I exist?");
        ++messages;
    });
    const pid_t pid = childproc::start({program(), "-P=x"}, env.dir + "/out.txt");
    ASSERT_GT(pid, 0);
    int status = -2;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        int st = 0;
        if (::waitpid(pid, &st, WNOHANG) == pid) {
            status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
            break;
        }
    }
    if (status == -2) childproc::wait(pid, 0);
    EXPECT_EQ(status, 0) << readAll(env.dir + "/out.txt");
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(mainWindow.isVisible());   // brought to the front
}

// With no server to reach, the program shows and logs the connection error instead of failing.
TEST(ProgramTest, UnreachableServerGivesTheConnectionError) {
    AppEnv env;
    // A port on the loopback that nobody listens on.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    env.writeIni("[drivers]\nactive=tcp\n[tcp]\nserver=127.0.0.1\nport=" + std::to_string(port) + "\n");
    const pid_t pid = childproc::start({program(), "-m", "-Q", "-P=mata010", "-SAMLID=s3cret"}, env.dir + "/out.txt");
    ASSERT_GT(pid, 0);
    const std::string log = env.privateDir() + "korva_lumenfront_error_log_127.0.0.1_" + std::to_string(port) + ".log";
    std::string entry;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000 && entry.find("Port = ") == std::string::npos) {
        QThread::msleep(50);
        entry = readAll(log);
    }
    // The dialog is up now: the program is still running, waiting for the user.
    int st = 0;
    EXPECT_EQ(::waitpid(pid, &st, WNOHANG), 0) << readAll(env.dir + "/out.txt");
    childproc::wait(pid, 0);
    EXPECT_NE(entry.find("ERR0002: Não foi possível estabelecer conexão com KORVA Application Server."),
              std::string::npos)
        << entry;
    EXPECT_NE(entry.find("Server = 127.0.0.1\nPort = " + std::to_string(port)), std::string::npos) << entry;
    EXPECT_EQ(entry.find("s3cret"), std::string::npos);
}

// A refused argument under a debug number ends the start with -1, silently.
TEST(ProgramTest, DebugRunEndsQuietlyWithMinusOne) {
    AppEnv env;
    EXPECT_EQ(childproc::run({program(), "-m", "-D=1", "-Y=0"}, env.dir + "/out.txt", "", 30000), 255)
        << readAll(env.dir + "/out.txt");
    EXPECT_FALSE(std::filesystem::exists(env.privateDir() + "korva_lumenfront_error_log__0.log"));
}

} // namespace
