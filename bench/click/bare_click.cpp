// The bare baseline of the click benchmark: a plain Qt window with one push button whose click
// writes a small frame to a TCP connection on 127.0.0.1 (the port given), the way a client sends an
// event. It writes "shown" to its output once the button has painted and ends when its input
// closes. The window takes no focus, so that a click on it leaves the client's form the active
// window.
#include <QApplication>
#include <QPushButton>
#include <QSocketNotifier>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QObject* target) : m_target(target) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == m_target && e->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::fputs("shown\n", stdout);
            std::fflush(stdout);
        }
        return false;
    }

private:
    QObject* m_target;
    bool m_done = false;
};

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    return fd;
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int fd = argc > 1 ? connectTo(std::atoi(argv[1])) : -1;
    if (fd < 0) {
        std::fputs("no connection\n", stderr);
        return 2;
    }
    QWidget window(nullptr, Qt::Window | Qt::WindowDoesNotAcceptFocus);
    window.setWindowTitle(QStringLiteral("Bare"));
    window.setGeometry(1300, 100, 300, 200);
    auto* button = new QPushButton(QStringLiteral("Alvo"), &window);
    button->setGeometry(100, 80, 90, 24);
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QPushButton::clicked, [fd] {
        const char frame[24] = {0x14, 0, 0, 0, 0x21, static_cast<char>(0xAB)};
        ::send(fd, frame, sizeof frame, MSG_NOSIGNAL);
    });
    FirstPaint paint(button);
    app.installEventFilter(&paint);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char c;
        if (::read(STDIN_FILENO, &c, 1) <= 0) app.quit();
    });
    window.show();
    const int code = app.exec();
    ::close(fd);
    return code;
}
