#pragma once
// The grid: a model-based counterpart of the browse. The rows live in TGridModel, the server
// addresses rows and columns by index, and every navigation the user asks for is reported as a
// move (action, starting row, count) that the hook sends to the server; the rows shown change
// only through the server's row data, line scrolls and row selection. The first columns can be
// frozen: a companion grid (TdummyGrid) lies over the left part, shows them over the same model
// and keeps in step with the main grid while that one scrolls horizontally under it.
#include "remote/entry/imagecache.h"
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"
#include "remote/utils/oncelater.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QLoggingCategory>
#include <QPointer>
#include <QStringList>
#include <QTableView>

#include <deque>
#include <map>
#include <memory>
#include <vector>

class tStringList;
class TGrid;

Q_DECLARE_LOGGING_CATEGORY(lcGrid)

// The grid's trace lines (printf format), to lcGrid: only while the client trace is on.
void gridTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A column as the server defined it.
struct TGridColumn {
    QString title;
    int alignment = 0;  // Qt flags, 0 = leave it to the view
    int id = 0;         // chosen by the server
    int width = 0;
    bool headerAlignment = false;
};

class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr const char* kImagePrefix = "RUZ_IMAGE=";

    explicit TGridModel(TGrid* grid);
    ~TGridModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The server keeps the order: a sort request does nothing.
    void sort(int, Qt::SortOrder) override {}

    // Column alignment from the column message's type: 0 centred, 1 left, 2 right, else none.
    static int alignmentForType(int type);
    void addColumn(int id, const QString& title, int width, int type, bool headerAlignment);
    // Removes the first column with that id (hides QAbstractItemModel's by-position removal,
    // which this model does not offer).
    void removeColumn(int id);
    void clearRows();
    // n > 0 drops n rows from the top; n < 0 puts -n empty rows on top, recycling the last one
    // once the rows fill the visible maximum.
    void scrollLines(int n);
    // Row data: row == rows held appends; a row beyond or below changes nothing (false).
    bool setRow(int row, QStringList cells);
    // Row -1 clears every row colour without a notice.
    void setRowColors(int row, const QColor& background, const QColor& text);
    void setColumnColors(int column, const QColor& background, const QColor& text);
    void setAlternateInterval(int interval);
    int alternateInterval() const { return m_alternate; }
    // The number of rows that fit (0 = no limit); the views learn of the rows it shows or hides.
    void setMaximumRows(int rows);
    int maximumRows() const { return m_maxRows; }
    void announceLayoutChange();
    std::vector<int> columnIds() const;
    // Follows a header drag: the id at `from` moves to `to`, those between shift towards `from`.
    void moveColumnId(int from, int to);

    int rowsHeld() const { return int(m_rows.size()); }
    const QStringList* row(int r) const { return r >= 0 && r < rowsHeld() ? &m_rows[size_t(r)] : nullptr; }
    const TGridColumn* column(int c) const { return c >= 0 && c < int(m_columns.size()) ? m_columns[size_t(c)].get() : nullptr; }
    bool widthsApplied() const { return m_widthsApplied; }
    void setWidthsApplied(bool on) { m_widthsApplied = on; }
    const QHash<int, QColor>& rowBackgrounds() const { return m_rowBack; }
    const QHash<int, QColor>& rowTexts() const { return m_rowText; }
    const QHash<int, QColor>& columnBackgrounds() const { return m_columnBack; }

private:
    int shown(int held) const { return m_maxRows > 0 ? std::min(held, m_maxRows) : held; }
    QVariant colour(int row, int column, bool background) const;

    TGrid* m_grid;
    std::vector<std::unique_ptr<TGridColumn>> m_columns;
    std::deque<QStringList> m_rows;
    QHash<int, QColor> m_rowBack, m_rowText, m_columnBack, m_columnText;
    bool m_widthsApplied = false;
    int m_maxRows = 0;
    int m_alternate = 0;
};

class TGrid : public QTableView, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TGrid::rclicked, hook, &TObjectHook::rclick, on);
    }
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &TGrid::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    // Actions of move(int,int,int).
    enum Move { LineUp = 0, LineDown = 1, Top = 2, Bottom = 3, PageUp = 4, PageDown = 5 };

    // `main`: the grid a companion belongs to (null for a main grid).
    explicit TGrid(QWidget* parent, TGrid* main = nullptr);
    ~TGrid() override;

    // ---- what the hook drives ----
    void goColumn(int column);  // 1-based
    void gotoRow(int row);      // 0-based
    void setFrozenColumns(int count);
    void setRowSelection(bool on);
    void setReportedKey(int code, bool on);
    QRect cellRect(int row, int column) const;
    void resetHeaders();
    // resetHeaders once, at the next pass of the event loop (after the pack of messages that
    // changed the columns): each reset walks every column.
    void resetHeadersLater();
    void setRowData(int row, const tStringList& cells);
    void updateVisibleRows();
    void setHeaderImage(int column, const QString& name);
    void setHeaderClickReporting(bool on) { m_headerClicks = on; }

    // ---- state ----
    TGridModel* gridModel() const;
    int stateRow() const { return m_stateRow; }
    int stateColumn() const { return m_stateColumn; }
    // The row the hook reports: the current row copy when above 0, else the state's row.
    int reportRow() const { return m_currentRowCopy > 0 ? m_currentRowCopy : m_stateRow; }
    int lastKeyCode() const { return m_lastKey; }
    bool headerClickReporting() const { return m_headerClicks; }
    bool rowSelection() const { return m_rowSelection; }
    int frozenColumns() const { return m_frozen; }
    TGrid* companion() const { return m_companion.data(); }
    TGrid* mainGrid() const { return m_main.data(); }
    int visibleRowsReported() const { return m_visibleRows; }
    const std::vector<int>& reportedKeys() const { return m_reportedKeys; }
    QString headerImage(int column) const;
    const QPixmap& image(const QString& name) { return m_images.image(name); }
    bool isKeyScrollPending() const { return m_keyScroll; }
    // The scroll area that holds the grid reads and clears it.
    bool isKeyNavigating() const { return m_keyNavigating; }
    void setKeyNavigating(bool on) { m_keyNavigating = on; }
    QWidget* workspace() const { return m_workspace.data(); }

    // The cell colours: the highlight for the current row, the server's row or column colour, the
    // colour bands; invalid where the view's defaults apply.
    QVariant cellColour(int row, int column, bool background) const;

signals:
    void onFocusChanged(zrboolean in, TFocusEventReason reason);
    void move(int action, int row, int count);
    void columnChanged(int first, int column);
    void rowLeftClick(int x, int y);
    void msdblclick();
    void rclicked(zrint x, zrint y);
    void gotModifier();
    void headerdlbclicked();
    void sigUpdateVisibleRows(int rows);

public slots:
    void headerDClicked(int section);
    void onDoubleClicked(const QModelIndex& index);
    void columnMoved(int logical, int from, int to);
    void updateSectionWidth(int logical, int oldSize, int newSize);
    void updateSectionHeight(int logical, int oldSize, int newSize);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void setUp(TGrid* main);
    void placeCompanion();
    // Gives the focus to the table that shows this index's column.
    void focusTableForColumn(const QModelIndex& index);
    // Widens columns and the default row height for the images a row names.
    void fitImages(const QStringList& cells);
    bool isFocusTracked() const;
    int frozenWidth() const;

    std::unique_ptr<TGridModel> m_model;  // null in a companion, which shows its main grid's
    bool m_mousePressed = false;
    int m_stateRow = -1;
    int m_stateColumn = 0;
    bool m_headerResetGuard = false;
    TOnceLater m_headerResetLater;  // the header texts reset once after the pack
    bool m_headerClicks = false;
    bool m_keyScroll = false;
    int m_lastKey = 0;
    int m_keyColumn = 0;
    int m_keyRow = 0;
    bool m_rowSelection = true;
    std::map<int, QString> m_headerImages;
    bool m_busy = false;
    QPointer<TGrid> m_companion;
    int m_frozen = 0;
    int m_visibleRows = 0;
    bool m_homeEnd = false;
    int m_currentRowCopy = -1;
    std::vector<int> m_reportedKeys;
    QPointer<QWidget> m_workspace;
    TImageCache m_images;
    int m_previousRow = -1;
    QPointer<TGrid> m_main;
    bool m_keyNavigating = false;
};

// The companion that shows the frozen columns.
class TdummyGrid : public TGrid {
    Q_OBJECT
public:
    explicit TdummyGrid(TGrid* main) : TGrid(main, main) {}
};
