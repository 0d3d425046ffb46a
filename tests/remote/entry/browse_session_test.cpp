// Browses through a real session against the test server: ZR_CREATETCBROWSE, ZR_CREATEGETDADOS and
// ZR_CREATESELBR build their hooks through the component factory; the server holds a few hundred
// records and answers every navigation request with the page (lines, end of text, end of paint,
// scroll position); what the browses send is decoded by the test server's own codec.
#include "sessiontest.h"

#include "browsetest.h"
#include "remote/controls/registration.h"
#include "remote/entry/browsehook.h"
#include "remote/entry/registration.h"
#include "remote/entry/tbrowse.h"
#include "remote/entry/vscrollbar.h"
#include "remote/hooks/sessionstate.h"
#include "remote/windows/twindow.h"
#include "remote/windows/windowhook.h"
#include "tests/server/browsepages.h"
#include "tests/server/demo.h"
#include "tests/support/wirecodes.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace entry_browse_session_test {

namespace {

namespace f = ts::f;
namespace b = ts::browse;

constexpr uint16_t kForm = 100;
constexpr uint16_t kPlain = 301, kEntry = 302, kSelection = 303, kMarked = 304;
constexpr int kRecords = 300;
constexpr int32_t kFormStyle = 0x00CB0000;

std::vector<ts::Message> browseMessages(uint16_t create, uint16_t id, int x, int y, b::Pager& pager,
                                        std::vector<ts::Message> extra = {}) {
    std::vector<ts::Message> m{
        {1, create, {f::HandleC(id), f::HandleC(kForm)}},
        {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}},
        {id,
         wire::ZR_SETBOUNDS,
         {f::Boolean(false), f::Coords(x), f::Coords(y), f::Coords(300), f::Coords(200)}}};
    for (auto& s : pager.setup()) m.push_back(s);
    m.insert(m.end(), extra.begin(), extra.end());
    for (auto& s : pager.page(6)) m.push_back(s);
    m.push_back({id, wire::ZR_SHOW, {}});
    return m;
}

struct BrowseServer {
    Responder responder;
    b::Pager plain{kPlain, kRecords, 3, 0};
    b::Pager entry{kEntry, kRecords, 3, 1};
    b::Pager selection{kSelection, 40, 3, 0};
    b::Pager marked{kMarked, 40, 3, 0};
    std::atomic<int> markClicks{0};
    std::atomic<int> edits{0};
    // The server's questions to the plain browse, asked one after the other inside the exchange
    // of its first edit request; the request is answered after the last one.
    const std::vector<ts::Message> questions{{kPlain, wire::ZR_TCBROWSEGETROWCOUNT, {}},
                                             {kPlain, wire::ZR_TCBROWSEGETCOLPOS, {}},
                                             {kPlain, wire::ZR_TCBROWSEGETCAPTIONS, {}},
                                             {kPlain, wire::ZR_TCBROWSEGETCELRECT, {f::Int(-1), f::Int(-1)}}};
    std::atomic<int> asked{0};
    std::vector<std::string> answers;  // written by the server thread before the edit's answer
    std::unique_ptr<ts::Server> server;

    BrowseServer() {
        std::vector<ts::Message> form{
            {1, wire::ZR_CREATEFORM, {f::HandleC(kForm), f::HandleC(1)}},
            {kForm, wire::ZR_SETSTYLE, {f::Int(kFormStyle)}},
            {kForm, wire::ZR_SETTEXT, {f::String("Browses")}},
            {kForm,
             wire::ZR_SETBOUNDS,
             {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(640), f::Coords(460)}}};
        auto add = [&](std::vector<ts::Message> m) { form.insert(form.end(), m.begin(), m.end()); };
        add(browseMessages(wire::ZR_CREATETCBROWSE, kPlain, 5, 5, plain));
        add(browseMessages(wire::ZR_CREATEGETDADOS, kEntry, 320, 5, entry));
        add(browseMessages(wire::ZR_CREATESELBR, kSelection, 5, 220, selection,
                           {{kSelection, wire::ZR_TCBROWSEHASHEADERCLICK, {f::Boolean(true)}}}));
        // a mark column (image flag on column 1) frozen beside the rest
        std::vector<ts::Message> mark{
            {kMarked,
             wire::ZR_TCBROWSESETCOLUMN,
             {f::Int(1), f::String("X"), f::Int(8), f::Int(0), f::Boolean(false), f::Boolean(true),
              f::Color(0), f::Color(0), f::Boolean(false), f::Boolean(false)}},
            {kMarked, wire::ZR_TCBROWSESETFREEZE, {f::Int(1)}}};
        add(browseMessages(wire::ZR_CREATETCBROWSE, kMarked, 320, 220, marked, mark));
        form.push_back({kForm, wire::ZR_SHOW, {}});
        form.push_back({kForm, wire::ZR_FORMACTIVATE, {}});
        server = std::make_unique<ts::Server>(responder.script(form, [this](ts::Session& s, const ts::Message& m, bool& done) {
            const std::string body = responder.transcript.lastBody();
            if (m.code == wire::ZR_TCBROWSEEDIT && m.objectId == kPlain && asked == 0) {
                s.sendPack({questions[size_t(asked++)]});
                return true;
            }
            if (m.code == wire::ZR_RETURN && m.objectId == kPlain && asked > 0 &&
                answers.size() < questions.size()) {
                answers.push_back(body);
                if (asked < int(questions.size())) s.sendPack({questions[size_t(asked++)]});
                else s.sendPack({{kPlain, wire::ZR_RETURN, {}}});  // the edit request's answer
                return true;
            }
            std::vector<ts::Message> page;
            for (b::Pager* p : {&plain, &entry, &selection, &marked})
                if (p->react(m, body, page)) {
                    s.sendPack(page);
                    return false;
                }
            // the second mark click of the selection browse switches its header clicks off
            if (m.code == wire::ZR_BROWSEMARKCLICK && m.objectId == kSelection && ++markClicks == 2)
                s.sendPack({{kSelection, wire::ZR_TCBROWSEHASHEADERCLICK, {f::Boolean(false)}}});
            // the third edit request (the F3 one) switches auto-edit off
            if (m.code == wire::ZR_GETDADOSEDIT && ++edits == 3)
                s.sendPack({{kEntry, wire::ZR_SETAUTOEDIT, {f::Boolean(false)}}});
            return endFormOnClose(s, m, done, kForm);
        }));
        server->start();
    }
};

struct BrowseClient {
    BrowseServer srv;
    SessionClient client{srv.server->port()};
    Transcript& t = srv.responder.transcript;
    TWindowHook* form = nullptr;

    BrowseClient() { registerEntryHooks(); }

    template <class H = TCBrowseHook>
    H* hook(uint16_t id) {
        return qobject_cast<H*>(client.session->findObjectHook(id));
    }
    bool start() {
        if (!pumpUntil([&] {
                form = qobject_cast<TWindowHook*>(client.session->mainHook());
                return form && form->widget() && form->widget()->isVisible() && hook(kMarked) && hook(kMarked)->browse() &&
                       hook(kMarked)->browse()->rowCount() > 0;
            }))
            return false;
        form->widget()->activateWindow();
        return pumpUntil([&] { return form->widget()->isActiveWindow() && form->blockCount() == 0; });
    }
    bool idle() {
        return pumpUntil([&] { return form->blockCount() == 0; });
    }
    bool focus(QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        return pumpUntil([&] { return w->hasFocus() && form->blockCount() == 0; });
    }
    // Waits until `count` messages of this code for this id have arrived and the window is free.
    bool sent(uint16_t code, uint16_t id, int count) {
        return pumpUntil([&] { return t.count(code, id) >= count && form->blockCount() == 0; });
    }
    int lastIndex(uint16_t code, uint16_t id) {
        int at = -1;
        for (int i = t.find(code, id); i >= 0; i = t.find(code, id, i + 1)) at = i;
        return at;
    }
    std::vector<ts::Field> last(uint16_t code, uint16_t id, const char* kinds) {
        const int at = lastIndex(code, id);
        return at < 0 ? std::vector<ts::Field>{} : t.fields(at, kinds);
    }
    // A window cannot be closed while it waits for the server: the close waits for the last answer.
    void close() {
        ASSERT_TRUE(pumpUntil([&] { return form->blockCount() == 0; }));
        form->widget()->close();
        EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
        ts::Result r = srv.server->wait(10s);
        EXPECT_TRUE(r.ok) << r.text();
    }
};

// The page the browse shows is the server's: first row and current line.
::testing::AssertionResult showsServerPage(TBrowseBase* br, const b::Pager& p) {
    if (br->data().rows.empty() || br->data().rows.front().cells.empty()) return ::testing::AssertionFailure() << "no rows";
    const QString first = br->data().rows.front().cells.front().text;
    if (first != QString::fromStdString(b::Pager::text(p.top(), 1)))
        return ::testing::AssertionFailure() << "first row " << first.toStdString() << ", server top " << p.top();
    const int line = p.current() - p.top() + 1;
    if (br->currentLine() != line || br->currentRow() != line - 1)
        return ::testing::AssertionFailure() << "current line " << br->currentLine() << " row " << br->currentRow() << ", server "
                                             << line;
    if (br->rowCount() > br->visibleRowCount()) return ::testing::AssertionFailure() << "more rows than fit";
    return ::testing::AssertionSuccess();
}

TEST(BrowseSession, EveryNavigationAsksTheServerForThePage) {
    BrowseClient c;
    ASSERT_TRUE(c.start()) << c.srv.server->wait(1s).text();
    TCBrowseHook* h = c.hook(kPlain);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->createCode(), wire::ZR_CREATETCBROWSE);
    TCBrowse* br = h->browse();
    ASSERT_NE(br, nullptr);
    EXPECT_EQ(br->parentWidget(), c.form->widget());
    ASSERT_TRUE(c.focus(br));
    const int page = br->visibleRowCount();
    ASSERT_GT(page, 3);
    EXPECT_EQ(br->rowCount(), std::min(6, page));  // the first page was sent before the size was known

    struct Step {
        const char* what;
        std::function<void()> act;
        uint16_t code;
    };
    const QPoint middle = br->viewport()->rect().center();
    auto wheel = [&](int delta) {
        QWheelEvent e(middle, br->viewport()->mapToGlobal(middle), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(br->viewport(), &e);
    };
    const std::vector<Step> steps = {
        {"Down", [&] { QTest::keyClick(br, Qt::Key_Down); }, wire::ZR_TCBROWSELINEDOWN},
        {"Page Down", [&] { QTest::keyClick(br, Qt::Key_PageDown); }, wire::ZR_TCBROWSEPAGEDOWN},
        {"Page Down", [&] { QTest::keyClick(br, Qt::Key_PageDown); }, wire::ZR_TCBROWSEPAGEDOWN},
        {"Up", [&] { QTest::keyClick(br, Qt::Key_Up); }, wire::ZR_TCBROWSELINEUP},
        {"Page Up", [&] { QTest::keyClick(br, Qt::Key_PageUp); }, wire::ZR_TCBROWSEPAGEUP},
        {"End", [&] { QTest::keyClick(br, Qt::Key_End); }, wire::ZR_TCBROWSEBOTTOM},
        {"wheel up three notches", [&] { wheel(360); }, wire::ZR_TCBROWSELINEUP},
        {"wheel down", [&] { wheel(-120); }, wire::ZR_TCBROWSELINEDOWN},
        {"Home", [&] { QTest::keyClick(br, Qt::Key_Home); }, wire::ZR_TCBROWSETOP},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int before = c.t.count(s.code, kPlain);
        const int column = br->currentColumn();
        s.act();
        ASSERT_TRUE(c.sent(s.code, kPlain, before + 1));
        EXPECT_EQ(c.t.count(s.code, kPlain), before + 1);  // one request per key or wheel event
        EXPECT_EQ(c.last(s.code, kPlain, "Int").at(0).integer, page);
        ASSERT_TRUE(pumpUntil([&] { return showsServerPage(br, c.srv.plain); })) << showsServerPage(br, c.srv.plain).message();
        EXPECT_EQ(br->currentColumn(), column);
    }
    EXPECT_EQ(c.srv.plain.current(), 1);

    // keys typed while a request is out are replayed afterwards, in order
    const int downs = c.t.count(wire::ZR_TCBROWSELINEDOWN, kPlain),
              pages = c.t.count(wire::ZR_TCBROWSEPAGEDOWN, kPlain);
    QTest::keyClick(br, Qt::Key_Down);
    EXPECT_GT(c.form->blockCount(), 0u);  // the request is out: the next keys are held back
    QTest::keyClick(br, Qt::Key_PageDown);
    QTest::keyClick(br, Qt::Key_Down);
    EXPECT_EQ(c.t.count(wire::ZR_TCBROWSEPAGEDOWN, kPlain), pages);
    ASSERT_TRUE(c.sent(wire::ZR_TCBROWSELINEDOWN, kPlain, downs + 2));
    ASSERT_TRUE(c.sent(wire::ZR_TCBROWSEPAGEDOWN, kPlain, pages + 1));
    const int firstDown = c.t.find(wire::ZR_TCBROWSELINEDOWN, kPlain, c.t.find(wire::ZR_TCBROWSETOP, kPlain));
    const int thePage = c.t.find(wire::ZR_TCBROWSEPAGEDOWN, kPlain, firstDown);
    EXPECT_GT(c.t.find(wire::ZR_TCBROWSELINEDOWN, kPlain, thePage), thePage);
    EXPECT_EQ(c.srv.plain.current(), 2 + page + 1);
    ASSERT_TRUE(pumpUntil([&] { return showsServerPage(br, c.srv.plain); }));

    // a click on another row selects it on the server
    const int selected = c.t.count(wire::ZR_TCBROWSEROWSELECTED, kPlain);
    const int target = br->currentRow() == 2 ? 1 : 2;
    QTest::mouseClick(br->viewport(), Qt::LeftButton, {}, QPoint(20, br->rowViewportPosition(target) + 4));
    ASSERT_TRUE(c.sent(wire::ZR_TCBROWSEROWSELECTED, kPlain, selected + 1));
    EXPECT_EQ(c.last(wire::ZR_TCBROWSEROWSELECTED, kPlain, "Int").at(0).integer, target + 1);
    ASSERT_TRUE(pumpUntil([&] { return showsServerPage(br, c.srv.plain); }));
    EXPECT_EQ(br->currentRow(), target);

    // Return asks for an edit of the current cell with its rectangle
    QTest::keyClick(br, Qt::Key_Return);
    ASSERT_TRUE(c.sent(wire::ZR_TCBROWSEEDIT, kPlain, 1));
    const QRect r = br->cellRect(br->currentRow() + 1, br->currentColumn() + 1);
    const auto edit = c.last(wire::ZR_TCBROWSEEDIT, kPlain, "Int Int Int Int Int");
    EXPECT_EQ(edit.at(0).integer, br->currentColumn() + 1);
    EXPECT_EQ(edit.at(1).integer, r.top());
    EXPECT_EQ(edit.at(2).integer, r.left());
    EXPECT_EQ(edit.at(3).integer, r.bottom());
    EXPECT_EQ(edit.at(4).integer, r.right());
    ASSERT_TRUE(pumpUntil([&] { return !h->editPending(); }));
    // the server's questions asked inside that exchange were answered from the browse
    ASSERT_EQ(c.srv.answers.size(), 4u);
    auto answer = [&](int i, const char* kinds) { return ts::decodeFields(c.srv.answers[size_t(i)], ts::parseKinds(kinds)); };
    EXPECT_EQ(answer(0, "Int").at(0).integer, page);
    EXPECT_EQ(answer(1, "Int").at(0).integer, br->currentColumn() + 1);
    const std::vector<std::string> captions = answer(2, "StringArray").at(0).items;
    ASSERT_EQ(captions.size(), 3u);
    EXPECT_EQ(captions[1], "Nome=" + std::to_string(br->horizontalHeader()->sectionSize(1)));
    const auto rect = answer(3, "Coords Coords Coords Coords");
    EXPECT_EQ(rect.at(0).integer, r.left());
    EXPECT_EQ(rect.at(1).integer, r.top());
    EXPECT_EQ(rect.at(2).integer, r.right());
    EXPECT_EQ(rect.at(3).integer, r.bottom());
    // at most one edit request outstanding
    h->onRequestEdit();
    h->onRequestEdit();
    ASSERT_TRUE(c.sent(wire::ZR_TCBROWSEEDIT, kPlain, 2));
    pumpFor(100ms);
    EXPECT_EQ(c.t.count(wire::ZR_TCBROWSEEDIT, kPlain), 2);

    // dragging the scroll bar's slider: the row and then the position, once, with the page size
    TVerticalScrollbarInternal* bar = br->scrollbar()->scrollBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return bar->maximum() == kRecords && bar->value() == c.srv.plain.current(); }));
    const QRect handle = sliderHandle(bar);
    const int gotos = c.t.count(wire::ZR_TCBROWSEGOPOSITION, kPlain),
              rows = c.t.count(wire::ZR_TCBROWSEROWSELECTED, kPlain);
    QTest::mousePress(bar, Qt::LeftButton, {}, handle.center());
    QTest::mouseMove(bar, handle.center() + QPoint(0, bar->height() / 3));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, handle.center() + QPoint(0, bar->height() / 3));
    ASSERT_TRUE(c.sent(wire::ZR_TCBROWSEGOPOSITION, kPlain, gotos + 1));
    EXPECT_EQ(c.t.count(wire::ZR_TCBROWSEROWSELECTED, kPlain), rows + 1);
    const auto go = c.last(wire::ZR_TCBROWSEGOPOSITION, kPlain, "Boolean Int Int");
    EXPECT_EQ(go.at(0).integer, 1);
    EXPECT_GT(go.at(1).integer, 20);
    EXPECT_EQ(go.at(2).integer, page);
    EXPECT_EQ(c.last(wire::ZR_TCBROWSEROWSELECTED, kPlain, "Int").at(0).integer, go.at(1).integer);
    EXPECT_LT(c.lastIndex(wire::ZR_TCBROWSEROWSELECTED, kPlain),
              c.lastIndex(wire::ZR_TCBROWSEGOPOSITION, kPlain)); // the row first
    ASSERT_TRUE(pumpUntil([&] { return showsServerPage(br, c.srv.plain) && bar->value() == c.srv.plain.current(); }));
    pumpFor(100ms);
    EXPECT_EQ(c.t.count(wire::ZR_TCBROWSEGOPOSITION, kPlain),
              gotos + 1); // the server's new position raised nothing

    // the wheel over the scroll bar asks for the row three lines on, as the arrows ask; the thumb
    // stays until the server's answer moves it, and the next request starts from there
    for (int delta : {-120, 120}) {
        SCOPED_TRACE(delta);
        const int from = bar->value();
        const int n = c.t.count(wire::ZR_TCBROWSEGOPOSITION, kPlain);
        QWheelEvent wheel(QPointF(bar->rect().center()), QPointF(bar->mapToGlobal(bar->rect().center())), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(bar, &wheel);
        EXPECT_EQ(bar->value(), from) << "the thumb moved before the server answered";
        ASSERT_TRUE(c.sent(wire::ZR_TCBROWSEGOPOSITION, kPlain, n + 1));
        const int step = QApplication::wheelScrollLines();
        EXPECT_EQ(c.last(wire::ZR_TCBROWSEGOPOSITION, kPlain, "Boolean Int Int").at(1).integer,
                  delta < 0 ? from + step : from - step);
        ASSERT_TRUE(pumpUntil([&] { return bar->value() == c.srv.plain.current(); }));
        EXPECT_EQ(bar->value(), delta < 0 ? from + step : from - step);
    }

    c.close();
}

TEST(BrowseSession, DataEntryBrowseSendsTypingF3AndDeletion) {
    BrowseClient c;
    ASSERT_TRUE(c.start()) << c.srv.server->wait(1s).text();
    auto* h = c.hook<TGetDadosHook>(kEntry);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->createCode(), wire::ZR_CREATEGETDADOS);
    TGetDados* g = h->getDados();
    ASSERT_NE(g, nullptr);
    // the data-entry browse takes part in the F2 walk
    const auto& f2 = TSessionHookState::of(c.client.session)->objectHookList;
    EXPECT_EQ(std::count(f2.begin(), f2.end(), QPointer<TObjectHook>(h)), 1);
    ASSERT_TRUE(c.focus(g));

    // the six buttons page through the records; their state follows the server's position
    TVerticalScrollbar* bar = g->scrollbar();
    ASSERT_EQ(bar->mode(), int(TVerticalScrollbar::Buttons));
    ASSERT_NE(bar->button(TVerticalScrollbarButton::Top), nullptr);
    EXPECT_FALSE(bar->button(TVerticalScrollbarButton::Top)->isEnabled());  // on the first record
    EXPECT_TRUE(bar->button(TVerticalScrollbarButton::Bottom)->isEnabled());
    const int page = g->visibleRowCount();
    struct Click {
        TVerticalScrollbarButton::ebtType button;
        uint16_t code;
    };
    for (Click k : {Click{TVerticalScrollbarButton::PageDown, wire::ZR_TCBROWSEPAGEDOWN},
                    Click{TVerticalScrollbarButton::LineDown, wire::ZR_TCBROWSELINEDOWN},
                    Click{TVerticalScrollbarButton::LineUp, wire::ZR_TCBROWSELINEUP},
                    Click{TVerticalScrollbarButton::PageUp, wire::ZR_TCBROWSEPAGEUP},
                    Click{TVerticalScrollbarButton::Bottom, wire::ZR_TCBROWSEBOTTOM}}) {
        SCOPED_TRACE(int(k.button));
        const int before = c.t.count(k.code, kEntry);
        QTest::mouseClick(bar->button(k.button), Qt::LeftButton);
        ASSERT_TRUE(c.sent(k.code, kEntry, before + 1));
        EXPECT_EQ(c.last(k.code, kEntry, "Int").at(0).integer, page);
        ASSERT_TRUE(pumpUntil([&] { return showsServerPage(g, c.srv.entry); }));
    }
    EXPECT_EQ(c.srv.entry.current(), kRecords);
    ASSERT_TRUE(pumpUntil([&] { return !bar->button(TVerticalScrollbarButton::Bottom)->isEnabled(); }));
    EXPECT_TRUE(bar->button(TVerticalScrollbarButton::Top)->isEnabled());
    QTest::mouseClick(bar->button(TVerticalScrollbarButton::Top), Qt::LeftButton);
    ASSERT_TRUE(c.sent(wire::ZR_TCBROWSETOP, kEntry, 1));
    ASSERT_TRUE(pumpUntil([&] { return !bar->button(TVerticalScrollbarButton::Top)->isEnabled(); }));
    ASSERT_TRUE(c.focus(g));

    // typing, F3, Delete and Ctrl+Delete
    const QRect r = g->cellRect(g->currentRow() + 1, g->currentColumn() + 1);
    const char* kinds = "String Word Int Int Int Int Int";
    QTest::keyClick(g, Qt::Key_A, Qt::NoModifier);
    ASSERT_TRUE(c.sent(wire::ZR_GETDADOSEDIT, kEntry, 1));
    auto e = c.last(wire::ZR_GETDADOSEDIT, kEntry, kinds);
    EXPECT_EQ(e.at(0).bytes, "a");
    EXPECT_EQ(e.at(1).integer, 0x61);
    EXPECT_EQ(e.at(2).integer, g->currentColumn() + 1);
    EXPECT_EQ(e.at(3).integer, r.top());
    EXPECT_EQ(e.at(4).integer, r.left());
    EXPECT_EQ(e.at(5).integer, r.bottom());
    EXPECT_EQ(e.at(6).integer, r.right());
    ASSERT_TRUE(pumpUntil([&] { return !h->getDadosEditPending(); }));
    QTest::keyClick(g, Qt::Key_Space);
    ASSERT_TRUE(c.sent(wire::ZR_GETDADOSEDIT, kEntry, 2));
    EXPECT_EQ(c.last(wire::ZR_GETDADOSEDIT, kEntry, kinds).at(0).bytes, " ");
    ASSERT_TRUE(pumpUntil([&] { return !h->getDadosEditPending(); }));
    QTest::keyClick(g, Qt::Key_F3);
    ASSERT_TRUE(c.sent(wire::ZR_GETDADOSEDIT, kEntry, 3));
    e = c.last(wire::ZR_GETDADOSEDIT, kEntry, kinds);
    EXPECT_EQ(e.at(0).bytes, "");
    EXPECT_EQ(e.at(1).integer, 0x72);
    EXPECT_EQ(e.at(2).integer, g->currentColumn() + 1);
    ASSERT_TRUE(pumpUntil([&] { return !h->getDadosEditPending(); }));
    struct Del {
        Qt::KeyboardModifiers mods;
        bool ctrl;
    };
    int deletions = 0;
    for (Del d : {Del{Qt::NoModifier, false}, Del{Qt::ControlModifier, true}, Del{Qt::ControlModifier | Qt::ShiftModifier, false}}) {
        QTest::keyClick(g, Qt::Key_Delete, d.mods);
        ASSERT_TRUE(c.sent(wire::ZR_GETDADDEL, kEntry, ++deletions));
        EXPECT_EQ(c.last(wire::ZR_GETDADDEL, kEntry, "Boolean").at(0).integer, d.ctrl ? 1 : 0);
    }
    // the server switched auto-edit off with its answer to the F3 request: F3 sends nothing now
    ASSERT_TRUE(pumpUntil([&] { return !g->autoEdit(); }));
    QTest::keyClick(g, Qt::Key_F3);
    pumpFor(150ms);
    EXPECT_EQ(c.t.count(wire::ZR_GETDADOSEDIT, kEntry), 3);
    c.close();
}

TEST(BrowseSession, MarkClicksAndHeaderClicks) {
    BrowseClient c;
    ASSERT_TRUE(c.start()) << c.srv.server->wait(1s).text();
    auto* sel = c.hook<TZRSelbrHook>(kSelection);
    ASSERT_NE(sel, nullptr);
    EXPECT_EQ(sel->createCode(), wire::ZR_CREATESELBR);
    TCBrowse* s = sel->browse();
    ASSERT_NE(s, nullptr);
    QHeaderView* header = s->horizontalHeader();
    auto clickHeader = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionViewportPosition(section) + 4, 4));
    };
    // header clicks on: the first column's header sends the mark click, then the header click
    clickHeader(0);
    ASSERT_TRUE(c.sent(wire::ZR_TCBROWSEHEADERCLICKED, kSelection, 1));
    EXPECT_EQ(c.t.count(wire::ZR_BROWSEMARKCLICK, kSelection), 1);
    EXPECT_LT(c.t.find(wire::ZR_BROWSEMARKCLICK, kSelection),
              c.t.find(wire::ZR_TCBROWSEHEADERCLICKED, kSelection));
    EXPECT_EQ(c.last(wire::ZR_TCBROWSEHEADERCLICKED, kSelection, "Int").at(0).integer, 1);
    clickHeader(1);
    ASSERT_TRUE(c.sent(wire::ZR_TCBROWSEHEADERCLICKED, kSelection, 2));
    EXPECT_EQ(c.last(wire::ZR_TCBROWSEHEADERCLICKED, kSelection, "Int").at(0).integer, 2);
    EXPECT_EQ(c.t.count(wire::ZR_BROWSEMARKCLICK, kSelection), 1);
    clickHeader(0);
    ASSERT_TRUE(c.sent(wire::ZR_TCBROWSEHEADERCLICKED, kSelection, 3));
    EXPECT_EQ(c.t.count(wire::ZR_BROWSEMARKCLICK, kSelection), 2);
    // the server switched header clicks off with its answer to that mark click: nothing at all now
    ASSERT_TRUE(c.idle());
    pumpFor(100ms);
    clickHeader(0);
    clickHeader(1);
    pumpFor(200ms);
    EXPECT_EQ(c.t.count(wire::ZR_BROWSEMARKCLICK, kSelection), 2);
    EXPECT_EQ(c.t.count(wire::ZR_TCBROWSEHEADERCLICKED, kSelection), 3);
    EXPECT_FALSE(sel->markClickPending());  // the header's mark click does not set it

    // the frozen mark column: its corner label sends the mark click; a click on the column asks for an edit
    TCBrowseHook* mh = c.hook(kMarked);
    TCBrowse* m = mh->browse();
    ASSERT_TRUE(m->isFrozen());
    ASSERT_TRUE(m->isMarkColumn());
    EXPECT_TRUE(m->cornerLabel()->isVisible());
    EXPECT_TRUE(m->cornerLabel()->text().isEmpty());
    ASSERT_TRUE(c.focus(m));
    QTest::mouseClick(m->cornerLabel(), Qt::LeftButton);
    ASSERT_TRUE(c.sent(wire::ZR_BROWSEMARKCLICK, kMarked, 1));
    EXPECT_TRUE(mh->markClickPending());
    QTest::mouseClick(m->rowHeader()->viewport(), Qt::LeftButton, {}, QPoint(4, m->rowHeader()->sectionViewportPosition(1) + 4));
    ASSERT_TRUE(c.sent(wire::ZR_TCBROWSEEDIT, kMarked, 1));
    c.close();
}

TEST(BrowseSession, TheDemonstrationPagesThroughItsRecords) {
    registerEntryHooks();
    registerControlHooks();  // the demonstration holds controls of the controls library too
    ts::Script script;
    // the demonstration waits for its user: a quiet client on a loaded machine is no reason to end
    script.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
    ts::demo::addDemo(script, {});
    ts::Server server(std::move(script), {.acceptWithin = std::chrono::seconds(60)});
    server.start();
    SessionClient client(server.port());
    // null once the session ended (its end frees them): the waits end then and nothing is read
    QPointer<TWindowHook> form;
    QPointer<TCBrowse> br;
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (!client.session) return true;
            form = qobject_cast<TWindowHook*>(client.session->mainHook());
            auto* h = hookOf<TCBrowseHook>(client, ts::demo::kBrowse);
            br = h ? h->browse() : nullptr;
            return form && form->widget() && form->widget()->isVisible() && br && br->rowCount() > 0;
        },
        kClientLimit) && client.session)
        << server.wait(1s).text();
    auto alive = [&] { return form && form->widget() && br; };
    // waits until `done` holds, on the client's time; false when the session ended first
    auto until = [&](auto done) { return pumpUntil([&] { return !alive() || done(); }, kClientLimit) && alive(); };
    form->widget()->activateWindow();
    ASSERT_TRUE(until([&] { return form->widget()->isActiveWindow() && form->blockCount() == 0; }));
    EXPECT_EQ(br->data().rows.front().cells.front().text, QString::fromStdString(b::Pager::text(1, 1)));
    br->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(until([&] { return br->hasFocus() && form->blockCount() == 0; }));
    const int page = br->visibleRowCount();
    ASSERT_GT(page, 0);
    QTest::keyClick(br, Qt::Key_PageDown);
    const QString second = QString::fromStdString(b::Pager::text(1 + page, 1));
    ASSERT_TRUE(until([&] { return !br->data().rows.empty() && br->data().rows.front().cells.front().text == second; }));
    QTest::keyClick(br, Qt::Key_End);
    ASSERT_TRUE(until([&] {
        return !br->data().rows.empty() &&
               br->data().rows.back().cells.front().text == QString::fromStdString(b::Pager::text(ts::demo::kBrowseRecords, 1));
    }));
    // the rows come before the answer to the request that asked for them, and a window cannot be
    // closed while it waits for the server: the close waits for the answer
    ASSERT_TRUE(until([&] { return form->blockCount() == 0; }));
    form->widget()->close();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, kClientLimit));
    ts::Result r = server.wait(kClientLimit);
    EXPECT_TRUE(r.ok) << r.text();
}

}  // namespace

}  // namespace entry_browse_session_test
