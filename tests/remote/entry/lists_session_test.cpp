// The list box and the item-frame list on a form made through a real session: made by their create
// codes through the component factory; the server's rows, selections and items shown without an
// echo; the user's row, Return, item clicks and focus moves sent with their messages and waits,
// decoded by the test server's own codec.
#include "formsession.h"

#include "remote/entry/registration.h"
#include "remote/entry/tlistbox.h"
#include "remote/entry/tlistboxex.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace entry_lists_session_test {

namespace {

using namespace formsession;
namespace f = ts::f;
namespace v = ts::v;

constexpr uint16_t kList = 401, kItems = 402;
constexpr uint16_t kCreateListBox = 0x0033, kCreateListBoxEx = 0x03E3, kHasSrvDblClick = 0x0086, kDblClick = 0x8052;
constexpr uint16_t kLbAdd = 0x008F, kLbInsert = 0x0092, kLbReset = 0x0093, kLbSelect = 0x0094, kLbChange = 0x8090;
constexpr uint16_t kLbDelete = 0x8091;
constexpr uint16_t kExAdd = 0x03E4, kExText = 0x03E5, kExBackImage = 0x03E6, kExIcon = 0x03E7, kExVisible = 0x03E9;
constexpr uint16_t kExBackColour = 0x03EA, kExForeColour = 0x03EB, kExEnable = 0x03EC, kExCss = 0x03F6;
constexpr uint16_t kChangedItem = 0x83FA, kItemClick = 0x83FB;

std::vector<ts::Message> listsForm() {
    return form({control(kCreateListBox, kList, 0,
                         {{kList, kLbAdd, {f::String("Um")}},
                          {kList, kLbAdd, {f::String("Dois")}},
                          {kList, kLbAdd, {f::String("Tres")}},
                          {kList, kLbInsert, {f::String("Zero"), f::Int(1)}},
                          {kList, kLbSelect, {f::Int(3)}},
                          {kList, kHasSrvDblClick, {f::Boolean(true)}}},
                         100),
                 control(kCreateListBoxEx, kItems, 3,
                         {{kItems, kExAdd, {f::String("a"), f::String("Alfa")}},
                          {kItems, kExAdd, {f::String("b"), f::String("Beta")}},
                          {kItems, kExAdd, {f::String("c"), f::String("Gama")}},
                          {kItems, kExText, {f::String("c"), f::String("Gama 2")}},
                          {kItems, kExIcon, {f::String("a"), f::String("BTCALC")}},
                          {kItems, kExBackImage, {f::String("b"), f::String("BTCALEND")}},
                          {kItems, kExBackColour, {f::String("a"), f::Color(0x0000FF)}},
                          {kItems, kExForeColour, {f::String("b"), f::Color(0x00FF00)}},
                          {kItems, kExCss, {f::String("c"), f::String("QPushButton { color: blue; }")}},
                          {kItems, kExEnable, {f::String("c"), f::Boolean(false)}},
                          {kItems, kExVisible, {f::String("zz"), f::Boolean(false)}}},
                         100)});
}

QStringList rows(const QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

TEST(ListsSession, ListBoxRowsWithoutEchoUserRowAndReturnSent) {
    registerEntryHooks();
    Responder responder;
    // the user's row: the server rewrites the list before it answers, one change after the
    // client's answer to the one before (each waits for it)
    std::vector<ts::Message> changes;
    ts::Server server(responder.script(listsForm(), [&changes](ts::Session& s, const ts::Message& m, bool& done) {
        const bool started = m.code == kUpdateServerValue && m.objectId == kList;
        if (started)
            changes = {{kList, kLbChange, {f::String("TRES"), f::Int(4)}},
                       {kList, kLbChange, {f::String("fora"), f::Int(9)}},
                       {kList, kLbDelete, {f::Int(1)}},
                       {kList, kLbDelete, {f::Int(0)}}};
        if (started || (m.code == ts::kReturn && m.objectId == kList)) {
            if (changes.empty()) {
                s.sendPack({{kList, ts::kReturn, {}}});
            } else {
                s.sendPack({changes.front()});
                changes.erase(changes.begin());
            }
            return true;
        }
        // the double click: the list starts again
        if (m.code == kDblClick && m.objectId == kList)
            s.sendPack({{kList, kLbReset, {}}, {kList, kLbAdd, {f::String("Novo")}}, {kList, kLbSelect, {f::Int(1)}}});
        return answer(s, m, done);
    }));
    server.start();
    SessionClient client(server.port());
    const Transcript& t = responder.transcript;
    TWindowHook* hook = activeForm(client, [&] { return hookOf<TListBoxExHook>(client, kItems) != nullptr; });
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    auto* listHook = hookOf<TListBoxHook>(client, kList);
    ASSERT_NE(listHook, nullptr);
    EXPECT_EQ(listHook->createCode(), kCreateListBox);
    TListBox* list = listHook->list();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(rows(list), (QStringList{"Zero", "Um", "Dois", "Tres"}));
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(listHook->serverValue().asNumeric(), 3);
    pumpFor(100ms);
    EXPECT_EQ(t.count(kUpdateServerValue, kList), 0);

    // a click on the fourth row sends 4 and waits; the server's changes come back without an echo
    const QRect fourth = list->visualItemRect(list->item(3));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, fourth.center());
    EXPECT_GT(hook->blockCount(), 0);
    ASSERT_TRUE(settled(hook));
    ASSERT_TRUE(pumpUntil([&] { return rows(list).size() == 3; }));
    EXPECT_EQ(sentValues(t, kList), std::vector<ts::Variant>{v::N(4)});
    EXPECT_EQ(rows(list), (QStringList{"Um", "Dois", "TRES"}));
    EXPECT_EQ(list->currentRow(), 2);  // the changed row keeps the selection
    // the two BIT_COMMIT changes were answered, the others are not
    EXPECT_EQ(t.count(ts::kReturn, kList), 4);

    // Return is the double click the server asked for
    ASSERT_TRUE(focusOn(list, hook));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_GT(hook->blockCount(), 0);
    ASSERT_TRUE(settled(hook));
    EXPECT_EQ(t.count(kDblClick, kList), 1);
    ASSERT_TRUE(pumpUntil([&] { return rows(list) == QStringList{"Novo"}; }));
    EXPECT_EQ(list->currentRow(), 0);
    pumpFor(100ms);
    EXPECT_EQ(t.count(kUpdateServerValue, kList), 1);
    closeForm(hook, client, server);
}

TEST(ListsSession, ItemFrameListStylesClicksOneAtATimeAndFocusMoves) {
    registerEntryHooks();
    Responder responder;
    ts::Server server(responder.script(listsForm(), answer));
    server.start();
    SessionClient client(server.port());
    const Transcript& t = responder.transcript;
    TWindowHook* hook = activeForm(client, [&] { return hookOf<TListBoxExHook>(client, kItems) != nullptr; });
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    auto* itemsHook = hookOf<TListBoxExHook>(client, kItems);
    EXPECT_EQ(itemsHook->createCode(), kCreateListBoxEx);
    TListBoxEx* l = itemsHook->list();
    ASSERT_NE(l, nullptr);
    QPushButton* a = l->item("a");
    QPushButton* b = l->item("b");
    QPushButton* c = l->item("c");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->text(), QStringLiteral("Alfa"));
    EXPECT_EQ(c->text(), QStringLiteral("Gama 2"));
    EXPECT_FALSE(a->icon().isNull());
    EXPECT_FALSE(b->palette().brush(QPalette::Active, b->backgroundRole()).texture().isNull());
    EXPECT_EQ(a->palette().color(QPalette::Inactive, a->backgroundRole()), QColor(255, 0, 0));
    EXPECT_EQ(b->palette().color(QPalette::Disabled, b->foregroundRole()), QColor(0, 255, 0));
    EXPECT_EQ(c->styleSheet(), QStringLiteral("QPushButton { color: blue; }"));
    EXPECT_FALSE(c->isEnabled());
    EXPECT_EQ(a->height(), 23);
    EXPECT_EQ(a->objectName(), QStringLiteral("a"));

    // two clicks before the answer: one message; a disabled item: none, and no block
    a->click();
    b->click();
    EXPECT_GT(hook->blockCount(), 0);
    ASSERT_TRUE(settled(hook));
    ASSERT_TRUE(pumpUntil([&] { return !itemsHook->isClickBusy(); }));
    emit c->clicked();
    EXPECT_FALSE(itemsHook->isClickBusy());
    b->click();
    ASSERT_TRUE(settled(hook));
    ASSERT_TRUE(pumpUntil([&] { return t.count(kItemClick, kItems) == 2; }));
    const std::vector<ts::Field> names = sent(t, kItemClick, kItems, "String");
    EXPECT_EQ(names.at(0).bytes, "a");
    EXPECT_EQ(names.at(1).bytes, "b");

    // Tab from item to item: both names
    ASSERT_TRUE(focusOn(a, hook));
    const int before = t.count(kChangedItem, kItems);
    QTest::keyClick(a, Qt::Key_Tab);
    EXPECT_TRUE(pumpUntil([&] { return b->hasFocus() && hook->blockCount() == 0; }));
    ASSERT_TRUE(pumpUntil([&] { return t.count(kChangedItem, kItems) == before + 1; }));
    const int at = [&] {
        int i = -1;
        for (int k = 0; k <= before; ++k) i = t.find(kChangedItem, kItems, i + 1);
        return i;
    }();
    const std::vector<ts::Field> moved = t.fields(at, "String String");
    EXPECT_EQ(moved.at(0).bytes, "a");
    EXPECT_EQ(moved.at(1).bytes, "b");
    closeForm(hook, client, server);
}

}  // namespace

}  // namespace entry_lists_session_test
