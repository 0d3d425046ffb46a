// The browse widget, its own scroll bar and the browse hook's received codes, on widgets in hand
// (the session tests drive the same hooks through the test server): page size and fitted rows,
// column widths and alignments, the frozen column, cell rectangles, keys, the clipboard, painting
// past a short row, the image cache, and one table of every code the hook carries out.
#include "browsetest.h"
#include "fieldtest.h"

#include "lib_base/stringlist.h"
#include "remote/app/imagerepository.h"
#include "remote/entry/browsehook.h"
#include "remote/entry/tbrowse.h"
#include "remote/entry/vscrollbar.h"
#include "remote/messages/all_messages.h"

#include <QBuffer>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

tStringList items(std::initializer_list<const char*> list) {
    tStringList out;
    for (const char* s : list) out.Add(s);
    return out;
}

// A browse in a window of its own, shown and active.
struct BrowseWindow {
    struct AppFirst {
        AppFirst() { testApp(); }
    } app;
    QWidget window;
    TCBrowse* browse;
    explicit BrowseWindow(TCBrowse* (*make)(QWidget*) = [](QWidget* p) { return new TCBrowse(p); }) {
        window.resize(520, 400);
        browse = make(&window);
        browse->setGeometry(10, 10, 400, 250);
    }
    bool show() {
        window.show();
        window.activateWindow();
        return waitFor([&] { return window.isActiveWindow() && browse->viewport()->isVisible(); });
    }
    // Sizes the browse so that its viewport is `height` pixels high.
    void viewportHeight(int height) {
        const int extra = browse->height() - browse->viewport()->height();
        browse->resize(browse->width(), height + extra);
        waitFor([&] { return browse->viewport()->height() == height; }, 500);
    }
    void columns(int n, int type = 0) {
        for (int c = 1; c <= n; ++c)
            browse->addColumn(c, QStringLiteral("T%1").arg(c), 20, type, false, false, QColor(), QColor(), false, false);
    }
    // Lines 2.. of the page with `n` rows of three cells; `current` the end of text's line.
    void page(int n, int current = 1) {
        browse->clearData();
        for (int i = 0; i < n; ++i) {
            const std::string a = "Ca" + std::to_string(i), b = "N" + std::to_string(i * 10), c = "D01/01/2024";
            browse->setLineText(i + 2, items({a.c_str(), b.c_str(), c.c_str()}));
        }
        browse->endText(current, false);
        browse->endPaint();
    }
};

// ---- the scroll bar ----

TEST(BrowseScrollbar, ThreeModesButtonsOnceAndTheirStates) {
    BrowseWindow w;
    TVerticalScrollbar* bar = w.browse->scrollbar();
    EXPECT_EQ(bar->mode(), int(TVerticalScrollbar::None));
    EXPECT_EQ(bar->findChildren<QWidget*>().size(), 0);
    bar->setMode(TVerticalScrollbar::Buttons);
    TVerticalScrollbarButton* top = bar->button(TVerticalScrollbarButton::Top);
    ASSERT_NE(top, nullptr);
    bar->setMode(TVerticalScrollbar::Buttons);  // the same mode again builds nothing
    EXPECT_EQ(bar->button(TVerticalScrollbarButton::Top), top);
    EXPECT_EQ(bar->findChildren<TVerticalScrollbarButton*>().size(), 6);
    EXPECT_FALSE(top->icon().isNull());  // the built-in image "vctop"
    EXPECT_EQ(top->focusPolicy(), Qt::NoFocus);
    struct Case {
        int state;
        bool up, down;
    };
    for (Case c : {Case{0, true, false}, Case{2, false, true}, Case{1, true, true}}) {
        bar->setPosition(c.state, 0);
        for (int t = 0; t < 6; ++t) EXPECT_EQ(bar->button(t)->isEnabled(), t < 3 ? c.up : c.down) << c.state << " " << t;
    }
    bar->setPosition(0, 0);
    bar->setPosition(7, 0);  // no such state: nothing changes
    EXPECT_FALSE(bar->button(TVerticalScrollbarButton::Bottom)->isEnabled());

    // each button raises its navigation signal
    QSignalSpy top_(bar, &TVerticalScrollbar::goTop), pgUp(bar, &TVerticalScrollbar::goPageUp),
        up(bar, &TVerticalScrollbar::goLineUp), down(bar, &TVerticalScrollbar::goLineDown),
        pgDown(bar, &TVerticalScrollbar::goPageDown), bottom(bar, &TVerticalScrollbar::goBottom);
    bar->setPosition(1, 0);
    for (int t = 0; t < 6; ++t) QTest::mouseClick(bar->button(t), Qt::LeftButton);
    for (QSignalSpy* s : {&top_, &pgUp, &up, &down, &pgDown, &bottom}) EXPECT_EQ(s->count(), 1);

    bar->setMode(TVerticalScrollbar::ScrollBar);
    EXPECT_EQ(bar->button(TVerticalScrollbarButton::Top), nullptr);
    EXPECT_NE(bar->scrollBar(), nullptr);
    bar->setMode(TVerticalScrollbar::None);
    EXPECT_EQ(bar->scrollBar(), nullptr);
    EXPECT_NE(bar->filler(), nullptr);
}

TEST(BrowseScrollbar, PositionWithoutSignalsAndOneGoToLinePerDrag) {
    BrowseWindow w;
    ASSERT_TRUE(w.show());
    TVerticalScrollbar* bar = w.browse->scrollbar();
    bar->setMode(TVerticalScrollbar::ScrollBar);
    TVerticalScrollbarInternal* sb = bar->scrollBar();
    ASSERT_NE(sb, nullptr);
    QSignalSpy go(bar, &TVerticalScrollbar::goToLine);
    bar->setPosition(300, 40);
    EXPECT_EQ(sb->minimum(), 1);
    EXPECT_EQ(sb->maximum(), 300);
    EXPECT_EQ(sb->value(), 40);
    EXPECT_EQ(go.count(), 0);
    ASSERT_TRUE(waitFor([&] { return sb->isVisible() && sb->height() > 60; }));

    auto handle = [&] { return sliderHandle(sb); };
    // released on the same value: nothing
    QPoint at = handle().center();
    QTest::mousePress(sb, Qt::LeftButton, {}, at);
    QTest::mouseRelease(sb, Qt::LeftButton, {}, at);
    EXPECT_EQ(go.count(), 0);
    // dragged and released elsewhere: one goToLine with the new value
    at = handle().center();
    QTest::mousePress(sb, Qt::LeftButton, {}, at);
    QTest::mouseMove(sb, at + QPoint(0, 20));
    QTest::mouseMove(sb, at + QPoint(0, 40));
    QTest::mouseRelease(sb, Qt::LeftButton, {}, at + QPoint(0, 40));
    ASSERT_EQ(go.count(), 1);
    EXPECT_EQ(go.at(0).at(0).toInt(), sb->value());
    EXPECT_GT(sb->value(), 40);
    // the browse turns it into the row and then the position
    QSignalSpy row(w.browse, &TBrowseBase::rowChanged), line(w.browse, &TBrowseBase::goToLine);
    bar->onValueChanged(77);
    ASSERT_EQ(row.count(), 1);
    ASSERT_EQ(line.count(), 1);
    EXPECT_EQ(row.at(0).at(0).toInt(), 77);
    EXPECT_EQ(line.at(0).at(0).toInt(), 77);
}

TEST(BrowseScrollbar, FillerFollowsTheHorizontalScrollBarPolicy) {
    BrowseWindow w;
    ASSERT_TRUE(w.show());
    TVerticalScrollbar* bar = w.browse->scrollbar();
    bar->setMode(TVerticalScrollbar::Buttons);
    ASSERT_TRUE(waitFor([&] { return bar->filler()->isVisible(); }));
    const int withFiller = bar->button(TVerticalScrollbarButton::Bottom)->geometry().bottom();
    w.browse->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    bar->updateVisibility();
    EXPECT_FALSE(bar->filler()->isVisibleTo(bar));
    ASSERT_TRUE(waitFor([&] { return bar->button(TVerticalScrollbarButton::Bottom)->geometry().bottom() > withFiller; }));
    EXPECT_GE(bar->button(TVerticalScrollbarButton::Bottom)->geometry().bottom(), bar->height() - 2);
}

// ---- the browse ----

TEST(Browse, PageSizeFromViewportAndRowHeight) {
    BrowseWindow w;
    w.columns(3);
    ASSERT_TRUE(w.show());
    w.viewportHeight(170);
    EXPECT_EQ(w.browse->visibleRowCount(), 10);
    w.browse->setLinesPerRow(2);
    EXPECT_EQ(w.browse->visibleRowCount(), 10);  // the lines per row do not enter
    w.page(3);
    EXPECT_EQ(w.browse->rowHeight(0), 34);
    // rows fitted to the page
    w.browse->setLinesPerRow(1);
    w.page(15);
    EXPECT_EQ(w.browse->rowCount(), 10);
    EXPECT_EQ(int(w.browse->data().rows.size()), 15);
    EXPECT_TRUE(w.browse->deferredRowCount());  // more rows arrived than the page holds
    EXPECT_EQ(w.browse->rememberedRowCount(), 10);
    w.browse->applyDeferredRowCount();  // as the control hook's focus handling calls it
    EXPECT_FALSE(w.browse->deferredRowCount());
    w.page(4);
    EXPECT_EQ(w.browse->rowCount(), 4);
}

TEST(Browse, PageSizeBeforeTheBrowseIsShown) {
    BrowseWindow w;
    const int header = w.browse->horizontalHeader()->sizeHint().height();
    const int scroll = w.browse->horizontalScrollBar()->sizeHint().height();
    w.browse->resize(300, header + scroll + 2 + 17 * 7 + 5);
    EXPECT_EQ(w.browse->visibleRowCount(), 7);
    w.browse->resize(300, 1);
    EXPECT_EQ(w.browse->visibleRowCount(), -1);
}

TEST(Browse, LineNumbersStartAtTwo) {
    BrowseWindow w;
    w.columns(3);
    ASSERT_TRUE(w.show());
    w.browse->setLineText(2, items({"Cfirst", "N1", "Cx"}));
    ASSERT_EQ(w.browse->data().rows.size(), 1u);
    w.browse->setLineText(2, items({"Cagain", "N2", "Cy"}));
    ASSERT_EQ(w.browse->data().rows.size(), 1u);
    EXPECT_EQ(w.browse->data().rows[0].cells[0].text, QStringLiteral("again"));
    EXPECT_EQ(w.browse->data().rows[0].cells[1].type, 'N');
    w.browse->setLineText(1, items({"Cappended", ""}));
    ASSERT_EQ(w.browse->data().rows.size(), 2u);
    EXPECT_EQ(w.browse->data().rows[1].cells[1].type, 0);  // an empty item: no type letter
}

TEST(Browse, ColumnWidthsFromTitlesAndTheFirstRow) {
    BrowseWindow w;
    const QFontMetrics m(w.browse->horizontalHeader()->font());
    const QString wide = QStringLiteral("Um título bem mais largo que oitenta pixels");
    w.browse->addColumn(1, QStringLiteral("A"), 40, 0, false, false, QColor(), QColor(), false, false);
    w.browse->addColumn(2, wide, 40, 0, false, false, QColor(), QColor(), false, false);
    w.browse->addColumn(3, QStringLiteral("C"), 10, 0, false, false, QColor(), QColor(), false, false);
    // the last section stretches over what the others leave, so the column under test is not the last
    w.browse->addColumn(4, QStringLiteral("D"), 10, 0, false, false, QColor(), QColor(), false, false);
    EXPECT_EQ(w.browse->columnWidth(0), 80);
    EXPECT_EQ(w.browse->columnWidth(1), std::max(80, m.horizontalAdvance(wide)));
    EXPECT_EQ(w.browse->firstColumnWidth(), 84);
    ASSERT_TRUE(w.show());
    const QString longText = QStringLiteral("um texto bem comprido na primeira linha");
    w.browse->setLineText(2, items({("C" + longText.toStdString()).c_str(), "Cb", "Cc", "Cd"}));
    EXPECT_EQ(w.browse->columnWidth(0), m.horizontalAdvance(longText) + 8);
    EXPECT_EQ(w.browse->columnWidth(2), 20);  // wide enough already
    // without auto-size the text columns keep their widths
    w.browse->clearAll();
    w.browse->setAutoSizeText(false);
    w.browse->setColumnWidth(0, 30);
    w.browse->setLineText(2, items({("C" + longText.toStdString()).c_str(), "Cb", "Cc", "Cd"}));
    EXPECT_EQ(w.browse->columnWidth(0), 30);
}

TEST(Browse, EndOfPaintAlignmentsAndRedefinedColumns) {
    BrowseWindow w;
    w.columns(3);
    w.browse->addColumn(4, QStringLiteral("T4"), 20, 1, false, false, QColor(), QColor(), false, false);
    w.browse->setLineText(2, items({"Cx", "N12", "D01/02/2024", "Cy"}));
    w.browse->endPaint();
    const auto& info = w.browse->columnInfo();
    ASSERT_EQ(info.size(), 4u);
    EXPECT_EQ(info[0].alignment, int(Qt::AlignLeft));
    EXPECT_EQ(info[1].alignment, int(Qt::AlignRight));
    EXPECT_EQ(info[2].alignment, int(Qt::AlignCenter));
    EXPECT_EQ(info[3].alignment, int(Qt::AlignCenter));  // set by its type, not by the row
    // the columns again from column 1 without clearing them: the new definitions count
    w.browse->addColumn(1, QStringLiteral("Foto"), 20, 0, false, true, QColor(), QColor(), false, false);
    w.browse->addColumn(2, QStringLiteral("Nome"), 20, 0, false, false, QColor(), QColor(), false, false);
    w.browse->addColumn(3, QStringLiteral("Total"), 20, 2, false, false, QColor(), QColor(), false, false);
    ASSERT_EQ(info.size(), 4u);
    EXPECT_TRUE(info[0].isImage());
    EXPECT_EQ(info[0].title, QStringLiteral("Foto"));
    EXPECT_EQ(info[2].alignment, int(Qt::AlignRight));
    w.browse->setLineText(2, items({"Cfoto", "Cnome", "N3"}));
    w.browse->endPaint();
    EXPECT_EQ(info[1].alignment, int(Qt::AlignLeft));  // a character cell now
    EXPECT_TRUE(w.browse->isMarkColumn());
    // cleared, the count starts again from nothing
    w.browse->clearColumns();
    EXPECT_TRUE(info.empty());
    EXPECT_EQ(w.browse->columnCount(), 0);
    EXPECT_EQ(w.browse->rowCount(), 0);
}

TEST(Browse, FrozenFirstColumnWithRowHeaderAndCornerLabel) {
    BrowseWindow w;
    w.columns(3);
    ASSERT_TRUE(w.show());
    w.page(5, 2);
    w.browse->freezeFirstColumn(0);
    EXPECT_FALSE(w.browse->isFrozen());
    w.browse->freezeFirstColumn(3);  // only the first column can be frozen
    ASSERT_TRUE(w.browse->isFrozen());
    EXPECT_TRUE(w.browse->isColumnHidden(0));
    EXPECT_FALSE(w.browse->isColumnHidden(2));
    EXPECT_EQ(w.browse->frozenWidth(), w.browse->firstColumnWidth());
    ASSERT_TRUE(waitFor([&] { return w.browse->rowHeader()->isVisible() && w.browse->cornerLabel()->isVisible(); }));
    EXPECT_EQ(w.browse->rowHeader()->width(), w.browse->frozenWidth());
    EXPECT_EQ(w.browse->cornerLabel()->text(), QStringLiteral("T1"));
    EXPECT_EQ(w.browse->viewport()->geometry().left(), w.browse->rowHeader()->geometry().right() + 1);
    // a target at or left of the frozen column moves right of it
    w.browse->selectColumn(3);
    EXPECT_EQ(w.browse->currentColumn(), 2);
    w.browse->selectColumn(1);
    EXPECT_EQ(w.browse->currentColumn(), 1);
    // the row header paints the first cells: even rows white
    const QImage strip = w.browse->rowHeader()->viewport()->grab().toImage();
    EXPECT_EQ(QColor(strip.pixel(w.browse->frozenWidth() - 3, 3)), QColor(Qt::white));
    EXPECT_EQ(QColor(strip.pixel(w.browse->frozenWidth() - 3, 17 + 3)), w.browse->alternateColor());
    // the frozen column's clicks ask for an edit only with a mark column
    QSignalSpy edit(w.browse, &TBrowseBase::requestEdit);
    w.browse->onClickedHeaderLeft(1);
    EXPECT_EQ(edit.count(), 0);
    w.browse->addColumn(1, QString(), 8, 0, false, true, QColor(), QColor(), false, false);
    w.browse->onClickedHeaderLeft(1);
    EXPECT_EQ(edit.count(), 1);
    // the redefined first column gives the frozen strip its width
    EXPECT_EQ(w.browse->frozenWidth(), 2 * 8 + 4);
    EXPECT_EQ(w.browse->rowHeader()->width(), 2 * 8 + 4);
    EXPECT_TRUE(w.browse->isFrozen());
}

TEST(Browse, CellRectanglesInWorkspaceOrScreenClipped) {
    BrowseWindow w;
    w.columns(3);
    w.browse->addColumn(3, QStringLiteral("T3"), 600, 0, false, false, QColor(), QColor(), false, false);
    ASSERT_TRUE(w.show());
    w.page(6, 3);
    ASSERT_EQ(w.browse->workspace(), nullptr);
    // screen coordinates: the rectangle's corners lie in the cell
    const QRect r = w.browse->cellRect(3, 2);
    const QPoint inCell = w.browse->viewport()->mapFromGlobal(r.center());
    EXPECT_EQ(w.browse->rowAt(inCell.y()), 2);
    EXPECT_EQ(w.browse->columnAt(inCell.x()), 1);
    EXPECT_EQ(w.browse->cellRect(-1, -1), w.browse->cellRect(w.browse->currentRow() + 1, w.browse->currentColumn() + 1));
    // a column wider than the view is clipped to the visible data area
    const QRect wide = w.browse->cellRect(3, 3);
    const QPoint right = w.browse->viewport()->mapFromGlobal(wide.topRight());
    EXPECT_LE(right.x(), w.browse->viewport()->width());
    EXPECT_LT(wide.width(), 1200);

    // inside a workspace: that workspace's coordinates
    QMdiArea area;
    area.resize(640, 480);
    auto* holder = new QWidget;
    holder->resize(500, 350);
    QMdiSubWindow* sub = area.addSubWindow(holder);
    auto* inWs = new TCBrowse(holder);
    inWs->setGeometry(20, 30, 400, 250);
    for (int c = 1; c <= 3; ++c) inWs->addColumn(c, QStringLiteral("T%1").arg(c), 20, 0, false, false, QColor(), QColor(), false, false);
    for (int i = 0; i < 4; ++i) inWs->setLineText(i + 2, items({"Ca", "Cb", "Cc"}));
    area.show();
    sub->show();
    ASSERT_TRUE(waitFor([&] { return inWs->viewport()->isVisible(); }));
    inWs->endText(2, false);
    EXPECT_EQ(inWs->workspace(), &area);
    const QRect a = inWs->cellRect(2, 1);
    const QPoint local = inWs->viewport()->mapFrom(&area, a.center());
    EXPECT_EQ(inWs->rowAt(local.y()), 1);
    EXPECT_EQ(inWs->columnAt(local.x()), 0);
}

TEST(Browse, NavigationKeysNeverMoveTheCurrentCell) {
    BrowseWindow w;
    w.columns(3);
    ASSERT_TRUE(w.show());
    w.page(6, 3);
    w.browse->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return w.browse->hasFocus(); }));
    const int row = w.browse->currentRow(), column = w.browse->currentColumn();
    ASSERT_EQ(row, 2);
    struct Key {
        Qt::Key key;
        void (TBrowseBase::*signal)();
    };
    for (Key k : {Key{Qt::Key_Home, &TBrowseBase::goTop}, Key{Qt::Key_End, &TBrowseBase::goBottom},
                  Key{Qt::Key_Up, &TBrowseBase::goLineUp}, Key{Qt::Key_Down, &TBrowseBase::goLineDown},
                  Key{Qt::Key_PageUp, &TBrowseBase::goPageUp}, Key{Qt::Key_PageDown, &TBrowseBase::goPageDown},
                  Key{Qt::Key_Return, &TBrowseBase::requestEdit}, Key{Qt::Key_Enter, &TBrowseBase::requestEdit}}) {
        QSignalSpy spy(w.browse, k.signal);
        QSignalSpy rows(w.browse, &TBrowseBase::rowChanged);
        QTest::keyClick(w.browse, k.key);
        EXPECT_EQ(spy.count(), 1) << k.key;
        EXPECT_EQ(rows.count(), 0);
        EXPECT_EQ(w.browse->currentRow(), row);
        EXPECT_EQ(w.browse->currentColumn(), column);
    }
    // one line per wheel event, whatever its size
    QSignalSpy down(w.browse, &TBrowseBase::goLineDown), up(w.browse, &TBrowseBase::goLineUp);
    const QPoint mid = w.browse->viewport()->rect().center();
    QWheelEvent three(mid, w.browse->viewport()->mapToGlobal(mid), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.browse->viewport(), &three);
    EXPECT_EQ(down.count(), 1);
    EXPECT_EQ(up.count(), 0);
    EXPECT_EQ(w.browse->currentRow(), row);
    // the current line changes only with the end of text
    w.browse->endText(5, false);
    EXPECT_EQ(w.browse->currentRow(), 4);
    EXPECT_EQ(w.browse->currentLine(), 5);
    // a double click on an empty browse still asks for an edit
    QSignalSpy edit(w.browse, &TBrowseBase::requestEdit);
    w.browse->clearAll();
    QTest::mouseDClick(w.browse->viewport(), Qt::LeftButton, {}, QPoint(30, 30));
    EXPECT_GE(edit.count(), 1);
}

TEST(Browse, CtrlCCopiesACellsTextNeverAnImageName) {
    BrowseWindow w;
    w.columns(3);
    ASSERT_TRUE(w.show());
    w.browse->clearData();
    w.browse->setLineText(2, items({"Cprimeiro", "Cvctop", "Cc"}));
    w.browse->setLineText(3, items({"Csegundo", "Cb", "Cc"}));
    w.browse->endText(1, false);
    w.browse->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return w.browse->hasFocus(); }));
    QClipboard* clip = QApplication::clipboard();
    clip->setText(QStringLiteral("antes"));
    QTest::keyClick(w.browse, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clip->text(), QStringLiteral("antes"));
    QTest::keyClick(w.browse, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip->text(), QStringLiteral("primeiro"));
    w.browse->selectColumn(2);  // "vctop" names a built-in image
    clip->setText(QStringLiteral("antes"));
    QTest::keyClick(w.browse, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clip->text(), QStringLiteral("antes"));
}

TEST(Browse, AShortRowDoesNotEndThePaint) {
    BrowseWindow w([](QWidget* p) -> TCBrowse* { return new TGetDados(p); });
    w.columns(3);
    ASSERT_TRUE(w.show());
    w.browse->clearData();
    w.browse->setLineText(2, items({"Ca"}));  // one cell of three
    w.browse->setLineText(3, items({"Cb", "Cb", "Cb"}));
    w.browse->setLineText(4, items({"Cc", "Cc", "Cc"}));
    w.browse->endText(1, false);
    ASSERT_TRUE(w.browse->setLineColor(3, QColor(Qt::black), QColor(255, 0, 0)));
    EXPECT_FALSE(w.browse->setLineColor(4, QColor(Qt::black), QColor(255, 0, 0)));  // no such row
    w.browse->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitFor([&] { return w.browse->hasFocus(); }));
    const QImage image = w.browse->viewport()->grab().toImage();
    const int x = w.browse->columnViewportPosition(2) + w.browse->columnWidth(2) - 4;
    const int y = w.browse->rowViewportPosition(2) + w.browse->rowHeight(2) - 4;
    EXPECT_EQ(QColor(image.pixel(x, y)), QColor(255, 0, 0));  // the row below the short one
    // the data-entry browse's focus frame on the current cell
    const int fx = w.browse->columnViewportPosition(w.browse->currentColumn());
    const int fy = w.browse->rowViewportPosition(0) + 5;
    EXPECT_EQ(QColor(image.pixel(fx, fy)), QColor(Qt::black));
}

TEST(Browse, ImagesCachedBoundedAndRetriedWhenMissing) {
    BrowseWindow w;
    TImageRepository* images = imageRepository();
    ASSERT_NE(images, nullptr);
    TBrowseData& data = w.browse->data();
    EXPECT_TRUE(data.image(QStringLiteral("browse_late")).isNull());
    EXPECT_EQ(data.cachedImages(), 0u);
    QImage pixel(3, 3, QImage::Format_RGB32);
    pixel.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixel.save(&buffer, "PNG");
    images->storeImage(png.constData(), int(png.size()), QStringLiteral("browse_late"), 1);
    EXPECT_FALSE(data.image(QStringLiteral("browse_late")).isNull());  // sent later, found
    for (size_t i = 0; i < TBrowseData::kImageCacheLimit + 20; ++i) {
        const QString name = QStringLiteral("browse_img%1").arg(i);
        images->storeImage(png.constData(), int(png.size()), name, 1);
        ASSERT_FALSE(data.image(name).isNull());
    }
    EXPECT_EQ(data.cachedImages(), TBrowseData::kImageCacheLimit);
    EXPECT_FALSE(data.image(QStringLiteral("browse_late")).isNull());  // dropped, loaded again
}

// ---- the hook's received codes ----

struct BrowseHookInHand {
    BrowseWindow w;
    std::unique_ptr<TTerminalMessageHook> session;
    TGetDadosHook* hook;
    TGetDados* browse;
    BrowseHookInHand() {
        session = std::make_unique<TTerminalMessageHook>(nullptr, nullptr, &w.window, QStringLiteral("TESTE"), QStringList(),
                                                         QString());
        hook = new TGetDadosHook(9, nullptr, session.get());
        hook->setParentWindow(0);
        browse = hook->getDados();
        browse->setGeometry(10, 10, 400, 250);
        delete w.browse;
        w.browse = browse;
    }
    ~BrowseHookInHand() {
        session.reset();
        pump(10);
    }
    // Executes a message of this code, filled by `fill`; the message comes back for its answer.
    template <class M, class F>
    std::unique_ptr<M> exec(F fill) {
        return run<M>(hook, fill);
    }
    template <class M>
    std::unique_ptr<M> exec() {
        return exec<M>([](M&) {});
    }
    template <class M, class F>
    static std::unique_ptr<M> run(TMessageHook* hook, F fill) {
        auto m = std::make_unique<M>(9);
        fill(*m);
        hook->ExecMessage(m.get());
        return m;
    }
    static void column(TMessageHook* hook, int n, const char* title, int width, int type = 0, bool image = false) {
        run<MESSAGE_ZR_TCBROWSESETCOLUMN>(hook, [&](auto& m) {
            m.column = n;
            m.title = title;
            m.width = width;
            m.alignment = type;
            m.flag1 = image;
            m.color1 = 0xFF;
            m.color2 = 0xFF00;
        });
    }
    void column(int n, const char* title, int width, int type = 0) { column(hook, n, title, width, type); }
    void line(int n, std::initializer_list<const char*> cells) {
        exec<MESSAGE_ZR_TCBROWSELINETEXT>([&](auto& m) {
            m.row = n;
            m.texts = items(cells);
        });
    }
};

TEST(BrowseHook, EveryReceivedCodeChangesTheWidget) {
    BrowseHookInHand h;
    ASSERT_NE(h.browse, nullptr);
    EXPECT_EQ(h.browse->parentWidget(), &h.w.window);
    ASSERT_TRUE(h.w.show());
    // an accessible name names the browse's parts after it
    h.hook->setAccessibleName(QStringLiteral("lista"));
    EXPECT_EQ(h.browse->accessibleName(), QStringLiteral("lista"));
    EXPECT_TRUE(h.browse->scrollbar()->objectName().startsWith(QStringLiteral("lista_child_")));
    TGetDados* b = h.browse;
    auto page = [&](int rows, int current) {
        h.exec<MESSAGE_ZR_TCBROWSECLEARDATA>();
        for (int i = 0; i < rows; ++i) {
            const std::string a = "C" + std::to_string(i);
            h.line(i + 2, {a.c_str(), "N5", "Cz"});
        }
        h.exec<MESSAGE_ZR_TCBROWSEENDTEXT>([&](auto& m) { m.rowCount = current; });
        h.exec<MESSAGE_ZR_TCBROWSEENDPAINT>();
    };
    struct Case {
        const char* name;
        std::function<void()> run;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"SETCOLUMN", [&] { for (int c = 1; c <= 3; ++c) h.column(c, "Coluna", 30, c == 3 ? 1 : 0); },
         [&] {
             EXPECT_EQ(b->columnCount(), 3);
             EXPECT_EQ(b->horizontalHeaderItem(1)->text(), QStringLiteral("Coluna"));
             EXPECT_EQ(b->columnInfo().at(2).alignment, int(Qt::AlignCenter));
             EXPECT_EQ(b->columnInfo().at(0).color1, QColor(255, 0, 0));
         }},
        {"LINETEXT ENDTEXT ENDPAINT", [&] { page(4, 2); },
         [&] {
             EXPECT_EQ(b->rowCount(), 4);
             EXPECT_EQ(b->currentLine(), 2);
             EXPECT_EQ(b->currentRow(), 1);
             EXPECT_EQ(b->columnInfo().at(1).alignment, int(Qt::AlignRight));
         }},
        {"GETCAPTIONS",
         [&] {
             auto m = h.exec<MESSAGE_ZR_TCBROWSEGETCAPTIONS>();
             ASSERT_EQ(m->titles.Count(), 3);
             EXPECT_EQ(std::string(m->titles.Get(0)), "Coluna=" + std::to_string(b->horizontalHeader()->sectionSize(0)));
         },
         [] {}},
        {"GETCELRECT",
         [&] {
             auto m = h.exec<MESSAGE_ZR_TCBROWSEGETCELRECT>([](auto& m) {
                 m.column = -1;
                 m.row = -1;
             });
             const QRect r = b->cellRect(b->currentRow() + 1, b->currentColumn() + 1);
             EXPECT_EQ(m->left, r.left());
             EXPECT_EQ(m->top, r.top());
             EXPECT_EQ(m->right, r.right());
             EXPECT_EQ(m->bottom, r.bottom());
             EXPECT_GT(m->right, m->left);
         },
         [] {}},
        {"SELECTCOL GETCOLPOS", [&] { h.exec<MESSAGE_ZR_TCBROWSESELECTCOL>([](auto& m) { m.column = 3; }); },
         [&] { EXPECT_EQ(h.exec<MESSAGE_ZR_TCBROWSEGETCOLPOS>()->column, 3); }},
        {"GORIGHT in the last column", [&] { h.exec<MESSAGE_ZR_TCBROWSEGORIGHT>(); }, [&] { EXPECT_EQ(b->currentColumn(), 2); }},
        {"GOLEFT", [&] { h.exec<MESSAGE_ZR_TCBROWSEGOLEFT>(); }, [&] { EXPECT_EQ(b->currentColumn(), 1); }},
        {"GOLEFT", [&] { h.exec<MESSAGE_ZR_TCBROWSEGOLEFT>(); }, [&] { EXPECT_EQ(b->currentColumn(), 0); }},
        {"GOLEFT in the first column", [&] { h.exec<MESSAGE_ZR_TCBROWSEGOLEFT>(); }, [&] { EXPECT_EQ(b->currentColumn(), 0); }},
        {"GETROWCOUNT", [] {}, [&] { EXPECT_EQ(h.exec<MESSAGE_ZR_TCBROWSEGETROWCOUNT>()->rowCount, b->visibleRowCount()); }},
        {"SETLINECOLOR", [&] {
             h.exec<MESSAGE_ZR_TCBROWSESETLINECOLOR>([](auto& m) {
                 m.row = 2;
                 m.color1 = 0x0000FF;
                 m.color2 = 0x00FF00;
             });
             h.exec<MESSAGE_ZR_TCBROWSESETLINECOLOR>([](auto& m) { m.row = 9; });  // no such row
         },
         [&] {
             const TBrowseRow& r = b->data().rows.at(1);
             EXPECT_TRUE(r.flags & TBrowseRow::OwnColors);
             EXPECT_EQ(r.textColor, QColor(255, 0, 0));
             EXPECT_EQ(r.backColor, QColor(0, 255, 0));
         }},
        {"DOSCROLL upward", [&] { h.exec<MESSAGE_ZR_TCBROWSEDOSCROLL>([](auto& m) { m.doScroll = true; m.mode = true; }); },
         [&] {
             EXPECT_TRUE(b->data().rows.front().cells.empty());
             EXPECT_EQ(b->data().rows.at(1).cells.at(0).text, QStringLiteral("0"));
         }},
        {"DOSCROLL downward", [&] { h.exec<MESSAGE_ZR_TCBROWSEDOSCROLL>([](auto& m) { m.doScroll = true; m.mode = false; }); },
         [&] { EXPECT_EQ(b->data().rows.front().cells.at(0).text, QStringLiteral("0")); }},
        {"DOSCROLL without scroll", [&] { h.exec<MESSAGE_ZR_TCBROWSEDOSCROLL>([](auto& m) { m.doScroll = false; m.mode = false; }); },
         [&] { EXPECT_EQ(b->data().rows.front().cells.at(0).text, QStringLiteral("0")); }},
        {"SCROLLKIND 1", [&] { h.exec<MESSAGE_ZR_TCBROWSESCROLLKIND>([](auto& m) { m.scrollKind = 1; }); },
         [&] { EXPECT_EQ(b->scrollbar()->mode(), 1); }},
        {"SETVSCROLL as buttons", [&] { h.exec<MESSAGE_ZR_TCBROWSESETVSCROLL>([](auto& m) { m.value1 = 5; m.value2 = 2; }); },
         [&] {
             EXPECT_FALSE(b->scrollbar()->button(TVerticalScrollbarButton::LineUp)->isEnabled());
             EXPECT_TRUE(b->scrollbar()->button(TVerticalScrollbarButton::LineDown)->isEnabled());
         }},
        {"SCROLLKIND 0 SETVSCROLL", [&] {
             h.exec<MESSAGE_ZR_TCBROWSESCROLLKIND>([](auto& m) { m.scrollKind = 0; });
             h.exec<MESSAGE_ZR_TCBROWSESETVSCROLL>([](auto& m) { m.value1 = 15; m.value2 = 200; });
         },
         [&] {
             EXPECT_EQ(b->scrollbar()->scrollBar()->maximum(), 200);
             EXPECT_EQ(b->scrollbar()->scrollBar()->value(), 15);
         }},
        {"HSCROLL false", [&] { h.exec<MESSAGE_ZR_TCBROWSEHSCROLL>([](auto& m) { m.hScroll = false; }); },
         [&] {
             EXPECT_EQ(b->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
             EXPECT_FALSE(b->scrollbar()->filler()->isVisibleTo(b->scrollbar()));
         }},
        {"HSCROLL true", [&] { h.exec<MESSAGE_ZR_TCBROWSEHSCROLL>([](auto& m) { m.hScroll = true; }); },
         [&] { EXPECT_EQ(b->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn); }},
        {"VSCROLL false", [&] { h.exec<MESSAGE_ZR_TCBROWSEVSCROLL>([](auto& m) { m.vScroll = false; }); },
         [&] { EXPECT_FALSE(b->scrollbar()->isVisibleTo(b)); }},
        {"VSCROLL true", [&] { h.exec<MESSAGE_ZR_TCBROWSEVSCROLL>([](auto& m) { m.vScroll = true; }); },
         [&] { EXPECT_TRUE(b->scrollbar()->isVisibleTo(b)); }},
        {"SETLINHAS", [&] { h.exec<MESSAGE_ZR_TCBROWSESETLINHAS>([](auto& m) { m.rowCount = 2; }); },
         [&] { EXPECT_EQ(b->linesPerRow(), 2); }},
        {"SETADJUSTCOLSIZE", [&] { h.exec<MESSAGE_ZR_TCBROWSESETADJUSTCOLSIZE>([](auto& m) { m.adjust = false; }); },
         [&] {
             b->data().rows.front().cells.at(0).text = QStringLiteral("um texto bem mais largo que trinta pixels");
             b->setColumnWidth(0, 30);
             b->adjustColumnWidths(false);
             EXPECT_EQ(b->columnWidth(0), 30);
             b->setAutoSizeText(true);
             b->adjustColumnWidths(false);
             EXPECT_GT(b->columnWidth(0), 30);
         }},
        {"CLRALTERROW", [&] { h.exec<MESSAGE_ZR_TCBROWSECLRALTERROW>([](auto& m) { m.color = 0x00FFFF; }); },
         [&] {
             EXPECT_EQ(b->alternateColor(), QColor(255, 255, 0));
             EXPECT_TRUE(b->styleSheet().contains(QStringLiteral("#ffff00")));
         }},
        {"HASHEADERIMAGE", [&] {
             h.exec<MESSAGE_ZR_TCBROWSEHASHEADERIMAGE>([](auto& m) { m.column = 2; m.image = "vcup"; });
             b->viewport()->repaint();
         },
         [&] { EXPECT_FALSE(b->horizontalHeaderItem(1)->icon().isNull()); }},
        {"HASHEADERIMAGE empty", [&] { h.exec<MESSAGE_ZR_TCBROWSEHASHEADERIMAGE>([](auto& m) { m.column = 2; m.image = ""; }); },
         [&] { EXPECT_TRUE(b->horizontalHeaderItem(1)->icon().isNull()); }},
        {"HASHEADERCLICK", [&] { h.exec<MESSAGE_ZR_TCBROWSEHASHEADERCLICK>([](auto& m) { m.wantsHeaderClick = true; }); },
         [&] {
             QSignalSpy spy(b, qOverload<int>(&TBrowseBase::headerClicked));
             emit b->horizontalHeader()->sectionClicked(1);
             EXPECT_EQ(spy.count(), 1);
             h.exec<MESSAGE_ZR_TCBROWSEHASHEADERCLICK>([](auto& m) { m.wantsHeaderClick = false; });
             emit b->horizontalHeader()->sectionClicked(1);
             EXPECT_EQ(spy.count(), 1);
         }},
        {"SETAUTOEDIT", [&] { h.exec<MESSAGE_ZR_SETAUTOEDIT>([](auto& m) { m.autoEdit = false; }); },
         [&] { EXPECT_FALSE(b->autoEdit()); }},
        {"COLDRAG LINDRAG", [&] {
             h.exec<MESSAGE_ZR_TCBROWSECOLDRAG>([](auto& m) { m.columnDrag = true; });
             h.exec<MESSAGE_ZR_TCBROWSELINDRAG>([](auto& m) { m.rowDrag = true; });
         },
         [&] { EXPECT_EQ(b->columnCount(), 3); }},
        {"SETFREEZE", [&] { h.exec<MESSAGE_ZR_TCBROWSESETFREEZE>([](auto& m) { m.frozenColumns = 1; }); },
         [&] {
             EXPECT_TRUE(b->isFrozen());
             EXPECT_EQ(b->cornerLabel()->text(), QStringLiteral("Coluna"));
         }},
        {"RESCOLCOUNT", [&] {
             h.exec<MESSAGE_ZR_TCBROWSERESCOLCOUNT>();
             h.column(2, "Outra", 30);  // counted from 1 again: the first descriptor is replaced
         },
         [&] {
             EXPECT_EQ(b->columnCountDefined(), 1);
             EXPECT_EQ(b->columnInfo().at(0).title, QStringLiteral("Outra"));
         }},
        {"CLEARDATA", [&] { h.exec<MESSAGE_ZR_TCBROWSECLEARDATA>(); },
         [&] {
             EXPECT_TRUE(b->data().rows.empty());
             EXPECT_GT(b->rowCount(), 0);  // the table keeps its rows until the end of text
         }},
        {"ENDPAINT without rows", [&] { h.exec<MESSAGE_ZR_TCBROWSEENDPAINT>(); }, [&] { EXPECT_EQ(b->rowCount(), 0); }},
        {"CLEARCOLUMN", [&] { h.exec<MESSAGE_ZR_TCBROWSECLEARCOLUMN>(); },
         [&] {
             EXPECT_EQ(b->columnCount(), 0);
             EXPECT_TRUE(b->columnInfo().empty());
             EXPECT_EQ(b->columnCountDefined(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.run();
        c.check();
    }
}

TEST(BrowseHook, ExtremeNumbersFromTheServerNeitherCrashNorHang) {
    BrowseHookInHand h;
    ASSERT_TRUE(h.w.show());
    for (int c = 1; c <= 3; ++c) h.column(c, "C", 30);
    for (int32_t v : {INT32_MIN, -1, 0, INT32_MAX}) {
        SCOPED_TRACE(v);
        h.column(v, "X", v);
        h.line(v, {"Ca", "Cb"});
        h.line(2, {"Ca", "Cb", "Cc"});
        h.exec<MESSAGE_ZR_TCBROWSESETLINHAS>([&](auto& m) { m.rowCount = v; });
        h.exec<MESSAGE_ZR_TCBROWSEENDTEXT>([&](auto& m) { m.rowCount = v; });
        h.exec<MESSAGE_ZR_TCBROWSEENDPAINT>();
        h.exec<MESSAGE_ZR_TCBROWSESELECTCOL>([&](auto& m) { m.column = v; });
        h.exec<MESSAGE_ZR_TCBROWSESETFREEZE>([&](auto& m) { m.frozenColumns = v; });
        h.exec<MESSAGE_ZR_TCBROWSESETLINECOLOR>([&](auto& m) { m.row = v; });
        h.exec<MESSAGE_ZR_TCBROWSEHASHEADERIMAGE>([&](auto& m) {
            m.column = v;
            m.image = "vcup";
        });
        h.exec<MESSAGE_ZR_TCBROWSESCROLLKIND>([&](auto& m) { m.scrollKind = v; });
        h.exec<MESSAGE_ZR_TCBROWSESETVSCROLL>([&](auto& m) {
            m.value1 = v;
            m.value2 = v;
        });
        h.exec<MESSAGE_ZR_TCBROWSEGETCELRECT>([&](auto& m) {
            m.column = v;
            m.row = v;
        });
        h.browse->viewport()->repaint();
        EXPECT_LE(h.browse->columnCount(), 3);
        EXPECT_GE(h.browse->rowPixels(), 1);
    }
}

TEST(BrowseHook, MessagesBeforeTheWidgetAreIgnored) {
    BrowseWindow w;
    auto session = std::make_unique<TTerminalMessageHook>(nullptr, nullptr, &w.window, QStringLiteral("TESTE"), QStringList(),
                                                          QString());
    auto* hook = new TCBrowseHook(9, nullptr, session.get());
    BrowseHookInHand::column(hook, 1, "x", 10);
    auto count = BrowseHookInHand::run<MESSAGE_ZR_TCBROWSEGETROWCOUNT>(hook, [](auto&) {});
    EXPECT_EQ(count->rowCount, 0);
    EXPECT_EQ(hook->browse(), nullptr);
    session.reset();
}

}  // namespace
