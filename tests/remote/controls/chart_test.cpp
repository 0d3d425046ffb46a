// The chart widget's set-up (diagram kinds, 3-D depths, value labels, axes made or shared, a chart
// without data painting white) and the session's chart list driven through its text operations:
// indexes after creates and deletes, charts gone with their window, types, the scale header and the
// range, geometry, 3-D, paging and colour indexes, values shown only when the chart is next rebuilt.
#include "windowstest.h"

#include "remote/controls/chart.h"
#include "remote/controls/chartlist.h"

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QScrollBar>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <memory>

namespace {

using chart::Diagram;

// Every test starts with the program's application.
struct App {
    App() { testApp(); }
};

bool allWhite(QWidget* w) {
    const QImage image = w->grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) != Qt::white) return false;
    return !image.isNull();
}

TEST(ChartWidget, DiagramKindsDepthsAndValueLabels) {
    App app;
    TKDChartWidget w;
    const struct {
        const char* cls;
        int kind;
        double depth;  // 0: left alone by 3-D
    } cases[] = {{"KDChart::BarDiagram", 4, 35}, {"KDChart::PieDiagram", 10, 15}, {"KDChart::LineDiagram", 1, 8},
                 {"KDChart::PointDiagram", 3, 0}, {"KDChart::AreaDiagram", 2, 0}, {"KDChart::Other", -1, 0}};
    w.set3D(true);  // no diagram yet: the flag alone
    EXPECT_TRUE(w.is3D());
    for (const auto& c : cases) w.addDiagram(newDiagram(c.cls));
    w.set3D(true);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Diagram* d = w.diagrams()[i].get();
        EXPECT_EQ(diagramKind(d), cases[i].kind) << cases[i].cls;
        EXPECT_EQ(d->threeD.depth, cases[i].depth) << cases[i].cls;
        EXPECT_EQ(d->threeD.enabled, cases[i].depth > 0) << cases[i].cls;
    }
    w.set3D(false);
    EXPECT_FALSE(w.diagrams()[0]->threeD.enabled);
    EXPECT_EQ(diagramKind(nullptr), -1);

    const struct {
        int type;
        const char* family;
        int size;
        bool bold;
        QColor pen;
    } labels[] = {{10, "times", 10, true, Qt::black}, {1, "times", 10, false, Qt::darkBlue}, {12, "times", 10, false, Qt::darkBlue},
                  {4, "Helvetica", 8, true, Qt::darkBlue}};
    for (const auto& l : labels) {
        std::unique_ptr<Diagram> d(newDiagram("KDChart::LineDiagram"));
        setupValueLabels(d.get(), l.type);
        EXPECT_TRUE(d->valueLabels.visible);
        EXPECT_EQ(d->valueLabels.font.family(), l.family) << l.type;
        EXPECT_EQ(d->valueLabels.font.pointSizeF(), l.size) << l.type;
        EXPECT_EQ(d->valueLabels.font.bold(), l.bold) << l.type;
        EXPECT_EQ(d->valueLabels.pen, l.pen) << l.type;
        EXPECT_EQ(d->valueLabels.positive, Qt::AlignHCenter | Qt::AlignTop) << l.type;
    }
}

TEST(ChartWidget, AxesRecreatedOrShared) {
    App app;
    TKDChartWidget w;
    Diagram* first = newDiagram("KDChart::LineDiagram");
    w.addDiagram(first);
    setupAxes(&w, first, true);
    setupAxes(&w, first, true);  // twice: still two, sized from the default again
    ASSERT_EQ(first->axes.size(), 2u);
    EXPECT_EQ(first->axes[0]->position, chart::Position::Left);
    EXPECT_EQ(first->axes[0]->fontSize, 8 * 1.5);
    EXPECT_EQ(first->axes[1]->position, chart::Position::Bottom);
    EXPECT_EQ(first->axes[1]->fontSize, 8 * 1.75);
    Diagram* second = newDiagram("KDChart::BarDiagram");
    w.addDiagram(second);
    setupAxes(&w, second, false);
    EXPECT_EQ(second->axes, first->axes);
}

TEST(ChartWidget, WithoutPrimaryColumnsOnlyWhite) {
    App app;
    TKDChartWidget w;
    w.resize(120, 80);
    Diagram* d = newDiagram("KDChart::LineDiagram");
    d->model = w.secondaryModel();
    w.addDiagram(d);
    w.secondaryModel()->insertColumns(0, 1);
    w.secondaryModel()->insertRows(0, 2);
    w.secondaryModel()->setData(w.secondaryModel()->index(1, 0), 5);
    EXPECT_TRUE(allWhite(&w));
    // with a primary column the chart is drawn
    d->model = w.primaryModel();
    w.primaryModel()->insertColumns(0, 1);
    w.primaryModel()->insertRows(0, 2);
    w.primaryModel()->setData(w.primaryModel()->index(1, 0), 5);
    EXPECT_FALSE(allWhite(&w));
}

TChartPoint point(double value) {
    TChartPoint p;
    p.value = value;
    return p;
}

TEST(ChartControl, EmptyChartPaintsWhiteAndRefusedSeriesKeepNothing) {
    App app;
    TZRGraphic g;
    g.resize(200, 150);
    EXPECT_TRUE(allWhite(g.chartWidget()));
    EXPECT_EQ(g.createSerie(0, "x"), -1);
    EXPECT_TRUE(g.series().empty());
    g.addPoint(1, point(5));
    EXPECT_EQ(g.createSerie(4, "b"), 2);
    // bar data 0, 50, 100, then -50: 0..120, widened to -80..130
    for (double v : {0.0, 50.0, 100.0}) g.addPoint(2, point(v));
    EXPECT_EQ(g.chartWidget()->verticalRange().upper, 120);
    g.addPoint(2, point(-50));
    EXPECT_EQ(g.chartWidget()->verticalRange().lower, -80);
    EXPECT_EQ(g.chartWidget()->verticalRange().upper, 130);
    EXPECT_EQ(g.createSerie(10, "p"), 3);  // a pie after bars: no diagram
    EXPECT_EQ(g.chartWidget()->diagrams().size(), 1u);
    EXPECT_FALSE(g.chartWidget()->isPolar());
}

TEST(ChartControl, AxisVisibilityAndClicksOnTheChart) {
    App app;
    TZRGraphic g;
    g.resize(200, 150);
    g.createSerie(1, "a");
    const auto& axes = g.chartWidget()->primaryDiagram()->axes;
    ASSERT_EQ(axes.size(), 2u);
    g.setAxisVisible(false);
    for (const auto& a : axes) EXPECT_FALSE(a->ticksShown || a->textVisible);
    EXPECT_FALSE(g.chartWidget()->verticalRange().gridVisible);
    // a diagram made while the labels are off gets no axes of its own
    g.createSerie(4, "b");
    EXPECT_TRUE(g.chartWidget()->secondaryDiagram()->axes.empty());
    g.setAxisVisible(true);
    for (const auto& a : axes) EXPECT_TRUE(a->ticksShown && a->textVisible);

    // the filter reports presses and double clicks on the chart widget and lets them through
    QSignalSpy left(&g, &TZRGraphic::clicked), right(&g, &TZRGraphic::rclicked), twice(&g, &TZRGraphic::dlbclicked);
    TKDChartWidget* c = g.chartWidget();
    c->installEventFilter(&g);
    QTest::mousePress(c, Qt::RightButton, {}, QPoint(30, 40));
    QTest::mousePress(c, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(c, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(right.size(), 1);
    EXPECT_EQ(right.at(0).at(0).toInt(), 30);
    EXPECT_EQ(right.at(0).at(1).toInt(), 40);
    EXPECT_EQ(left.size(), 1);
    EXPECT_EQ(twice.size(), 1);
}

// ---- the chart list ----

struct ListHost {
    App app;
    QWidget window;
    TClientChartList list;
    ListHost() { window.resize(400, 300); }
    TSimpleKDChart* chart(int i) { return list.chart(i); }
    void values(const QString& index, std::initializer_list<double> values, int series = 1, int colour = 0) {
        for (double v : values) list.addValue(index, QString::number(v), QString("L%1").arg(v), QString::number(colour), QString::number(series));
    }
};

TEST(ClientChartList, IndexesFollowCreatesAndDeletes) {
    ListHost h;
    EXPECT_EQ(h.list.createChart(&h.window, "0"), "0");
    EXPECT_EQ(h.list.createChart(&h.window, "0"), "1");
    EXPECT_EQ(h.list.createChart(nullptr, "0"), "-1");
    TSimpleKDChart* second = h.chart(1);
    h.list.deleteChart("0");
    EXPECT_EQ(h.chart(0), second);
    EXPECT_EQ(h.list.count(), 1);
    // a malformed or unknown index addresses no chart
    for (const char* bad : {"abc", "", "-1", "7"}) {
        h.list.deleteChart(bad);
        h.list.setScale(bad, "5");
        EXPECT_EQ(h.list.count(), 1) << bad;
    }
    EXPECT_EQ(second->scale(), 0);
    // a chart gone with its window reads as empty; commands to it do nothing, its delete removes it
    {
        QWidget other;
        EXPECT_EQ(h.list.createChart(&other, "0"), "1");
    }
    EXPECT_EQ(h.chart(1), nullptr);
    h.list.addValue("1", "5", "x", "1", "1");
    h.list.setChartType("1", "2");
    h.list.deleteChart("1");
    EXPECT_EQ(h.list.count(), 1);
}

TEST(ClientChartList, TypesScaleRangeAndLabels) {
    ListHost h;
    h.list.createChart(&h.window, "0");
    TSimpleKDChart* c = h.chart(0);
    TKDChartWidget* w = c->chartWidget();
    EXPECT_TRUE(w->is3D());
    const struct {
        const char* type;
        int stored, kind;
        bool polar;
    } types[] = {{"2", 2, 4, false}, {"7", 7, 4, false}, {"5", 5, 10, true}, {"6", 6, 1, false}, {"3", 1, 1, false}, {"x", 1, 1, false}};
    for (const auto& t : types) {
        h.list.setChartType("0", t.type);
        EXPECT_EQ(w->primaryType(), t.stored) << t.type;
        EXPECT_EQ(diagramKind(w->primaryDiagram()), t.kind) << t.type;
        EXPECT_EQ(w->isPolar(), t.polar) << t.type;
        EXPECT_EQ(w->primaryDiagram()->threeD.enabled, t.stored != 6) << t.type;
    }
    h.list.setChartType("0", "2");
    h.values("0", {10, 20, 30});
    EXPECT_EQ(w->primaryModel()->columnCount(), 0);  // not shown before the next rebuild
    h.list.setScale("0", "3");
    ASSERT_FALSE(w->headerFooters().empty());
    EXPECT_EQ(w->headerFooters().front().text, "1:3");
    EXPECT_EQ(w->headerFooters().front().position, chart::Position::Center);
    EXPECT_EQ(w->verticalRange().lower, 0);
    EXPECT_EQ(w->verticalRange().upper, 39);
    ASSERT_EQ(w->primaryModel()->rowCount(), 3);
    chart::Axis* bottom = w->primaryDiagram()->axisAt(chart::Position::Bottom);
    ASSERT_TRUE(bottom && bottom->labels);
    EXPECT_EQ(*bottom->labels, QStringList({"L10", "L20", "L30"}));
    h.list.setScale("0", "4");  // a second header is not made
    EXPECT_EQ(w->headerFooters().size(), 1u);
    // geometry: bottom and right exclusive
    h.list.setChartGeometry("0", "10", "20", "110", "220", "4");
    EXPECT_EQ(c->geometry(), QRect(20, 10, 200, 100));
    EXPECT_EQ(c->visiblePoints(), 4);
    // 3-D: an area chart keeps it off
    h.list.setChartType("0", "6");
    h.list.set3D("0", "1");
    EXPECT_FALSE(w->primaryDiagram()->threeD.enabled);
    h.list.setChartType("0", "2");
    h.list.set3D("0", "0");
    EXPECT_FALSE(w->is3D());
}

TEST(ClientChartList, PagingAndColourIndexes) {
    ListHost h;
    h.list.createChart(&h.window, "0");
    TSimpleKDChart* c = h.chart(0);
    h.window.show();
    QScrollBar* bar = c->scrollBar();
    h.values("0", {1, 2, 3, 4, 5});
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 0);
    h.values("0", {6, 7});
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 2);  // 7 points, 5 visible
    h.list.clearChart("0");
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_TRUE(c->series().empty());

    // the first visible point's colour index colours the whole window of the series
    h.list.setChartType("0", "1");
    h.values("0", {1, 2, 3, 4, 5, 6, 7}, 1, 9);
    h.list.addValue("0", "8", "x", "12", "1");
    h.list.setScale("0", "1");
    const Diagram* d = c->chartWidget()->primaryDiagram();
    for (int r = 0; r < 5; ++r) EXPECT_EQ(d->brush(r, 0).color(), QColor(255, 0, 0)) << r;
    EXPECT_EQ(d->penAt(0, 0).color(), QColor(255, 0, 0));
    // scrolling moves the window
    bar->setValue(3);
    QStandardItemModel* m = c->chartWidget()->primaryModel();
    EXPECT_EQ(m->data(m->index(0, 0)).toDouble(), 4);
    EXPECT_EQ(m->data(m->index(4, 0)).toDouble(), 8);
    // a pie: every slice its own colour
    h.list.clearChart("0");
    h.list.setChartType("0", "5");
    h.list.addValue("0", "1", "a", "9", "1");
    h.list.addValue("0", "2", "b", "12", "1");
    h.list.setScale("0", "1");
    d = c->chartWidget()->primaryDiagram();
    EXPECT_EQ(d->brush(0, 0).color(), QColor(255, 0, 0));
    EXPECT_EQ(d->brush(0, 1).color(), QColor(0, 0, 255));
    EXPECT_EQ(m->columnCount(), 2);

    for (auto [index, colour] : {std::pair{1, QColor(128, 0, 0)}, {7, QColor(128, 128, 128)}, {16, QColor(128, 128, 128)},
                                 {15, QColor(192, 192, 192)}, {17, QColor(255, 255, 255)}, {0, QColor(0, 0, 0)}, {18, QColor(0, 0, 0)}})
        EXPECT_EQ(chartColor(index), colour) << index;
}

}  // namespace
