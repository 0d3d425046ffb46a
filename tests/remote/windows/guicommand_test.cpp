// The GUI-command object on its own: every command family through one table (numbers arrive as
// doubles, as the protocol's variants give them), the refusals (an id in use, a missing or gone
// object, a missing argument), event delivery per binding, and command 2's reach.
#include "windowstest.h"

#include "itemclick.h"
#include "remote/windows/guicommand.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

QVariant n(double value) { return QVariant(value); }
QVariant s(const char* text) { return QVariant(QString::fromLatin1(text)); }
QVariant b(bool value) { return QVariant(value); }

struct Cmd {
    int id;
    int code;
    QVariantList args;
};

// The window every case starts from: id 1, a top-level command widget.
constexpr int kWindow = 1;

struct Case {
    const char* name;
    std::vector<Cmd> setup;  // run first; each must be handled
    Cmd command;
    bool handled;
    std::function<bool(TGUICommand&, const QVariant& result)> check;  // what the command left
};

template <class T>
T* as(TGUICommand& c, int id) {
    return qobject_cast<T*>(c.object(id));
}

bool nothing(TGUICommand&, const QVariant&) { return true; }

std::vector<Case> cases() {
    const Cmd edit{10, 10065, {n(kWindow), s("abc"), n(5)}};
    const Cmd label{11, 10205, {n(kWindow), s("Nome")}};
    const Cmd frame{12, 10105, {n(kWindow)}};
    const Cmd button{13, 10233, {n(kWindow), s("OK")}};
    const Cmd tabs{14, 10077, {n(kWindow)}};
    const Cmd vbox{15, 10005, {}};
    const Cmd grid{16, 10012, {}};
    const Cmd list{17, 10008, {n(kWindow)}};
    const Cmd tree{18, 10108, {n(kWindow)}};
    const Cmd item{19, 10109, {n(18), s("Cadastros")}};
    const Cmd dialog{20, 10164, {}};
    const Cmd hbox{21, 10007, {}};
    return {
        // ---- line edit ----
        {"edit: created with text and maximum length", {}, edit, true,
         [](TGUICommand& c, const QVariant&) {
             auto* e = as<QLineEdit>(c, 10);
             return e && e->text() == "abc" && e->maxLength() == 5 && e->parentWidget() == c.widget(kWindow);
         }},
        {"edit: an id in use is refused", {}, {kWindow, 10065, {n(kWindow)}}, false,
         [](TGUICommand& c, const QVariant&) { return !as<QLineEdit>(c, kWindow); }},
        {"edit: a parent that is no widget is refused", {vbox}, {10, 10065, {n(15)}}, false,
         [](TGUICommand& c, const QVariant&) { return !c.object(10); }},
        {"edit: without its parent argument", {}, {10, 10065, {}}, false, nothing},
        {"edit: 104 sets the text", {edit}, {10, 104, {s("xyz")}}, true,
         [](TGUICommand& c, const QVariant&) { return as<QLineEdit>(c, 10)->text() == "xyz"; }},
        {"edit: 104 without its text", {edit}, {10, 104, {}}, false,
         [](TGUICommand& c, const QVariant&) { return as<QLineEdit>(c, 10)->text() == "abc"; }},
        {"edit: echo mode", {edit}, {10, 1602, {n(2)}}, true,
         [](TGUICommand& c, const QVariant&) { return as<QLineEdit>(c, 10)->echoMode() == QLineEdit::Password; }},
        {"edit: an echo mode Qt does not have", {edit}, {10, 1602, {n(9)}}, false, nothing},
        {"edit: editing finished bound (any case)", {edit}, {10, 1603, {s("editFinished"), s("fim")}}, true,
         [](TGUICommand& c, const QVariant&) { return c.bindingCount(c.object(10)) == 1; }},
        {"edit: another event name", {edit}, {10, 1603, {s("CLICKED"), s("fim")}}, false,
         [](TGUICommand& c, const QVariant&) { return c.bindingCount(c.object(10)) == 0; }},
        // ---- label ----
        {"label: created with text", {}, label, true,
         [](TGUICommand& c, const QVariant&) { return as<QLabel>(c, 11) && as<QLabel>(c, 11)->text() == "Nome"; }},
        {"label: 104 sets the text", {label}, {11, 104, {s("Outro")}}, true,
         [](TGUICommand& c, const QVariant&) { return as<QLabel>(c, 11)->text() == "Outro"; }},
        {"label: picture, scaled", {label}, {11, 1502, {s("information.bmp"), b(true)}}, true,
         [](TGUICommand& c, const QVariant&) {
             QLabel* l = as<QLabel>(c, 11);
             return !l->pixmap().isNull() && l->hasScaledContents();
         }},
        {"label: a missing picture leaves an empty one", {label}, {11, 1502, {s("nao_existe.bmp")}}, true,
         [](TGUICommand& c, const QVariant&) { return as<QLabel>(c, 11)->pixmap().isNull(); }},
        // ---- frame ----
        {"frame: created", {}, frame, true, [](TGUICommand& c, const QVariant&) { return as<QFrame>(c, 12); }},
        {"frame: style", {frame}, {12, 1402, {n(QFrame::Box | QFrame::Raised)}}, true,
         [](TGUICommand& c, const QVariant&) { return as<QFrame>(c, 12)->frameStyle() == (QFrame::Box | QFrame::Raised); }},
        // ---- push button ----
        {"button: created with text", {}, button, true,
         [](TGUICommand& c, const QVariant&) { return as<QPushButton>(c, 13)->text() == "OK"; }},
        {"button: 104 sets the text", {button}, {13, 104, {s("Sair")}}, true,
         [](TGUICommand& c, const QVariant&) { return as<QPushButton>(c, 13)->text() == "Sair"; }},
        {"button: flat", {button}, {13, 1003, {b(true)}}, true,
         [](TGUICommand& c, const QVariant&) { return as<QPushButton>(c, 13)->isFlat(); }},
        {"button: clicked bound", {button}, {13, 1002, {s("clicked"), s("ok")}}, true,
         [](TGUICommand& c, const QVariant&) { return c.bindingCount(c.object(13)) == 1; }},
        // ---- tab widget ----
        {"tabs: created", {}, tabs, true, [](TGUICommand& c, const QVariant&) { return as<QTabWidget>(c, 14); }},
        {"tabs: a page added", {tabs, frame}, {14, 1202, {n(12), s("Um")}}, true,
         [](TGUICommand& c, const QVariant&) {
             QTabWidget* t = as<QTabWidget>(c, 14);
             return t->count() == 1 && t->widget(0) == c.widget(12) && t->tabText(0) == "Um";
         }},
        {"tabs: a page that is no widget", {tabs, vbox}, {14, 1202, {n(15), s("Um")}}, false,
         [](TGUICommand& c, const QVariant&) { return as<QTabWidget>(c, 14)->count() == 0; }},
        {"tabs: label of the current tab", {tabs, frame, {14, 1202, {n(12), s("Um")}}}, {14, 1203, {n(-1), s("Dois")}},
         true, [](TGUICommand& c, const QVariant&) { return as<QTabWidget>(c, 14)->tabText(0) == "Dois"; }},
        {"tabs: current changed bound", {tabs}, {14, 1204, {s("CURRENTCHANGED"), s("aba")}}, true,
         [](TGUICommand& c, const QVariant&) { return c.bindingCount(c.object(14)) == 1; }},
        // ---- layouts ----
        {"layout: 10005 vertical by default, margin and spacing 0", {}, vbox, true,
         [](TGUICommand& c, const QVariant&) {
             auto* l = as<QVBoxLayout>(c, 15);
             return l && l->spacing() == 0 && l->contentsMargins() == QMargins();
         }},
        {"layout: 10006 horizontal when asked", {}, {15, 10006, {b(true)}}, true,
         [](TGUICommand& c, const QVariant&) { return as<QHBoxLayout>(c, 15) != nullptr; }},
        {"layout: 10007 horizontal by default", {}, hbox, true,
         [](TGUICommand& c, const QVariant&) { return as<QHBoxLayout>(c, 21) != nullptr; }},
        {"layout: 10007 vertical when asked", {}, {21, 10007, {b(false)}}, true,
         [](TGUICommand& c, const QVariant&) { return as<QVBoxLayout>(c, 21) != nullptr; }},
        {"layout: grid", {}, grid, true,
         [](TGUICommand& c, const QVariant&) { return as<QGridLayout>(c, 16) && as<QGridLayout>(c, 16)->spacing() == 0; }},
        {"layout: set on a widget", {vbox}, {kWindow, 107, {n(15)}}, true,
         [](TGUICommand& c, const QVariant&) { return c.widget(kWindow)->layout() == c.object(15); }},
        {"box: a widget with its alignment", {vbox, label}, {15, 1304, {n(11), n(Qt::AlignRight)}}, true,
         [](TGUICommand& c, const QVariant&) {
             auto* l = as<QVBoxLayout>(c, 15);
             return l->count() == 1 && l->itemAt(0)->widget() == c.widget(11) && l->itemAt(0)->alignment() == Qt::AlignRight;
         }},
        {"box: a stretch", {vbox}, {15, 1305, {n(3)}}, true,
         [](TGUICommand& c, const QVariant&) { return as<QVBoxLayout>(c, 15)->stretch(0) == 3; }},
        {"box: a layout", {vbox, hbox}, {15, 1306, {n(21)}}, true,
         [](TGUICommand& c, const QVariant&) { return as<QVBoxLayout>(c, 15)->itemAt(0)->layout() == c.object(21); }},
        {"box: itself is refused", {vbox}, {15, 1306, {n(15)}}, false,
         [](TGUICommand& c, const QVariant&) { return as<QVBoxLayout>(c, 15)->count() == 0; }},
        {"box: spacing", {vbox}, {15, 1307, {n(8)}}, true,
         [](TGUICommand& c, const QVariant&) { return as<QVBoxLayout>(c, 15)->itemAt(0)->sizeHint().height() == 8; }},
        {"grid: a widget at row and column", {grid, label}, {16, 1309, {n(11), n(2), n(1)}}, true,
         [](TGUICommand& c, const QVariant&) { return as<QGridLayout>(c, 16)->itemAtPosition(2, 1)->widget() == c.widget(11); }},
        {"grid: a layout at row and column", {grid, vbox}, {16, 1310, {n(15), n(1), n(3)}}, true,
         [](TGUICommand& c, const QVariant&) { return as<QGridLayout>(c, 16)->itemAtPosition(1, 3)->layout() == c.object(15); }},
        {"grid: a horizontal spacer in row 0", {grid}, {16, 1311, {b(true), n(2), n(40)}}, true,
         [](TGUICommand& c, const QVariant&) {
             QLayoutItem* i = as<QGridLayout>(c, 16)->itemAtPosition(0, 2);
             return i && i->spacerItem() && i->sizeHint() == QSize(40, 0);
         }},
        {"grid: a vertical spacer in column 0", {grid}, {16, 1311, {b(false), n(4), n(25)}}, true,
         [](TGUICommand& c, const QVariant&) {
             QLayoutItem* i = as<QGridLayout>(c, 16)->itemAtPosition(4, 0);
             return i && i->spacerItem() && i->sizeHint() == QSize(0, 25);
         }},
        {"grid: a spacer without its size", {grid}, {16, 1311, {b(true), n(2)}}, false, nothing},
        {"box command on a grid", {grid, label}, {16, 1304, {n(11)}}, false, nothing},
        // ---- list ----
        {"list: created", {}, list, true, [](TGUICommand& c, const QVariant&) { return as<QListWidget>(c, 17); }},
        {"list: an item appended", {list, {17, 1801, {s("a")}}}, {17, 1801, {s("b")}}, true,
         [](TGUICommand& c, const QVariant&) {
             auto* l = as<QListWidget>(c, 17);
             return l->count() == 2 && l->item(1)->text() == "b";
         }},
        {"list: row changed bound", {list}, {17, 1802, {s("ROWCHANGED"), s("linha")}}, true,
         [](TGUICommand& c, const QVariant&) { return c.bindingCount(c.object(17)) == 1; }},
        // ---- tree ----
        {"tree: created unsorted without header", {}, tree, true,
         [](TGUICommand& c, const QVariant&) {
             auto* t = as<QTreeWidget>(c, 18);
             return t && t->isHeaderHidden() && !t->isSortingEnabled();
         }},
        {"tree: an item under the tree", {tree}, item, true,
         [](TGUICommand& c, const QVariant&) {
             QTreeWidgetItem* i = c.item(19);
             return i && i->treeWidget() == c.object(18) && !i->parent() && i->text(0) == "Cadastros" &&
                    i->text(1) == "19" && i->isExpanded();
         }},
        {"tree: an item under an item", {tree, item}, {30, 10109, {n(19), s("Clientes")}}, true,
         [](TGUICommand& c, const QVariant&) { return c.item(30) && c.item(30)->parent() == c.item(19); }},
        {"tree: an item under nothing known", {tree}, {30, 10109, {n(77), s("x")}}, false,
         [](TGUICommand& c, const QVariant&) { return !c.item(30); }},
        {"tree: an item id in use", {tree, item}, {19, 10109, {n(18), s("de novo")}}, false,
         [](TGUICommand& c, const QVariant&) { return as<QTreeWidget>(c, 18)->topLevelItemCount() == 1; }},
        {"tree: double click bound", {tree}, {18, 1902, {s("DOUBLECLICKED"), s("abre")}}, true,
         [](TGUICommand& c, const QVariant&) { return c.bindingCount(c.object(18)) == 1; }},
        // ---- dialog ----
        {"dialog: created without parent", {}, dialog, true,
         [](TGUICommand& c, const QVariant&) { return as<QDialog>(c, 20) && !c.widget(20)->parentWidget(); }},
        {"dialog: created in a parent with flags", {}, {20, 10164, {n(kWindow), n(Qt::Dialog | Qt::FramelessWindowHint)}},
         true,
         [](TGUICommand& c, const QVariant&) {
             QWidget* d = c.widget(20);
             return d->parentWidget() == c.widget(kWindow) && (d->windowFlags() & Qt::FramelessWindowHint);
         }},
        {"dialog: a parent id that names nothing", {}, {20, 10164, {n(99)}}, false, nothing},
        {"dialog: ended with a result", {dialog}, {20, 1702, {n(4)}}, true,
         [](TGUICommand& c, const QVariant&) { return as<QDialog>(c, 20)->result() == 4; }},
        // ---- any widget ----
        {"widget: shown", {}, {kWindow, 102, {}}, true,
         [](TGUICommand& c, const QVariant&) { return c.widget(kWindow)->isVisible(); }},
        {"widget: shown maximized", {}, {kWindow, 102, {n(1)}}, true,
         [](TGUICommand& c, const QVariant&) { return c.widget(kWindow)->isMaximized(); }},
        {"widget: hidden", {{kWindow, 102, {}}}, {kWindow, 103, {}}, true,
         [](TGUICommand& c, const QVariant&) { return !c.widget(kWindow)->isVisible(); }},
        {"widget: 104 is the window title", {}, {kWindow, 104, {s("Pedidos")}}, true,
         [](TGUICommand& c, const QVariant&) { return c.widget(kWindow)->windowTitle() == "Pedidos"; }},
        {"widget: resized", {}, {kWindow, 105, {n(321), n(123)}}, true,
         [](TGUICommand& c, const QVariant&) { return c.widget(kWindow)->size() == QSize(321, 123); }},
        {"widget: moved", {label}, {11, 106, {n(7), n(9)}}, true,
         [](TGUICommand& c, const QVariant&) { return c.widget(11)->pos() == QPoint(7, 9); }},
        {"widget: a move without y", {label}, {11, 106, {n(7)}}, false, nothing},
        {"widget: style sheet", {label}, {11, 108, {s("QLabel { color: red }")}}, true,
         [](TGUICommand& c, const QVariant&) { return c.widget(11)->styleSheet() == "QLabel { color: red }"; }},
        {"widget: 109 takes two arguments", {}, {kWindow, 109, {n(1), n(2)}}, true, nothing},
        {"widget: 109 with one", {}, {kWindow, 109, {n(1)}}, false, nothing},
        {"widget: background auto-fill", {label}, {11, 110, {b(true)}}, true,
         [](TGUICommand& c, const QVariant&) { return c.widget(11)->autoFillBackground(); }},
        {"widget: foreground colour (red in the low byte)", {label}, {11, 111, {n(0x0000FF)}}, true,
         [](TGUICommand& c, const QVariant&) {
             QWidget* w = c.widget(11);
             return w->palette().color(QPalette::Disabled, w->foregroundRole()) == QColor(255, 0, 0);
         }},
        {"widget: background colour", {label}, {11, 112, {n(0x00FF00)}}, true,
         [](TGUICommand& c, const QVariant&) {
             QWidget* w = c.widget(11);
             return w->palette().color(QPalette::Active, w->backgroundRole()) == QColor(0, 255, 0);
         }},
        {"widget: maximum size", {label}, {11, 113, {n(200), n(50)}}, true,
         [](TGUICommand& c, const QVariant&) { return c.widget(11)->maximumSize() == QSize(200, 50); }},
        {"widget: maximum width only", {label}, {11, 113, {n(200), n(0)}}, true,
         [](TGUICommand& c, const QVariant&) {
             return c.widget(11)->maximumWidth() == 200 && c.widget(11)->maximumHeight() == QWIDGETSIZE_MAX;
         }},
        {"widget: minimum height only", {label}, {11, 117, {n(0), n(30)}}, true,
         [](TGUICommand& c, const QVariant&) {
             return c.widget(11)->minimumHeight() == 30 && c.widget(11)->minimumWidth() == 0;
         }},
        {"widget: font bold and italic", {label}, {11, 114, {s("Serif"), n(14), b(true), b(true)}}, true,
         [](TGUICommand& c, const QVariant&) {
             const QFont f = c.widget(11)->font();
             return f.family() == "Serif" && f.pointSize() == 14 && f.weight() == QFont::Bold && f.italic();
         }},
        {"widget: font normal", {label}, {11, 114, {s("Serif"), n(9)}}, true,
         [](TGUICommand& c, const QVariant&) {
             const QFont f = c.widget(11)->font();
             return f.weight() == QFont::Normal && !f.italic();
         }},
        {"widget: moved below another", {label, {11, 106, {n(10), n(20)}}, {11, 105, {n(50), n(15)}}, frame},
         {12, 118, {n(11)}}, true,
         [](TGUICommand& c, const QVariant&) {
             return c.widget(12)->pos() == c.widget(kWindow)->mapToGlobal(QPoint(10, 34));
         }},
        {"widget: disabled", {label}, {11, 119, {b(false)}}, true,
         [](TGUICommand& c, const QVariant&) { return !c.widget(11)->isEnabled(); }},
        {"widget: a command for a layout", {vbox}, {15, 102, {}}, false, nothing},
        // ---- the rest ----
        {"command 1 does nothing and is handled", {}, {0, 1, {}}, true, nothing},
        {"an unknown code", {}, {kWindow, 4242, {}}, false, nothing},
        {"a command for an id that names nothing", {}, {99, 104, {s("x")}}, false, nothing},
    };
}

class GuiCommand : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        QVariant r;
        ASSERT_TRUE(cmd->execute(kWindow, 10101, {}, r));
    }
    std::unique_ptr<TGUICommand> cmd = std::make_unique<TGUICommand>();
};

TEST_F(GuiCommand, EveryFamilyAndItsRefusalsFromOneTable) {
    for (const Case& k : cases()) {
        SCOPED_TRACE(k.name);
        cmd = std::make_unique<TGUICommand>();
        QVariant r;
        ASSERT_TRUE(cmd->execute(kWindow, 10101, {}, r));
        bool setupOk = true;
        for (const Cmd& c : k.setup) setupOk = setupOk && cmd->execute(c.id, c.code, c.args, r);
        ASSERT_TRUE(setupOk);
        QVariant result;
        EXPECT_EQ(cmd->execute(k.command.id, k.command.code, k.command.args, result), k.handled);
        EXPECT_FALSE(result.isValid());  // only the modal run of a dialog has a result
        EXPECT_TRUE(k.check(*cmd, result));
    }
    cmd.reset();
    QCoreApplication::sendPostedEvents();
}

TEST_F(GuiCommand, DestroyedObjectsAreForgottenAndTheirCommandsNotHandled) {
    QVariant r;
    ASSERT_TRUE(cmd->execute(5, 10108, {n(kWindow)}, r));
    ASSERT_TRUE(cmd->execute(6, 10109, {n(5), s("a")}, r));
    ASSERT_TRUE(cmd->execute(7, 10109, {n(6), s("b")}, r));
    ASSERT_TRUE(cmd->execute(5, 1902, {s("DOUBLECLICKED"), s("x")}, r));
    ASSERT_TRUE(cmd->execute(8, 10233, {n(kWindow)}, r));
    delete cmd->object(5);
    delete cmd->object(8);
    EXPECT_EQ(cmd->object(5), nullptr);
    EXPECT_EQ(cmd->item(6), nullptr);
    EXPECT_EQ(cmd->item(7), nullptr);
    EXPECT_FALSE(cmd->execute(8, 104, {s("x")}, r));
    EXPECT_FALSE(cmd->execute(5, 1902, {s("DOUBLECLICKED"), s("x")}, r));
    EXPECT_FALSE(cmd->execute(9, 10109, {n(6), s("c")}, r));
    // the ids are free again
    EXPECT_TRUE(cmd->execute(5, 10105, {n(kWindow)}, r));
    EXPECT_TRUE(cmd->execute(6, 10205, {n(kWindow)}, r));
    // the window goes with its children; its id names nothing any more
    delete cmd->object(kWindow);
    EXPECT_FALSE(cmd->execute(5, 1402, {n(1)}, r));
    EXPECT_FALSE(cmd->execute(kWindow, 102, {}, r));
}

TEST_F(GuiCommand, TheModalRunOfADialogGivesItsResult) {
    QVariant r;
    ASSERT_TRUE(cmd->execute(20, 10164, {}, r));
    QPointer<QObject> dialog = cmd->object(20);
    QTimer::singleShot(50, [&] { cmd->execute(20, 1702, {n(7)}, r); });
    QVariant result;
    ASSERT_TRUE(cmd->execute(20, 100005, {}, result));
    EXPECT_EQ(result.toInt(), 7);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());  // deleted later
    EXPECT_FALSE(cmd->execute(20, 100005, {}, result));
}

// ---- events ----

struct Event {
    int id;
    QString callback;
    QVariantList values;
};

class GuiEvents : public GuiCommand {
protected:
    void SetUp() override {
        GuiCommand::SetUp();
        QObject::connect(cmd.get(), &TGUICommand::guiEvent,
                         [this](int id, const QString& callback, const QVariantList& values) {
                             events.push_back({id, callback, values});
                         });
        QVariant r;
        cmd->execute(kWindow, 105, {n(400), n(300)}, r);
        cmd->execute(kWindow, 102, {}, r);
        window = cmd->widget(kWindow);
        window->activateWindow();
        ASSERT_TRUE(waitFor([&] { return window->isActiveWindow(); }));
    }
    void run(const std::vector<Cmd>& commands) {
        QVariant r;
        for (const Cmd& c : commands) ASSERT_TRUE(cmd->execute(c.id, c.code, c.args, r)) << c.code;
    }
    QWidget* window = nullptr;
    std::vector<Event> events;
};

TEST_F(GuiEvents, ClicksSendOneMessagePerBindingWhateverTheNumberOfBindings) {
    run({{13, 10233, {n(kWindow), s("OK")}}, {13, 102, {}}, {13, 1002, {s("CLICKED"), s("primeiro")}},
         {13, 1002, {s("clicked"), s("segundo")}}, {13, 1002, {s("CLICKED"), s("primeiro")}}});
    auto* button = qobject_cast<QPushButton*>(cmd->object(13));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(events.size(), 3u);  // one per binding, one connection
    EXPECT_EQ(events[0].callback, "primeiro");
    EXPECT_EQ(events[1].callback, "segundo");
    EXPECT_EQ(events[2].callback, "primeiro");
    for (const Event& e : events) {
        EXPECT_EQ(e.id, 13);
        EXPECT_TRUE(e.values.isEmpty());
    }
}

TEST_F(GuiEvents, EditsReportChangedTextPaddedToTheirWidthOnly) {
    run({{10, 10065, {n(kWindow), s(""), n(10)}}, {10, 102, {}}, {10, 1603, {s("EDITFINISHED"), s("fim")}},
         {11, 10065, {n(kWindow)}}, {11, 106, {n(0), n(40)}}, {11, 102, {}}, {11, 1603, {s("EDITFINISHED"), s("livre")}}});
    auto* edit = qobject_cast<QLineEdit*>(cmd->object(10));
    auto* free = qobject_cast<QLineEdit*>(cmd->object(11));
    edit->setFocus();
    ASSERT_TRUE(waitFor([&] { return edit->hasFocus(); }));
    QTest::keyClicks(edit, "abc");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 10);
    EXPECT_EQ(events[0].callback, "fim");
    EXPECT_EQ(events[0].values, QVariantList{QStringLiteral("abc       ")});
    // unchanged since: nothing
    QTest::keyClick(edit, Qt::Key_Return);
    // a text the server set is no change of the user's
    QVariant r;
    cmd->execute(10, 104, {s("xyz")}, r);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(events.size(), 1u);
    // a field without a maximum length travels as typed
    free->setFocus();
    ASSERT_TRUE(waitFor([&] { return free->hasFocus(); }));
    QTest::keyClicks(free, "de");
    QTest::keyClick(free, Qt::Key_Return);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].values, QVariantList{QStringLiteral("de")});
}

TEST_F(GuiEvents, ListRowsTreeLeavesAndTabsReportTheirValues) {
    run({{17, 10008, {n(kWindow)}}, {17, 1801, {s("a")}}, {17, 1801, {s("b")}}, {17, 1801, {s("c")}},
         {17, 1802, {s("ROWCHANGED"), s("linha")}}, {17, 102, {}}});
    qobject_cast<QListWidget*>(cmd->object(17))->setCurrentRow(2);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].callback, "linha");
    EXPECT_EQ(events[0].values, QVariantList{2});

    events.clear();
    run({{18, 10108, {n(kWindow)}}, {18, 105, {n(300), n(200)}}, {19, 10109, {n(18), s("Cadastros")}},
         {30, 10109, {n(19), s("Clientes")}}, {18, 1902, {s("DOUBLECLICKED"), s("abre")}}, {18, 102, {}},
         {18, 119, {b(true)}}});
    auto* tree = qobject_cast<QTreeWidget*>(cmd->object(18));
    auto doubleClick = [&](QTreeWidgetItem* item) { doubleClickAt(tree, tree->visualItemRect(item)); };
    ASSERT_TRUE(waitFor([&] { return tree->isVisible() && !tree->visualItemRect(cmd->item(30)).isEmpty(); }));
    doubleClick(cmd->item(30));
    doubleClick(cmd->item(19));  // has a child: nothing
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, 18);
    EXPECT_EQ(events[0].callback, "abre");
    EXPECT_EQ(events[0].values, QVariantList{30});

    events.clear();
    run({{14, 10077, {n(kWindow)}}, {40, 10105, {n(kWindow)}}, {41, 10105, {n(kWindow)}}, {14, 1202, {n(40), s("Um")}},
         {14, 1202, {n(41), s("Dois")}}, {14, 1204, {s("CURRENTCHANGED"), s("aba")}}});
    qobject_cast<QTabWidget*>(cmd->object(14))->setCurrentIndex(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].callback, "aba");
    EXPECT_EQ(events[0].values, QVariantList{1});
}

// ---- command 2 and the windows ----

TEST_F(GuiCommand, Command2ClosesOnlyTheWindowsOfItsOwnCommands) {
    testApp().setQuitOnLastWindowClosed(false);
    TGUICommand other;  // another session's commands
    QWidget form;       // the main form
    form.show();
    QVariant r;
    ASSERT_TRUE(other.execute(kWindow, 10101, {}, r));
    ASSERT_TRUE(other.execute(kWindow, 102, {}, r));
    ASSERT_TRUE(cmd->execute(kWindow, 102, {}, r));
    ASSERT_TRUE(cmd->execute(2, 10101, {}, r));
    ASSERT_TRUE(cmd->execute(2, 102, {}, r));
    ASSERT_TRUE(cmd->execute(3, 10205, {n(kWindow)}, r));
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    // a close from the window manager is ignored
    QCloseEvent byUser;
    QSpontaneKeyEvent::setSpontaneous(&byUser);
    QCoreApplication::sendEvent(cmd->widget(kWindow), &byUser);
    EXPECT_TRUE(cmd->widget(kWindow)->isVisible());
    // a modal dialog of these commands closes too (its run ends)
    ASSERT_TRUE(cmd->execute(20, 10164, {}, r));
    QVariant result = 99;
    QTimer::singleShot(50, [&] { EXPECT_TRUE(cmd->execute(0, 2, {}, r)); });
    ASSERT_TRUE(cmd->execute(20, 100005, {}, result));
    EXPECT_EQ(result.toInt(), 0);
    EXPECT_FALSE(cmd->widget(kWindow)->isVisible());
    EXPECT_FALSE(cmd->widget(2)->isVisible());
    EXPECT_TRUE(other.widget(kWindow)->isVisible());
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
}

TEST_F(GuiCommand, WindowsWithoutOwnerGoWithTheCommandObject) {
    QVariant r;
    ASSERT_TRUE(cmd->execute(2, 10164, {}, r));
    ASSERT_TRUE(cmd->execute(3, 10005, {}, r));
    QPointer<QObject> window = cmd->object(kWindow), dialog = cmd->object(2);
    ASSERT_TRUE(cmd->execute(4, 10108, {n(kWindow)}, r));
    cmd.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(dialog.isNull());
}

}  // namespace
