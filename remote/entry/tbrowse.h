#pragma once
// The browse: one page of a record set that lives on the server. The server owns the cursor and
// the data; the browse holds only the rows that fit on its page, draws them itself (its table cells
// stay empty) and turns every navigation the user asks for into a signal that its hook sends to
// the server. Rows, the current line and the scroll position change only through the server's
// messages: the table never has more rows than are visible, and navigation keys never move its
// current cell.
//
// TBrowseBase is the widget, TCBrowse adds focus reporting; TGetDados (the data-entry browse) and
// TZRSelBr (the selection browse) derive from TCBrowse.
#include "remote/entry/imagecache.h"
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"
#include "remote/utils/oncelater.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTableWidget>

#include <deque>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class QWidget;
class tStringList;
class TVerticalScrollbar;
class TBrowseBase;

typedef uint16_t zrword;

// The nearest ancestor that is a workspace (the toolkit's MDI area or our workspace class); cell
// rectangles are given in its coordinates.
QWidget* enclosingWorkspace(const QWidget* w);

// One cell of a line: its type letter ('N' numeric, 'D' date, anything else character data; 0 for
// an empty item) and its text (an image name in an image column).
struct TBrowseCell {
    char type = 0;
    QString text;
};

struct TBrowseRow {
    enum : uint8_t { Changed = 0x01, OwnColors = 0x02 };
    std::vector<TBrowseCell> cells;
    uint8_t flags = Changed;
    QColor textColor;
    QColor backColor;
    // Replaces the cells, one per 8-bit item (first character the type letter, the rest the text).
    void setCells(const tStringList& items);
    const TBrowseCell* cell(int i) const { return i >= 0 && i < int(cells.size()) ? &cells[size_t(i)] : nullptr; }
};

// The rows of the page and the images their cells name.
class TBrowseData {
public:
    static constexpr size_t kImageCacheLimit = TImageCache::kLimit;

    std::deque<TBrowseRow> rows;
    const QPixmap& image(const QString& name) { return m_images.image(name); }
    size_t cachedImages() const { return m_images.size(); }

private:
    TImageCache m_images;
};

struct stColumnInfo {
    enum : uint8_t { Flag1 = 0x01, Image = 0x02, Flag3 = 0x04, Flag4 = 0x08 };
    uint8_t flags = 0;
    int column = 0;  // as sent, 1-based
    int width = 0;
    int alignment = Qt::AlignLeft;
    QColor color1, color2;
    QString title;
    bool isImage() const { return flags & Image; }
};

// The frozen first column: a strip per row with the row's first cell.
class TVerticalHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TVerticalHeader(TBrowseBase* browse);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    TBrowseBase* m_browse;
};

// The label over the frozen column's header: a click is a mark click.
class TBrowseLabel : public QLabel {
    Q_OBJECT
public:
    explicit TBrowseLabel(QWidget* parent) : QLabel(parent) {}

signals:
    void clicked(bool checked);

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class TBrowseBase : public QTableWidget, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkRightClick(TObjectHook* hook, bool on) override {
        setLinked(this, &TBrowseBase::rAbsClicked, hook, &TObjectHook::onRAbsClicked, on);
        return setLinked(this, &TBrowseBase::rclicked, hook, &TObjectHook::rclick, on);
    }
    enum : uint8_t { InternalChange = 0x01, AutoSizeText = 0x02 };

    explicit TBrowseBase(QWidget* parent);
    ~TBrowseBase() override;

    // ---- what the hook drives ----
    // ZR_TCBROWSESETCOLUMN. Column 1 restarts the definitions; a definition that restarts replaces
    // the descriptor of the column it redefines. A browse takes the columns a grid takes
    // (lfbounds::kMaxGridColumns): a definition of a column beyond, or one more definition while as
    // many are counted, is refused, with one line in the client log the first time.
    void addColumn(int column, const QString& title, int width, int type, bool flag1, bool image, const QColor& color1,
                   const QColor& color2, bool flag3, bool flag4);
    // ZR_TCBROWSECLEARCOLUMN: no columns, no descriptors, no rows.
    void clearColumns();
    // Empties the row store and the table's rows.
    void clearAll();
    // ZR_TCBROWSECLEARDATA: the row store only (the table keeps its rows until the end of text).
    void clearData() { m_data.rows.clear(); }
    // ZR_TCBROWSELINETEXT: line 2 is the page's first row; a line that names no stored row appends.
    void setLineText(int line, const tStringList& items);
    // ZR_TCBROWSEENDTEXT: the rows fitted, `line` the current line; `repaintHeader` repaints the
    // frozen column now (an edit request or mark click was answered).
    void endText(int line, bool repaintHeader);
    // ZR_TCBROWSEENDPAINT: the alignments of new columns from the first row's types.
    void endPaint();
    // ZR_TCBROWSESETLINECOLOR with a 1-based row of the page; false when there is no such row.
    bool setLineColor(int line, const QColor& text, const QColor& background);
    void setLinesPerRow(int lines) { m_linesPerRow = lines > 0 ? lines : 1; }
    void setAutoSizeText(bool on);
    void resetColumnCount() { m_columnCount = 0; }

    // The page size every navigation request carries.
    int visibleRowCount() const;
    void fitRowCount();
    void adjustColumnWidths(bool keep);
    void checkLastColumnStretch();
    void updateMargins();
    // The inner rectangle of a cell (1-based; negative = the current row or column) in the
    // enclosing workspace's coordinates, else the screen's, clipped to the visible data area.
    QRect cellRect(int row, int column) const;
    void selectColumn(int column);
    void freezeFirstColumn(int count);
    void scrollRows(bool scroll, bool upward);
    void setHeaderImage(int column, const QString& name);
    QStringList captions() const;
    void setAlternateColor(const QColor& colour);
    void setHeaderClicks(bool on);

    // ---- state ----
    TBrowseData& data() { return m_data; }
    const TBrowseData& data() const { return m_data; }
    const std::vector<stColumnInfo>& columnInfo() const { return m_columns; }
    int columnCountDefined() const { return m_columnCount; }
    TVerticalScrollbar* scrollbar() const { return m_scrollbar; }
    TVerticalHeader* rowHeader() const { return m_rowHeader; }
    TBrowseLabel* cornerLabel() const { return m_corner; }
    bool isFrozen() const { return m_frozen && m_frozenIndex >= 0; }
    int frozenWidth() const { return m_frozenWidth; }
    int firstColumnWidth() const { return m_firstColumnWidth; }
    bool isMarkColumn() const { return m_markColumn; }
    int currentLine() const { return m_currentLine; }
    int linesPerRow() const { return m_linesPerRow; }
    int rowHeightPx() const { return m_rowHeight; }
    // The height of a table row: lines per row times the row height.
    int rowPixels() const;
    QColor alternateColor() const { return m_alternate; }
    bool hasFocusFlag() const { return m_hasFocus; }
    bool deferredRowCount() const { return m_deferredRowCount; }
    int rememberedRowCount() const { return m_rememberedRowCount; }
    QWidget* workspace() const { return m_workspace.data(); }

    // The control hook's focus handling: a page that once held more rows than fitted keeps them.
    void applyDeferredRowCount();

signals:
    void goLineUp();
    void goLineDown();
    void goPageUp();
    void goPageDown();
    void goTop();
    void goBottom();
    void goToLine(int line);
    void rowChanged(int line);
    void requestEdit();
    void headerClicked(int section);
    void rclicked(zrint x, zrint y);
    void rAbsClicked(int x, int y);

public slots:
    void onGoTop();
    void onGoBottom();
    void onGoPageUp();
    void onGoPageDown();
    void onGoLineUp();
    void onGoLineDown();
    void onGoToLine(int line);
    void onCurrentChanged(int row, int column, int previousRow, int previousColumn);
    void onDoubleClicked(int row, int column);
    void onClickedHeaderLeft(int section);
    void setNumRows(int rows);
    void doHeaderClicked(int section);
    void onClicked(int, int, int, QPoint) {}

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void updateGeometries() override;

private:
    friend class TVerticalHeader;
    // Runs `change` with the internal-change bit set (no signals from row-count and current-cell
    // changes the browse makes itself).
    template <typename F>
    void internally(F change);
    // Gives the browse the focus when the application's focus is elsewhere; false when it cannot.
    bool takeFocusForNavigation();
    int headerHeight() const;
    // While a reader may be at work, the visible rows' cell texts become the cells' accessible
    // texts (the cells themselves stay empty: the browse paints them); with `announceCurrent` a
    // browse with the focus has its current cell announced again (a new page may keep the same
    // current row, which the table does not announce).
    void updateAccessibleCells(bool announceCurrent);
    void applyAlternateStyle();
    void placeRowHeader();
    // While a pack of the server's messages defines columns the header is not drawn and hears of
    // their titles once the pack is over (columns defined outside a pack are shown at once).
    void holdHeaderForPack();
    void releaseHeader();

    TBrowseData m_data;
    std::vector<stColumnInfo> m_columns;
    int m_columnCount = 0;
    QColor m_alternate{178, 203, 231};
    QColor m_gridColor{QStringLiteral("#A0A0A0")};
    bool m_hasFocus = false;
    TVerticalScrollbar* m_scrollbar = nullptr;
    QString m_firstColumnTitle;
    int m_firstColumnWidth = 0;
    bool m_markColumn = false;
    bool m_frozen = false;
    int m_frozenIndex = -1;
    int m_frozenWidth = 0;
    int m_headerHeight = 0;
    TBrowseLabel* m_corner = nullptr;
    TVerticalHeader* m_rowHeader = nullptr;
    std::vector<std::pair<QPixmap, int>> m_headerImages;
    uint8_t m_flags = AutoSizeText;
    bool m_columnsChanged = false;
    bool m_deferredRowCount = false;
    int m_rememberedRowCount = 0;
    QFontMetrics m_metrics;
    int m_currentLine = 0;
    int m_linesPerRow = 1;
    int m_rowHeight = 17;
    QPointer<QWidget> m_workspace;
    int m_lastRow = -1;
    int m_lastColumn = -1;
    bool m_inGeometries = false;
    bool m_columnsRefused = false;  // the bound's line is written once
    bool m_headerHeld = false;      // the header's drawing held for the pack under way
    int m_titlesFrom = -1, m_titlesTo = -1;  // the columns whose titles the header has not heard of
    TOnceLater m_headerRelease;
};

class TCBrowse : public TBrowseBase, public TDeferredRowsLink {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &TCBrowse::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    explicit TCBrowse(QWidget* parent) : TBrowseBase(parent) {}
    // The control hook's focus handling.
    void applyDeferredRowCount() override { TBrowseBase::applyDeferredRowCount(); }

signals:
    void onFocusChanged(zrboolean in, TFocusEventReason reason);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

// The data-entry browse: typing, F3 and Delete become edit and deletion requests.
class TGetDados : public TCBrowse {
    Q_OBJECT
public:
    // F3's key number as the server knows it (the Windows virtual-key code).
    static constexpr zrword kF3KeyCode = 0x72;
    explicit TGetDados(QWidget* parent);
    bool autoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }

signals:
    void editGetDados(const QString& text, zrword code);
    void deleteRow(zrboolean ctrl);
    void beforeEdit(zrword key);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    // A character committed by an input method (a dead-key accent) starts the edit as a typed
    // key does; text still being composed does nothing.
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    bool m_autoEdit = true;
};

// The selection browse: a click on the first column's header is a mark click.
class TZRSelBr : public TCBrowse {
    Q_OBJECT
public:
    explicit TZRSelBr(QWidget* parent);

signals:
    void headerClicked();

public slots:
    void onHeaderClicked(int section);
};
