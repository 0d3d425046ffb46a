// The grid, its model and the grid container on widgets in hand (the session tests drive the same
// hooks through the test server): the model under Qt's model tester through every change the
// server makes, colours and images, visible rows, mouse and key moves, frozen columns, and the
// container's command table and cell widgets.
#include "fieldtest.h"

#include "lib_base/stringlist.h"
#include "lib_base/variant.h"
#include "remote/app/imagerepository.h"
#include "remote/entry/gethook.h"
#include "remote/entry/gridhook.h"
#include "remote/messages/all_messages.h"
#include "remote/entry/tgrid.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

tStringList cells(std::initializer_list<const char*> list) {
    tStringList out;
    for (const char* s : list) out.Add(s);
    return out;
}

void storeImage(const QString& name, int w, int h) {
    QImage pixel(w, h, QImage::Format_RGB32);
    pixel.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixel.save(&buffer, "PNG");
    imageRepository()->storeImage(png.constData(), int(png.size()), name, 1);
}

// A grid in a window of its own, shown, with the model tester watching its model.
struct GridWindow {
    struct AppFirst {
        AppFirst() { testApp(); }
    } app;
    QWidget window;
    TGrid* grid;
    TGridModel* model;
    QAbstractItemModelTester tester;
    explicit GridWindow(int columns = 3)
        : grid(new TGrid(&window)), model(grid->gridModel()),
          tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal) {
        window.resize(400, 300);
        grid->setGeometry(0, 0, 380, 210);
        for (int c = 0; c < columns; ++c) model->addColumn(100 + c, QStringLiteral("C%1").arg(c), 60, 1, false);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void fill(int rows) {
        for (int r = 0; r < rows; ++r) {
            const std::string a = "r" + std::to_string(r);
            grid->setRowData(r, cells({a.c_str(), "b", "c"}));
        }
    }
    QString text(int row, int column) const { return model->index(row, column).data().toString(); }
};

}  // namespace

TEST(GridModel, ChangesAnnouncedExactlyUnderTheModelTester) {
    GridWindow w(0);
    w.window.hide();  // the visible maximum is the test's alone
    TGridModel* m = w.model;
    m->setMaximumRows(0);
    QSignalSpy columnsIn(m, &QAbstractItemModel::columnsInserted), columnsOut(m, &QAbstractItemModel::columnsRemoved),
        rowsIn(m, &QAbstractItemModel::rowsInserted), resets(m, &QAbstractItemModel::modelReset);
    for (int c = 0; c < 3; ++c) m->addColumn(10 + c, QStringLiteral("T%1").arg(c), 50, c, c == 2);
    ASSERT_EQ(columnsIn.size(), 3);
    EXPECT_EQ(columnsIn.at(2).at(1).toInt(), 2);  // exactly the appended column
    EXPECT_EQ(columnsIn.at(2).at(2).toInt(), 2);
    // alignment by type: centred, left, right, none; header alignment only where asked for
    struct Align {
        int type, expected;
    };
    for (Align a : {Align{0, 0x84}, Align{1, 0x81}, Align{2, 0x82}, Align{3, 0}}) EXPECT_EQ(TGridModel::alignmentForType(a.type), a.expected);
    EXPECT_EQ(m->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole), QVariant());
    EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt(), 0x82);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("T1"));

    w.grid->setRowData(1, cells({"x"}));  // beyond the rows held: nothing
    w.grid->setRowData(-1, cells({"x"}));
    EXPECT_EQ(m->rowCount(), 0);
    for (int r = 0; r < 10; ++r) {
        const std::string t = std::to_string(r);
        w.grid->setRowData(r, cells({t.c_str(), "b", "c"}));
    }
    EXPECT_EQ(rowsIn.size(), 10);
    EXPECT_EQ(m->index(0, 0).data(Qt::TextAlignmentRole).toInt(), 0x84);
    EXPECT_EQ(m->index(0, 1).data(Qt::TextAlignmentRole).toInt(), 0x81);
    w.grid->setRowData(3, cells({"new"}));  // replaces; a missing cell shows nothing
    EXPECT_EQ(w.text(3, 0), QStringLiteral("new"));
    EXPECT_FALSE(m->index(3, 1).data().isValid());

    // the visible maximum caps the rows; growing it shows them again
    m->setMaximumRows(7);
    EXPECT_EQ(m->rowCount(), 7);
    m->setMaximumRows(12);
    EXPECT_EQ(m->rowCount(), 10);
    m->setMaximumRows(7);

    // line scrolls both ways
    m->scrollLines(2);
    EXPECT_EQ(m->rowsHeld(), 8);
    EXPECT_EQ(w.text(0, 0), QStringLiteral("2"));
    m->scrollLines(-1);  // 8 held, 7 fit: the last row is recycled on top
    EXPECT_EQ(m->rowsHeld(), 8);
    EXPECT_EQ(w.text(0, 0), QString());
    EXPECT_EQ(w.text(1, 0), QStringLiteral("2"));
    m->scrollLines(100);
    EXPECT_EQ(m->rowsHeld(), 0);
    m->scrollLines(-3);  // fewer rows than fit: new rows
    EXPECT_EQ(m->rowsHeld(), 3);
    EXPECT_EQ(resets.size(), 4);

    m->removeColumn(11);
    m->removeColumn(99);  // no such id: nothing
    EXPECT_EQ(columnsOut.size(), 1);
    EXPECT_EQ(m->columnIds(), (std::vector<int>{10, 12}));
    EXPECT_FALSE(m->widthsApplied());
    m->clearRows();
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_EQ(resets.size(), 5);
    m->sort(0, Qt::AscendingOrder);  // the server's order stays
}

TEST(GridModel, RowAndColumnColoursBandsAndHighlight) {
    GridWindow w;
    w.fill(8);
    TGridModel* m = w.model;
    w.grid->gotoRow(1);
    ASSERT_EQ(w.grid->reportRow(), 1);
    const QColor red(Qt::red), green(Qt::green), blue(Qt::blue), white(Qt::white);
    m->setRowColors(3, red, white);
    m->setColumnColors(2, green, blue);
    auto bg = [&](int r, int c) { return m->index(r, c).data(Qt::BackgroundRole); };
    auto fg = [&](int r, int c) { return m->index(r, c).data(Qt::ForegroundRole); };
    EXPECT_EQ(bg(3, 0).value<QColor>(), red);
    EXPECT_EQ(fg(3, 0).value<QColor>(), white);
    EXPECT_EQ(bg(4, 2).value<QColor>(), green);
    EXPECT_FALSE(fg(4, 2).isValid() && fg(4, 2).value<QColor>() == blue);  // text colours only by rows
    EXPECT_FALSE(bg(4, 0).isValid());  // the view's own alternating colours
    // the current row: the highlight of the inactive group while the grid lacks the focus
    EXPECT_EQ(bg(1, 0).value<QColor>(), w.grid->palette().color(QPalette::Inactive, QPalette::Highlight));
    // row -1 clears every row colour; the column colours stay
    m->setRowColors(-1, QColor(), QColor());
    EXPECT_FALSE(bg(3, 0).isValid());
    EXPECT_EQ(bg(3, 2).value<QColor>(), green);
    m->setColumnColors(-1, QColor(), QColor());
    // bands of three rows: the alternate-base colour, then the base colour
    m->setAlternateInterval(3);
    const QPalette& p = w.grid->palette();
    for (int r : {2, 3, 5, 6}) {
        SCOPED_TRACE(r);
        EXPECT_EQ(bg(r, 0).value<QColor>(), p.color(QPalette::Active, (r / 3) % 2 ? QPalette::Base : QPalette::AlternateBase));
    }
}

TEST(GridModel, ImageCellsFitWhenTheRowArrives) {
    GridWindow w;
    storeImage(QStringLiteral("grid_wide"), 40, 10);
    storeImage(QStringLiteral("grid_tall"), 8, 50);
    w.grid->setRowData(0, cells({"a", "b", "c"}));  // widths applied
    w.grid->setColumnWidth(1, 30);
    const int rowBefore = w.grid->verticalHeader()->defaultSectionSize();
    w.grid->setRowData(1, cells({"x", "RUZ_IMAGE=grid_wide", "y"}));
    EXPECT_EQ(w.grid->columnWidth(1), 41);
    EXPECT_EQ(w.grid->verticalHeader()->defaultSectionSize(), rowBefore);
    const QModelIndex cell = w.model->index(1, 1);
    EXPECT_FALSE(cell.data(Qt::DisplayRole).isValid());  // only the image
    EXPECT_EQ(cell.data(Qt::DecorationRole).value<QPixmap>().width(), 40);
    // asking for the decoration again changes no size
    w.grid->setColumnWidth(1, 20);
    (void)cell.data(Qt::DecorationRole);
    EXPECT_EQ(w.grid->columnWidth(1), 20);
    w.grid->setRowData(2, cells({"RUZ_IMAGE=grid_tall"}));
    EXPECT_EQ(w.grid->verticalHeader()->defaultSectionSize(), 51);
    // a header image shows once named; a name that loads nothing shows nothing
    w.grid->setHeaderImage(0, QStringLiteral("grid_wide"));
    w.grid->setHeaderImage(2, QStringLiteral("grid_missing"));
    EXPECT_FALSE(w.model->headerData(0, Qt::Horizontal, Qt::DecorationRole).value<QPixmap>().isNull());
    EXPECT_FALSE(w.model->headerData(2, Qt::Horizontal, Qt::DecorationRole).isValid());
}

TEST(Grid, VisibleRowsFollowTheHeight) {
    GridWindow w;
    w.grid->verticalHeader()->setDefaultSectionSize(26);
    const int header = w.grid->horizontalHeader()->height();
    w.grid->resize(380, header + 100);
    QSignalSpy spy(w.grid, &TGrid::sigUpdateVisibleRows);
    w.grid->resize(380, header + 188);
    QCoreApplication::processEvents();
    ASSERT_FALSE(spy.isEmpty());
    EXPECT_EQ(spy.last().at(0).toInt(), 7);
    EXPECT_EQ(w.model->maximumRows(), 7);
    const qsizetype before = spy.size();
    w.grid->resize(380, header + 188 + 20 - 10);  // 198 / 26: still 7
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.size(), before);
    w.fill(10);
    EXPECT_EQ(w.model->rowCount(), 7);
}

TEST(Grid, MouseDragReportsMovesAndKeepsTheServerRow) {
    GridWindow w;
    w.fill(8);
    w.grid->gotoRow(2);
    QSignalSpy moves(w.grid, &TGrid::move);
    auto at = [&](int row) { return QPoint(w.grid->columnViewportPosition(1) + 5, w.grid->rowViewportPosition(row) + 3); };
    QTest::mousePress(w.grid->viewport(), Qt::LeftButton, {}, at(5));
    ASSERT_EQ(moves.size(), 1);
    EXPECT_EQ(moves.at(0), (QList<QVariant>{1, 2, 3}));
    EXPECT_EQ(w.grid->stateRow(), 2);
    QMouseEvent drag(QEvent::MouseMove, at(6), w.grid->viewport()->mapToGlobal(at(6)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(w.grid->viewport(), &drag);
    ASSERT_EQ(moves.size(), 2);
    EXPECT_EQ(moves.at(1), (QList<QVariant>{1, 5, 1}));
    QTest::mouseRelease(w.grid->viewport(), Qt::LeftButton, {}, at(6));
    // upwards: line up with the distance
    w.grid->gotoRow(6);
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, at(4));
    EXPECT_EQ(moves.last(), (QList<QVariant>{0, 6, 2}));
}

TEST(Grid, KeysReportMovesAndTheKeysTheServerAsked) {
    GridWindow w;
    w.fill(8);
    w.grid->setFocus();
    w.grid->gotoRow(3);
    QSignalSpy moves(w.grid, &TGrid::move), keys(w.grid, &TGrid::gotModifier), dbl(w.grid, &TGrid::msdblclick);
    struct Key {
        Qt::Key key;
        int action, count;
    };
    for (Key k : {Key{Qt::Key_Down, 1, 1}, Key{Qt::Key_Up, 0, 1}, Key{Qt::Key_PageDown, 5, 0}, Key{Qt::Key_PageUp, 4, 0},
                  Key{Qt::Key_Home, 2, 0}, Key{Qt::Key_End, 3, 0}}) {
        SCOPED_TRACE(int(k.key));
        w.grid->gotoRow(3);
        const qsizetype before = moves.size();
        QTest::keyClick(w.grid, k.key);
        ASSERT_EQ(moves.size(), before + 1);
        EXPECT_EQ(moves.last(), (QList<QVariant>{k.action, 3, k.count}));
        EXPECT_TRUE(w.grid->isKeyNavigating());
        w.grid->setKeyNavigating(false);
    }
    // a pressed key scroll waits for the server: mouse presses are ignored meanwhile
    QTest::keyClick(w.grid, Qt::Key_Down);
    EXPECT_TRUE(w.grid->isKeyScrollPending());
    const qsizetype before = moves.size();
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, QPoint(5, w.grid->rowViewportPosition(6) + 3));
    EXPECT_EQ(moves.size(), before);
    w.grid->gotoRow(4);
    EXPECT_FALSE(w.grid->isKeyScrollPending());

    QTest::keyClick(w.grid, Qt::Key_A);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(w.grid->lastKeyCode(), 97);
    QTest::keyClick(w.grid, Qt::Key_Insert);
    EXPECT_EQ(keys.size(), 1);  // not reported yet
    w.grid->setReportedKey(45, true);
    w.grid->setReportedKey(46, true);
    w.grid->setReportedKey(500, true);
    QTest::keyClick(w.grid, Qt::Key_Insert);
    EXPECT_EQ(w.grid->lastKeyCode(), 45);
    QTest::keyClick(w.grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(w.grid->lastKeyCode(), 500);
    w.grid->setReportedKey(45, false);
    w.grid->setReportedKey(45, false);  // not there: nothing
    const qsizetype reported = keys.size();
    QTest::keyClick(w.grid, Qt::Key_Insert);
    EXPECT_EQ(keys.size(), reported);
    QTest::keyClick(w.grid, Qt::Key_Return);
    EXPECT_EQ(dbl.size(), 1);
}

TEST(Grid, FrozenColumnsCompanionKeepsInStep) {
    GridWindow w(6);
    w.fill(8);
    w.grid->setFocus();
    w.grid->gotoRow(2);
    w.grid->setFrozenColumns(2);
    TGrid* c = w.grid->companion();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->mainGrid(), w.grid);
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(w.grid->horizontalHeader()->sectionsMovable());
    EXPECT_EQ(c->model(), w.grid->model());
    EXPECT_EQ(c->selectionModel(), w.grid->selectionModel());
    EXPECT_TRUE(c->isColumnHidden(3));
    EXPECT_FALSE(c->isColumnHidden(1));
    // widths, heights and the vertical scroll follow the main grid
    w.grid->setColumnWidth(1, 77);
    EXPECT_EQ(c->columnWidth(1), 77);
    EXPECT_EQ(c->width(), 60 + 77 + 1);
    w.grid->setRowHeight(1, 33);
    EXPECT_EQ(c->rowHeight(1), 33);
    // a second freeze replaces the companion
    w.grid->setFrozenColumns(1);
    QPointer<TGrid> second = w.grid->companion();
    EXPECT_TRUE(second);
    EXPECT_EQ(w.grid->findChildren<TdummyGrid*>().size(), 1);
    w.grid->setFrozenColumns(2);
    c = w.grid->companion();

    // Backtab from the main grid goes to the last frozen column of the companion; Tab back
    w.grid->goColumn(4);
    QSignalSpy columns(w.grid, &TGrid::columnChanged);
    QTest::keyClick(w.grid, Qt::Key_Backtab);
    EXPECT_TRUE(c->hasFocus());
    EXPECT_EQ(w.grid->currentIndex().column(), 1);
    ASSERT_FALSE(columns.isEmpty());
    EXPECT_EQ(columns.first(), (QList<QVariant>{6, 1}));
    QTest::keyClick(c, Qt::Key_Tab);
    EXPECT_TRUE(w.grid->hasFocus());
    EXPECT_EQ(w.grid->currentIndex().column(), 2);
    // Left into the frozen columns moves to the companion; Right past them comes back
    QTest::keyClick(w.grid, Qt::Key_Left);
    EXPECT_TRUE(c->hasFocus());
    EXPECT_EQ(c->currentIndex().column(), 1);
    QTest::keyClick(c, Qt::Key_Right);
    EXPECT_TRUE(w.grid->hasFocus());
    EXPECT_EQ(w.grid->currentIndex().column(), 2);
    // Tab in the main grid and Backtab in the companion do not move
    QTest::keyClick(w.grid, Qt::Key_Tab);
    EXPECT_EQ(w.grid->currentIndex().column(), 2);

    w.grid->setFrozenColumns(0);
    EXPECT_EQ(w.grid->companion(), nullptr);
    EXPECT_TRUE(w.grid->horizontalHeader()->sectionsMovable());
    EXPECT_TRUE(w.grid->findChildren<TdummyGrid*>().isEmpty());
}

TEST(Grid, HeaderDragRotatesTheColumnIds) {
    GridWindow w(4);
    w.grid->horizontalHeader()->moveSection(1, 0);
    EXPECT_EQ(w.model->columnIds(), (std::vector<int>{101, 100, 102, 103}));
    w.grid->horizontalHeader()->moveSection(0, 3);
    EXPECT_EQ(w.model->columnIds(), (std::vector<int>{100, 102, 103, 101}));
}

// ---- the grid container ----

namespace {

tVariant text(const char* t) {
    tVariant v;
    v.SetString(t);
    return v;
}
tVariant number(double d) {
    tVariant v;
    v.SetNumber(d);
    return v;
}
tVariant logical(bool b) {
    tVariant v;
    v.SetLogical(b);
    return v;
}

}  // namespace

// A container and two edit fields below one parent hook, in hand.
struct ContainerInHand {
    FieldForm form;
    std::unique_ptr<TTerminalMessageHook> session;
    TGetHook* parent;
    TGridContainerHook* hook;
    TGridContainer* table;
    ContainerInHand() {
        session = std::make_unique<TTerminalMessageHook>(nullptr, nullptr, &form.window, QStringLiteral("TESTE"),
                                                         QStringList(), QString());
        parent = new TGetHook(4, nullptr, session.get());
        hook = new TGridContainerHook(7, parent, session.get());
        hook->setParentWindow(0);
        table = hook->container();
    }
    ~ContainerInHand() {
        session.reset();
        pump(10);  // deferred deletions
    }
    TGetHook* field(uint16_t id) {
        auto* f = new TGetHook(id, parent, session.get());
        f->setParentWindow(0);
        return f;
    }
    bool set(const char* name, const tVariant& v) { return hook->setProperty(QString::fromLatin1(name), v); }
};

TEST(GridContainer, CommandTable) {
    ContainerInHand h;
    ASSERT_NE(h.table, nullptr);
    EXPECT_FALSE(h.set("SET_NOSUCH", number(1)));  // unknown: the object hook logs it
    EXPECT_TRUE(h.set("set_rowcount", number(3.9)));
    EXPECT_EQ(h.table->rowCount(), 3);
    EXPECT_TRUE(h.set("Set_ColCount", number(3)));
    EXPECT_EQ(h.table->columnCount(), 3);
    struct Case {
        const char* name;
        tVariant value;
        std::function<bool(TGridContainer*)> holds;
    };
    const std::vector<Case> cases = {
        {"SET_SHOWGRID", logical(false), [](TGridContainer* t) { return !t->showGrid(); }},
        {"SET_HEADERVISIBLE", logical(false), [](TGridContainer* t) { return t->horizontalHeader()->isHidden(); }},
        {"SET_ROWHEIGHT", text("2;40"), [](TGridContainer* t) { return t->rowHeight(1) == 40; }},
        {"SET_ROWHEIGHT", text("x;55"), [](TGridContainer* t) { return t->rowHeight(0) != 55 && t->rowHeight(1) == 40; }},
        {"SET_ROWHEIGHT", number(12), [](TGridContainer* t) { return t->rowHeight(1) == 40; }},  // wrong type: ignored
        {"SET_COLWIDTH", text("3;90"), [](TGridContainer* t) { return t->columnWidth(2) == 90; }},
        {"SET_COLWIDTH", text("3"), [](TGridContainer* t) { return t->columnWidth(2) == 90; }},  // too few parts
        {"SET_SPAN", text("2;1;1;3"),
         [](TGridContainer* t) { return t->rowSpan(1, 0) == 1 && t->columnSpan(1, 0) == 3; }},
        {"SET_TITLE", text("2;Nome;resto"), [](TGridContainer* t) { return t->horizontalHeaderItem(1)->text() == "Nome"; }},
        {"SET_TITLE", text("2;Outro"), [](TGridContainer* t) { return t->horizontalHeaderItem(1)->text() == "Outro"; }},
        {"SET_TITLE", text("4;Quarta"),
         [](TGridContainer* t) { return !t->horizontalHeaderItem(3) && t->pendingTitle(3) == "Quarta"; }},
        {"SET_COLCOUNT", number(4), [](TGridContainer* t) { return t->horizontalHeaderItem(3)->text() == "Quarta"; }},
        {"SET_CURRENTCELL", text("3;2"), [](TGridContainer* t) { return t->currentRow() == 2 && t->currentColumn() == 1; }},
        {"SET_ROWSHEIGHT", number(33), [](TGridContainer* t) { return t->verticalHeader()->defaultSectionSize() == 33; }},
        {"SET_SHOWGRID", logical(true), [](TGridContainer* t) { return t->showGrid(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + (c.value.Type() == 'C' ? c.value.String().c_str() : ""));
        EXPECT_TRUE(h.set(c.name, c.value));
        EXPECT_TRUE(c.holds(h.table));
    }
    // the position: current then previous cell, 1-based
    MESSAGE_ZR_TGRIDCONTAINERGETPOS pos(7);
    h.hook->ExecMessage(&pos);
    // the table had no current cell before: the previous one answers 0
    EXPECT_EQ((std::vector<int>{pos.row, pos.column, pos.previousRow, pos.previousColumn}), (std::vector<int>{3, 2, 0, 0}));
    h.set("SET_CURRENTCELL", text("1;3"));
    h.hook->ExecMessage(&pos);
    EXPECT_EQ((std::vector<int>{pos.row, pos.column, pos.previousRow, pos.previousColumn}), (std::vector<int>{1, 3, 3, 2}));
}

TEST(GridContainer, CellWidgetsGoBackToTheirHooksAndFreeClean) {
    ContainerInHand h;
    h.set("SET_ROWCOUNT", number(2));
    h.set("SET_COLCOUNT", number(2));
    TGetHook* first = h.field(8);
    TGetHook* second = h.field(9);
    QPointer<QWidget> one = first->widget(), two = second->widget();
    ASSERT_TRUE(one && two);
    h.set("SET_CELLWIDGET", text("1;2;77"));  // no such id: nothing
    EXPECT_EQ(h.table->indexWidget(h.table->model()->index(0, 1)), nullptr);
    h.set("SET_CELLWIDGET", text("1;2;8"));
    QWidget* holder = h.table->indexWidget(h.table->model()->index(0, 1));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(one->parentWidget(), holder);
    h.set("SET_CELLWIDGET", text("1;2;9"));  // replaces: the first goes back to its container
    pump(10);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->parentWidget(), &h.form.window);
    EXPECT_EQ(two->parentWidget(), holder);
    // freeing the hook whose widget sits in the cell, then the one taken out
    delete second;
    pump(10);
    EXPECT_FALSE(two);
    delete first;
    pump(10);
    EXPECT_FALSE(one);
    // the table goes first while a control sits in a cell: its hook keeps a null pointer
    TGetHook* third = h.field(10);
    h.set("SET_CELLWIDGET", text("2;1;10"));
    delete h.hook;
    pump(10);
    EXPECT_EQ(third->widget(), nullptr);
    delete third;
}

TEST(GridContainer, ReturnSendsItsKeyNumberTabNothing) {
    ContainerInHand h;
    h.set("SET_ROWCOUNT", number(2));
    h.set("SET_COLCOUNT", number(2));
    QSignalSpy keys(h.table, &TGridContainer::sendKeyPressed);
    QTest::keyClick(h.table, Qt::Key_Tab);
    EXPECT_TRUE(keys.isEmpty());
    QTest::keyClick(h.table, Qt::Key_Return);
    QTest::keyClick(h.table, Qt::Key_Enter);
    ASSERT_EQ(keys.size(), 2);
    EXPECT_EQ(keys.at(0).at(0).toInt(), 13);
}

TEST(GridHook, CellWidgetsReplacedAndFreedClean) {
    ContainerInHand h;
    auto* gridHook = new TGridHook(12, h.parent, h.session.get());
    gridHook->setParentWindow(0);
    TGrid* g = gridHook->grid();
    ASSERT_NE(g, nullptr);
    for (int c = 0; c < 2; ++c) {
        MESSAGE_ZR_TGRIDADDCOLUMN m(12);
        m.key = c;
        m.keptValue = 50;
        gridHook->ExecMessage(&m);
    }
    for (int r = 0; r < 2; ++r) {
        MESSAGE_ZR_TGRIDSETROWDATA m(12);
        m.row = r;
        m.cells = cells({"a", "b"});
        gridHook->ExecMessage(&m);
    }
    auto place = [&](int row, int column, uint16_t id) {
        MESSAGE_ZR_TGRIDSETCELLWIDGET m(12);
        m.row = row;
        m.column = column;
        m.controlId = id;
        gridHook->ExecMessage(&m);
    };
    TGetHook* first = h.field(8);
    TGetHook* second = h.field(9);
    QPointer<QWidget> one = first->widget(), two = second->widget();
    place(1, 1, 8);
    place(9, 9, 8);  // no such cell: nothing
    QWidget* holder = g->indexWidget(g->model()->index(0, 0));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(one->parentWidget(), holder);
    delete first;  // freed while in the cell
    pump(10);
    EXPECT_FALSE(one);
    place(1, 1, 9);
    place(1, 2, 8);  // a freed hook: no such id, nothing
    EXPECT_EQ(two->parentWidget(), holder);
    TGetHook* third = h.field(10);
    QPointer<QWidget> three = third->widget();
    place(1, 1, 10);  // the second goes back to its container
    pump(10);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->parentWidget(), &h.form.window);
    delete second;  // freed after it left the cell
    pump(10);
    EXPECT_FALSE(two);
    delete gridHook;  // the grid goes while a control sits in a cell
    pump(10);
    EXPECT_FALSE(three);
    delete third;
}
