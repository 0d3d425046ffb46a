#pragma once
// TKDChartWidget: the drawing surface of both chart kinds (the server's chart control and the
// session's chart list). It keeps the chart the way the server describes it - a primary and a
// secondary item model, the diagrams of the coordinate plane with their 3-D depth and value labels,
// the axes, header and footer texts, the legend, the margins and the vertical range - and draws it
// with Qt Charts. The charts plugin (remote/plugins/charts) is the only code that knows Qt Charts:
// Qt Charts draws no 3-D, so the 3-D settings are kept but the drawing stays flat.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QLocale>
#include <QMargins>
#include <QPen>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QChart;
class QGraphicsScene;
class QPainter;
class QStandardItemModel;

namespace chart {

enum class Position { Unknown, Center, North, NorthEast, East, SouthEast, South, SouthWest, West, NorthWest, Left, Bottom };

struct Axis {
    Position position = Position::Left;
    double fontSize = 8.0;  // the size a new axis starts with
    // Shared with the chart that fills it, so a long series hands its labels over without copying.
    std::shared_ptr<QStringList> labels;
    bool ticksShown = true;
    bool textVisible = true;
};

struct ValueLabels {
    bool visible = false;
    QFont font;
    QColor pen;
    Qt::Alignment positive, negative;
    double paddingX = 0, paddingY = 0;
};

struct ThreeD {
    bool enabled = false;
    double depth = 0;
};

// One diagram of the plane. Brushes and pens are kept per data set (column) and per cell.
struct Diagram {
    QByteArray className;  // "KDChart::LineDiagram", "KDChart::BarDiagram", "KDChart::PieDiagram", ...
    QStandardItemModel* model = nullptr;
    QPen pen{Qt::black};
    ThreeD threeD;
    bool displayArea = false;
    int transparency = 255;
    bool stacked = false;
    bool markers = false;
    double barGap = 0.5;
    ValueLabels valueLabels;
    QHash<int, QBrush> columnBrushes;
    QHash<int, QPen> columnPens;
    QHash<quint64, QBrush> cellBrushes;
    QHash<quint64, QPen> cellPens;
    std::vector<std::shared_ptr<Axis>> axes;

    static quint64 cell(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }
    QBrush brush(int row, int column) const;
    QPen penAt(int row, int column) const;
    // The first axis at that position, or null.
    Axis* axisAt(Position position) const;
};

struct HeaderFooter {
    QString text;
    Position position = Position::North;
    bool footer = false;
    QColor colour{Qt::black};
    QFont font;
};

struct Legend {
    bool shown = true;
    Position position = Position::East;
    QColor background;
    Qt::Orientation orientation = Qt::Vertical;
    QHash<int, QString> texts;
    QHash<int, QColor> colours;
};

struct VerticalRange {
    bool set = false;
    double lower = 0, upper = 0;
    bool reversed = false;
    double gridStep = 0;
    bool gridVisible = true;
};

}  // namespace chart

class TKDChartWidget;
// The charts plugin's entry: draws the widget with Qt Charts.
extern "C" void lf_charts_draw(TKDChartWidget& widget, QPainter& painter);
// The plugin's chart as the widget draws it now, laid out in the scene (which owns it) below the
// header and above the footer lines: what the drawing is made of, for a look at its parts.
extern "C" QChart* lf_charts_layout(TKDChartWidget& widget, QGraphicsScene& scene);

class TKDChartWidget : public QWidget {
    Q_OBJECT
public:
    explicit TKDChartWidget(QWidget* parent = nullptr);
    ~TKDChartWidget() override;

    QStandardItemModel* primaryModel() const { return m_primaryModel; }
    QStandardItemModel* secondaryModel() const { return m_secondaryModel; }
    chart::Diagram* primaryDiagram() const { return m_primary; }
    chart::Diagram* secondaryDiagram() const { return m_secondary; }
    void setPrimaryDiagram(chart::Diagram* d) { m_primary = d; }
    void setSecondaryDiagram(chart::Diagram* d) { m_secondary = d; }
    int primaryType() const { return m_primaryType; }
    void setPrimaryType(int type) { m_primaryType = type; }
    bool is3D() const { return m_3d; }
    void set3DFlag(bool on) { m_3d = on; }
    bool legendVisible() const { return m_legendVisible; }
    void setLegendVisible(bool on) { m_legendVisible = on; }

    // The coordinate plane: cartesian at first; a new plane drops every diagram and the range.
    bool isPolar() const { return m_polar; }
    void replacePlane(bool polar);
    const std::vector<std::unique_ptr<chart::Diagram>>& diagrams() const { return m_diagrams; }
    // The plane's first diagram becomes `d` (the old one is deleted); the widget owns `d`.
    void replaceDiagram(chart::Diagram* d);
    void addDiagram(chart::Diagram* d);
    chart::VerticalRange& verticalRange() { return m_range; }
    // A range showing min to max with a margin (that fraction of the span) above, and below too
    // when min is negative; reversed when it comes out upside down.
    void fitVerticalRange(double min, double max, double marginFactor);

    std::vector<chart::HeaderFooter>& headerFooters() { return m_headers; }
    chart::Legend* legend() { return m_legend ? &*m_legend : nullptr; }
    chart::Legend& makeLegend();
    QMargins globalLeading() const { return m_leading; }
    void setGlobalLeading(const QMargins& m) { m_leading = m; }

    // Stores the flag and sets the depth of every line, bar and pie diagram of the plane.
    void set3D(bool on);

    // The numbers of the axes and value labels are written as the interface writes numbers: in
    // the locale of its language (1.234,5 in Portuguese).
    QLocale numberLocale() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    friend void ::lf_charts_draw(TKDChartWidget&, QPainter&);
    friend QChart* ::lf_charts_layout(TKDChartWidget&, QGraphicsScene&);
    // Defined in the charts plugin.
    void drawChart(QPainter& p);
    // The widget's rectangle less the header lines above and the footer lines below the chart.
    QRect chartArea() const;
    // The chart of the description, laid out in `area` of the scene (which owns it).
    QChart* layoutChart(QGraphicsScene& scene, const QRect& area);

    QStandardItemModel* m_primaryModel;
    QStandardItemModel* m_secondaryModel;
    std::vector<std::unique_ptr<chart::Diagram>> m_diagrams;
    chart::Diagram* m_primary = nullptr;
    chart::Diagram* m_secondary = nullptr;
    int m_primaryType = -1;
    bool m_3d = false;
    bool m_legendVisible = true;
    bool m_polar = false;
    chart::VerticalRange m_range;
    std::vector<chart::HeaderFooter> m_headers;
    std::optional<chart::Legend> m_legend;
    QMargins m_leading;
};

// The numbers of the server's chart types for a diagram's class: 4 bars, 10 pie, 1 lines, 3 points,
// 2 area, -1 anything else (null too).
int diagramKind(const chart::Diagram* diagram);
chart::Diagram* newDiagram(const char* className);
// The look of the value labels for a diagram drawing chart type `type` (1 and 12 lines, 10 pie).
void setupValueLabels(chart::Diagram* diagram, int type);
// New left and bottom axes for the diagram (recreate), or the plane's first diagram's axes shared.
void setupAxes(TKDChartWidget* chart, chart::Diagram* diagram, bool recreate);
