// The bare baseline of the start-up benchmark: a plain Qt program that shows a window of N push
// buttons laid out as the benchmark's form is, writes "painted" to its output when the last button
// first paints, and ends when its input closes.
#include <QApplication>
#include <QPushButton>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {
class LastPaint : public QObject {
public:
    explicit LastPaint(QObject* target) : m_target(target) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == m_target && e->type() == QEvent::Paint && !m_done) {
            m_done = true;
            std::fputs("painted\n", stdout);
            std::fflush(stdout);
        }
        return false;
    }

private:
    QObject* m_target;
    bool m_done = false;
};
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    QWidget form;
    form.setWindowTitle(QStringLiteral("Formulário"));
    form.resize(1000, 700);
    QPushButton* last = nullptr;
    for (int i = 0; i < count; ++i) {
        last = new QPushButton(QStringLiteral("Botão %1").arg(i), &form);
        last->setGeometry(10 + (i % 10) * 95, 10 + (i / 10) % 60 * 11, 90, 24);
    }
    LastPaint paint(last);
    app.installEventFilter(&paint);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char c;
        if (::read(STDIN_FILENO, &c, 1) <= 0) app.quit();
    });
    form.show();
    return app.exec();
}
