#include "remote/entry/tgrid.h"

#include "lib_base/appseam.h"
#include "lib_base/bounds.h"
#include "lib_base/buildvariant.h"
#include "lib_base/inkey.h"
#include "lib_base/qtext.h"
#include "lib_base/stringlist.h"
#include "remote/app/tapplication.h"
#include "remote/entry/headersections.h"
#include "remote/entry/tbrowse.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cstdarg>

Q_LOGGING_CATEGORY(lcGrid, "lumenfront.grid")

// The earlier build writes none of these lines.
void gridTrace(const char* format, ...) {
    if (!traceEnabled() || isEarlierBuild()) return;
    va_list args;
    va_start(args, format);
    const QString line = QString::vasprintf(format, args);
    va_end(args);
    qCDebug(lcGrid).noquote() << line;
}

namespace {

bool startsWithImage(const QString& text) { return text.startsWith(QLatin1String(TGridModel::kImagePrefix)); }
QString imageName(const QString& text) { return text.mid(int(qstrlen(TGridModel::kImagePrefix))); }

}  // namespace

// ---- the model ----

TGridModel::TGridModel(TGrid* grid) : m_grid(grid) {}
TGridModel::~TGridModel() = default;

int TGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown(rowsHeld()); }
int TGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

int TGridModel::alignmentForType(int type) {
    switch (type) {
    case 0: return int(Qt::AlignHCenter | Qt::AlignVCenter);
    case 1: return int(Qt::AlignLeft | Qt::AlignVCenter);
    case 2: return int(Qt::AlignRight | Qt::AlignVCenter);
    default: return 0;
    }
}

QVariant TGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
    const QStringList& cells = m_rows[size_t(index.row())];
    const QString* text = index.column() < cells.size() ? &cells[index.column()] : nullptr;
    switch (role) {
    case Qt::DisplayRole:
        if (!text || startsWithImage(*text)) return {};
        return *text;
    case Qt::DecorationRole:
        // Sizes were fitted when the row arrived: a query never re-enters the view's layout.
        if (!text || !startsWithImage(*text) || !m_grid) return {};
        if (const QPixmap& p = m_grid->image(imageName(*text)); !p.isNull()) return p;
        return {};
    case Qt::TextAlignmentRole:
        if (int a = m_columns[size_t(index.column())]->alignment) return a;
        return {};
    case Qt::BackgroundRole: return colour(index.row(), index.column(), true);
    case Qt::ForegroundRole: return colour(index.row(), index.column(), false);
    default: return {};
    }
}

QVariant TGridModel::colour(int row, int column, bool background) const {
    return m_grid ? m_grid->cellColour(row, column, background) : QVariant();
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
    const TGridColumn& c = *m_columns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole: return c.title;
    case Qt::DecorationRole:
        if (m_grid) {
            const QString name = m_grid->headerImage(section);
            if (!name.isEmpty())
                if (const QPixmap& p = m_grid->image(name); !p.isNull()) return p;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (c.headerAlignment && c.alignment) return c.alignment;
        return {};
    default: return {};
    }
}

void TGridModel::addColumn(int id, const QString& title, int width, int type, bool headerAlignment) {
    const int at = int(m_columns.size());
    beginInsertColumns(QModelIndex(), at, at);
    auto c = std::make_unique<TGridColumn>();
    c->title = title;
    c->alignment = alignmentForType(type);
    c->id = id;
    c->width = width;
    c->headerAlignment = headerAlignment;
    m_columns.push_back(std::move(c));
    m_widthsApplied = false;
    endInsertColumns();
}

void TGridModel::removeColumn(int id) {
    m_widthsApplied = false;
    auto it = std::find_if(m_columns.begin(), m_columns.end(), [id](const auto& c) { return c->id == id; });
    if (it == m_columns.end()) return;
    const int at = int(it - m_columns.begin());
    beginRemoveColumns(QModelIndex(), at, at);
    m_columns.erase(it);
    endRemoveColumns();
}

void TGridModel::clearRows() {
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void TGridModel::scrollLines(int n) {
    if (n == 0) return;
    beginResetModel();
    if (n > 0) {
        const size_t drop = std::min(size_t(n), m_rows.size());
        m_rows.erase(m_rows.begin(), m_rows.begin() + std::ptrdiff_t(drop));
    } else {
        // More lines than the page holds would only be recycled again: a page's worth is enough.
        const int64_t count = -int64_t(n);
        const int64_t limit = std::max<int64_t>(m_maxRows, int64_t(m_rows.size()));
        for (int64_t i = 0; i < std::min(count, std::max<int64_t>(limit, 1)); ++i) {
            if (m_rows.empty() || (m_maxRows > 0 && rowsHeld() < m_maxRows) || m_maxRows == 0) {
                m_rows.emplace_front();
            } else {
                m_rows.pop_back();
                m_rows.emplace_front();
            }
        }
    }
    endResetModel();
}

bool TGridModel::setRow(int row, QStringList cells) {
    if (row < 0 || row > rowsHeld()) return false;
    if (row == rowsHeld()) {
        const bool visible = shown(rowsHeld() + 1) != shown(rowsHeld());
        if (visible) beginInsertRows(QModelIndex(), row, row);
        m_rows.push_back(std::move(cells));
        if (visible) endInsertRows();
        return true;
    }
    m_rows[size_t(row)] = std::move(cells);
    if (row < rowCount() && columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return true;
}

void TGridModel::setRowColors(int row, const QColor& background, const QColor& text) {
    if (row == -1) {
        m_rowBack.clear();
        m_rowText.clear();
        return;
    }
    m_rowBack.insert(row, background);
    m_rowText.insert(row, text);
    announceLayoutChange();
}

void TGridModel::setColumnColors(int column, const QColor& background, const QColor& text) {
    if (column == -1) {
        m_columnBack.clear();
        m_columnText.clear();
        return;
    }
    m_columnBack.insert(column, background);
    m_columnText.insert(column, text);
    announceLayoutChange();
}

void TGridModel::setAlternateInterval(int interval) {
    m_alternate = interval;
    announceLayoutChange();
}

void TGridModel::setMaximumRows(int rows) {
    rows = std::max(rows, 0);
    const int before = rowCount();
    const int after = rows > 0 ? std::min(rowsHeld(), rows) : rowsHeld();
    if (after > before) beginInsertRows(QModelIndex(), before, after - 1);
    else if (after < before) beginRemoveRows(QModelIndex(), after, before - 1);
    m_maxRows = rows;
    if (after > before) endInsertRows();
    else if (after < before) endRemoveRows();
}

void TGridModel::announceLayoutChange() {
    emit layoutAboutToBeChanged();
    emit layoutChanged();
}

std::vector<int> TGridModel::columnIds() const {
    std::vector<int> ids;
    ids.reserve(m_columns.size());
    for (const auto& c : m_columns) ids.push_back(c->id);
    return ids;
}

void TGridModel::moveColumnId(int from, int to) {
    const int n = int(m_columns.size());
    if (from < 0 || to < 0 || from >= n || to >= n || from == to) return;
    const int moved = m_columns[size_t(from)]->id;
    if (from < to)
        for (int i = from; i < to; ++i) m_columns[size_t(i)]->id = m_columns[size_t(i + 1)]->id;
    else
        for (int i = from; i > to; --i) m_columns[size_t(i)]->id = m_columns[size_t(i - 1)]->id;
    m_columns[size_t(to)]->id = moved;
}

// ---- the grid ----

TGrid::TGrid(QWidget* parent, TGrid* main) : QTableView(parent), m_main(main) {
    if (!main) m_model = std::make_unique<TGridModel>(this);
    m_workspace = enclosingWorkspace(this);
    setUp(main);
}

TGrid::~TGrid() {
    delete m_companion.data();
    // The view lets go of the model before the model goes.
    if (m_model) setModel(nullptr);
}

void TGrid::setUp(TGrid* main) {
    setModel(main ? main->model() : m_model.get());
    QHeaderView* h = horizontalHeader();
    h->setSectionsMovable(true);
    h->setStretchLastSection(true);
    h->setSectionsClickable(true);
    fixMinimumSectionSize(h);
    verticalHeader()->setDefaultSectionSize(std::max(verticalHeader()->height() - 2, 1));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->hide();
    setAlternatingRowColors(true);
    connect(h, &QHeaderView::sectionPressed, this, &TGrid::headerDClicked);
    connect(this, &QAbstractItemView::doubleClicked, this, &TGrid::onDoubleClicked);
    connect(h, &QHeaderView::sectionMoved, this, &TGrid::columnMoved);
    setFocusPolicy(Qt::StrongFocus);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    goColumn(0);
    update();
}

TGridModel* TGrid::gridModel() const { return qobject_cast<TGridModel*>(model()); }

QString TGrid::headerImage(int column) const {
    auto it = m_headerImages.find(column);
    return it == m_headerImages.end() ? QString() : it->second;
}

void TGrid::setHeaderImage(int column, const QString& name) {
    m_headerImages[column] = name;
    if (TGridModel* m = gridModel()) m->announceLayoutChange();
}

bool TGrid::isFocusTracked() const {
    TApplication* app = application();
    const QWidget* focused = app ? app->focusedWidget() : QApplication::focusWidget();
    if (!focused) return false;
    if (m_rowSelection && focused == this) return true;
    const TGrid* partner = m_main ? m_main.data() : m_companion.data();
    return partner && partner->m_rowSelection && focused == partner;
}

QVariant TGrid::cellColour(int row, int column, bool background) const {
    const TGrid* main = m_main ? m_main.data() : this;
    const TGridModel* model = main->m_model.get();
    if (!model) return {};
    const int current = main->reportRow();
    const TGrid* companion = main->m_companion.data();
    if (row == current || (companion && row == companion->reportRow()) || (row == 0 && current < 0)) {
        const QPalette::ColorGroup group = main->m_rowSelection && main->isFocusTracked() ? QPalette::Active
                                                                                          : QPalette::Inactive;
        return palette().color(group, background ? QPalette::Highlight : QPalette::HighlightedText);
    }
    const auto& rows = background ? model->rowBackgrounds() : model->rowTexts();
    if (auto it = rows.find(row); it != rows.end()) return *it;
    if (background) {
        if (auto it = model->columnBackgrounds().find(column); it != model->columnBackgrounds().end()) return *it;
        const int interval = model->alternateInterval();
        if (interval >= 2)
            return palette().color(QPalette::Active, (row / interval) % 2 == 0 ? QPalette::AlternateBase : QPalette::Base);
    }
    return {};
}

void TGrid::goColumn(int column) {
    if (selectionBehavior() != QAbstractItemView::SelectItems) return;
    gridTrace("LOGGRID-> QAbstractItemView::SelectItems");
    const int row = std::max(reportRow(), 0);
    // Columns count from 1; at or below 0 none is named (and INT_MIN - 1 would overflow).
    if (column < 1) return;
    gridTrace("LOGGRID->ChangeCol(%d)to(%d) in row(%d) ", currentIndex().column(), column - 1, row);
    if (!model()) return;
    const QModelIndex cell = model()->index(row, column - 1);
    if (!cell.isValid()) return;
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
    viewport()->setUpdatesEnabled(true);
    m_keyScroll = false;
}

void TGrid::gotoRow(int row) {
    int column = std::max(m_stateColumn, 0);
    if (m_homeEnd) {
        gridTrace("LOGGRID->pressedHomeOrEnd.column(%d)to(%d)", m_keyColumn, column);
        column = m_keyColumn;
        m_homeEnd = false;
    }
    if (TGrid* c = m_companion.data(); c && c->m_homeEnd) {
        gridTrace("LOGGRID->pressedHomeOrEnd.column(%d)to(%d)", c->m_keyColumn, column);
        column = c->m_keyColumn;
        c->m_homeEnd = false;
    }
    int scroll = 0;
    if (m_frozen) {
        gridTrace("LOGGRID->isFreeze()==TRUE");
        scroll = horizontalScrollBar()->value();
    }
    m_stateRow = row;
    if (model() && row >= 0 && row < model()->rowCount() && model()->columnCount() > 0)
        selectionModel()->select(QItemSelection(model()->index(row, 0), model()->index(row, model()->columnCount() - 1)),
                                 QItemSelectionModel::ClearAndSelect);
    goColumn(column + 1);
    if (m_frozen) {
        horizontalScrollBar()->setValue(scroll);
        focusTableForColumn(currentIndex());
    }
}

void TGrid::focusTableForColumn(const QModelIndex& index) {
    const int column = index.column() < 0 ? currentIndex().column() : index.column();
    if (TGrid* c = m_companion.data()) {
        if (column >= m_frozen) setFocus(Qt::OtherFocusReason);
        else c->setFocus(Qt::OtherFocusReason);
    } else if (TGrid* main = m_main.data()) {
        if (column < main->m_frozen) setFocus(Qt::OtherFocusReason);
        else main->setFocus(Qt::OtherFocusReason);
    }
}

void TGrid::setRowSelection(bool on) {
    m_rowSelection = on;
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    if (TGrid* c = m_companion.data(); c && m_frozen) c->setRowSelection(on);
    viewport()->update();
}

void TGrid::setReportedKey(int code, bool on) {
    if (on) {
        m_reportedKeys.push_back(code);
        return;
    }
    auto it = std::find(m_reportedKeys.begin(), m_reportedKeys.end(), code);
    if (it != m_reportedKeys.end()) m_reportedKeys.erase(it);
}

QRect TGrid::cellRect(int row, int column) const {
    const QPoint inView(columnViewportPosition(column), rowViewportPosition(row) + horizontalHeader()->height());
    const QPoint p = m_workspace ? mapTo(m_workspace.data(), inView) : mapToGlobal(inView);
    return QRect(p, QSize(columnWidth(column), rowHeight(row)));
}

void TGrid::resetHeaders() {
    // The model's notices are exact, so the headers already hold the right sections; a real header
    // reset would drop the widths and the order the user gave them. They re-read texts and images.
    if (m_headerResetGuard) return;
    m_headerResetGuard = true;
    if (TGridModel* m = gridModel(); m && m->columnCount() > 0)
        emit m->headerDataChanged(Qt::Horizontal, 0, m->columnCount() - 1);
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
    m_headerResetGuard = false;
}

void TGrid::resetHeadersLater() {
    m_headerResetLater.post(this, [this] { resetHeaders(); });
}

void TGrid::setRowData(int row, const tStringList& cells) {
    TGridModel* m = gridModel();
    if (row < 0 || !m || row > m->rowsHeld()) return;
    m_busy = true;
    QStringList texts;
    texts.reserve(cells.Count());
    for (const char* c : cells) texts.push_back(toQString(c));
    fitImages(texts);
    m->setRow(row, std::move(texts));
    if (!m->widthsApplied()) {
        for (int i = 0; i < m->columnCount(); ++i) setColumnWidth(i, std::max(m->column(i)->width, 0));
        m->setWidthsApplied(true);
        if (const QStringList* r = m->row(row)) fitImages(*r);
    }
    viewport()->update();
    m_busy = false;
}

void TGrid::fitImages(const QStringList& cells) {
    for (int i = 0; i < cells.size(); ++i) {
        if (!startsWithImage(cells[i])) continue;
        const QPixmap& p = image(imageName(cells[i]));
        if (p.isNull()) continue;
        if (p.width() > columnWidth(i) - 1) setColumnWidth(i, p.width() + 1);
        if (p.height() > verticalHeader()->defaultSectionSize() - 1) verticalHeader()->setDefaultSectionSize(p.height() + 1);
    }
}

void TGrid::updateVisibleRows() {
    if (m_main || !isVisible() || m_busy) return;
    const int rowHeight = verticalHeader()->defaultSectionSize();
    if (rowHeight <= 0) return;
    m_busy = true;
    int free = height() - horizontalHeader()->height();
    if (horizontalScrollBar()->isVisible()) free -= horizontalScrollBar()->height();
    const int rows = std::max(free, 0) / rowHeight;
    if (TGridModel* m = gridModel()) {
        m->setMaximumRows(rows);
        if (rows != m_visibleRows) {
            m_visibleRows = rows;
            emit sigUpdateVisibleRows(rows);
            resetHeaders();
        }
    }
    m_busy = false;
}

int TGrid::frozenWidth() const {
    // Only the columns the grid has count: a freeze may name more (or come before the columns).
    const int columns = std::min(m_frozen, model() ? model()->columnCount() : 0);
    int64_t w = 0;
    for (int i = 0; i < columns; ++i) w += columnWidth(i);
    return lfbounds::extent(w);
}

void TGrid::setFrozenColumns(int count) {
    m_frozen = lfbounds::clampTo(count, 0, lfbounds::kMaxGridColumns);
    if (m_frozen == 0) {
        horizontalHeader()->setSectionsMovable(true);
        delete m_companion.data();
        return;
    }
    horizontalHeader()->setSectionsMovable(false);
    delete m_companion.data();  // a second freeze replaces the companion
    auto* c = new TdummyGrid(this);
    m_companion = c;
    c->horizontalHeader()->setSectionsMovable(false);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TGrid::updateSectionWidth, Qt::UniqueConnection);
    connect(verticalHeader(), &QHeaderView::sectionResized, this, &TGrid::updateSectionHeight, Qt::UniqueConnection);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, c->verticalScrollBar(), &QAbstractSlider::setValue);
    connect(c->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
    c->setSelectionModel(selectionModel());
    c->verticalHeader()->hide();
    c->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    c->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    c->horizontalHeader()->setStretchLastSection(false);
    viewport()->stackUnder(c);
    c->m_stateRow = reportRow();
    c->m_rowSelection = m_rowSelection;
    c->setGeometry(verticalHeader()->width() + frameWidth() - 1, frameWidth() - 1, frozenWidth() + 2, height());
    const int columns = model() ? model()->columnCount() : 0;
    for (int i = 0; i < columns; ++i) {
        if (i < m_frozen) c->setColumnWidth(i, columnWidth(i));
        else c->setColumnHidden(i, true);
    }
    c->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c->show();
    if (currentIndex().column() >= m_frozen && c->hasFocus()) setFocus(Qt::OtherFocusReason);
    for (QTableView* v : {static_cast<QTableView*>(this), static_cast<QTableView*>(c)}) {
        v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    }
}

void TGrid::placeCompanion() {
    if (TGrid* c = m_companion.data())
        c->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), frozenWidth() + 1,
                       height() - horizontalHeader()->height());
}

void TGrid::updateSectionWidth(int logical, int, int newSize) {
    TGrid* c = m_companion.data();
    if (!c || logical >= m_frozen) return;
    c->setColumnWidth(logical, newSize);
    placeCompanion();
}

void TGrid::updateSectionHeight(int logical, int, int newSize) {
    if (TGrid* c = m_companion.data(); c && m_frozen) c->setRowHeight(logical, newSize);
}

void TGrid::columnMoved(int, int from, int to) {
    if (TGridModel* m = gridModel()) m->moveColumnId(from, to);
}

void TGrid::headerDClicked(int) {
    emit headerdlbclicked();
    emit move(LineDown, m_previousRow, 0);
}

void TGrid::onDoubleClicked(const QModelIndex&) { emit msdblclick(); }

void TGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    const int previousStateRow = m_stateRow;
    m_stateRow = m_currentRowCopy = current.row();
    if (current.column() != previous.column()) emit columnChanged(6, current.column());
    m_stateColumn = current.column();
    m_previousRow = previous.row();
    TGrid* main = m_main ? m_main.data() : this;
    const bool mouseDown = main->m_mousePressed || (main->m_companion && main->m_companion->m_mousePressed);
    if (mouseDown && !m_keyScroll && previous.row() >= 0 && current.row() != previousStateRow) {
        // The server moves the rows: the drag is reported and the position waits for its answer.
        m_stateRow = previous.row();
        const int n = current.row() - previous.row();
        emit main->move(n > 0 ? LineDown : LineUp, previous.row(), std::abs(n));
        return;
    }
    TGrid* partner = m_main ? m_main.data() : m_companion.data();
    if (!hasFocus() && !(partner && partner->hasFocus())) return;
    if (m_frozen || (m_main && m_main->m_frozen)) {
        TGrid* c = main->m_companion.data();
        const int scroll = main->horizontalScrollBar()->value();
        main->QTableView::currentChanged(current, previous);
        if (c) {
            c->QTableView::currentChanged(current, previous);
            if (c->hasFocus()) main->horizontalScrollBar()->setValue(scroll);
            c->viewport()->update();
        }
        main->viewport()->update();
        return;
    }
    if (!m_homeEnd) QTableView::currentChanged(current, previous);
}

QModelIndex TGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (m_busy) return currentIndex();
    QModelIndex target = QTableView::moveCursor(action, modifiers);
    const int row = m_stateRow;
    if (TGrid* main = m_main.data()) {  // the companion
        const int mainFrozen = main->m_frozen;
        switch (action) {
        case MoveUp:
            if (row > 0) emit main->move(LineUp, row, 1);
            main->viewport()->update();
            break;
        case MoveDown:
            if (row < main->m_visibleRows) emit main->move(LineDown, row, 1);
            main->viewport()->update();
            break;
        case MoveEnd: emit main->move(Bottom, row, 0); break;
        case MovePageUp:
            main->viewport()->update();
            if (row >= 1) emit main->move(PageUp, row, 0);
            break;
        case MovePageDown:
            main->viewport()->update();
            if (row < target.row()) emit main->move(PageDown, row, 0);
            break;
        case MoveRight:
            if (currentIndex().column() == mainFrozen - 1 && model()) {
                target = model()->index(currentIndex().row(), mainFrozen);
                main->setFocus(Qt::TabFocusReason);
            }
            break;
        case MoveNext:
            emit main->columnChanged(6, 0);
            target = model() ? model()->index(currentIndex().row(), mainFrozen) : QModelIndex();
            main->setFocus(Qt::TabFocusReason);
            break;
        case MovePrevious: return currentIndex();
        default: break;
        }
        return target;
    }
    TGrid* c = m_companion.data();
    switch (action) {
    case MoveUp: emit move(LineUp, row, 1); break;
    case MoveDown: emit move(LineDown, row, 1); break;
    case MoveHome:
    case MoveEnd:
        emit move(action == MoveHome ? Top : Bottom, row, 0);
        if (m_frozen) focusTableForColumn(target);
        break;
    case MovePageUp: emit move(PageUp, row, 0); break;
    case MovePageDown: emit move(PageDown, row, 0); break;
    case MoveLeft:
        if (c && target.isValid()) {
            if (target.column() < m_frozen) c->setFocus(Qt::BacktabFocusReason);
            else if (int overlap = frozenWidth() - columnViewportPosition(target.column()); overlap > 0)
                horizontalScrollBar()->setValue(horizontalScrollBar()->value() - overlap);
        }
        break;
    case MoveNext: return currentIndex();
    case MovePrevious:
        if (!c || !model()) return currentIndex();
        emit columnChanged(6, m_frozen - 1);
        target = model()->index(currentIndex().row(), m_frozen - 1);
        c->setFocus(Qt::BacktabFocusReason);
        break;
    default: break;
    }
    return target;
}

void TGrid::keyPressEvent(QKeyEvent* e) {
    if (m_busy) return;
    viewport()->setUpdatesEnabled(false);
    struct Repaint {
        QWidget* viewport;
        ~Repaint() { viewport->setUpdatesEnabled(true); }
    } repaint{viewport()};
    const int key = e->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        emit msdblclick();
        return;
    }
    if ((key >= 32 && key <= 126) || key == 199) {
        const QByteArray text = e->text().toLatin1();
        m_lastKey = text.isEmpty() ? 0 : int(static_cast<signed char>(text[0]));
        emit gotModifier();
        return;
    }
    switch (key) {
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_Right:
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Up:
        m_keyNavigating = true;
        if (key == Qt::Key_Home || key == Qt::Key_End) m_homeEnd = true;
        m_keyColumn = std::max(m_stateColumn, 0);
        m_keyRow = reportRow();
        m_keyScroll = key != Qt::Key_Left && key != Qt::Key_Right && !m_companion && !m_main;
        break;
    default: break;
    }
    int code = 0;
    if (key == Qt::Key_Delete) code = e->modifiers() == Qt::ControlModifier ? 500 : 46;
    else if (key == Qt::Key_Insert) code = 45;
    if (code && std::find(m_reportedKeys.begin(), m_reportedKeys.end(), code) != m_reportedKeys.end()) {
        m_lastKey = code;
        emit gotModifier();
        return;
    }
    const int inkey = keyToInkey(key, int(e->modifiers()));
    if (inkey && std::find(m_reportedKeys.begin(), m_reportedKeys.end(), inkey) != m_reportedKeys.end()) {
        m_lastKey = -inkey;
        emit gotModifier();
    }
    QTableView::keyPressEvent(e);
}

void TGrid::mousePressEvent(QMouseEvent* e) {
    if (m_keyScroll) return;
    if (!m_main && !m_companion) viewport()->setUpdatesEnabled(false);
    m_mousePressed = true;
    const QPoint global = e->globalPosition().toPoint();
    if (e->button() == Qt::RightButton) emit rclicked(global.x(), global.y());
    else if (e->button() == Qt::LeftButton) emit rowLeftClick(global.x(), global.y());
    QTableView::mousePressEvent(e);
}

void TGrid::mouseReleaseEvent(QMouseEvent* e) {
    m_mousePressed = false;
    viewport()->setUpdatesEnabled(true);
    QTableView::mouseReleaseEvent(e);
}

void TGrid::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    if (focusInReported(e->reason())) emit onFocusChanged(true, TFocusEventReason(e->reason()));
    if (TGrid* partner = m_main ? m_main.data() : m_companion.data()) partner->viewport()->update();
}

void TGrid::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    if (focusOutReported(e->reason())) emit onFocusChanged(false, TFocusEventReason(e->reason()));
    viewport()->setUpdatesEnabled(true);
    viewport()->update();
    if (TGrid* partner = m_main ? m_main.data() : m_companion.data()) partner->viewport()->update();
}

void TGrid::resizeEvent(QResizeEvent* e) {
    updateVisibleRows();
    QTableView::resizeEvent(e);
    if (m_companion) placeCompanion();
}

void TGrid::showEvent(QShowEvent* e) {
    QTableView::showEvent(e);
    updateVisibleRows();
}

void TGrid::updateGeometries() {
    QTableView::updateGeometries();
    updateVisibleRows();
}
