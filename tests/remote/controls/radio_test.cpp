// The radio group: options from the server, vertical and horizontal sizes, enabling options by
// number, the arrow keys over enabled options and out of the group, the dotted frame around the
// checked option and the options' accessibility.
#include "controlstest.h"

#include "lib_base/stringlist.h"
#include "remote/controls/radiobuttons.h"
#include "remote/hooks/ensurevisible.h"
#include "remote/messages/all_messages.h"
#include "remote/utils/accessible.h"

#include <QAccessible>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using RadioHook = HookUnderTest<TRadioButtonHook>;

void setItems(TRadioButtonHook& hook, std::initializer_list<const char*> texts) {
    MESSAGE_ZR_SETRADIOITEMS m(7);
    for (const char* t : texts) m.captions.Add(t);
    hook.ExecMessage(&m);
}

void setHorizontal(TRadioButtonHook& hook, bool on) {
    MESSAGE_ZR_TRADMENUSETHORIZ m(7);
    m.horizontal = on;
    hook.ExecMessage(&m);
}

std::vector<bool> enabledItems(TRadMenu* menu) {
    std::vector<bool> out;
    for (TRadioButtonItem* item : menu->items()) out.push_back(item->isEnabled());
    return out;
}

TEST(RadioGroup, ItemsAndSizes) {
    testApp();
    QWidget form;
    form.resize(400, 300);
    RadioHook hook;
    auto* menu = static_cast<TRadMenu*>(hook.build(&form));
    // before the first option the server's height stands
    hook.setBounds(10, 20, 150, 40, false);
    EXPECT_EQ(menu->geometry(), QRect(10, 20, 152, 40));

    setItems(hook, {"Norte", "Sul", "Leste"});
    ASSERT_EQ(menu->count(), 3);
    EXPECT_EQ(menu->height(), 57);
    form.show();
    ASSERT_TRUE(waitFor([&] { return menu->items()[2]->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(menu->items()[1]->text(), QStringLiteral("Sul"));
    EXPECT_LT(menu->items()[0]->y(), menu->items()[1]->y());
    EXPECT_EQ(menu->group()->id(menu->items()[2]), 2);
    for (TRadioButtonItem* item : menu->items()) EXPECT_EQ(item->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(menu->focusPolicy(), Qt::StrongFocus);

    // the bounds no longer size the height
    hook.setBounds(10, 20, 150, 40, false);
    EXPECT_EQ(menu->geometry(), QRect(10, 20, 152, 57));

    setHorizontal(hook, true);
    EXPECT_EQ(menu->height(), 19);
    menu->layout()->activate();
    EXPECT_EQ(menu->items()[0]->y(), menu->items()[2]->y());
    EXPECT_LT(menu->items()[0]->x(), menu->items()[1]->x());
    setHorizontal(hook, false);
    EXPECT_EQ(menu->height(), 57);

    // new options replace the old ones
    setItems(hook, {"Sim", "N\xC3\xA3o"});
    EXPECT_EQ(menu->count(), 2);
    EXPECT_EQ(menu->group()->buttons().size(), 2);
    EXPECT_EQ(menu->height(), 38);
}

TEST(RadioGroup, EnableItemByNumber) {
    testApp();
    QWidget form;
    RadioHook hook;
    auto* menu = static_cast<TRadMenu*>(hook.build(&form));
    setItems(hook, {"a", "b", "c"});
    struct Case {
        int32_t number;
        bool enabled;
        std::vector<bool> expected;
    } cases[] = {
        {2, false, {true, false, true}},
        {0, false, {true, false, true}},   // out of range: nothing
        {4, false, {true, false, true}},
        {-1, false, {true, false, true}},
        {3, false, {true, false, false}},
        {2, true, {true, true, false}},
        {1, false, {false, true, false}},
    };
    for (const Case& c : cases) {
        MESSAGE_ZR_RADIOENABLEITEM m(7);
        m.item = c.number;
        m.enabled = c.enabled;
        hook.ExecMessage(&m);
        EXPECT_EQ(enabledItems(menu), c.expected) << c.number << " " << c.enabled;
    }
}

// A field before and after the group, so that the focus can leave it either way.
struct RadioKeys : ::testing::Test {
    TApplication& app = testApp();
    QWidget form;
    QLineEdit* before = nullptr;
    TRadMenu* menu = nullptr;
    QLineEdit* after = nullptr;
    void SetUp() override {
        auto* layout = new QVBoxLayout(&form);
        before = new QLineEdit(&form);
        menu = new TRadMenu(&form);
        after = new QLineEdit(&form);
        layout->addWidget(before);
        layout->addWidget(menu);
        layout->addWidget(after);
        for (const char* t : {"um", "dois", "tres"}) menu->addItem(QString::fromLatin1(t));
        menu->items()[1]->setEnabled(false);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(waitFor([&] { return form.isActiveWindow(); }));
        menu->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitFor([&] { return menu->hasFocus(); }));
    }
};

TEST_F(RadioKeys, ArrowsSkipDisabledItemsAndLeaveAtTheEnds) {
    QSignalSpy navigated(menu, &TRadMenu::navigate);
    menu->items()[0]->setChecked(true);
    struct Step {
        Qt::Key key;
        int checked;        // the checked id after the key
        int navigate;       // the index emitted, -1 for none
        QWidget* focus;     // where the focus is after the key
    };
    const Step steps[] = {
        {Qt::Key_Down, 2, 2, menu},   // over the disabled second option
        {Qt::Key_Right, 2, -1, after}, // the last: the focus leaves, nothing checked anew
    };
    for (const Step& s : steps) {
        navigated.clear();
        QTest::keyClick(QApplication::focusWidget(), s.key);
        EXPECT_EQ(menu->group()->checkedId(), s.checked) << s.key;
        if (s.navigate < 0) EXPECT_EQ(navigated.count(), 0) << s.key;
        else {
            ASSERT_EQ(navigated.count(), 1) << s.key;
            EXPECT_EQ(navigated.first().at(0).toInt(), s.navigate);
        }
        EXPECT_TRUE(waitFor([&] { return s.focus->hasFocus(); })) << s.key;
    }
    menu->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return menu->hasFocus(); }));
    navigated.clear();
    QTest::keyClick(menu, Qt::Key_Up);
    EXPECT_EQ(menu->group()->checkedId(), 0);
    ASSERT_EQ(navigated.count(), 1);
    EXPECT_EQ(navigated.first().at(0).toInt(), 0);
    navigated.clear();
    QTest::keyClick(menu, Qt::Key_Left);  // the first: out to the field before
    EXPECT_TRUE(waitFor([&] { return before->hasFocus(); }));
    EXPECT_EQ(navigated.count(), 0);
    EXPECT_EQ(menu->group()->checkedId(), 0);

    // only disabled options beyond: the focus leaves too
    menu->items()[2]->setEnabled(false);
    menu->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return menu->hasFocus(); }));
    QTest::keyClick(menu, Qt::Key_Down);
    EXPECT_TRUE(waitFor([&] { return after->hasFocus(); }));
    EXPECT_EQ(menu->group()->checkedId(), 0);
    EXPECT_EQ(navigated.count(), 0);
}

TEST_F(RadioKeys, NoMovementWhileNothingIsChecked) {
    QSignalSpy navigated(menu, &TRadMenu::navigate);
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Left, Qt::Key_Right}) {
        QTest::keyClick(menu, key);
        EXPECT_EQ(menu->group()->checkedId(), -1);
        EXPECT_TRUE(menu->hasFocus());
    }
    EXPECT_EQ(navigated.count(), 0);
}

TEST(RadioGroup, DottedFrameAroundTheCheckedItem) {
    testApp();
    QWidget form;
    auto* menu = new TRadMenu(&form);
    menu->addItem(QStringLiteral("Primeira"));
    menu->addItem(QStringLiteral("Segunda"));
    menu->setGeometry(0, 0, 160, 38);
    form.show();
    menu->items()[0]->setChecked(true);
    ASSERT_TRUE(waitFor([&] { return menu->items()[1]->isVisible(); }));
    auto frameDots = [](QWidget* item) {
        const QImage image = item->grab().toImage();
        const QColor ink = item->palette().color(QPalette::WindowText);
        const int w = image.width(), h = image.height();
        // the odd points of the frame's four sides, and the even points between them
        bool odd = true, even = false;
        for (int x = 17; x <= w - 2; ++x) {
            const bool on = image.pixelColor(x, 0) == ink && image.pixelColor(x, h - 1) == ink;
            if (x % 2) odd = odd && on;
            else even = even || image.pixelColor(x, 0) == ink;
        }
        for (int y = 1; y <= h - 2; ++y)
            if (y % 2) odd = odd && image.pixelColor(15, y) == ink && image.pixelColor(w - 1, y) == ink;
        return std::make_pair(odd, even);
    };
    EXPECT_EQ(frameDots(menu->items()[0]), std::make_pair(true, false));
    EXPECT_FALSE(frameDots(menu->items()[1]).first);
    // a style sheet draws its own look: no frame
    menu->setStyleSheet(QStringLiteral("QRadioButton { color: black; background: white; }"));
    EXPECT_FALSE(frameDots(menu->items()[0]).first);
}

// Records the ensure-visible requests an option receives.
struct EnsureVisibleSpy : QObject {
    int count = 0;
    QWidget* widget = nullptr;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == TScrollBoxEnsureVisibleEvent::kType) {
            ++count;
            widget = static_cast<TScrollBoxEnsureVisibleEvent*>(e)->widget();
        }
        return false;
    }
};

TEST(RadioGroup, AccessibleNamesOfTheItems) {
    testApp();
    installAccessibleFactory();
    registerRadioButtonHooks();
    QWidget form;
    auto* menu = new TRadMenu(&form);
    menu->setObjectName(QStringLiteral("REGIAO"));
    for (const char* t : {"Norte", "Sul"}) menu->addItem(QString::fromLatin1(t));
    form.show();
    QAccessibleInterface* second = QAccessible::queryAccessibleInterface(menu->items()[1]);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->role(), QAccessible::RadioButton);
    EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("REGIAO_RADIO_ITEM_1"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(menu->items()[0])->text(QAccessible::Name),
              QStringLiteral("REGIAO_RADIO_ITEM_0"));

    EnsureVisibleSpy spy;
    menu->items()[1]->installEventFilter(&spy);
    const QRect r = second->rect();
    EXPECT_EQ(spy.count, 1);
    EXPECT_EQ(spy.widget, menu->items()[1]);
    EXPECT_EQ(r.size(), menu->items()[1]->size());

    // out of the group: the control's name
    menu->group()->removeButton(menu->items()[1]);
    EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("REGIAO"));
}

}  // namespace
