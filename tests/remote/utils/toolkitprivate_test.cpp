#include "remote/utils/toolkitprivate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// The font library keeps a cache for the process that it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

QApplication& toolkitApp() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
    static int argc = 1;
    static char name[] = "test_remote_utils";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// A shown window with a line edit, a button and a shortcut on Ctrl+S and on Delete.
struct AppFirst {
    AppFirst() { toolkitApp(); }
};

struct Window : AppFirst {
    QWidget top;
    QLineEdit* edit = new QLineEdit(&top);
    QPushButton* button = new QPushButton(QStringLiteral("B"), &top);
    QShortcut* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), &top);
    QShortcut* remove = new QShortcut(QKeySequence(Qt::Key_Delete), &top);
    int saves = 0;
    int removes = 0;

    Window() {
        auto* layout = new QVBoxLayout(&top);
        layout->addWidget(edit);
        layout->addWidget(button);
        save->setContext(Qt::ApplicationShortcut);
        remove->setContext(Qt::ApplicationShortcut);
        QObject::connect(save, &QShortcut::activated, [this] { ++saves; });
        QObject::connect(remove, &QShortcut::activated, [this] { ++removes; });
        top.show();
        QCoreApplication::processEvents();
    }
};

QKeyEvent key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    return QKeyEvent(QEvent::KeyPress, k, mods, text);
}

// Counts the close events a widget gets.
class CloseCounter : public QObject {
public:
    int closes = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Close) ++closes;
        return false;
    }
};

// Takes what it is asked to take, and records what it saw.
class Filter : public toolkit::WindowSystemFilter {
public:
    bool takeClose = true;
    std::vector<QWindow*> closes;
    std::vector<toolkit::RawMouse> mice;
    std::vector<toolkit::RawKey> keys;
    bool windowClose(QWindow* window) override {
        closes.push_back(window);
        return takeClose;
    }
    bool mouseButton(const toolkit::RawMouse& m) override {
        mice.push_back(m);
        return true;
    }
    bool key(const toolkit::RawKey& k) override {
        keys.push_back(k);
        return true;
    }
};

}  // namespace

TEST(ToolkitPrivate, AKeyRunsTheShortcutBoundToItUnlessTheFocusClaimsIt) {
    Window w;
    // the field claims a letter: no shortcut, the caller delivers it
    EXPECT_FALSE(toolkit::runShortcutOf(w.edit, key(Qt::Key_A, Qt::NoModifier, QStringLiteral("a"))));
    // nothing claims Ctrl+S: its shortcut runs
    EXPECT_TRUE(toolkit::runShortcutOf(w.edit, key(Qt::Key_S, Qt::ControlModifier)));
    EXPECT_EQ(w.saves, 1);
    // without a focus object nothing runs
    EXPECT_FALSE(toolkit::runShortcutOf(nullptr, key(Qt::Key_S, Qt::ControlModifier)));
    EXPECT_EQ(w.saves, 1);
}

TEST(ToolkitPrivate, WhetherTheFocusClaimsAKeyIsAskedWithoutRunningAShortcut) {
    Window w;
    // a field takes Delete as its own edit; a button does not, and the shortcut is not run by asking
    EXPECT_TRUE(toolkit::claimsKey(w.edit, key(Qt::Key_Delete)));
    EXPECT_FALSE(toolkit::claimsKey(w.button, key(Qt::Key_Delete)));
    EXPECT_EQ(w.removes, 0);
    EXPECT_FALSE(toolkit::claimsKey(nullptr, key(Qt::Key_Delete)));
}

TEST(ToolkitPrivate, WhetherAShortcutWouldRunIsAskedWithoutRunningIt) {
    Window w;
    EXPECT_TRUE(toolkit::hasShortcutFor(key(Qt::Key_Delete)));
    EXPECT_TRUE(toolkit::hasShortcutFor(key(Qt::Key_S, Qt::ControlModifier)));
    EXPECT_FALSE(toolkit::hasShortcutFor(key(Qt::Key_T, Qt::ControlModifier)));
    w.remove->setEnabled(false);
    EXPECT_FALSE(toolkit::hasShortcutFor(key(Qt::Key_Delete)));
    EXPECT_EQ(w.removes, 0);
    EXPECT_EQ(w.saves, 0);
}

TEST(ToolkitPrivate, AFilterSeesTheWindowSystemsCloseKeysAndButtonsFirst) {
    Window w;
    CloseCounter counter;
    w.top.installEventFilter(&counter);
    QWindow* handle = w.top.windowHandle();
    ASSERT_NE(handle, nullptr);
    Filter f;
    ASSERT_TRUE(toolkit::installWindowSystemFilter(&f));
    Filter second;
    EXPECT_FALSE(toolkit::installWindowSystemFilter(&second));

    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(handle);
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        handle, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QWindowSystemInterface::handleMouseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        handle, QPointF(5, 6), QPointF(15, 16), Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress);
    // the queue holds them until it is delivered
    EXPECT_TRUE(toolkit::windowSystemEventsQueued());
    toolkit::flushWindowSystemEvents();
    EXPECT_FALSE(toolkit::windowSystemEventsQueued());

    ASSERT_EQ(f.closes.size(), 1u);
    EXPECT_EQ(f.closes[0], handle);
    EXPECT_EQ(counter.closes, 0);  // taken: the widget never saw it
    ASSERT_EQ(f.keys.size(), 1u);
    EXPECT_EQ(f.keys[0].key, Qt::Key_Escape);
    EXPECT_EQ(f.keys[0].type, QEvent::KeyPress);
    EXPECT_EQ(f.keys[0].window, handle);
    ASSERT_EQ(f.mice.size(), 1u);
    EXPECT_EQ(f.mice[0].type, QEvent::MouseButtonPress);
    EXPECT_EQ(f.mice[0].button, Qt::LeftButton);
    EXPECT_EQ(f.mice[0].localPos, QPointF(5, 6));
    EXPECT_EQ(f.mice[0].globalPos, QPointF(15, 16));

    // a close the filter leaves goes on to the window
    f.takeClose = false;
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(handle);
    toolkit::flushWindowSystemEvents();
    EXPECT_EQ(f.closes.size(), 2u);
    EXPECT_EQ(counter.closes, 1);

    // removed, it sees nothing more
    toolkit::removeWindowSystemFilter(&f);
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(handle);
    toolkit::flushWindowSystemEvents();
    EXPECT_EQ(f.closes.size(), 2u);
    EXPECT_EQ(counter.closes, 2);
    w.top.removeEventFilter(&counter);
}

TEST(ToolkitPrivate, AWindowUnderAModalWindowIsBlocked) {
    Window w;
    EXPECT_FALSE(toolkit::isWindowBlocked(w.top.windowHandle()));
    QDialog modal(&w.top);
    modal.setWindowModality(Qt::WindowModal);
    modal.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(toolkit::isWindowBlocked(w.top.windowHandle()));
    EXPECT_FALSE(toolkit::isWindowBlocked(modal.windowHandle()));
    modal.hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(toolkit::isWindowBlocked(w.top.windowHandle()));
    EXPECT_FALSE(toolkit::isWindowBlocked(nullptr));
}

namespace {

// A view that counts its layouts of all its rows.
template <class View>
struct Counted : View {
    int layouts = 0;
    void doItemsLayout() override {
        ++layouts;
        View::doItemsLayout();
    }
};

struct ViewCase {
    const char* name;
    std::function<std::unique_ptr<QAbstractItemView>()> make;
    std::function<void(QAbstractItemView*, int)> append;  // appends the row of that number
    std::function<int(QAbstractItemView*)> layouts;
    std::function<QModelIndex(QAbstractItemView*, int)> row;
};

const ViewCase kViews[] = {
    {"Tree", [] { return std::unique_ptr<QAbstractItemView>(new Counted<QTreeWidget>); },
     [](QAbstractItemView* v, int i) {
         static_cast<QTreeWidget*>(v)->addTopLevelItem(new QTreeWidgetItem(QStringList{QString("Linha %1").arg(i)}));
     },
     [](QAbstractItemView* v) { return static_cast<Counted<QTreeWidget>*>(v)->layouts; },
     [](QAbstractItemView* v, int i) { return v->model()->index(i, 0); }},
    {"List", [] { return std::unique_ptr<QAbstractItemView>(new Counted<QListWidget>); },
     [](QAbstractItemView* v, int i) { static_cast<QListWidget*>(v)->addItem(QString("Linha %1").arg(i)); },
     [](QAbstractItemView* v) { return static_cast<Counted<QListWidget>*>(v)->layouts; },
     [](QAbstractItemView* v, int i) { return v->model()->index(i, 0); }},
};

}  // namespace

// A layout kept posted is not carried out by any pass of the event loop, while a reader of the
// rows' places (a row's rectangle) lays the rows out first and finds the new rows where a fresh
// layout puts them; carried out, it lays them out once, and a second call does nothing.
TEST(ToolkitPrivate, AnItemViewsLayoutKeptPostedWaitsForItsReaders) {
    toolkitApp();
    for (const ViewCase& c : kViews) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QAbstractItemView> view = c.make();
        view->resize(200, 300);
        for (int i = 0; i < 3; ++i) c.append(view.get(), i);
        view->show();
        QCoreApplication::processEvents();
        const QRect first = view->visualRect(c.row(view.get(), 0));
        ASSERT_GT(first.height(), 0);
        // Rows added, the layout kept posted: passes of the event loop lay nothing out.
        const int before = c.layouts(view.get());
        for (int i = 3; i < 6; ++i) {
            c.append(view.get(), i);
            toolkit::keepLayoutPosted(view.get());
        }
        for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
        EXPECT_EQ(c.layouts(view.get()), before);
        // A reader lays out first: the newest row is where the rows' height puts it.
        EXPECT_EQ(view->visualRect(c.row(view.get(), 5)).top(), first.top() + 5 * first.height());
        EXPECT_EQ(c.layouts(view.get()), before + 1);
        // Carried out: once, then nothing is posted.
        c.append(view.get(), 6);
        toolkit::keepLayoutPosted(view.get());
        toolkit::layOutPosted(view.get());
        EXPECT_EQ(c.layouts(view.get()), before + 2);
        toolkit::layOutPosted(view.get());
        for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
        EXPECT_EQ(c.layouts(view.get()), before + 2);
        EXPECT_EQ(view->visualRect(c.row(view.get(), 6)).top(), first.top() + 6 * first.height());
    }
    // No view: nothing.
    toolkit::keepLayoutPosted(nullptr);
    toolkit::layOutPosted(nullptr);
}
