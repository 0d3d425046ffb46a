// The list box and the item-frame list with their hooks in hand (the session test drives them
// through the test server): the row operations at the ends and outside the list, the freed rows,
// the double-click and right-click signals, the accessible help text; the item column's scroll
// range and hidden items, whole-item scrolling, the item height, names the list does not hold.
#include "windowstest.h"

#include "remote/entry/tlistbox.h"
#include "remote/entry/tlistboxex.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

template <class Hook>
struct InHand {
    TApplication& app = testApp();
    QWidget window;
    std::unique_ptr<TTerminalMessageHook> session;
    Hook* hook;
    InHand() {
        window.resize(300, 300);
        session = std::make_unique<TTerminalMessageHook>(nullptr, nullptr, &window, QStringLiteral("TESTE"), QStringList(),
                                                         QString());
        hook = new Hook(5, nullptr, session.get());
        hook->setParentWindow(0);
        window.show();
    }
    ~InHand() {
        session.reset();
        QCoreApplication::processEvents();
    }
    template <class M>
    void exec(M& message) {
        hook->ExecMessage(&message);
    }
};

QStringList rows(const QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

struct ListBoxTest : ::testing::Test {
    InHand<TListBoxHook> h;
    TListBox* list = nullptr;
    void SetUp() override {
        list = h.hook->list();
        ASSERT_NE(list, nullptr);
        for (const char* text : {"b", "c"}) {
            MESSAGE_ZR_LB_ADDSTRING m(5);
            m.text = text;
            h.exec(m);
        }
    }
    void insert(const char* text, int row) {
        MESSAGE_ZR_LB_INSSTRING m(5);
        m.text = text;
        m.row = row;
        h.exec(m);
    }
    void change(const char* text, int row) {
        MESSAGE_ZR_LB_CHGSTRING m(5);
        m.text = text;
        m.row = row;
        h.exec(m);
    }
    void remove(int row) {
        MESSAGE_ZR_LB_DELSTRING m(5);
        m.row = row;
        h.exec(m);
    }
    void select(int row) {
        MESSAGE_ZR_LB_SETCURSEL m(5);
        m.row = row;
        h.exec(m);
    }
};

TEST_F(ListBoxTest, RowsAtTheEndsAndOutsideTheList) {
    insert("a", 1);
    insert("z", -1);
    insert("y", 99);
    EXPECT_EQ(rows(list), (QStringList{"a", "b", "c", "z", "y"}));
    // changed and deleted rows are freed (the sanitizer's leak check sees any that is not);
    // rows outside the list change nothing
    change("B", 2);
    change("x", 0);
    change("x", 6);
    remove(5);
    remove(0);
    remove(-1);
    remove(99);
    EXPECT_EQ(rows(list), (QStringList{"a", "B", "c", "z"}));
    select(3);
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(h.hook->serverValue().asNumeric(), 3);
    select(9);
    EXPECT_EQ(list->currentRow(), -1);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    // the server's value selects the same way
    MESSAGE_ZR_UPDATECLIENTVALUE value(5);
    value.value.setNumeric(2);
    h.exec(value);
    EXPECT_EQ(list->currentRow(), 1);
    value.value.setString("x");
    EXPECT_ANY_THROW(h.exec(value));
    EXPECT_EQ(list->currentRow(), 1);
    MESSAGE_ZR_LB_RESETCONTENT reset(5);
    h.exec(reset);
    EXPECT_EQ(list->count(), 0);
    EXPECT_EQ(list->currentRow(), -1);
}

TEST_F(ListBoxTest, ReturnRightAndLeftPressesAndTheAccessibleHelp) {
    QSignalSpy doubles(list, &TListBox::dlbclicked);
    QSignalSpy clicks(list, &TListBox::clicked);
    QSignalSpy rights(list, &TListBox::rclicked);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(doubles.count(), 2);
    emit list->itemDoubleClicked(list->item(0));  // what the view emits for a double click on a row
    EXPECT_EQ(doubles.count(), 3);
    QTest::mousePress(list->viewport(), Qt::RightButton, {}, QPoint(7, 9));
    ASSERT_EQ(rights.count(), 1);
    EXPECT_EQ(rights.at(0).at(0).value<zrint>(), 7);
    EXPECT_EQ(rights.at(0).at(1).value<zrint>(), 9);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    const int leftPresses = clicks.count();
    EXPECT_EQ(leftPresses, 1);
    MESSAGE_ZR_LB_RESETCONTENT reset(5);
    h.exec(reset);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks.count(), leftPresses);  // an empty list reports no click

    insert("a", 1);
    insert("b", 2);
    insert("c", 3);
    select(2);
    TAccessibleListBox a(list);
    EXPECT_EQ(a.role(), QAccessible::List);
    EXPECT_EQ(a.text(QAccessible::Help), QStringLiteral("SELECTED_ITEM_[1]_OF_[3]"));
    select(0);
    EXPECT_EQ(a.text(QAccessible::Help), QStringLiteral("SELECTED_ITEM_[-1]_OF_[3]"));
}

struct ItemsTest : ::testing::Test {
    InHand<TListBoxExHook> h;
    TListBoxEx* list = nullptr;
    void SetUp() override {
        list = h.hook->list();
        ASSERT_NE(list, nullptr);
    }
    void add(const QString& name) {
        MESSAGE_ZR_LISTBOXEX_ADDITEM m(5);
        m.key = name.toLatin1().constData();
        m.text = m.key;
        h.exec(m);
    }
    void visible(const char* name, bool on) {
        MESSAGE_ZR_LISTBOXEX_SETVISIBLE m(5);
        m.key = name;
        m.visible = on;
        h.exec(m);
    }
};

TEST_F(ItemsTest, TenItemsScrollByWholeItems) {
    list->resize(200, 100);
    for (int i = 0; i < 10; ++i) add(QStringLiteral("i%1").arg(i));
    TFrameBtn* frame = list->frame();
    ASSERT_TRUE(waitFor([&] { return frame->height() == 100; }));
    QScrollBar* bar = frame->scrollBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 9);
    EXPECT_EQ(frame->column()->height(), 230);
    EXPECT_EQ(frame->column()->width(), frame->width());
    bar->setValue(3);
    EXPECT_EQ(frame->column()->y(), -69);

    // hidden items: the column shrinks by one item each, repeated requests change nothing
    struct Step {
        const char* name;
        bool on;
        int columnHeight;
    } steps[] = {{"i0", false, 207}, {"i0", false, 207}, {"i1", false, 184}, {"nada", false, 184}, {"i0", true, 207},
                 {"i0", true, 207}};
    for (const Step& s : steps) {
        visible(s.name, s.on);
        EXPECT_EQ(frame->column()->height(), s.columnHeight) << s.name << s.on;
    }
    EXPECT_EQ(bar->maximum(), 8);
    // every item but four hidden: the column fits and the bar goes back to 0
    for (int i = 1; i < 7; ++i) visible(QStringLiteral("i%1").arg(i).toLatin1().constData(), false);
    EXPECT_EQ(frame->column()->height(), 92);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(ItemsTest, ItemHeightForLaterItemsAndNamesNotHeld) {
    add("a");
    MESSAGE_ZR_LISTBOXEX_SETHEIGHT height(5);
    height.key = "a";
    height.height = 30;
    h.exec(height);
    height.height = 0;  // refused: the scroll range counts whole items
    h.exec(height);
    height.key = "nada";
    height.height = 50;
    h.exec(height);
    add("b");
    add("a");  // a second item of a name keeps the first
    EXPECT_EQ(list->item("a")->height(), 23);
    EXPECT_EQ(list->item("b")->height(), 30);
    EXPECT_EQ(list->frame()->itemHeight(), 30);
    EXPECT_EQ(list->frame()->column()->height(), 53);
    EXPECT_EQ(list->findChildren<QPushButton*>().size(), 2);

    MESSAGE_ZR_LISTBOXEX_SETTEXT text(5);
    text.key = "nada";
    text.text = "x";
    h.exec(text);
    MESSAGE_ZR_LISTBOXEX_SETITEMCSS css(5);
    css.key = "nada";
    css.styleSheet = "QPushButton { color: red; }";
    h.exec(css);
    for (QPushButton* b : list->findChildren<QPushButton*>()) {
        EXPECT_NE(b->text(), QStringLiteral("x"));
        EXPECT_TRUE(b->styleSheet().isEmpty());
    }
    MESSAGE_ZR_LISTBOXEX_SELECTITEM select(5);
    select.key = "b";
    h.window.activateWindow();
    ASSERT_TRUE(waitFor([&] { return h.window.isActiveWindow(); }));
    h.exec(select);
    EXPECT_TRUE(waitFor([&] { return list->item("b")->hasFocus(); }));
}

}  // namespace
