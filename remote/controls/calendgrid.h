#pragma once
// The scheduling grid (ZR_CREATECALENDGRID): rows of coloured intervals (a person, a room, a
// machine per row) over a time axis that runs from a start date in columns of 60 / resolution
// minutes (or 24 / resolution hours in day mode). ZrCalendGrid holds a title frame on the left and
// the time axis on the right in a splitter, with its own scroll bars; the server adds, recolours,
// moves and deletes intervals and asks where the cell cursor stands. TZRCalendGridHook speaks the
// protocol: rows and columns are 1-based on the wire and 0-based here.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QDate>
#include <QFrame>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class QScrollBar;
class QSplitter;

// One scheduled interval: columns [start, end) of its row.
struct TCalendGridInterval {
    uint32_t row = 0;
    uint32_t start = 0;
    uint32_t end = 0;
    QString title;
    QString hint;
    QColor colour;
    QRect painted{QPoint(0, 0), QPoint(-2, -2)};  // where the bar was last drawn; empty when not drawn
};

// The intervals in the order they were added, and how many distinct rows hold one.
class TCalendGridIntervalList {
public:
    std::vector<std::unique_ptr<TCalendGridInterval>> items;
    uint32_t rowCount = 0;

    // Appends; a row no interval had before counts one more.
    void add(std::unique_ptr<TCalendGridInterval> interval);
    // Removes the first interval with that row and start column; a row left empty counts one less.
    bool remove(uint32_t row, uint32_t start);
    void clear();
    // The first interval with that row and start column; null when there is none.
    TCalendGridInterval* find(uint32_t row, uint32_t start) const;
    // The largest end column (0 when empty); `endsChanged` after an end was changed in place.
    uint32_t maxEnd() const;
    void endsChanged() { m_maxEndKnown = false; }

private:
    // Intervals per row and the largest end, kept so that filling stays linear.
    std::unordered_map<uint32_t, uint32_t> m_perRow;
    mutable uint32_t m_maxEnd = 0;
    mutable bool m_maxEndKnown = true;
};

struct TCalendGridCursor {
    uint32_t row = 0;
    uint32_t col = 0;
};

// Geometry shared by both frames.
namespace calendgrid {
constexpr int kHeading = 65;  // the heading band, y 0 to 64
constexpr int kRow = 17;
constexpr int kBar = 11;
// The scale pair (k, d) of a resolution; the base width is resolution * k / d.
struct Scale {
    int k, d;
};
Scale scaleFor(int resolution);
// Resolutions outside the allowed set become 4.
int acceptedResolution(int resolution);
// The pixels of one time unit at a zoom level 1 to 8 for a base width.
int unitWidth(int baseWidth, int zoom);
int labelStep(int unitWidth);
// The pixels of one column; a pair that would give 0 gives 1, so nothing steps by 0.
int columnWidth(int unitWidth, int resolution);
QString scaleText(int resolution);
// The left heading for a resolution and a time unit.
QString headingText(int resolution, int timeUnit);
}  // namespace calendgrid

class TZRCalendGridLeftFrame : public QWidget {
    Q_OBJECT
public:
    TZRCalendGridLeftFrame(TCalendGridIntervalList* list, QWidget* parent);
    uint32_t firstRow() const { return m_firstRow; }
    void setFirstRow(uint32_t row);
    void setResolution(int resolution);
    void setTimeUnit(int unit);
    QString heading() const { return m_heading; }
    void setTopMessage(const QString& text);

signals:
    void lclicked(int x, int y);
    void rclicked(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void renewHeading();

    TCalendGridIntervalList* m_list;
    uint32_t m_firstRow = 0;
    int m_resolution = 4;
    int m_timeUnit = 0;
    QString m_heading;
    bool m_customHeading = false;
};

class TZRCalendGridRightFrame : public QWidget {
    Q_OBJECT
public:
    TZRCalendGridRightFrame(TCalendGridIntervalList* list, QWidget* parent);

    int resolution() const { return m_resolution; }
    void setResolution(int resolution);
    int baseWidth() const { return m_baseWidth; }
    calendgrid::Scale scale() const { return m_scale; }
    int zoom() const { return m_zoom; }
    void setZoom(int level);
    int unitWidth() const { return calendgrid::unitWidth(m_baseWidth, m_zoom); }
    int labelStep() const { return calendgrid::labelStep(unitWidth()); }
    int columnWidth() const { return calendgrid::columnWidth(unitWidth(), m_resolution); }
    int timeUnit() const { return m_timeUnit; }
    void setTimeUnit(int unit);
    QDate startDate() const { return m_startDate; }
    void setStartDate(const QDate& date);
    QColor emptyColour() const { return m_empty; }
    void setEmptyColour(const QColor& colour) { m_empty = colour; }

    uint32_t firstColumn() const { return m_firstCol; }
    uint32_t firstRow() const { return m_firstRow; }
    void setFirstRow(uint32_t row);
    void setFirstColumn(uint32_t col);
    uint32_t columnCount() const { return m_colCount; }
    uint32_t rowCount() const { return m_rowCount; }
    void setCounts(uint32_t columns, uint32_t rows) {
        m_colCount = columns;
        m_rowCount = rows;
    }

    const TCalendGridCursor& cursor() const { return m_cursor; }
    void setCursorRow(uint32_t row);
    void setCursorColumn(uint32_t col);
    bool cellVisible(uint32_t row, uint32_t col) const;
    QRect cellRect(uint32_t row, uint32_t col) const;
    // How many times the heading image was drawn (not copied) so far.
    int headingDraws() const { return m_headingDraws; }
    // The heading image for the current inputs, drawn again only when one of them changed.
    const QImage& heading();

signals:
    void colChanged(uint col);
    void rowChanged(uint row);
    void lclicked(int x, int y);
    void rclicked(int x, int y);
    void needUpdateScrolls();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void drawHeading(QImage& image) const;

    TCalendGridIntervalList* m_list;
    int m_resolution = 4;
    int m_baseWidth = 12;
    calendgrid::Scale m_scale{3, 1};
    int m_zoom = 3;
    uint32_t m_firstCol = 0;
    uint32_t m_firstRow = 0;
    uint32_t m_colCount = 0;
    uint32_t m_rowCount = 0;
    int m_timeUnit = 0;
    QDate m_startDate;
    QColor m_empty = Qt::white;
    TCalendGridCursor m_cursor;
    bool m_settingColumn = false;
    // The cached heading and what it was drawn for.
    QImage m_heading;
    struct HeadingInputs {
        uint32_t firstCol = 0;
        int width = -1, resolution = 0, zoom = 0, timeUnit = -1;
        QDate start;
        bool operator==(const HeadingInputs&) const = default;
    } m_headingFor;
    int m_headingDraws = 0;
};

class ZrCalendGrid : public QFrame, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &ZrCalendGrid::rclicked, hook, &TObjectHook::rclick, on);
    }
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &ZrCalendGrid::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    explicit ZrCalendGrid(QWidget* parent = nullptr);
    ~ZrCalendGrid() override;

    // Intervals; the lookups find the first interval with that row and start column.
    void addInterval(const QString& title, uint32_t row, uint32_t start, uint32_t end, const QColor& colour, const QString& hint);
    bool setIntervalColor(uint32_t row, uint32_t start, const QColor& colour);
    // New columns with the new start at or after the new end are refused.
    bool moveInterval(uint32_t row, uint32_t start, uint32_t newStart, uint32_t newEnd);
    bool removeInterval(uint32_t row, uint32_t start);
    QString intervalText(uint32_t row, uint32_t start) const;
    void clearIntervals();

    void setResolution(int resolution);
    void setZoom(int level);
    void setTimeUnit(int unit);
    void setStartDate(const QDate& date);
    void setDefaultColor(const QColor& colour);
    void setTopMessage(const QString& text);
    void goNextInterval();
    void goPrevInterval();
    QString scaleText() const;
    // The cursor's interval columns; -1 when the cursor is on no interval.
    int64_t cursorIntervalStart() const;
    int64_t cursorIntervalEnd() const;
    uint32_t cursorRow() const { return m_right->cursor().row; }

    const TCalendGridIntervalList& intervals() const { return *m_list; }
    TZRCalendGridLeftFrame* leftFrame() const { return m_left; }
    TZRCalendGridRightFrame* rightFrame() const { return m_right; }
    QSplitter* splitter() const { return m_splitter; }
    QScrollBar* horizontalBar() const { return m_hbar; }
    QScrollBar* verticalBar() const { return m_vbar; }

signals:
    void lclicked(zrint x, zrint y);
    void rclicked(zrint x, zrint y);
    void onFocusChanged(zrboolean focused, TFocusEventReason reason);

public slots:
    void valueChanged(int value);
    void rowChanged(uint row);
    void colChanged(uint col);
    void _lclicked(int x, int y);
    void _rclicked(int x, int y);
    void adjustScrolls();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    const TCalendGridInterval* cursorInterval() const;
    void goInterval(bool next);

    std::unique_ptr<TCalendGridIntervalList> m_list;
    QSplitter* m_splitter = nullptr;
    TZRCalendGridLeftFrame* m_left = nullptr;
    TZRCalendGridRightFrame* m_right = nullptr;
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
};

class TZRCalendGridHook : public TControlHook {
    Q_OBJECT
public:
    TZRCalendGridHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    void setHasSrvClick(bool on) override;
    QWidget* createWidget() override;
    ZrCalendGrid* grid() const;
};

void registerCalendGridHooks();
