#include "remote/entry/tbrowse.h"

#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "lib_base/stringlist.h"
#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/entry/headersections.h"
#include "remote/entry/vscrollbar.h"
#include "remote/messages/message_hook.h"
#include "remote/windows/workspace.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

QWidget* focusTracked() {
    TApplication* app = application();
    return app ? app->focusedWidget() : QApplication::focusWidget();
}

// Sizes and positions the server sends are 32-bit: doubled or shifted they must not overflow, and
// no widget is made wider or higher than the toolkit's coordinates reach.
constexpr int64_t kMaxPixels = 32767;
int pixels(int64_t v) { return int(std::clamp<int64_t>(v, 0, kMaxPixels)); }
// A 1-based number from the server as a 0-based index (-1 for nothing, whatever the number).
int toIndex(int64_t n, int64_t base = 1) { return int(std::clamp<int64_t>(n - base, -1, INT32_MAX)); }

bool isFocusReason(Qt::FocusReason r) {
    return r == Qt::MouseFocusReason || r == Qt::TabFocusReason || r == Qt::BacktabFocusReason;
}

}  // namespace

// ---- rows and images ----

void TBrowseRow::setCells(const tStringList& items) {
    cells.clear();
    cells.reserve(size_t(items.Count()));
    for (const char* item : items) {
        TBrowseCell c;
        if (item && *item) {
            c.type = item[0];
            c.text = toQString(item + 1);
        }
        cells.push_back(std::move(c));
    }
}

QWidget* enclosingWorkspace(const QWidget* w) {
    for (QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
        if (qobject_cast<QMdiArea*>(p) || qobject_cast<TWorkspace*>(p)) return p;
    return nullptr;
}

// ---- the row header and the corner label ----

TVerticalHeader::TVerticalHeader(TBrowseBase* browse) : QHeaderView(Qt::Vertical, browse), m_browse(browse) {}

void TVerticalHeader::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    const TBrowseBase* b = m_browse;
    const int rows = std::min(int(b->m_data.rows.size()), b->rowCount());
    for (int i = 0; i < rows; ++i) {
        const TBrowseRow& row = b->m_data.rows[size_t(i)];
        if (row.cells.empty()) break;
        const QRect strip(0, sectionViewportPosition(i), b->m_firstColumnWidth, b->rowPixels());
        QColor fill = Qt::white;
        if (i % 2) fill = (row.flags & TBrowseRow::OwnColors) && row.backColor.isValid() ? row.backColor : b->m_alternate;
        p.fillRect(strip, fill);
        p.setPen(QColor(QStringLiteral("#C0C0C0")));
        p.drawRect(strip.adjusted(0, 0, -1, -1));
        const TBrowseCell& first = row.cells.front();
        if (b->m_markColumn) {
            p.drawPixmap(strip.topLeft(), const_cast<TBrowseBase*>(b)->m_data.image(first.text));
        } else {
            p.setPen(Qt::black);
            p.setFont(font());
            p.drawText(strip, Qt::AlignLeft | Qt::AlignVCenter, first.text);
        }
    }
}

void TBrowseLabel::mousePressEvent(QMouseEvent*) { emit clicked(false); }

// ---- the browse ----

TBrowseBase::TBrowseBase(QWidget* parent) : QTableWidget(parent), m_metrics(QFont()) {
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTextElideMode(Qt::ElideNone);
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionsClickable(true);
    fixMinimumSectionSize(horizontalHeader());
    setLineWidth(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTabKeyNavigation(false);
    applyAlternateStyle();

    m_scrollbar = new TVerticalScrollbar(this);
    connect(m_scrollbar, &TVerticalScrollbar::goTop, this, &TBrowseBase::onGoTop);
    connect(m_scrollbar, &TVerticalScrollbar::goBottom, this, &TBrowseBase::onGoBottom);
    connect(m_scrollbar, &TVerticalScrollbar::goPageUp, this, &TBrowseBase::onGoPageUp);
    connect(m_scrollbar, &TVerticalScrollbar::goPageDown, this, &TBrowseBase::onGoPageDown);
    connect(m_scrollbar, &TVerticalScrollbar::goLineUp, this, &TBrowseBase::onGoLineUp);
    connect(m_scrollbar, &TVerticalScrollbar::goLineDown, this, &TBrowseBase::onGoLineDown);
    connect(m_scrollbar, &TVerticalScrollbar::goToLine, this, &TBrowseBase::onGoToLine);

    connect(this, &QTableWidget::currentCellChanged, this, &TBrowseBase::onCurrentChanged);
    connect(this, &QTableWidget::cellDoubleClicked, this, &TBrowseBase::onDoubleClicked);

    m_corner = new TBrowseLabel(this);
    m_corner->hide();

    m_rowHeader = new TVerticalHeader(this);
    m_rowHeader->setSectionResizeMode(QHeaderView::Fixed);
    m_rowHeader->setMinimumSectionSize(1);
    m_rowHeader->setDefaultSectionSize(m_rowHeight);
    m_rowHeader->setSectionsClickable(true);
    m_rowHeader->setFocusPolicy(Qt::NoFocus);
    m_rowHeader->hide();
    m_rowHeader->installEventFilter(this);
    m_rowHeader->viewport()->installEventFilter(this);
    setVerticalHeader(m_rowHeader);
    m_rowHeader->hide();

    m_workspace = enclosingWorkspace(this);
    m_metrics = QFontMetrics(horizontalHeader()->font());
    updateMargins();
}

TBrowseBase::~TBrowseBase() { m_headerImages.clear(); }

template <typename F>
void TBrowseBase::internally(F change) {
    const uint8_t before = m_flags;
    m_flags |= InternalChange;
    change();
    m_flags = uint8_t((m_flags & ~InternalChange) | (before & InternalChange));
}

void TBrowseBase::applyAlternateStyle() {
    setAlternatingRowColors(true);
    setStyleSheet(QStringLiteral("QTableWidget {alternate-background-color: ") + m_alternate.name() +
                  QStringLiteral("; padding:0px;}"));
}

int TBrowseBase::rowPixels() const { return std::max(1, pixels(int64_t(m_linesPerRow) * m_rowHeight)); }

int TBrowseBase::headerHeight() const {
    const QHeaderView* h = horizontalHeader();
    if (!h || h->isHidden()) return 0;
    return h->isVisible() ? h->height() : h->sizeHint().height();
}

// ---- columns ----

void TBrowseBase::addColumn(int column, const QString& title, int width, int type, bool flag1, bool image,
                            const QColor& color1, const QColor& color2, bool flag3, bool flag4) {
    // Each column is a header section and each definition a descriptor, as many as a grid takes: a
    // column beyond, or a definition beyond as many without a restart, is refused.
    if (column > lfbounds::kMaxGridColumns || (column != 1 && m_columnCount >= lfbounds::kMaxGridColumns)) {
        if (!m_columnsRefused)
            lfbounds::logRefused("TBrowseBase", ("ZR_TCBROWSESETCOLUMN beyond " +
                                                 std::to_string(lfbounds::kMaxGridColumns) + " columns").c_str());
        m_columnsRefused = true;
        return;
    }
    if (column == 1) m_columnCount = 0;
    const int index = toIndex(column);
    holdHeaderForPack();
    if (index >= 0 && horizontalHeader()->count() <= index && index == columnCount()) insertColumn(index);
    int w = pixels(2 * int64_t(width));
    const int titleWidth = m_metrics.horizontalAdvance(title);
    if (titleWidth > w) w = titleWidth;
    // A number that leaves a gap (or is below 1) names no table column: only its descriptor is kept.
    if (index >= 0 && index < columnCount()) {
        auto* item = new QTableWidgetItem(title);
        item->setFont(font());
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        if (m_headerHeld) {
            // The header hears of the title with the others of the pack (each notice placed every
            // section of the header again).
            const QSignalBlocker quiet(model());
            setHorizontalHeaderItem(index, item);
            m_titlesFrom = m_titlesFrom < 0 ? index : std::min(m_titlesFrom, index);
            m_titlesTo = std::max(m_titlesTo, index);
        } else {
            setHorizontalHeaderItem(index, item);
        }
        setColumnWidth(index, w);
    }

    stColumnInfo info;
    info.flags = uint8_t((flag1 ? stColumnInfo::Flag1 : 0) | (image ? stColumnInfo::Image : 0) |
                         (flag3 ? stColumnInfo::Flag3 : 0) | (flag4 ? stColumnInfo::Flag4 : 0));
    info.column = column;
    info.width = w;
    info.color1 = color1;
    info.color2 = color2;
    info.title = title;
    info.alignment = type == 1 ? int(Qt::AlignCenter) : type == 2 ? int(Qt::AlignRight) : int(Qt::AlignLeft);
    // A definition that restarts the count replaces the descriptor it redefines, so painting and
    // the end of paint read the new column's alignment and image flag, not the old one's.
    const size_t slot = size_t(m_columnCount);
    if (slot < m_columns.size()) m_columns[slot] = std::move(info);
    else m_columns.push_back(std::move(info));
    ++m_columnCount;
    m_columnsChanged = true;

    if (column == 1) {
        m_markColumn = image;
        m_firstColumnWidth = pixels(2 * int64_t(width) + 4);
        m_firstColumnTitle = title;
        if (isFrozen()) {
            m_frozenWidth = m_firstColumnWidth;
            freezeFirstColumn(1 + m_frozenIndex);
            // the column stays hidden, so the freeze above changed nothing: the strip takes the new width
            m_rowHeader->setFixedWidth(m_frozenWidth);
            m_corner->setGeometry(QRect(QPoint(0, 0), QPoint(m_frozenWidth, m_headerHeight - 1)));
            updateGeometries();
        }
    }
}

void TBrowseBase::holdHeaderForPack() {
    // Each width set to a drawn header places all its sections on the screen again (a walk of
    // every column before it), and each title's notice does the same: a pack of definitions cost
    // more for every column the browse held. Within a pack the header takes the widths without
    // drawing them, and the titles once the pack is over.
    if (!TMessageHook::batchRunning()) return;
    QHeaderView* h = horizontalHeader();
    if (!m_headerHeld && h->updatesEnabled()) {
        h->setUpdatesEnabled(false);
        m_headerHeld = true;
    }
    m_headerRelease.post(this, [this] { releaseHeader(); });
}

void TBrowseBase::releaseHeader() {
    if (!m_headerHeld) return;
    m_headerHeld = false;
    const int count = columnCount();
    const int from = m_titlesFrom, to = std::min(m_titlesTo, count - 1);
    m_titlesFrom = m_titlesTo = -1;
    if (from >= 0 && from <= to) emit model()->headerDataChanged(Qt::Horizontal, from, to);
    horizontalHeader()->setUpdatesEnabled(true);
}

void TBrowseBase::clearColumns() {
    setColumnCount(0);
    m_columns.clear();
    clearAll();
    m_columnCount = 0;
}

void TBrowseBase::clearAll() {
    m_data.rows.clear();
    internally([this] { setRowCount(0); });
}

void TBrowseBase::setAutoSizeText(bool on) {
    m_flags = on ? uint8_t(m_flags | AutoSizeText) : uint8_t(m_flags & ~AutoSizeText);
}

// ---- rows ----

int TBrowseBase::visibleRowCount() const {
    if (m_rowHeight <= 0) return -1;
    if (viewport()->isVisible()) return viewport()->height() / m_rowHeight;
    const QScrollBar* h = horizontalScrollBar();
    int scroll = 0;
    if (horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        scroll = isVisible() ? (h->isVisible() ? h->height() : 0) : h->sizeHint().height();
    const int n = (height() - headerHeight() - scroll - 2) / m_rowHeight;
    return n < -1 ? -1 : n;
}

void TBrowseBase::fitRowCount() {
    const int held = int(m_data.rows.size());
    const int n = std::max(0, std::min(held, visibleRowCount()));
    const int old = rowCount();
    internally([&] { setRowCount(n); });
    for (int i = old; i < n; ++i) setRowHeight(i, rowPixels());
}

void TBrowseBase::setNumRows(int rows) {
    internally([&] { setRowCount(std::max(0, rows)); });
}

void TBrowseBase::applyDeferredRowCount() {
    if (!m_deferredRowCount) return;
    m_deferredRowCount = false;
    if (m_rememberedRowCount < rowCount()) {
        m_rememberedRowCount = rowCount();
        setNumRows(m_rememberedRowCount);
    }
}

void TBrowseBase::setLineText(int line, const tStringList& items) {
    const int n = int(m_data.rows.size());
    const int p = visibleRowCount();
    const int index = toIndex(line, 2);
    if (index >= 0 && index < n) {
        TBrowseRow& row = m_data.rows[size_t(index)];
        row.setCells(items);
        row.flags |= TBrowseRow::Changed;
    } else {
        m_data.rows.emplace_back();
        m_data.rows.back().setCells(items);
        if (n > p && !m_deferredRowCount) {
            m_deferredRowCount = true;
            m_rememberedRowCount = p;
        }
    }
    if (n == 0 && line == 2) adjustColumnWidths(false);
}

void TBrowseBase::endText(int line, bool repaintHeader) {
    const int rowBefore = currentRow();
    fitRowCount();
    internally([&] {
        m_currentLine = line;
        setCurrentCell(toIndex(line), currentColumn() >= 0 ? currentColumn() : 0);
    });
    if (repaintHeader && isFrozen()) m_rowHeader->viewport()->repaint();
    viewport()->repaint();
    // a new current row is announced by the table itself
    updateAccessibleCells(currentRow() == rowBefore);
}

void TBrowseBase::updateAccessibleCells(bool announceCurrent) {
    TApplication* app = application();
    if (!(app ? app->accessibilityActive() : QAccessible::isActive())) return;
    const int rows = rowCount(), columns = columnCount();
    std::vector<std::pair<int, int>> renamed;
    internally([&] {
        for (int i = 0; i < rows; ++i) {
            const TBrowseRow* row = i < int(m_data.rows.size()) ? &m_data.rows[size_t(i)] : nullptr;
            for (int j = 0; j < columns; ++j) {
                const stColumnInfo* info = j < int(m_columns.size()) ? &m_columns[size_t(j)] : nullptr;
                const TBrowseCell* c = row ? row->cell(j) : nullptr;
                // an image column's cell names a picture file: nothing to read out
                const QString text = c && !(info && info->isImage()) ? c->text.trimmed() : QString();
                QTableWidgetItem* cell = item(i, j);
                if (!cell) {
                    if (text.isEmpty()) continue;
                    cell = new QTableWidgetItem;
                    cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
                    setItem(i, j, cell);
                }
                if (cell->data(Qt::AccessibleTextRole).toString() != text) {
                    cell->setData(Qt::AccessibleTextRole, text);
                    renamed.emplace_back(i, j);
                }
            }
        }
    });
    if (!QAccessible::isActive()) return;
    // the toolkit's table numbers its children row by row, each row after its header cell, the
    // column headers first
    auto child = [&](int row, int column) { return (row + 1) * (columns + 1) + column + 1; };
    // A reader keeps the names it has read: a cell whose record changed under it says so (the
    // table itself only reports that its data changed).
    for (const auto& [row, column] : renamed) {
        QAccessibleEvent renamedCell(this, QAccessible::NameChanged);
        renamedCell.setChild(child(row, column));
        QAccessible::updateAccessibility(&renamedCell);
    }
    const int current = currentRow(), column = std::max(0, currentColumn());
    if (!announceCurrent || !hasFocus() || current < 0 || current >= rows || column >= columns) return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(child(current, column));
    QAccessible::updateAccessibility(&focus);
}

void TBrowseBase::endPaint() {
    if (m_data.rows.empty()) {
        setNumRows(0);
        return;
    }
    if (!m_columnsChanged) {
        checkLastColumnStretch();
        return;
    }
    m_columnsChanged = false;
    const TBrowseRow& first = m_data.rows.front();
    for (int i = 0; i < m_columnCount && i < int(m_columns.size()); ++i) {
        stColumnInfo& info = m_columns[size_t(i)];
        if (info.alignment != int(Qt::AlignLeft)) continue;
        const TBrowseCell* c = first.cell(i);
        if (!c) continue;
        info.alignment = c->type == 'N' ? int(Qt::AlignRight) : c->type == 'D' ? int(Qt::AlignCenter) : int(Qt::AlignLeft);
    }
    checkLastColumnStretch();
}

bool TBrowseBase::setLineColor(int line, const QColor& text, const QColor& background) {
    if (line < 1 || line > int(m_data.rows.size())) return false;
    TBrowseRow& row = m_data.rows[size_t(line - 1)];
    row.flags |= TBrowseRow::Changed | TBrowseRow::OwnColors;
    row.textColor = text;
    row.backColor = background;
    viewport()->update();
    return true;
}

void TBrowseBase::scrollRows(bool scroll, bool upward) {
    if (m_data.rows.empty() || !scroll) return;
    if (upward) {
        m_data.rows.emplace_front();
        const int p = visibleRowCount();
        if (p >= 0 && p < int(m_data.rows.size())) m_data.rows.erase(m_data.rows.begin() + p);
    } else {
        m_data.rows.pop_front();
    }
    viewport()->update();
    updateAccessibleCells(false);  // the end of text that follows announces the current cell
}

// ---- widths and geometry ----

void TBrowseBase::checkLastColumnStretch() {
    if (m_columnCount < 0 || horizontalHeader()->stretchLastSection()) return;
    if (horizontalHeader()->width() < width()) horizontalHeader()->setStretchLastSection(true);
}

void TBrowseBase::adjustColumnWidths(bool keep) {
    if (width() <= 1 || m_columns.empty() || m_data.rows.empty()) return;
    const int m = m_scrollbar ? 2 * width() - m_scrollbar->width() - 5 : 2 * width();
    const TBrowseRow& first = m_data.rows.front();
    bool heightChanged = false;
    for (int i = 0; i < int(m_columns.size()) && i < int(first.cells.size()) - 1; ++i) {
        const TBrowseCell* c = first.cell(i);
        if (!c) break;
        const stColumnInfo& info = m_columns[size_t(i)];
        int w = 0;
        if (!info.isImage()) {
            if (!(m_flags & AutoSizeText)) return;
            const int f = m_metrics.horizontalAdvance(c->text) + 8;
            const int g = columnWidth(i);
            w = (g < f && !keep) ? f : g;
        } else {
            const QPixmap& image = m_data.image(c->text);
            if (keep) w = columnWidth(i);
            else if (image.isNull()) w = info.width;
            else {
                w = info.title.isEmpty() ? image.width() + 1 : std::max(info.width, image.width() + 1);
                if (image.height() + 1 > m_rowHeight) {
                    m_rowHeight = image.height() + 1;
                    heightChanged = true;
                }
            }
        }
        setColumnWidth(i, std::min(w, m));
    }
    checkLastColumnStretch();
    if (heightChanged) {
        m_rowHeader->setDefaultSectionSize(rowPixels());
        for (int r = 0; r < rowCount(); ++r) setRowHeight(r, rowPixels());
    }
}

void TBrowseBase::updateMargins() {
    const int left = isFrozen() ? m_frozenWidth : 0;
    const int right = m_scrollbar ? m_scrollbar->width() + 1 : 0;
    setViewportMargins(left, headerHeight(), right, 0);
}

void TBrowseBase::placeRowHeader() {
    const QRect vg = viewport()->geometry();
    if (isFrozen()) m_rowHeader->setGeometry(vg.left() - m_frozenWidth, vg.top() - 1, m_frozenWidth, vg.height() + 1);
    const int hh = headerHeight();
    horizontalHeader()->setGeometry(vg.left(), vg.top() - hh, vg.width(), hh);
}

void TBrowseBase::updateGeometries() {
    if (m_inGeometries) return;
    m_inGeometries = true;
    QTableWidget::updateGeometries();
    // The table lays its headers out for itself; the frozen column and the own scroll bar need
    // margins of their own.
    updateMargins();
    placeRowHeader();
    m_inGeometries = false;
}

QRect TBrowseBase::cellRect(int row, int column) const {
    const int r = row < 0 ? currentRow() : row - 1;
    const int c = column < 0 ? currentColumn() : toIndex(column);
    const int hh = headerHeight();
    const int left = columnViewportPosition(c) + (isFrozen() ? m_frozenWidth : 0);
    const int top = rowViewportPosition(r) + hh;
    const int w = columnWidth(c);
    const int h = rowHeight(r);
    QWidget* ws = m_workspace.data();
    const QPoint corner = ws ? mapTo(ws, QPoint(left, top)) : mapToGlobal(QPoint(left, top));
    QPoint origin = pos() + QPoint(1, hh + 1);
    if (QWidget* parent = parentWidget()) origin = ws ? parent->mapTo(ws, origin) : parent->mapToGlobal(origin);
    const QRect visible(origin, QSize(viewport()->width() + (isFrozen() ? m_frozenWidth : 0), viewport()->height()));
    const QRect cell(QPoint(corner.x() + 1, corner.y() + 1), QPoint(corner.x() + w, corner.y() + h));
    return cell.intersected(visible);
}

void TBrowseBase::selectColumn(int column) {
    int target = toIndex(column);
    if (target == currentColumn()) return;
    if (isFrozen() && target <= m_frozenIndex) target = m_frozenIndex + 1;
    internally([&] { setCurrentCell(currentRow() >= 0 ? currentRow() : 0, target); });
}

void TBrowseBase::freezeFirstColumn(int count) {
    m_frozenIndex = count <= 0 ? -1 : std::min(count - 1, 0);
    if (m_frozenIndex < 0) return;
    if (isColumnHidden(m_frozenIndex)) return;
    setColumnHidden(m_frozenIndex, true);
    m_frozenWidth = m_firstColumnWidth;
    m_frozen = true;
    m_rowHeader->setFixedWidth(m_frozenWidth);
    m_rowHeader->show();
    m_headerHeight = horizontalHeader()->height();
    QPalette pal = palette();
    pal.setColor(m_corner->backgroundRole(), Qt::transparent);
    setPalette(pal);
    m_corner->setGeometry(QRect(QPoint(0, 0), QPoint(m_frozenWidth, m_headerHeight - 1)));
    m_corner->setText(m_markColumn ? QString() : m_firstColumnTitle);
    m_corner->show();
    m_corner->raise();
    connect(m_rowHeader, &QHeaderView::sectionClicked, this, &TBrowseBase::onClickedHeaderLeft, Qt::UniqueConnection);
    updateGeometries();
}

void TBrowseBase::setHeaderImage(int column, const QString& name) {
    QTableWidgetItem* item = horizontalHeaderItem(column);
    if (!name.isEmpty()) {
        const QPixmap& image = m_data.image(name);
        if (!image.isNull() && item) m_headerImages.emplace_back(image, column);
        viewport()->update();
    } else if (item) {
        item->setIcon(QIcon());
        item->setText(item->text());
    }
}

QStringList TBrowseBase::captions() const {
    QStringList out;
    const QHeaderView* h = horizontalHeader();
    for (int i = 0; i < h->count(); ++i) {
        const QTableWidgetItem* item = horizontalHeaderItem(i);
        out << QStringLiteral("%1=%2").arg(item ? item->text() : QString()).arg(h->sectionSize(i));
    }
    return out;
}

void TBrowseBase::setAlternateColor(const QColor& colour) {
    m_alternate = colour;
    TApplication* app = application();
    if ((!app || app->currentProgram() != QLatin1String("ZUD_12")) && !isFrozen()) applyAlternateStyle();
}

void TBrowseBase::setHeaderClicks(bool on) {
    if (on) connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TBrowseBase::doHeaderClicked,
                    Qt::UniqueConnection);
    else disconnect(horizontalHeader(), &QHeaderView::sectionClicked, this, nullptr);
}

// ---- navigation ----

bool TBrowseBase::takeFocusForNavigation() {
    if (focusTracked() == this) return true;
    setFocus(Qt::TabFocusReason);
    return focusTracked() == this || QApplication::focusWidget() == this;
}

void TBrowseBase::onGoTop() {
    if (takeFocusForNavigation()) emit goTop();
}
void TBrowseBase::onGoBottom() {
    if (takeFocusForNavigation()) emit goBottom();
}
void TBrowseBase::onGoPageUp() {
    if (takeFocusForNavigation()) emit goPageUp();
}
void TBrowseBase::onGoPageDown() {
    if (takeFocusForNavigation()) emit goPageDown();
}
void TBrowseBase::onGoLineUp() {
    if (takeFocusForNavigation()) emit goLineUp();
}
void TBrowseBase::onGoLineDown() {
    if (takeFocusForNavigation()) emit goLineDown();
}

void TBrowseBase::onGoToLine(int line) {
    emit rowChanged(line);
    emit goToLine(line);
}

void TBrowseBase::onCurrentChanged(int row, int column, int, int) {
    if (row < 0 || column < 0) {
        // The table never stays without a current cell.
        if (m_lastRow >= 0 && m_lastColumn >= 0 && m_lastRow < rowCount() && m_lastColumn < columnCount())
            setCurrentCell(m_lastRow, m_lastColumn);
        return;
    }
    if (isFrozen() && column <= m_frozenIndex && m_frozenIndex + 1 < columnCount()) {
        setCurrentCell(row, m_frozenIndex + 1);
        return;
    }
    m_lastRow = row;
    m_lastColumn = column;
    if (QTableWidgetItem* it = item(row, column)) scrollToItem(it);
    else scrollTo(model()->index(row, column));
    if ((m_flags & InternalChange) || row + 1 == m_currentLine) return;
    m_currentLine = row + 1;
    emit rowChanged(row + 1);
}

void TBrowseBase::onDoubleClicked(int, int) { emit requestEdit(); }

void TBrowseBase::onClickedHeaderLeft(int) {
    if (m_markColumn) emit requestEdit();
}

void TBrowseBase::doHeaderClicked(int section) { emit headerClicked(section); }

// ---- input ----

bool TBrowseBase::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate: return true;
    case QEvent::Show: {
        const bool r = QTableWidget::event(e);
        fitRowCount();
        return r;
    }
    default: return QTableWidget::event(e);
    }
}

bool TBrowseBase::eventFilter(QObject* watched, QEvent* e) {
    if (m_rowHeader && (watched == m_rowHeader || watched == m_rowHeader->viewport())) {
        if (e->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() == Qt::RightButton) {
                const QPoint g = me->globalPosition().toPoint();
                emit rAbsClicked(g.x(), g.y());
            }
            setUpdatesEnabled(true);
        } else if (e->type() == QEvent::MouseButtonPress) {
            setUpdatesEnabled(false);
        }
    }
    return QTableWidget::eventFilter(watched, e);
}

void TBrowseBase::mousePressEvent(QMouseEvent* e) { QTableWidget::mousePressEvent(e); }

void TBrowseBase::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        const QPoint p = e->position().toPoint();
        const QPoint g = e->globalPosition().toPoint();
        emit rclicked(p.x(), p.y());
        emit rAbsClicked(g.x(), g.y());
    }
}

void TBrowseBase::mouseDoubleClickEvent(QMouseEvent* e) {
    if (m_data.rows.empty()) emit cellDoubleClicked(0, 0);
    QTableWidget::mouseDoubleClickEvent(e);
}

void TBrowseBase::wheelEvent(QWheelEvent* e) {
    if (e->angleDelta().y() <= 0) onGoLineDown();
    else onGoLineUp();
    e->accept();
}

void TBrowseBase::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Home: emit goTop(); return;
    case Qt::Key_End: emit goBottom(); return;
    case Qt::Key_Up: emit goLineUp(); return;
    case Qt::Key_Down: emit goLineDown(); return;
    case Qt::Key_PageUp: emit goPageUp(); return;
    case Qt::Key_PageDown: emit goPageDown(); return;
    case Qt::Key_Return:
    case Qt::Key_Enter: emit requestEdit(); return;
    default: break;
    }
    if (e->key() == Qt::Key_C && e->modifiers() == Qt::ControlModifier) {
        if (m_lastRow >= 0 && m_lastRow < int(m_data.rows.size())) {
            if (const TBrowseCell* c = m_data.rows[size_t(m_lastRow)].cell(m_lastColumn);
                c && m_data.image(c->text).isNull())
                QApplication::clipboard()->setText(c->text);
        }
        QTableWidget::keyPressEvent(e);
        return;
    }
    QTableWidget::keyPressEvent(e);
    e->ignore();
}

void TBrowseBase::focusInEvent(QFocusEvent* e) {
    QTableWidget::focusInEvent(e);
    m_hasFocus = true;
    viewport()->update();
}

void TBrowseBase::focusOutEvent(QFocusEvent* e) {
    QTableWidget::focusOutEvent(e);
    m_hasFocus = false;
    viewport()->update();
}

void TCBrowse::focusInEvent(QFocusEvent* e) {
    TBrowseBase::focusInEvent(e);
    if (isFocusReason(e->reason())) emit onFocusChanged(true, TFocusEventReason(e->reason()));
}

void TCBrowse::focusOutEvent(QFocusEvent* e) {
    TBrowseBase::focusOutEvent(e);
    if (isFocusReason(e->reason()) || e->reason() == Qt::OtherFocusReason) {
        emit onFocusChanged(false, TFocusEventReason(e->reason()));
        update();
    }
}

// ---- painting ----

void TBrowseBase::paintEvent(QPaintEvent* e) {
    QTableWidget::paintEvent(e);
    if (isFrozen()) m_rowHeader->viewport()->update();
    for (auto& [image, column] : m_headerImages)
        if (QTableWidgetItem* it = horizontalHeaderItem(column)) it->setIcon(QIcon(image));
    m_headerImages.clear();

    QPainter p(viewport());
    int firstColumn = columnAt(1);
    int lastColumn = columnAt(width() - 1 - (isFrozen() ? m_frozenWidth : 0) - 21);
    if (firstColumn < 0) firstColumn = 0;
    if (lastColumn < 0) lastColumn = columnCount() - 1;
    lastColumn = std::min(lastColumn + 1, columnCount() - 1);
    const bool showSelection = m_hasFocus && selectionMode() != QAbstractItemView::NoSelection;
    for (int i = 0; i < rowCount() && i < int(m_data.rows.size()); ++i) {
        const TBrowseRow& row = m_data.rows[size_t(i)];
        for (int j = firstColumn; j <= lastColumn; ++j) {
            if (j == 0 && isFrozen()) continue;
            // A row with fewer cells than columns leaves the missing cells empty; the rows below
            // and the focus frame are still drawn.
            const TBrowseCell* c = row.cell(j);
            if (!c) continue;
            const QRect r(columnViewportPosition(j), rowViewportPosition(i), columnWidth(j), rowHeight(i));
            if (row.backColor.isValid() && !(showSelection && i == currentRow())) {
                p.fillRect(r, row.backColor);
                p.setPen(m_gridColor);
                p.drawRect(r.adjusted(0, 0, -1, -1));
            }
            const stColumnInfo* info = j < int(m_columns.size()) ? &m_columns[size_t(j)] : nullptr;
            if (info && info->isImage()) {
                const QPixmap& image = m_data.image(c->text);
                if (!image.isNull()) p.drawPixmap(r.left() + (r.width() - image.width()) / 2, r.top(), image);
            } else {
                p.setPen(row.textColor.isValid() ? row.textColor : palette().color(QPalette::Text));
                p.drawText(r.adjusted(2, 2, -2, 0), info ? info->alignment : int(Qt::AlignLeft), c->text);
            }
        }
    }
    if (m_hasFocus && selectionBehavior() == QAbstractItemView::SelectItems && currentRow() >= 0 && currentColumn() >= 0) {
        const QRect r(columnViewportPosition(currentColumn()), rowViewportPosition(currentRow()),
                      columnWidth(currentColumn()), rowHeight(currentRow()));
        p.setPen(QPen(Qt::black, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        p.drawRect(QRect(r.topLeft(), QPoint(r.right() - 2, r.bottom() - 2)));
    }
}

void TBrowseBase::resizeEvent(QResizeEvent* e) {
    QTableWidget::resizeEvent(e);
    if (m_scrollbar) m_scrollbar->setGeometry(width() - m_scrollbar->width() - 1, 0, m_scrollbar->width(), height());
    placeRowHeader();
    adjustColumnWidths(true);
    updateMargins();
}

// ---- the data-entry and selection browses ----

TGetDados::TGetDados(QWidget* parent) : TCBrowse(parent) {
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setAttribute(Qt::WA_KeyCompression);
    // Accents typed with dead keys arrive through the input method.
    setAttribute(Qt::WA_InputMethodEnabled);
}

void TGetDados::keyPressEvent(QKeyEvent* e) {
    const QString text = e->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        emit editGetDados(text, zrword(text.at(0).unicode()));
        return;
    }
    if (e->key() == Qt::Key_Delete) {
        emit deleteRow(e->modifiers() == Qt::ControlModifier);
        return;
    }
    if (e->key() == Qt::Key_F3 && m_autoEdit) {
        emit beforeEdit(kF3KeyCode);
        return;
    }
    TCBrowse::keyPressEvent(e);
}

void TGetDados::inputMethodEvent(QInputMethodEvent* e) {
    e->accept();
    const QString text = e->commitString();
    if (text.isEmpty() || !text.at(0).isPrint()) return;
    QKeyEvent typed(QEvent::KeyPress, 0, Qt::NoModifier, text);
    keyPressEvent(&typed);
}

TZRSelBr::TZRSelBr(QWidget* parent) : TCBrowse(parent) {
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TZRSelBr::onHeaderClicked);
}

void TZRSelBr::onHeaderClicked(int section) {
    if (section == 0) emit headerClicked();
}
