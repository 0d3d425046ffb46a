// Grids through a real session against the test server: ZR_CREATEGRID and ZR_CREATETGRIDCONTAINER
// build their hooks through the component factory. The server holds a record set, fills the
// grid's rows for the visible-row count the grid reports, and answers every move request by
// scrolling lines, sending the new rows and selecting the row; what the client sends is decoded by
// the test server's own codec.
#include "formsession.h"

#include "remote/entry/gridhook.h"
#include "remote/entry/registration.h"
#include "remote/entry/tgrid.h"
#include "remote/windows/windowhook.h"
#include "tests/support/wirecodes.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace entry_grid_session_test {

namespace {

namespace f = ts::f;
using namespace formsession;

constexpr uint16_t kGrid = 200, kContainer = 210, kFirstButton = 211, kSecondButton = 212;
constexpr int kRecords = 200;

std::string rowText(int record) { return "R" + std::to_string(record); }

// The server's record set and the window of it the grid shows.
struct GridPager {
    int top = 0, current = 0, visible = 0, held = 0;

    std::vector<ts::Message> rows(int from, int to) {  // grid rows [from, to)
        std::vector<ts::Message> m;
        for (int r = from; r < to && top + r < kRecords; ++r, held = std::max(held, r + 1))
            m.push_back(
                {kGrid,
                 wire::ZR_TGRIDSETROWDATA,
                 {f::Int(r), f::StringList({rowText(top + r), "Nome " + std::to_string(top + r), "x"})}});
        return m;
    }
    std::vector<ts::Message> fill() {
        std::vector<ts::Message> m{{kGrid, wire::ZR_TGRIDCLEARROWS, {}}};
        held = 0;
        auto r = rows(0, visible);
        m.insert(m.end(), r.begin(), r.end());
        m.push_back({kGrid, wire::ZR_TGRIDSELECTROW, {f::Int(current - top)}});
        return m;
    }
    // A move request: the new current record, the lines scrolled, the rows that came in.
    std::vector<ts::Message> move(int action, int row, int count) {
        const int from = top + row;
        int target = from;
        switch (action) {
        case 0: target = from - count; break;
        case 1: target = from + count; break;
        case 2: target = 0; break;
        case 3: target = kRecords - 1; break;
        case 4: target = from - visible; break;
        case 5: target = from + visible; break;
        }
        current = std::clamp(target, 0, kRecords - 1);
        std::vector<ts::Message> m;
        if (current < top) {
            const int k = top - current;
            if (k >= visible) {
                top = current;
                return fill();
            }
            top = current;
            m.push_back({kGrid, wire::ZR_TGRIDSCROLLINES, {f::Int(-k)}});
            for (int r = 0; r < k; ++r)
                m.push_back(
                    {kGrid,
                     wire::ZR_TGRIDSETROWDATA,
                     {f::Int(r), f::StringList({rowText(top + r), "Nome " + std::to_string(top + r), "x"})}});
        } else if (current >= top + visible) {
            const int k = current - (top + visible - 1);
            if (k >= visible) {
                top = current - visible + 1;
                return fill();
            }
            top += k;
            m.push_back({kGrid, wire::ZR_TGRIDSCROLLINES, {f::Int(k)}});
            held = visible - k;
            auto r = rows(visible - k, visible);
            m.insert(m.end(), r.begin(), r.end());
        }
        m.push_back({kGrid, wire::ZR_TGRIDSELECTROW, {f::Int(current - top)}});
        return m;
    }
};

struct GridServer {
    Responder responder;
    GridPager pager;
    std::atomic<int> visibleReports{0};
    // The column order and sizes, asked inside a header click; the test reads them once `answered`
    // counts them (written on the server's thread).
    std::vector<std::string> answers;
    std::atomic<int> answered{0};
    std::atomic<int> asked{0};
    std::atomic<bool> containerAsked{false};
    std::string containerAnswer;  // read by the test once `containerAnswered` holds
    std::atomic<bool> containerAnswered{false};
    std::unique_ptr<ts::Server> server;

    GridServer() {
        std::vector<ts::Message> controls{
            {kForm,
             wire::ZR_SETBOUNDS,
             {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(640), f::Coords(460)}},
            {1, wire::ZR_CREATEGRID, {f::HandleC(kGrid), f::HandleC(kForm)}},
            {kGrid, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}},
            {kGrid,
             wire::ZR_SETBOUNDS,
             {f::Boolean(false), f::Coords(5), f::Coords(5), f::Coords(400), f::Coords(200)}},
            {kGrid, wire::ZR_TGRIDROWHEIGHT, {f::Int(20)}},
            {kGrid,
             wire::ZR_TGRIDADDCOLUMN,
             {f::Int(7), f::String("Codigo"), f::Int(60), f::Int(1), f::Boolean(false)}},
            {kGrid,
             wire::ZR_TGRIDADDCOLUMN,
             {f::Int(8), f::String("Nome"), f::Int(120), f::Int(1), f::Boolean(false)}},
            {kGrid,
             wire::ZR_TGRIDADDCOLUMN,
             {f::Int(9), f::String("Tipo"), f::Int(40), f::Int(0), f::Boolean(true)}},
            {kGrid, wire::ZR_SETKEYVALUE, {f::Int(45), f::Boolean(true)}},
            {kGrid, wire::ZR_SHOW, {}},
            // the container with a button in a cell
            {1, wire::ZR_CREATETGRIDCONTAINER, {f::HandleC(kContainer), f::HandleC(kForm)}},
            {kContainer, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}},
            {kContainer,
             wire::ZR_SETBOUNDS,
             {f::Boolean(false), f::Coords(5), f::Coords(250), f::Coords(400), f::Coords(150)}},
            {kContainer, wire::ZR_SETPROPERTY, {f::String("set_rowcount"), f::Variant(ts::v::N(2.9))}},
            {kContainer, wire::ZR_SETPROPERTY, {f::String("SET_COLCOUNT"), f::Variant(ts::v::N(3))}},
            {kContainer, wire::ZR_SETPROPERTY, {f::String("SET_TITLE"), f::Variant(ts::v::C("2;Valor;x"))}},
            {kContainer, wire::ZR_SETPROPERTY, {f::String("SET_COLWIDTH"), f::Variant(ts::v::C("2;abc"))}},
            {kContainer, wire::ZR_SETPROPERTY, {f::String("SET_SPAN"), f::Variant(ts::v::C("2;1;1;3"))}},
            {kContainer, wire::ZR_SHOW, {}}};
        std::vector<std::vector<ts::Message>> all{controls};
        for (uint16_t id : {kFirstButton, kSecondButton})
            all.push_back(control(wire::ZR_CREATEPUSHBUTTON, id, 10,
                                  {{id, wire::ZR_SETTEXT, {f::String(id == kFirstButton ? "Um" : "Dois")}}}));
        all.push_back({{kContainer,
                        wire::ZR_SETPROPERTY,
                        {f::String("SET_CELLWIDGET"), f::Variant(ts::v::C("1;1;211"))}}});
        server = std::make_unique<ts::Server>(responder.script(formsession::form(all), [this](ts::Session& s, const ts::Message& m, bool& done) {
            const std::string body = responder.transcript.lastBody();
            if (m.code == wire::ZR_TGRIDVISIBLEROWS && m.objectId == kGrid) {
                pager.visible = int(ts::decodeFields(body, ts::parseKinds("Int")).at(0).integer);
                ++visibleReports;
                s.sendPack(pager.fill());
                return false;
            }
            if (m.code == wire::ZR_TGRIDMTMOVE && m.objectId == kGrid) {
                const auto v = ts::decodeFields(body, ts::parseKinds("Int Int Int Int"));
                s.sendPack(pager.move(int(v[0].integer), int(v[1].integer), int(v[2].integer)));
                return false;
            }
            // the first typed letter switches header clicks on
            if (m.code == wire::ZR_KEYPRESSED && m.objectId == kGrid) {
                if (ts::decodeFields(body, ts::parseKinds("Int")).at(0).integer == 97)
                    s.sendPack({{kGrid, wire::ZR_TGRIDHEADERCLICK, {f::Boolean(true)}}});
                s.sendPack({{kGrid, wire::ZR_RETURN, {}}});  // the key report waits without the commit bit
                return true;
            }
            if (m.code == wire::ZR_TGRIDROWLCLICK && m.objectId == kGrid) {
                s.sendPack({{kGrid, wire::ZR_RETURN, {}}});
                return true;
            }
            // a header click: the server asks for the column order and the sizes, then answers
            if (m.code == wire::ZR_TGRIDHEADERCLICKED && m.objectId == kGrid) {
                asked = 1;
                s.sendPack({{kGrid, wire::ZR_TGRID_COLORDER, {}}});
                return true;
            }
            if (m.code == wire::ZR_RETURN && m.objectId == kGrid && asked > 0) {
                answers.push_back(body);
                ++answered;
                if (asked++ == 1) s.sendPack({{kGrid, wire::ZR_TGRIDGETCOLSSIZE, {}}});
                else {
                    asked = 0;
                    s.sendPack({{kGrid, wire::ZR_RETURN, {}}});
                }
                return true;
            }
            // Return in the container: the server asks for its position, then puts the second
            // button where the first was
            if (m.code == wire::ZR_KEYPRESSED && m.objectId == kContainer) {
                containerAsked = true;
                s.sendPack({{kContainer, wire::ZR_TGRIDCONTAINERGETPOS, {}}});
                return true;
            }
            if (m.code == wire::ZR_RETURN && m.objectId == kContainer && containerAsked) {
                containerAnswer = body;
                containerAnswered = true;
                containerAsked = false;
                s.sendPack({{kContainer,
                             wire::ZR_SETPROPERTY,
                             {f::String("SET_CELLWIDGET"), f::Variant(ts::v::C("1;1;212"))}},
                            {kContainer, wire::ZR_RETURN, {}}});
                return true;
            }
            return answer(s, m, done);
        }));
        server->start();
    }
};

struct GridClient {
    GridServer srv;
    SessionClient client{srv.server->port()};
    Transcript& t = srv.responder.transcript;
    QPointer<TWindowHook> form;

    GridClient() { registerEntryHooks(); }

    template <class H>
    H* hook(uint16_t id) {
        return hookOf<H>(client, id);
    }
    TGrid* grid() { return hook<TGridHook>(kGrid) ? hook<TGridHook>(kGrid)->grid() : nullptr; }
    bool start() {
        form = activeForm(client, [&] {
            return grid() && srv.visibleReports > 0 && grid()->model()->rowCount() > 0 && formHook(client)->blockCount() == 0;
        });
        return form;
    }
    bool sent(uint16_t code, uint16_t id, int count) {
        return pumpUntil([&] { return !form || (t.count(code, id) >= count && form->blockCount() == 0); }, kClientLimit) &&
               form;
    }
    std::vector<ts::Field> last(uint16_t code, uint16_t id, const char* kinds) {
        int at = -1;
        for (int i = t.find(code, id); i >= 0; i = t.find(code, id, i + 1)) at = i;
        return at < 0 ? std::vector<ts::Field>{} : t.fields(at, kinds);
    }
    // Waits until `done` holds and the form holds no input back; false when the form went first.
    template <class F>
    bool settledAfter(F done) {
        return pumpUntil([&] { return !form || (done() && form->blockCount() == 0); }, kClientLimit) && form;
    }
    void close() { closeForm(form, client, *srv.server); }
};

// The rows the grid shows are the server's window, the current row its current record.
::testing::AssertionResult showsServerWindow(TGrid* g, const GridPager& p) {
    const QAbstractItemModel* m = g->model();
    if (m->rowCount() != std::min(p.visible, kRecords - p.top))
        return ::testing::AssertionFailure() << "rows " << m->rowCount() << ", server " << p.visible;
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString().toStdString() != rowText(p.top + r))
            return ::testing::AssertionFailure() << "row " << r << " shows " << m->index(r, 0).data().toString().toStdString()
                                                 << ", server top " << p.top;
    if (g->stateRow() != p.current - p.top || g->currentIndex().row() != p.current - p.top)
        return ::testing::AssertionFailure() << "row " << g->stateRow() << ", server " << p.current - p.top;
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(GridSession, EveryMoveAsksTheServerWhichMovesTheRows) {
    GridClient c;
    ASSERT_TRUE(c.start()) << c.srv.server->wait(1s).text();
    TGridHook* h = c.hook<TGridHook>(kGrid);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->createCode(), wire::ZR_CREATEGRID);
    TGrid* g = h->grid();
    EXPECT_EQ(g->parentWidget(), c.form->widget());
    // the visible rows: the grid's height over the row height, reported once
    const int visible = (g->height() - g->horizontalHeader()->height()) / 20;
    EXPECT_EQ(c.last(wire::ZR_TGRIDVISIBLEROWS, kGrid, "Int").at(0).integer, visible);
    EXPECT_EQ(c.t.count(wire::ZR_TGRIDVISIBLEROWS, kGrid), 1);
    EXPECT_EQ(g->gridModel()->columnIds(), (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(g->columnWidth(1), 120);
    ASSERT_TRUE(pumpUntil([&] { return showsServerWindow(g, c.srv.pager); }));
    g->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(pumpUntil([&] { return g->hasFocus(); }));

    struct Step {
        const char* what;
        Qt::Key key;
        int action, count;
    };
    const std::vector<Step> steps = {
        {"Down", Qt::Key_Down, 1, 1},         {"Down", Qt::Key_Down, 1, 1},     {"Page Down", Qt::Key_PageDown, 5, 0},
        {"Down at the bottom", Qt::Key_Down, 1, 1}, {"Up", Qt::Key_Up, 0, 1}, {"Page Up", Qt::Key_PageUp, 4, 0},
        {"End", Qt::Key_End, 3, 0},           {"Page Up", Qt::Key_PageUp, 4, 0}, {"Home", Qt::Key_Home, 2, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int before = c.t.count(wire::ZR_TGRIDMTMOVE, kGrid);
        const int row = g->stateRow();
        QTest::keyClick(g, s.key);
        ASSERT_TRUE(c.sent(wire::ZR_TGRIDMTMOVE, kGrid, before + 1));
        EXPECT_EQ(c.t.count(wire::ZR_TGRIDMTMOVE, kGrid), before + 1);
        const auto m = c.last(wire::ZR_TGRIDMTMOVE, kGrid, "Int Int Int Int");
        EXPECT_EQ(m.at(0).integer, s.action);
        EXPECT_EQ(m.at(1).integer, row);
        EXPECT_EQ(m.at(2).integer, s.count);
        EXPECT_EQ(m.at(3).integer, visible);
        ASSERT_TRUE(pumpUntil([&] { return showsServerWindow(g, c.srv.pager); })) << showsServerWindow(g, c.srv.pager).message();
    }
    EXPECT_EQ(c.srv.pager.current, 0);
    EXPECT_EQ(g->columnWidth(1), 120);  // line scrolls and clearing keep the widths

    // a mouse press two rows down, then a drag one row further
    const int moves = c.t.count(wire::ZR_TGRIDMTMOVE, kGrid);
    auto at = [&](int row) { return QPoint(g->columnViewportPosition(1) + 5, g->rowViewportPosition(row) + 3); };
    QTest::mousePress(g->viewport(), Qt::LeftButton, {}, at(2));
    ASSERT_TRUE(c.sent(wire::ZR_TGRIDMTMOVE, kGrid, moves + 1));
    auto m = c.last(wire::ZR_TGRIDMTMOVE, kGrid, "Int Int Int Int");
    EXPECT_EQ((std::vector<int64_t>{m.at(0).integer, m.at(1).integer, m.at(2).integer}), (std::vector<int64_t>{1, 0, 2}));
    ASSERT_TRUE(pumpUntil([&] { return g->stateRow() == 2; }));
    QMouseEvent drag(QEvent::MouseMove, at(3), g->viewport()->mapToGlobal(at(3)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(g->viewport(), &drag);
    ASSERT_TRUE(c.sent(wire::ZR_TGRIDMTMOVE, kGrid, moves + 2));
    m = c.last(wire::ZR_TGRIDMTMOVE, kGrid, "Int Int Int Int");
    EXPECT_EQ((std::vector<int64_t>{m.at(0).integer, m.at(1).integer, m.at(2).integer, m.at(3).integer}),
              (std::vector<int64_t>{1, 2, 1, visible}));
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, at(3));
    ASSERT_TRUE(pumpUntil([&] { return showsServerWindow(g, c.srv.pager) && c.form->blockCount() == 0; }));
    EXPECT_EQ(c.srv.pager.current, 3);

    // a taller grid reports its new visible rows; the server fills them
    g->resize(g->width(), g->height() + 45);
    ASSERT_TRUE(c.sent(wire::ZR_TGRIDVISIBLEROWS, kGrid, 2));
    EXPECT_EQ(c.last(wire::ZR_TGRIDVISIBLEROWS, kGrid, "Int").at(0).integer, g->gridModel()->maximumRows());
    EXPECT_GT(c.last(wire::ZR_TGRIDVISIBLEROWS, kGrid, "Int").at(0).integer, visible);
    ASSERT_TRUE(pumpUntil([&] { return showsServerWindow(g, c.srv.pager); }));
    c.close();
}

TEST(GridSession, KeysHeaderClicksAndColumnAnswers) {
    GridClient c;
    ASSERT_TRUE(c.start()) << c.srv.server->wait(1s).text();
    TGrid* g = c.grid();
    g->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(pumpUntil([&] { return g->hasFocus(); }));
    // a header press before header clicks are on sends no header click
    QHeaderView* header = g->horizontalHeader();
    auto pressHeader = [&](int logical) {
        const QPoint p(header->sectionViewportPosition(logical) + 5, header->height() / 2);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, p);
    };
    const int moves = c.t.count(wire::ZR_TGRIDMTMOVE, kGrid);
    pressHeader(2);
    ASSERT_TRUE(c.sent(wire::ZR_TGRIDMTMOVE, kGrid, moves + 1))
        << c.srv.server->wait(1s).text(); // the header press is a line move of 0
    pumpFor(50ms);
    EXPECT_EQ(c.t.count(wire::ZR_TGRIDHEADERCLICKED, kGrid), 0);
    // Insert is reported (the server asked for it); a letter always
    QTest::keyClick(g, Qt::Key_Insert);
    ASSERT_TRUE(c.sent(wire::ZR_KEYPRESSED, kGrid, 1))
        << (c.form ? "form alive" : "form gone") << c.srv.server->wait(1s).text();
    EXPECT_EQ(c.last(wire::ZR_KEYPRESSED, kGrid, "Int").at(0).integer, 45);
    QTest::keyClick(g, Qt::Key_Delete);  // not asked for
    QTest::keyClick(g, Qt::Key_A);
    ASSERT_TRUE(c.sent(wire::ZR_KEYPRESSED, kGrid, 2));
    EXPECT_EQ(c.last(wire::ZR_KEYPRESSED, kGrid, "Int").at(0).integer, 97);
    pumpFor(50ms);
    EXPECT_EQ(c.t.count(wire::ZR_KEYPRESSED, kGrid), 2);

    // the user drags the second column to the front; a click on the third header is reported
    header->moveSection(1, 0);
    header->resizeSection(0, 66);
    pressHeader(2);
    ASSERT_TRUE(c.sent(wire::ZR_TGRIDHEADERCLICKED, kGrid, 1));
    EXPECT_EQ(c.last(wire::ZR_TGRIDHEADERCLICKED, kGrid, "Int").at(0).integer, 3);
    ASSERT_TRUE(c.settledAfter([&] { return c.srv.answered == 2; }));
    auto numbers = [&](int i) {
        std::vector<double> out;
        const auto fields = ts::decodeFields(c.srv.answers[size_t(i)], ts::parseKinds("VariantList"));
        for (const ts::Variant& v : fields.at(0).variants) {
            EXPECT_EQ(v.type, 'N');
            out.push_back(v.number);
        }
        return out;
    };
    EXPECT_EQ(numbers(0), (std::vector<double>{8, 7, 9}));
    EXPECT_EQ(numbers(1), (std::vector<double>{120, 66, double(header->sectionSize(2))}));
    c.close();
}

TEST(GridSession, ContainerTakesControlsIntoCellsAndAnswersItsPosition) {
    GridClient c;
    ASSERT_TRUE(c.start()) << c.srv.server->wait(1s).text();
    auto* h = c.hook<TGridContainerHook>(kContainer);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->createCode(), wire::ZR_CREATETGRIDCONTAINER);
    TGridContainer* t = h->container();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->columnCount(), 3);
    EXPECT_EQ(t->horizontalHeaderItem(1)->text(), QStringLiteral("Valor"));
    EXPECT_EQ(t->columnSpan(1, 0), 3);
    QPointer<QWidget> one = c.hook<TObjectHook>(kFirstButton)->widget(), two = c.hook<TObjectHook>(kSecondButton)->widget();
    ASSERT_TRUE(one && two);
    QWidget* holder = t->indexWidget(t->model()->index(0, 0));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(one->parentWidget(), holder);

    QPointer<TGridContainer> table(t);
    t->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(c.settledAfter([&] { return table && table->hasFocus(); }));
    t->setCurrentCell(1, 2);
    QTest::keyClick(t, Qt::Key_Tab);
    ASSERT_TRUE(c.settledAfter([] { return true; }));
    EXPECT_EQ(c.t.count(wire::ZR_KEYPRESSED, kContainer), 0);
    // (Tab from the last cell may have taken the focus to a cell's button: the key is sent to the
    // table, as a person's key goes to the focus, only once the table has it again and the window
    // takes input - a key held meanwhile would go to the focus)
    t->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(c.settledAfter([&] { return table && table->hasFocus(); }));
    const int row = t->currentRow(), column = t->currentColumn();
    QTest::keyClick(t, Qt::Key_Return);
    ASSERT_TRUE(c.sent(wire::ZR_KEYPRESSED, kContainer, 1));
    EXPECT_EQ(c.last(wire::ZR_KEYPRESSED, kContainer, "Int").at(0).integer, 13);
    ASSERT_TRUE(c.settledAfter([&] { return c.srv.containerAnswered.load(); }));
    const auto pos = ts::decodeFields(c.srv.containerAnswer, ts::parseKinds("Int Int Int Int"));
    EXPECT_EQ(pos.at(0).integer, row + 1);
    EXPECT_EQ(pos.at(1).integer, column + 1);
    // the second button took the first one's cell; the first went back to the form
    ASSERT_TRUE(pumpUntil([&] { return !two || two->parentWidget() == holder; }, kClientLimit) && two);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->parentWidget(), c.form->widget());
    c.close();
}

}  // namespace entry_grid_session_test
