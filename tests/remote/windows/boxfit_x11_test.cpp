// Message boxes of any text fit the screen they show on, on a real X server with a window manager:
// a private Xvfb of 1280 x 1024 with jwm, the client on the xcb platform. A mebibyte of words in
// the server's box (ZR_MESSAGEBOX's TMessageBox), in the 4GL program's question box
// (ZR_4GLWINBUTTON's t4JSMessageBox) and in its plain message (ZR_4GLWINMESSAGE's standard box):
// the box with its frame lies within the screen, its buttons show on the screen inside it, and its
// text scrolls to its end inside the box (the boxes were thousands of pixels high, their buttons
// below the screen).
#include "remote/4gl/messagebox4gl.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/workspace.h"
#include "tests/remote/app/apptest.h"
#include "tests/support/desktop.h"
#include "tests/support/qtpump.h"
#include "tests/support/unavailable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

using namespace std::chrono_literals;

// A mebibyte of words, as the server's text at its bound: lines of nine words, each ended by the
// 4GL program's line break (backslash and n; two more characters of the line in the server's box).
const QString& mebibyteOfWords() {
    static const QString text = [] {
        const QString line = QStringLiteral("palavra ").repeated(9) + QStringLiteral("\\n");
        QString t;
        while (t.size() + line.size() <= 1024 * 1024) t += line;
        return t;
    }();
    return text;
}

// What a box showed once the window manager had framed it.
struct Seen {
    bool shown = false;
    QRect screen, frame, box;
    std::vector<QRect> buttons;  // each button's place on the screen
    bool buttonsVisible = true;
    int scrollMaximum = 0;       // the text area's vertical scroll range
    bool endShows = false;       // scrolled to its end, the text's last line lies in the area's view
};

struct Case {
    const char* name;
    // The box's class, as a widget of that class answers it.
    std::function<bool(QWidget*)> isBox;
    // Shows a box of `text` and returns when it is closed.
    std::function<void(const QString& text)> show;
    // The area that shows the text, and the label in it.
    std::function<QScrollArea*(QWidget*)> area;
    // Closes the box as its button would.
    std::function<void(QWidget*)> close;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

QScrollArea* areaAround(QWidget* box, QLabel* label) {
    for (QWidget* w = label ? label->parentWidget() : nullptr; w && w != box; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w)) return area;
    return nullptr;
}

const std::vector<Case>& cases() {
    static const std::vector<Case> table = {
        {"ServerMessageBox", [](QWidget* w) { return qobject_cast<TMessageBox*>(w) != nullptr; },
         [](const QString& text) {
             auto* box = new TMessageBox(text, QStringLiteral("Aviso"), TMessageBox::Information, TMessageBox::Ok,
                                         TMessageBox::Cancel, nullptr);
             box->setCentered(true);
             box->showDialog();
         },
         [](QWidget* w) {
             auto* box = static_cast<TMessageBox*>(w);
             return areaAround(box, box->textLabel());
         },
         [](QWidget* w) { static_cast<TMessageBox*>(w)->firstButton()->click(); }},
        {"FourGLQuestionBox", [](QWidget* w) { return qobject_cast<t4JSMessageBox*>(w) != nullptr; },
         [](const QString& text) {
             t4JSMessageBox box(0);
             box.setText(text);
             box.setWindowTitle(QStringLiteral("Aviso"));
             box.setDefault(QStringLiteral("Sim"));
             box.addButton(QStringLiteral("Sim"));
             box.addButton(QStringLiteral("Nao"));
             box.setIcon(1);
             box.run();
         },
         [](QWidget* w) {
             auto* box = static_cast<t4JSMessageBox*>(w);
             return areaAround(box, box->textLabel());
         },
         [](QWidget* w) { static_cast<t4JSMessageBox*>(w)->button(0)->click(); }},
        {"FourGLPlainMessage", [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
         [](const QString& text) { showFourGLMessage(QStringLiteral("Aviso"), text, 1, QStringLiteral("0")); },
         [](QWidget* w) { return areaAround(w, w->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))); },
         [](QWidget* w) { static_cast<QMessageBox*>(w)->button(QMessageBox::Ok)->click(); }},
    };
    return table;
}

class BoxFitsTheScreen : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
        app = std::make_unique<AppHolder>(std::vector<std::string>{"/opt/lf/lumenfront", "-m"}, env.socket());
    }
    void TearDown() override { app.reset(); }

    Desktop desktop;
    AppEnv env;
    std::unique_ptr<AppHolder> app;
};

// The box is looked at once it shows framed (the window manager's frame known, or a few seconds
// after it showed), then closed by its first button; the box's own loop ends with it.
TEST_P(BoxFitsTheScreen, AMebibyteOfWordsFitsWithItsButtonsAndScrolls) {
    const Case& c = GetParam();
    Seen seen;
    QPointer<QWidget> box;
    int ticks = 0, framedTicks = 0;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        ++ticks;
        if (!box)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && c.isBox(w)) box = w;
        if (!box) {
            // Bounded: a box that never shows ends the run without a look.
            if (ticks > 20 * 60 && QApplication::activeModalWidget()) QApplication::activeModalWidget()->close();
            return;
        }
        QWindow* window = box->windowHandle();
        if (!window || !window->isExposed()) return;
        // The frame the manager announces comes a little after the window shows.
        if (box->frameGeometry() == box->geometry() && ++framedTicks < 60) return;
        look.stop();
        seen.shown = true;
        seen.screen = box->screen()->geometry();
        seen.frame = box->frameGeometry();
        seen.box = QRect(box->mapToGlobal(QPoint(0, 0)), box->size());
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
            if (!b->isVisible()) continue;
            seen.buttons.push_back(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
        }
        if (QScrollArea* area = c.area(box)) {
            QScrollBar* bar = area->verticalScrollBar();
            seen.scrollMaximum = bar->isVisible() ? bar->maximum() : 0;
            bar->setValue(bar->maximum());
            QWidget* text = area->widget();
            const QPoint bottom = text->mapTo(area->viewport(), QPoint(0, text->height() - 1));
            seen.endShows = text && area->viewport()->rect().contains(QPoint(0, bottom.y()));
        }
        c.close(box);
    });
    look.start(50);
    c.show(mebibyteOfWords());
    look.stop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // the server's box goes after its loop
    ASSERT_TRUE(seen.shown) << c.name << " never showed";
    EXPECT_TRUE(seen.screen.contains(seen.frame)) << c.name << ": frame " << seen.frame.x() << "," << seen.frame.y()
                                                  << " " << seen.frame.width() << "x" << seen.frame.height();
    EXPECT_FALSE(seen.buttons.empty()) << c.name;
    for (const QRect& b : seen.buttons) {
        EXPECT_TRUE(seen.screen.contains(b)) << c.name << ": a button at " << b.x() << "," << b.y();
        EXPECT_TRUE(seen.box.contains(b)) << c.name << ": a button outside the box";
    }
    EXPECT_GT(seen.scrollMaximum, 0) << c.name << ": the text does not scroll";
    EXPECT_TRUE(seen.endShows) << c.name << ": the text's end cannot be scrolled into view";
}

// The server's box over a form inside a workspace is one of the workspace's sub-windows: it fits the
// part of the workspace that shows (its frame and buttons within the area's view), its text scrolling.
TEST(BoxFitsTheWorkspace, AMebibyteOfWordsFitsWithItsButtonsAndScrolls) {
    Desktop desktop;
    if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    AppEnv env;
    AppHolder app({"/opt/lf/lumenfront", "-m"}, env.socket());
    {
        TWorkspace workspace;
        workspace.resize(900, 700);
        workspace.show();
        QMdiArea* area = workspace.mdiArea();
        ASSERT_TRUE(pumpUntil([&] { return workspace.windowHandle() && workspace.windowHandle()->isExposed(); }));
        QPointer<TMessageBox> box = new TMessageBox(mebibyteOfWords(), QStringLiteral("Aviso"), TMessageBox::Information,
                                                    TMessageBox::Ok, TMessageBox::Cancel, area);
        box->setCentered(true);
        box->showDialog();  // inside a workspace: opens over it and returns
        ASSERT_TRUE(box && box->subWindow());
        QMdiSubWindow* sub = box->subWindow();
        ASSERT_TRUE(pumpUntil([&] { return sub->isVisible(); }));
        const QRect view = area->viewport()->rect();
        EXPECT_TRUE(view.contains(sub->geometry())) << sub->geometry().height() << " in " << view.height();
        for (QAbstractButton* b : {box->firstButton(), box->secondButton()}) {
            ASSERT_NE(b, nullptr);
            EXPECT_TRUE(view.contains(QRect(b->mapTo(area->viewport(), QPoint(0, 0)), b->size())));
        }
        QScrollArea* text = areaAround(box, box->textLabel());
        ASSERT_NE(text, nullptr);
        EXPECT_GT(text->verticalScrollBar()->maximum(), 0);
        box->firstButton()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete box.data();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxFitsTheScreen, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
