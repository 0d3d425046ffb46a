#include "remote/entry/gridhook.h"

#include "lib_base/appseam.h"
#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "lib_base/variant.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

QColor gridColour(uint32_t value) { return TObjectHook::protocolColorToQColor(value); }

void appendNumber(tVariantList& list, double value) {
    auto* v = new tVariant;
    v->SetNumber(value);
    list.Add(v);
}

// The cell of a 1-based row and column; invalid outside the table.
QModelIndex cellOf(QAbstractItemView* view, int64_t row, int64_t column) {
    QAbstractItemModel* m = view ? view->model() : nullptr;
    if (!m || row < 1 || column < 1 || row > INT32_MAX || column > INT32_MAX) return {};
    return m->index(int(row - 1), int(column - 1));
}

// The widget of the control with that id below `hook`'s parent hook, null for a hook without one;
// false when no hook has the id.
bool controlWidget(TObjectHook* parent, uint16_t id, QWidget*& widget) {
    TObjectHook* found = parent ? parent->findObjectHook(id) : nullptr;
    if (!found) return false;
    widget = found->widget();
    return true;
}

// Where a widget taken out of a cell goes: back to its hook's container.
QWidget* homeOf(TObjectHook* parent, QWidget* widget) {
    TObjectHook* owner = parent ? parent->findObjectHookByObject(widget) : nullptr;
    auto* control = owner && owner->isControl() ? static_cast<TControlHook*>(owner) : nullptr;
    return control ? control->containerWidget() : nullptr;
}

void placeControl(TObjectHook* parent, QAbstractItemView* view, const QModelIndex& cell, uint16_t id) {
    QWidget* widget = nullptr;
    if (!view || !cell.isValid() || !controlWidget(parent, id, widget)) return;
    QWidget* old = nullptr;
    if (QWidget* holder = view->indexWidget(cell))
        for (QWidget* w : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) old = w;
    QWidget* home = old && old != widget ? homeOf(parent, old) : nullptr;
    TCellWidgets::place(view, cell, widget, home);
}

}  // namespace

// ---- cell widgets ----

void TCellWidgets::place(QAbstractItemView* view, const QModelIndex& cell, QWidget* widget, QWidget* home) {
    // The table deletes the widget it was given whenever the cell gets another: it is given a
    // holder of its own, and the controls move in and out of the holder.
    QWidget* holder = view->indexWidget(cell);
    if (!holder) {
        if (!widget) return;
        holder = new QWidget;
        auto* layout = new QVBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        view->setIndexWidget(cell, holder);
    }
    for (QWidget* old : holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (old == widget) continue;
        holder->layout()->removeWidget(old);
        old->hide();
        old->setParent(home);
        if (!home) old->deleteLater();  // no hook owns it any more
    }
    if (widget && widget->parentWidget() != holder) {
        widget->setParent(holder);
        holder->layout()->addWidget(widget);
        widget->show();
    }
}

// ---- the grid hook ----

TGridHook::TGridHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

QWidget* TGridHook::createWidget() {
    auto* g = new TGrid(containerWidget());
    m_grid = g;
    return g;
}

void TGridHook::connectSignals() {
    TControlHook::connectSignals();
    TGrid* g = m_grid.data();
    if (!g) return;
    connect(g, &TGrid::move, this, &TGridHook::onMove, Qt::UniqueConnection);
    connect(g, &TGrid::columnChanged, this, &TGridHook::onColumnChanged, Qt::UniqueConnection);
    connect(g, &TGrid::rowLeftClick, this, &TGridHook::onRowLeftClick, Qt::UniqueConnection);
    connect(g, &TGrid::msdblclick, this, &TGridHook::dblclicked, Qt::UniqueConnection);
    connect(g, &TGrid::headerdlbclicked, this, &TGridHook::headerSectionClicked, Qt::UniqueConnection);
    connect(g, &TGrid::gotModifier, this, &TGridHook::retModifier, Qt::UniqueConnection);
    connect(g, &TGrid::sigUpdateVisibleRows, this, &TGridHook::onUpdateVisibleRows, Qt::UniqueConnection);
}

void TGridHook::setCss(const QString& styleSheet) {
    if (styleSheet.isEmpty()) return;
    TControlHook::setCss(styleSheet);
    TGrid* g = m_grid.data();
    if (!g) return;
    const QString text = resolvedStyleSheet(styleSheet);
    g->setStyleSheet(text);
    if (TGrid* c = g->companion()) c->setStyleSheet(text);
}

void TGridHook::ExecMessage(TReceiveMessage* message) {
    TGrid* g = m_grid.data();
    TGridModel* model = g ? g->gridModel() : nullptr;
    switch (message->code) {
    case MESSAGE_ZR_TCBROWSEHASHEADERIMAGE::Code:
        if (g) {
            auto* m = static_cast<MESSAGE_ZR_TCBROWSEHASHEADERIMAGE*>(message);
            g->setHeaderImage(m->column > 0 ? int(m->column) - 1 : -1, toQString(m->image));
        }
        return;
    case MESSAGE_ZR_TGRID_COLPOS::Code:
        if (g) static_cast<MESSAGE_ZR_TGRID_COLPOS*>(message)->column = std::max(g->stateColumn(), 0);
        return;
    case MESSAGE_ZR_TGRID_COLORDER::Code:
        if (model)
            for (int id : model->columnIds()) appendNumber(static_cast<MESSAGE_ZR_TGRID_COLORDER*>(message)->columns, id);
        return;
    case MESSAGE_ZR_TGRID_CELLRECT::Code:
        if (g) {
            const QRect r = g->cellRect(g->reportRow(), std::max(g->stateColumn(), 0));
            tVariantList& list = static_cast<MESSAGE_ZR_TGRID_CELLRECT*>(message)->rect;
            for (int v : {r.left(), r.top(), r.right(), r.bottom()}) appendNumber(list, v);
        }
        return;
    case MESSAGE_ZR_TGRIDHEADERCLICK::Code:
        if (g) g->setHeaderClickReporting(static_cast<MESSAGE_ZR_TGRIDHEADERCLICK*>(message)->report);
        return;
    case MESSAGE_ZR_SETKEYVALUE::Code:
        if (g) {
            auto* m = static_cast<MESSAGE_ZR_SETKEYVALUE*>(message);
            g->setReportedKey(m->keyCode, m->add);
        }
        return;
    case MESSAGE_ZR_TGRIDSETFREEZE::Code:
        if (g) g->setFrozenColumns(static_cast<MESSAGE_ZR_TGRIDSETFREEZE*>(message)->frozenColumns);
        return;
    case MESSAGE_ZR_GRIDALTINTERV::Code:
        if (model) model->setAlternateInterval(static_cast<MESSAGE_ZR_GRIDALTINTERV*>(message)->interval);
        return;
    case MESSAGE_ZR_TGRIDGOCOLUMN::Code:
        if (g) g->goColumn(static_cast<MESSAGE_ZR_TGRIDGOCOLUMN*>(message)->column);
        return;
    case MESSAGE_ZR_TGRIDSELECTIONMODE::Code:
        if (g) g->setRowSelection(static_cast<MESSAGE_ZR_TGRIDSELECTIONMODE*>(message)->mode == 0);
        return;
    case MESSAGE_ZR_TGRIDSELECTROW::Code:
        if (g) g->gotoRow(static_cast<MESSAGE_ZR_TGRIDSELECTROW*>(message)->row);
        return;
    case MESSAGE_ZR_TGRIDROWHEIGHT::Code:
        if (g) {
            const int h = static_cast<MESSAGE_ZR_TGRIDROWHEIGHT*>(message)->height;
            if (h > 0) g->verticalHeader()->setDefaultSectionSize(h);
        }
        return;
    case MESSAGE_ZR_TGRIDSHOWGRID::Code:
        if (g) g->setShowGrid(static_cast<MESSAGE_ZR_TGRIDSHOWGRID*>(message)->show);
        return;
    case MESSAGE_ZR_TGRIDADDCOLUMN::Code:
        if (model && model->columnCount() >= lfbounds::kMaxGridColumns) {
            // The grid's columns are bounded as its column count is (each is a header section).
            if (!m_columnsRefused) lfbounds::logRefused("TGridHook", "ZR_TGRIDADDCOLUMN beyond 10000 columns");
            m_columnsRefused = true;
        } else if (model) {
            auto* m = static_cast<MESSAGE_ZR_TGRIDADDCOLUMN*>(message);
            model->addColumn(m->key, toQString(m->title), m->keptValue, m->align, m->headerAlign);
            g->resetHeadersLater();
        }
        return;
    case MESSAGE_ZR_TGRIDREMOVECOLUMN::Code:
        if (model) {
            model->removeColumn(static_cast<MESSAGE_ZR_TGRIDREMOVECOLUMN*>(message)->key);
            g->resetHeaders();
        }
        return;
    case MESSAGE_ZR_TGRIDSETROWDATA::Code:
        // The companion shows the same model: the row is written once for both.
        if (g) {
            auto* m = static_cast<MESSAGE_ZR_TGRIDSETROWDATA*>(message);
            g->setRowData(m->row, m->cells);
        }
        return;
    case MESSAGE_ZR_TGRIDCLEARROWS::Code:
        if (model) {
            model->clearRows();
            g->resetHeaders();
        }
        return;
    case MESSAGE_ZR_TGRIDSCROLLINES::Code:
        if (model) {
            model->scrollLines(static_cast<MESSAGE_ZR_TGRIDSCROLLINES*>(message)->lines);
            g->resetHeaders();
        }
        return;
    case MESSAGE_ZR_TGRIDROWCOLOR::Code:
        if (model) {
            auto* m = static_cast<MESSAGE_ZR_TGRIDROWCOLOR*>(message);
            model->setRowColors(m->row, gridColour(m->background), gridColour(m->foreground));
        }
        return;
    case MESSAGE_ZR_TGRIDCOLUMNCOLOR::Code:
        if (model) {
            auto* m = static_cast<MESSAGE_ZR_TGRIDCOLUMNCOLOR*>(message);
            model->setColumnColors(m->column, gridColour(m->background), gridColour(m->foreground));
        }
        return;
    case MESSAGE_ZR_TGRIDSETCELLWIDGET::Code:
        if (g) {
            auto* m = static_cast<MESSAGE_ZR_TGRIDSETCELLWIDGET*>(message);
            placeControl(objectParentHook(), g, cellOf(g, m->row, m->column), m->controlId);
        }
        return;
    case MESSAGE_ZR_TGRIDGETCOLSSIZE::Code:
        if (g && model) {
            tVariantList& list = static_cast<MESSAGE_ZR_TGRIDGETCOLSSIZE*>(message)->widths;
            QHeaderView* h = g->horizontalHeader();
            for (int visual = 0; visual < model->columnCount(); ++visual) appendNumber(list, h->sectionSize(h->logicalIndex(visual)));
        }
        return;
    case MESSAGE_ZR_TGRIDSETCOLSIZE::Code:
        if (g) {
            auto* m = static_cast<MESSAGE_ZR_TGRIDSETCOLSIZE*>(message);
            if (m->column >= 0 && m->width >= 0) g->setColumnWidth(m->column, m->width);
        }
        return;
    default: TControlHook::ExecMessage(message); return;
    }
}

void TGridHook::onMove(int action, int row, int count) {
    const TGridModel* model = m_grid ? m_grid->gridModel() : nullptr;
    const int visible = model ? model->maximumRows() : 0;
    gridTrace("LOGGRID->onMove(%d)to(%d) moveType(%d) in visibleRows(%d)", row, count, action, visible);
    auto* m = new MESSAGE_ZR_TGRIDMTMOVE(objectId());
    m->moveType = action;
    m->from = row;
    m->to = count;
    m->visibleRows = visible;
    SendMessage(m);
}

void TGridHook::onColumnChanged(int first, int column) {
    gridTrace("LOGGRID->onColumnChanged(%d)to(%d)", -1, column);
    auto* m = new MESSAGE_ZR_TGRIDCOLPOSCHANGED(objectId());
    m->first = first;
    m->second = column;
    SendMessage(m);
}

void TGridHook::onUpdateVisibleRows(int rows) {
    auto* m = new MESSAGE_ZR_TGRIDVISIBLEROWS(objectId());
    m->visibleRows = rows;
    SendMessage(m);
}

void TGridHook::onRowLeftClick(int x, int y) {
    auto* m = new MESSAGE_ZR_TGRIDROWLCLICK(objectId());
    m->first = x;
    m->second = y;
    SendMessage(m);
}

void TGridHook::dblclicked() { dblclick(); }

void TGridHook::headerSectionClicked() {
    TGrid* g = m_grid.data();
    if (!g || !g->headerClickReporting()) return;
    auto* m = new MESSAGE_ZR_TGRIDHEADERCLICKED(objectId());
    m->section = g->stateColumn() < 0 ? 1 : g->stateColumn() + 1;
    SendMessage(m);
}

void TGridHook::retModifier() {
    TGrid* g = m_grid.data();
    if (!g) return;
    auto* m = new MESSAGE_ZR_KEYPRESSED(objectId());
    m->key = g->lastKeyCode();
    SendMessage(m);
}

// ---- the grid container ----

TGridContainer::TGridContainer(QWidget* parent) : QTableWidget(parent) {
    setCurrentCell(0, 0);
    connect(this, &QTableWidget::currentCellChanged, this, &TGridContainer::onCellChanged);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->hide();
    QPalette p = palette();
    p.setColor(backgroundRole(), QColor(QStringLiteral("white")));
    setPalette(p);
    setAutoFillBackground(true);
}

void TGridContainer::onCellChanged(int row, int column, int previousRow, int previousColumn) {
    m_row = row;
    m_column = column;
    m_previousRow = previousRow;
    m_previousColumn = previousColumn;
}

void TGridContainer::setTitle(int column, const QString& title) {
    if (column >= columnCount()) {
        m_pendingTitles[column] = title;
        return;
    }
    if (QTableWidgetItem* item = horizontalHeaderItem(column)) item->setText(title);
    else setHorizontalHeaderItem(column, new QTableWidgetItem(title));
}

void TGridContainer::setColumns(int count) {
    setColumnCount(count);
    for (auto it = m_pendingTitles.begin(); it != m_pendingTitles.end() && it->first < count;) {
        setTitle(it->first, it->second);
        it = m_pendingTitles.erase(it);
    }
}

bool TGridContainer::focusNextPrevChild(bool next) {
    // Tab and Backtab out of a cell's control (they reach the table as the control's ancestor) that
    // land on the table itself go on to the next control: stopping on the table looked as if the
    // focus had stayed in the cell (the table shows the same cell current), and with no other
    // control taking the focus the value the control left with waited for the next exchange.
    QWidget* from = QApplication::focusWidget();
    const bool fromCell = from && from != this && isAncestorOf(from);
    const bool moved = QTableWidget::focusNextPrevChild(next);
    if (fromCell && moved && hasFocus()) return QAbstractScrollArea::focusNextPrevChild(next);
    return moved;
}

void TGridContainer::keyPressEvent(QKeyEvent* e) {
    // On X11 the native virtual key is a keysym: the server's number for Return is given here.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) emit sendKeyPressed(kReturnKeyCode);
    QTableWidget::keyPressEvent(e);
    e->ignore();  // the parent widget sees every key too
}

TGridContainerHook::TGridContainerHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

QWidget* TGridContainerHook::createWidget() {
    auto* t = new TGridContainer(containerWidget());
    m_table = t;
    return t;
}

void TGridContainerHook::connectSignals() {
    TControlHook::connectSignals();
    if (TGridContainer* t = m_table.data())
        connect(t, &TGridContainer::sendKeyPressed, this, &TGridContainerHook::onSendKeyPressed, Qt::UniqueConnection);
}

void TGridContainerHook::setBounds(int x, int y, int width, int height, bool flag) {
    TControlHook::setBounds(x, y, width, height, flag);
}

void TGridContainerHook::onSendKeyPressed(int key) {
    auto* m = new MESSAGE_ZR_KEYPRESSED(objectId());
    m->key = key;
    SendMessage(m);
}

void TGridContainerHook::ExecMessage(TReceiveMessage* message) {
    if (message->code != MESSAGE_ZR_TGRIDCONTAINERGETPOS::Code) {
        TControlHook::ExecMessage(message);
        return;
    }
    TGridContainer* t = m_table.data();
    if (!t) return;
    auto* m = static_cast<MESSAGE_ZR_TGRIDCONTAINERGETPOS*>(message);
    m->row = t->currentRowStored() + 1;
    m->column = t->currentColumnStored() + 1;
    m->previousRow = t->previousRowStored() + 1;
    m->previousColumn = t->previousColumnStored() + 1;
}

namespace {

// The decimal integer of a part; 0 for a part that is not a number.
int partNumber(const QStringList& parts, int i) {
    bool ok = false;
    const int v = i < parts.size() ? parts[i].trimmed().toInt(&ok) : 0;
    return ok ? v : 0;
}

int truncated(const tVariant& value) {
    const double d = value.Double();
    if (!std::isfinite(d)) return 0;
    return int(std::clamp(std::trunc(d), double(INT32_MIN), double(INT32_MAX)));
}

}  // namespace

bool TGridContainerHook::setProperty(const QString& name, const tVariant& value) {
    enum Command { ShowGrid, HeaderVisible, RowHeight, ColWidth, Span, CellWidget, RowCount, ColCount, Title, CurrentCell, RowsHeight };
    struct Entry {
        const char* name;
        Command command;
        char type;  // 'L' logical, 'N' number, 'C' text
        int parts;  // parts a text must have
    };
    static const Entry table[] = {
        {"SET_SHOWGRID", ShowGrid, 'L', 0},    {"SET_HEADERVISIBLE", HeaderVisible, 'L', 0},
        {"SET_ROWHEIGHT", RowHeight, 'C', 2},  {"SET_COLWIDTH", ColWidth, 'C', 2},
        {"SET_SPAN", Span, 'C', 4},            {"SET_CELLWIDGET", CellWidget, 'C', 3},
        {"SET_ROWCOUNT", RowCount, 'N', 0},    {"SET_COLCOUNT", ColCount, 'N', 0},
        {"SET_TITLE", Title, 'C', 2},          {"SET_CURRENTCELL", CurrentCell, 'C', 2},
        {"SET_ROWSHEIGHT", RowsHeight, 'N', 0},
    };
    const Entry* e = nullptr;
    for (const Entry& candidate : table)
        if (name.compare(QLatin1String(candidate.name), Qt::CaseInsensitive) == 0) e = &candidate;
    if (!e) return TControlHook::setProperty(name, value);
    TGridContainer* t = m_table.data();
    // A value of another type, or a text with too few parts, is not a command: ignored.
    if (!t || value.Type() != e->type) return true;
    QStringList parts;
    if (e->type == 'C') {
        parts = toQString(value.String()).split(QLatin1Char(';'));
        if (parts.size() < e->parts) return true;
    }
    auto n = [&](int i) { return partNumber(parts, i); };
    // A row or column number of the server (1-based) as the table's index; -1 for none it can have.
    auto row = [&](int i) { return lfbounds::clampTo(int64_t(n(i)) - 1, -1, lfbounds::kMaxGridRows); };
    auto column = [&](int i) { return lfbounds::clampTo(int64_t(n(i)) - 1, -1, lfbounds::kMaxGridColumns); };
    auto size = [&](int i) { return lfbounds::clampTo(n(i), 0, lfbounds::kMaxRowExtent); };
    switch (e->command) {
    case ShowGrid: t->setShowGrid(value.Logical()); break;
    case HeaderVisible: t->horizontalHeader()->setVisible(value.Logical()); break;
    case RowHeight: t->setRowHeight(row(0), size(1)); break;
    case ColWidth: t->setColumnWidth(column(0), size(1)); break;
    case Span:
        // A span reaches no further than the table's rows and columns.
        if (n(0) >= 1 && n(1) >= 1 && n(2) >= 1 && n(3) >= 1 && n(0) <= t->rowCount() && n(1) <= t->columnCount())
            t->setSpan(row(0), column(1), std::min(n(2), t->rowCount() - row(0)),
                       std::min(n(3), t->columnCount() - column(1)));
        break;
    case CellWidget:
        placeControl(objectParentHook(), t, cellOf(t, n(0), n(1)), uint16_t(n(2)));
        break;
    case RowCount:
    case ColCount: {
        // Every cell costs the table memory, empty or not: counts no screen shows are refused.
        const bool rows = e->command == RowCount;
        const int count = std::max(truncated(value), 0);
        const int64_t cells = int64_t(count) * std::max(rows ? t->columnCount() : t->rowCount(), 1);
        if (count > (rows ? lfbounds::kMaxGridRows : lfbounds::kMaxGridColumns) || cells > lfbounds::kMaxGridCells) {
            lfbounds::logRefused("TGridContainerHook", rows ? "SET_ROWCOUNT beyond the grid's bound"
                                                             : "SET_COLCOUNT beyond the grid's bound");
            break;
        }
        if (rows) t->setRowCount(count);
        else t->setColumns(count);
        break;
    }
    case Title: {
        if (column(0) < 0) break;
        t->setTitle(column(0), parts[1]);
        break;
    }
    case CurrentCell: t->setCurrentCell(row(0), column(1)); break;
    case RowsHeight:
        if (truncated(value) > 0) t->verticalHeader()->setDefaultSectionSize(std::min(truncated(value), lfbounds::kMaxRowExtent));
        break;
    }
    return true;
}

void registerGridHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEGRID::Code, hookCreator<TGridHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATETGRIDCONTAINER::Code, hookCreator<TGridContainerHook>());
}
