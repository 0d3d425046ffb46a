// The list box and the item-frame list on a form made through a real session: made by their create
// codes through the component factory; the server's rows, selections and items shown without an
// echo; the user's row, Return, item clicks and focus moves sent with their messages and waits,
// decoded by the test server's own codec.
#include "formsession.h"

#include "remote/entry/registration.h"
#include "remote/entry/tlistbox.h"
#include "remote/entry/tlistboxex.h"
#include "tests/support/wirecodes.h"

#include <QPushButton>
#include <QScrollBar>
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

std::vector<ts::Message> listsForm() {
    return form(
        {control(wire::ZR_CREATELISTBOX, kList, 0,
                 {{kList, wire::ZR_LB_ADDSTRING, {f::String("Um")}},
                  {kList, wire::ZR_LB_ADDSTRING, {f::String("Dois")}},
                  {kList, wire::ZR_LB_ADDSTRING, {f::String("Tres")}},
                  {kList, wire::ZR_LB_INSSTRING, {f::String("Zero"), f::Int(1)}},
                  {kList, wire::ZR_LB_SETCURSEL, {f::Int(3)}},
                  {kList, wire::ZR_HASSRVDBLCLICK, {f::Boolean(true)}}},
                 100),
         control(wire::ZR_CREATELISTBOXEX, kItems, 3,
                 {{kItems, wire::ZR_LISTBOXEX_ADDITEM, {f::String("a"), f::String("Alfa")}},
                  {kItems, wire::ZR_LISTBOXEX_ADDITEM, {f::String("b"), f::String("Beta")}},
                  {kItems, wire::ZR_LISTBOXEX_ADDITEM, {f::String("c"), f::String("Gama")}},
                  {kItems, wire::ZR_LISTBOXEX_SETTEXT, {f::String("c"), f::String("Gama 2")}},
                  {kItems, wire::ZR_LISTBOXEX_SETICON, {f::String("a"), f::String("BTCALC")}},
                  {kItems, wire::ZR_LISTBOXEX_SETIMAGEBACKGROUND, {f::String("b"), f::String("BTCALEND")}},
                  {kItems, wire::ZR_LISTBOXEX_SETBACKGROUNDCOLOR, {f::String("a"), f::Color(0x0000FF)}},
                  {kItems, wire::ZR_LISTBOXEX_SETFOREGROUNDCOLOR, {f::String("b"), f::Color(0x00FF00)}},
                  {kItems,
                   wire::ZR_LISTBOXEX_SETITEMCSS,
                   {f::String("c"), f::String("QPushButton { color: blue; }")}},
                  {kItems, wire::ZR_LISTBOXEX_SETITEMENABLE, {f::String("c"), f::Boolean(false)}},
                  {kItems, wire::ZR_LISTBOXEX_SETVISIBLE, {f::String("zz"), f::Boolean(false)}}},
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
        const bool started = m.code == wire::ZR_UPDATESERVERVALUE && m.objectId == kList;
        if (started)
            changes = {{kList, wire::ZR_LB_CHGSTRING, {f::String("TRES"), f::Int(4)}},
                       {kList, wire::ZR_LB_CHGSTRING, {f::String("fora"), f::Int(9)}},
                       {kList, wire::ZR_LB_DELSTRING, {f::Int(1)}},
                       {kList, wire::ZR_LB_DELSTRING, {f::Int(0)}}};
        if (started || (m.code == wire::ZR_RETURN && m.objectId == kList)) {
            if (changes.empty()) {
                s.sendPack({{kList, wire::ZR_RETURN, {}}});
            } else {
                s.sendPack({changes.front()});
                changes.erase(changes.begin());
            }
            return true;
        }
        // the double click: the list starts again
        if (m.code == wire::ZR_DBLCLICK && m.objectId == kList)
            s.sendPack({{kList, wire::ZR_LB_RESETCONTENT, {}},
                        {kList, wire::ZR_LB_ADDSTRING, {f::String("Novo")}},
                        {kList, wire::ZR_LB_SETCURSEL, {f::Int(1)}}});
        return answer(s, m, done);
    }));
    server.start();
    SessionClient client(server.port());
    const Transcript& t = responder.transcript;
    TWindowHook* hook = activeForm(client, [&] { return hookOf<TListBoxExHook>(client, kItems) != nullptr; });
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    auto* listHook = hookOf<TListBoxHook>(client, kList);
    ASSERT_NE(listHook, nullptr);
    EXPECT_EQ(listHook->createCode(), wire::ZR_CREATELISTBOX);
    TListBox* list = listHook->list();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(rows(list), (QStringList{"Zero", "Um", "Dois", "Tres"}));
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_EQ(listHook->serverValue().asNumeric(), 3);
    pumpFor(100ms);
    EXPECT_EQ(t.count(wire::ZR_UPDATESERVERVALUE, kList), 0);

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
    EXPECT_EQ(t.count(wire::ZR_RETURN, kList), 4);

    // Return is the double click the server asked for
    ASSERT_TRUE(focusOn(list, hook));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_GT(hook->blockCount(), 0);
    ASSERT_TRUE(settled(hook));
    EXPECT_EQ(t.count(wire::ZR_DBLCLICK, kList), 1);
    ASSERT_TRUE(pumpUntil([&] { return rows(list) == QStringList{"Novo"}; }));
    EXPECT_EQ(list->currentRow(), 0);
    pumpFor(100ms);
    EXPECT_EQ(t.count(wire::ZR_UPDATESERVERVALUE, kList), 1);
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
    EXPECT_EQ(itemsHook->createCode(), wire::ZR_CREATELISTBOXEX);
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
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_LISTBOXEX_DBLCLICKITEM, kItems) == 2; }));
    const std::vector<ts::Field> names = sent(t, wire::ZR_LISTBOXEX_DBLCLICKITEM, kItems, "String");
    EXPECT_EQ(names.at(0).bytes, "a");
    EXPECT_EQ(names.at(1).bytes, "b");

    // Tab from item to item: both names
    ASSERT_TRUE(focusOn(a, hook));
    const int before = t.count(wire::ZR_LISTBOXEX_CHANGEDITEM, kItems);
    QTest::keyClick(a, Qt::Key_Tab);
    EXPECT_TRUE(pumpUntil([&] { return b->hasFocus() && hook->blockCount() == 0; }));
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_LISTBOXEX_CHANGEDITEM, kItems) == before + 1; }));
    const int at = [&] {
        int i = -1;
        for (int k = 0; k <= before; ++k) i = t.find(wire::ZR_LISTBOXEX_CHANGEDITEM, kItems, i + 1);
        return i;
    }();
    const std::vector<ts::Field> moved = t.fields(at, "String String");
    EXPECT_EQ(moved.at(0).bytes, "a");
    EXPECT_EQ(moved.at(1).bytes, "b");
    closeForm(hook, client, server);
}


// Rows the server adds to a shown list in the exchange of the user's row, a thousand of them: the
// list holds their layout, and what is read meanwhile is right at once (the rows, their count, the
// selection, the value), a key right after the pack meets the rows as laid out (End: the last row,
// sent as the value), and once the list settles its layout and scroll range are those of a fresh
// layout.
TEST(ListsSession, RowsTheServerAddsToAShownListAreHeldAndReadRight) {
    registerEntryHooks();
    constexpr int kAdded = 1000;
    Responder responder;
    ts::Server server(responder.script(
        form({control(wire::ZR_CREATELISTBOX, kList, 0,
                      {{kList, wire::ZR_LB_ADDSTRING, {f::String("Um")}},
                       {kList, wire::ZR_LB_ADDSTRING, {f::String("Dois")}},
                       {kList, wire::ZR_LB_SETCURSEL, {f::Int(2)}}},
                      100)}),
        [&](ts::Session& s, const ts::Message& m, bool& done) {
            if (m.code == wire::ZR_UPDATESERVERVALUE && m.objectId == kList) {
                std::vector<ts::Message> pack;
                if (responder.transcript.count(wire::ZR_UPDATESERVERVALUE, kList) == 1) {
                    for (int i = 0; i < kAdded; ++i)
                        pack.push_back({kList, wire::ZR_LB_ADDSTRING, {f::String("Linha " + std::to_string(i))}});
                    pack.push_back({kList, wire::ZR_LB_INSSTRING, {f::String("Zero"), f::Int(1)}});
                }
                pack.push_back({kList, wire::ZR_RETURN, {}});
                s.sendPack(pack);
                return true;
            }
            return answer(s, m, done);
        }));
    server.start();
    SessionClient client(server.port());
    const Transcript& t = responder.transcript;
    TWindowHook* hook = activeForm(client, [&] { return hookOf<TListBoxHook>(client, kList) != nullptr; });
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    TListBox* list = hookOf<TListBoxHook>(client, kList)->list();
    ASSERT_NE(list, nullptr);
    const int rowHeight = list->visualItemRect(list->item(0)).height();
    ASSERT_GT(rowHeight, 0);
    // the first row: sent, and the server adds its rows before it answers
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    const int total = 2 + kAdded + 1;
    ASSERT_TRUE(pumpUntil([&] { return client.ended() || list->count() == total; }));
    ASSERT_FALSE(client.ended());
    EXPECT_EQ(list->item(0)->text(), "Zero");
    EXPECT_EQ(list->item(total - 1)->text(), QString("Linha %1").arg(kAdded - 1));
    EXPECT_EQ(list->currentRow(), 1);  // "Um", moved down by the row inserted before it
    EXPECT_EQ(list->selectedItems().value(0), list->item(1));
    ASSERT_TRUE(settled(hook));
    ASSERT_TRUE(focusOn(list, hook));
    // End right after the pack: the last row becomes current and goes to the server
    QTest::keyClick(list, Qt::Key_End);
    ASSERT_TRUE(settled(hook));
    EXPECT_EQ(list->currentRow(), total - 1);
    EXPECT_EQ(sentValues(t, kList), (std::vector<ts::Variant>{v::N(1), v::N(total)}));
    // settled: laid out and scrolled as a fresh layout leaves it
    ASSERT_TRUE(pumpUntil([&] { return !list->holdingAdds(); }));
    const QRect last = list->visualItemRect(list->item(total - 1));
    EXPECT_TRUE(list->viewport()->rect().intersects(last));
    const int range = list->verticalScrollBar()->maximum();
    EXPECT_GT(range, 0);
    list->doItemsLayout();
    EXPECT_EQ(list->verticalScrollBar()->maximum(), range);
    EXPECT_EQ(list->visualItemRect(list->item(total - 1)), last);
    EXPECT_EQ(last.height(), rowHeight);
    closeForm(hook, client, server);
}

}  // namespace

}  // namespace entry_lists_session_test
