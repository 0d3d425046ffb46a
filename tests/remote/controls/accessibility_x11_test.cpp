// What a screen reader hears when the entry of a combo box or the page of a browse changes, on a
// real X server: a private Xvfb with the jwm window manager, the client on the xcb platform with a
// reader running (the toolkit's accessibility active, its events taken by a handler as the
// platform's bridge would take them), real sessions against the test server, keys pressed as real
// X input (xdotool). The combo box without the accessibility mode: the server's new entry and the
// user's both reach the reader, whose interface then reads the shown description; the keys that
// move the focus past it (Alt+Down among them) and past an image button leave its entry. The browse in the
// accessibility mode: Page Down keeps the current row while the page changes, and the reader hears
// the new record's cell once, after the cell told it of its new name. One test per process (as
// ctest runs them): the toolkit keeps its connection to the first test's session bus.
#include "demosession.h"
#include "formsession.h"

#include "remote/entry/tbrowse.h"
#include "remote/utils/accessible.h"
#include "remote/windows/tcheckbox.h"
#include "remote/windows/tcombobox.h"
#include "tests/server/browsepages.h"
#include "tests/support/desktop.h"
#include "tests/support/unavailable.h"
#include "tests/support/wirecodes.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

// The xcb platform's D-Bus library keeps a buffer it never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace f = ts::f;
namespace v = ts::v;

// The display for one test, with a session bus on which a screen reader runs; the test's handler
// takes the toolkit's events in the bridge's place. The manager's own keys are only its close: its
// default configuration takes Alt with the arrows for its desktops, which the keys tried here must
// reach the client.
DesktopOptions readersDesktop() {
    return {.managerConfig = "<?xml version=\"1.0\"?>\n<JWM>\n<Key mask=\"A\" key=\"F4\">close</Key>\n</JWM>\n",
            .bus = DesktopOptions::Bus::ScreenReader};
}

// The reader: the events of one widget, each with what the interface it names reads at that moment.
struct Heard {
    QAccessible::Event type;
    QString text;
};
struct Reader {
    static inline QObject* watched = nullptr;
    static inline std::vector<Heard> heard;
    static void handler(QAccessibleEvent* e) {
        if (!watched || e->object() != watched) return;
        QAccessibleInterface* a = e->accessibleInterface();
        const QString text = !a ? QStringLiteral("(none)")
                             : e->type() == QAccessible::ValueChanged ? a->text(QAccessible::Value)
                                                                      : a->text(QAccessible::Name);
        heard.push_back({e->type(), text});
    }
    QAccessible::UpdateHandler before;
    explicit Reader(QObject* widget) {
        watched = widget;
        heard.clear();
        before = QAccessible::installUpdateHandler(&Reader::handler);
    }
    // The bridge has found the reader (it asks the bus once the application runs).
    static bool active() { return pumpUntil([] { return QAccessible::isActive(); }, 30s); }
    ~Reader() {
        QAccessible::installUpdateHandler(before);
        watched = nullptr;
    }
    static QStringList texts(QAccessible::Event type) {
        QStringList out;
        for (const Heard& h : heard)
            if (h.type == type) out << h.text;
        return out;
    }
};

// ---- the combo box, without the accessibility mode ----

using wire::ZR_UPDATECLIENTVALUE;
using wire::ZR_UPDATESERVERVALUE;
constexpr uint16_t kCheck = 301, kCombo = 302, kImage = 303, kAfter = 304;

std::vector<ts::Message> comboForm() {
    using formsession::control;
    return formsession::form(
        {control(wire::ZR_CREATECHECKBOX, kCheck, 0,
                 {{kCheck, wire::ZR_SETTEXT, {f::String("Ativo")}},
                  {kCheck, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::L(false))}}}),
         control(wire::ZR_CREATECOMBOBOX, kCombo, 1,
                 {{kCombo, wire::ZR_SETCOMBOARRAY, {f::StringList({"A=Alfa", "B=Beta", "C=Gama"})}},
                  {kCombo, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::N(1))}}}),
         control(wire::ZR_CREATEBTNBMP, kImage, 2, {{kImage, wire::ZR_SETTEXT, {f::String("Novo")}}}),
         control(wire::ZR_CREATECHECKBOX, kAfter, 3, {{kAfter, wire::ZR_SETTEXT, {f::String("Depois")}}})});
}

// Against a server that answers at once and one at a distance, whose answers to what the client
// waits for come 150 ms late (the parameter).
class ReaderOnTheDesktop : public ::testing::TestWithParam<int> {};

TEST_P(ReaderOnTheDesktop, TheComboBoxsNewEntryFromTheServerAndFromTheUser) {
    Desktop desktop(readersDesktop());
    if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    Responder responder;
    responder.answerDelay = std::chrono::milliseconds(GetParam());
    // The check box's value makes the server choose the combo box's first entry.
    ts::Server server(responder.script(comboForm(), [](ts::Session& s, const ts::Message& m, bool& done) {
        if (m.code == wire::ZR_UPDATESERVERVALUE && m.objectId == kCheck) {
            s.sendPack(
                {{kCombo, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::N(0))}}, {kCheck, wire::ZR_RETURN, {}}});
            return true;
        }
        return formsession::answer(s, m, done);
    }));
    server.start();
    {
        SessionClient client(server.port());
        ASSERT_FALSE(qApp->autoSipEnabled());  // not the accessibility mode
        TWindowHook* hook = nullptr;
        ASSERT_TRUE(pumpUntil(
            [&] {
                hook = formsession::formHook(client);
                return hook && hook->widget() && hook->widget()->isVisible() && hook->blockCount() == 0 &&
                       hookOf<TCheckBoxHook>(client, kAfter) != nullptr;
            },
            60s))
            << server.wait(1s).text();
        TCheckBox* check = hookOf<TCheckBoxHook>(client, kCheck)->checkBox();
        TComboBox* combo = hookOf<TComboBoxHook>(client, kCombo)->comboBox();
        ASSERT_TRUE(check && combo);
        ASSERT_TRUE(desktop.activate(combo));
        Reader reader(combo);
        ASSERT_TRUE(Reader::active());
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(combo);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("Beta"));

        // the server's entry: the reader hears the description the box now shows
        ASSERT_TRUE(formsession::focusOn(check, hook));
        desktop.key("space");
        ASSERT_TRUE(pumpUntil([&] { return combo->currentIndex() == 0 && hook->blockCount() == 0; }, 20s));
        EXPECT_TRUE(pumpUntil([&] { return !Reader::texts(QAccessible::ValueChanged).isEmpty(); }));
        EXPECT_EQ(Reader::texts(QAccessible::ValueChanged), QStringList{QStringLiteral("Alfa")});
        EXPECT_EQ(responder.transcript.count(wire::ZR_UPDATESERVERVALUE, kCombo), 0);  // not echoed

        // the user's: Right takes the next entry and keeps the focus
        ASSERT_TRUE(formsession::focusOn(combo, hook));
        desktop.key("Right");
        ASSERT_TRUE(pumpUntil(
            [&] {
                return responder.transcript.count(wire::ZR_UPDATESERVERVALUE, kCombo) == 1 &&
                       hook->blockCount() == 0;
            },
            20s));
        EXPECT_EQ(combo->currentIndex(), 1);
        EXPECT_TRUE(combo->hasFocus());
        EXPECT_EQ(Reader::texts(QAccessible::ValueChanged), (QStringList{QStringLiteral("Alfa"), QStringLiteral("Beta")}));
        EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Beta"));
        // Down, Alt+Down (modifiers other than Shift are not looked at) and Tab move the focus on
        // and leave the entry, past the image button, which takes no focus: nothing more to hear
        // of the box's value
        QWidget* image = hookOf<TControlHook>(client, kImage)->widget();
        QWidget* after = hookOf<TCheckBoxHook>(client, kAfter)->checkBox();
        ASSERT_TRUE(image && after);
        for (const char* key : {"Down", "alt+Down", "Tab"}) {
            SCOPED_TRACE(key);
            ASSERT_TRUE(formsession::focusOn(combo, hook));
            desktop.key(key);
            EXPECT_TRUE(pumpUntil([&] { return after->hasFocus() && hook->blockCount() == 0; }));
            EXPECT_FALSE(combo->view()->isVisible());
            EXPECT_EQ(combo->currentIndex(), 1);
        }
        EXPECT_EQ(image->focusPolicy(), Qt::NoFocus);
        // Shift+Tab back: the image button passed by again
        desktop.key("shift+Tab");
        EXPECT_TRUE(pumpUntil([&] { return combo->hasFocus() && hook->blockCount() == 0; }));
        pumpFor(200ms);
        EXPECT_EQ(Reader::texts(QAccessible::ValueChanged).size(), 2);
        formsession::closeForm(hook, client, server);
    }
}

// ---- the browse, in the accessibility mode ----

TEST_P(ReaderOnTheDesktop, TheBrowsesNewPageUnderTheSameCurrentRow) {
    Desktop desktop(readersDesktop());
    if (!desktop.failure.empty()) LF_UNAVAILABLE(desktop.failure);
    installAccessibleFactory();  // before any widget, as the program does with -AC
    ts::demo::Options options;
    options.answerDelayMs = GetParam();
    ts::Script script;
    // The demonstration waits for the user: a loaded machine may leave the client quiet for
    // seconds between the window manager's events.
    script.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
    ts::demo::addDemo(script, options);
    ts::Server server(std::move(script), {.acceptWithin = std::chrono::seconds(60)});
    server.start();
    {
        SessionClient client(server.port(), std::string(), QStringLiteral("MAIN_THREAD"), std::vector<std::string>{"-AC"});
        registerEntryHooks();
        registerControlHooks();
        TModalDialogHook* dialog = nullptr;
        TBrowseBase* browse = nullptr;
        ASSERT_TRUE(pumpUntil(
            [&] {
                dialog = hookOf<TModalDialogHook>(client, ts::demo::kFormId);
                auto* h = hookOf<TControlHook>(client, ts::demo::kBrowse);
                browse = h ? qobject_cast<TBrowseBase*>(h->widget()) : nullptr;
                return dialog && dialog->dialog() && dialog->dialog()->isVisible() && dialog->blockCount() == 0 && browse &&
                       browse->rowCount() > 2;
            },
            60s))
            << server.wait(1s).text();
        ASSERT_TRUE(qApp->autoSipEnabled());
        ASSERT_TRUE(desktop.activate(dialog->dialog()));
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(browse);
        ASSERT_TRUE(table && table->tableInterface());
        auto cellText = [&](int row, int column) {
            QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
            return cell ? cell->text(QAccessible::Name) : QStringLiteral("(none)");
        };
        ASSERT_TRUE(formsession::focusOn(browse, dialog));
        const int row = browse->currentRow(), column = std::max(0, browse->currentColumn());
        ASSERT_GE(row, 0);
        const QString before = cellText(row, 1);
        ASSERT_EQ(before, QStringLiteral("Cliente %1").arg(row + 1));
        const QString heardBefore = cellText(row, column);
        Reader reader(browse);
        ASSERT_TRUE(Reader::active());
        // Page Down: the server's cursor moves a page on, the current row stays
        desktop.key("Next");
        ASSERT_TRUE(pumpUntil([&] { return cellText(row, 1) != before && dialog->blockCount() == 0; }, 20s));
        EXPECT_EQ(browse->currentRow(), row);
        const QString after = cellText(row, 1);
        ASSERT_TRUE(after.startsWith(QLatin1String("Cliente ")));
        EXPECT_GT(after.mid(8).toInt(), row + 2) << after.toStdString();  // a page on
        // the reader hears the current cell of the new page, once
        const QString heard = cellText(row, column);
        ASSERT_NE(heard, heardBefore);
        pumpFor(300ms);
        const QStringList focus = Reader::texts(QAccessible::Focus);
        EXPECT_EQ(focus.count(heard), 1) << focus.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(focus.count(heardBefore), 0) << focus.join(QLatin1Char('|')).toStdString();
        // and its cell told of its new name before (a reader keeps the names it has read)
        auto first = [&](QAccessible::Event type) {
            for (size_t i = 0; i < Reader::heard.size(); ++i)
                if (Reader::heard[i].type == type && Reader::heard[i].text == heard) return int(i);
            return -1;
        };
        EXPECT_GE(first(QAccessible::NameChanged), 0);
        EXPECT_LT(first(QAccessible::NameChanged), first(QAccessible::Focus));
        ASSERT_TRUE(formsession::settled(dialog));
        dialog->dialog()->close();
        EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, 20s));
    }
    ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

INSTANTIATE_TEST_SUITE_P(AnswerDelay, ReaderOnTheDesktop, ::testing::Values(0, 150),
                         [](const ::testing::TestParamInfo<int>& info) { return "Answer" + std::to_string(info.param) + "ms"; });

}  // namespace
