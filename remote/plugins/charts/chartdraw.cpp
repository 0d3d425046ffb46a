#include "remote/controls/chartwidget.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

// The charts plugin: draws a chart widget's description with Qt Charts.

using namespace chart;

namespace {

Qt::Alignment legendAlignment(Position p) {
    switch (p) {
    case Position::North: return Qt::AlignTop;
    case Position::West: return Qt::AlignLeft;
    case Position::South: return Qt::AlignBottom;
    default: return Qt::AlignRight;
    }
}

Qt::Alignment textAlignment(Position p) {
    switch (p) {
    case Position::NorthWest:
    case Position::SouthWest: return Qt::AlignLeft;
    case Position::NorthEast:
    case Position::SouthEast: return Qt::AlignRight;
    default: return Qt::AlignHCenter;
    }
}

double number(const QStandardItemModel* m, int row, int column) {
    return m->data(m->index(row, column)).toDouble();
}

// A column that another diagram's series owns is empty in this diagram's model: nothing to draw.
bool hasData(const QStandardItemModel* m, int column) {
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->data(m->index(r, column)).isValid()) return true;
    return false;
}

// The series of one diagram, one per model column (a pie: one slice per column of row 0).
void addDiagramSeries(QChart* chart, const Diagram& d, QBarCategoryAxis* bottom, QValueAxis* left, const Legend* legend,
                      const QLocale& numbers) {
    const QStandardItemModel* m = d.model;
    if (!m) return;
    const int rows = m->rowCount(), columns = m->columnCount();
    const QString kind = QString::fromLatin1(d.className);
    const auto legendText = [&](int c) { return legend ? legend->texts.value(c) : QString(); };
    const auto attach = [&](QAbstractSeries* s) {
        chart->addSeries(s);
        if (bottom) s->attachAxis(bottom);
        if (left) s->attachAxis(left);
    };
    if (kind == QLatin1String("KDChart::PieDiagram")) {
        auto* pie = new QPieSeries;
        for (int c = 0; c < columns; ++c) {
            QPieSlice* slice = pie->append(legendText(c), number(m, 0, c));
            slice->setBrush(d.brush(0, c));
            slice->setPen(d.pen);
            slice->setLabelVisible(d.valueLabels.visible);
            if (d.valueLabels.visible) slice->setLabel(numbers.toString(number(m, 0, c)));
        }
        chart->addSeries(pie);
        // the legend names the slices; the slices show their values
        const auto markers = chart->legend()->markers(pie);
        for (int c = 0; c < markers.size(); ++c) markers[c]->setLabel(legendText(c));
        return;
    }
    if (kind == QLatin1String("KDChart::BarDiagram")) {
        auto* bars = new QBarSeries;
        bars->setBarWidth(1.0 / (1.0 + std::max(0.0, d.barGap)));
        for (int c = 0; c < columns; ++c) {
            if (!hasData(m, c)) continue;
            auto* set = new QBarSet(legendText(c));
            set->setLabelColor(d.valueLabels.pen);
            for (int r = 0; r < rows; ++r) set->append(number(m, r, c));
            set->setBrush(d.brush(0, c));
            set->setPen(d.pen);
            bars->append(set);
        }
        bars->setLabelsVisible(d.valueLabels.visible);
        bars->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
        attach(bars);
        return;
    }
    for (int c = 0; c < columns; ++c) {
        if (!hasData(m, c)) continue;
        auto* line = new QLineSeries;
        // Row r is the category r of the bottom axis, whose middle is at r: a line's points stand
        // over their months (and over the bars of those months), the last one half a month inside
        // the plot, so its value label shows whole instead of running under the legend.
        for (int r = 0; r < rows; ++r) line->append(r, number(m, r, c));
        QColor colour = d.brush(0, c).color();
        if (d.displayArea) {
            auto* area = new QAreaSeries(line);
            colour.setAlpha(std::clamp(d.transparency, 0, 255));
            area->setBrush(colour);
            area->setPen(d.pen.style() == Qt::NoPen ? QPen(Qt::NoPen) : d.penAt(0, c));
            area->setName(legendText(c));
            attach(area);
            continue;
        }
        if (d.markers || d.pen.style() == Qt::NoPen) {
            auto* points = new QScatterSeries;
            points->append(line->points());
            delete line;
            points->setColor(colour);
            points->setMarkerSize(8);
            points->setName(legendText(c));
            attach(points);
            continue;
        }
        QPen pen = d.penAt(0, c);
        pen.setColor(colour);
        pen.setWidth(2);
        line->setPen(pen);
        line->setName(legendText(c));
        line->setPointLabelsVisible(d.valueLabels.visible);
        line->setPointLabelsFormat(QStringLiteral("@yPoint"));
        line->setPointLabelsColor(d.valueLabels.pen);
        attach(line);
    }
}

// The bottom axis's labels at the largest size up to the one asked for (the server's size for the
// rows shown) at which every label fits the room Qt Charts gives it, so that no month is cut short
// ("F...") or hidden while it has room under its column. Qt Charts gives each of n categories the
// axis's width divided by n + 2, less a padding of 4 on both sides, and measures a label as a text
// item with a margin of 0.5; the axis spans the plot and the room beside it, so the plot's width
// makes a measure that always fits. Labels that do not fit at the smallest size are left to Qt
// Charts.
void fitCategoryLabels(QChart* chart, QBarCategoryAxis* axis) {
    const QStringList labels = axis->categories();
    if (labels.isEmpty()) return;
    if (QGraphicsLayout* l = chart->layout()) l->activate();
    const double room = chart->plotArea().width() / double(labels.size() + 2) - 2 * 4.0;
    if (room <= 0) return;
    QFont font = axis->labelsFont();
    constexpr double kSmallest = 6.0;
    // The widest label decides (a long series has thousands: each is measured once, cheaply).
    const QFontMetricsF metrics(font);
    const QString* widest = &labels.front();
    double widestAdvance = 0;
    for (const QString& text : labels)
        if (const double a = metrics.horizontalAdvance(text); a > widestAdvance) {
            widestAdvance = a;
            widest = &text;
        }
    QGraphicsTextItem measure;
    measure.document()->setDocumentMargin(0.5);
    const auto fits = [&](const QFont& f) {
        measure.setFont(f);
        measure.setHtml(*widest);
        return measure.boundingRect().width() <= room;
    };
    double size = font.pointSizeF();
    while (size > kSmallest && !fits(font)) {
        size = std::max(kSmallest, size - 0.5);
        font.setPointSizeF(size);
    }
    if (font == axis->labelsFont()) return;
    axis->setLabelsFont(font);
    // laid out again now: the labels were cut to the room at the old size
    if (QGraphicsLayout* l = chart->layout()) l->activate();
}

}  // namespace

QRect TKDChartWidget::chartArea() const {
    QRect area = rect();
    for (const HeaderFooter& h : m_headers) {
        if (h.text.isEmpty()) continue;
        const int height = QFontMetrics(h.font, this).height() + 2;
        if (h.footer) area.setBottom(area.bottom() - height);
        else area.setTop(area.top() + height);
    }
    return area;
}

QChart* TKDChartWidget::layoutChart(QGraphicsScene& scene, const QRect& area) {
    auto* c = new QChart;  // the scene owns it
    scene.addItem(c);
    c->setBackgroundBrush(Qt::white);
    c->setMargins(m_leading);
    c->setAnimationOptions(QChart::NoAnimation);
    QBarCategoryAxis* bottom = nullptr;
    QValueAxis* left = nullptr;
    const Diagram* first = m_diagrams.empty() ? nullptr : m_diagrams.front().get();
    if (!m_polar && first) {
        bottom = new QBarCategoryAxis;
        int rows = 0;
        for (const auto& d : m_diagrams)
            if (d->model) rows = std::max(rows, d->model->rowCount());
        QStringList categories;
        const Axis* b = first->axisAt(Position::Bottom);
        for (int r = 0; r < rows; ++r) {
            QString text = b && b->labels && r < b->labels->size() ? b->labels->at(r) : QString::number(r + 1);
            // categories must differ: a repeated label gets invisible padding
            while (categories.contains(text)) text += QChar(0x200B);
            categories << text;
        }
        bottom->append(categories);
        left = new QValueAxis;
        if (m_range.set) {
            left->setRange(m_range.lower, m_range.upper);
            left->setReverse(m_range.reversed);
            if (m_range.gridStep > 0 && m_range.upper > m_range.lower) {
                left->setTickType(QValueAxis::TicksDynamic);
                left->setTickAnchor(m_range.lower);
                left->setTickInterval(m_range.gridStep);
            }
        }
        const Axis* l = first->axisAt(Position::Left);
        for (auto [axis, model] : {std::pair<QAbstractAxis*, const Axis*>{bottom, b}, {left, l}}) {
            axis->setVisible(model != nullptr);
            if (!model) continue;
            QFont f = axis->labelsFont();
            f.setPointSizeF(std::max(1.0, model->fontSize));
            axis->setLabelsFont(f);
            axis->setLabelsVisible(model->textVisible);
            axis->setGridLineVisible(m_range.gridVisible);
        }
        c->addAxis(bottom, Qt::AlignBottom);
        c->addAxis(left, Qt::AlignLeft);
    }
    // Numbers written the interface's way: the value axis, the value labels of lines and bars.
    const QLocale numbers = numberLocale();
    c->setLocale(numbers);
    c->setLocalizeNumbers(true);
    for (const auto& d : m_diagrams) addDiagramSeries(c, *d, bottom, left, legend(), numbers);
    QLegend* l = c->legend();
    l->setVisible(m_legend && m_legend->shown && m_legendVisible);
    if (m_legend) {
        l->setAlignment(legendAlignment(m_legend->position));
        if (m_legend->background.isValid()) {
            l->setBackgroundVisible(true);
            l->setBrush(m_legend->background);
        }
        const auto markers = l->markers();
        for (int i = 0; i < markers.size(); ++i)
            if (m_legend->colours.contains(i)) markers[i]->setBrush(m_legend->colours.value(i));
    }
    c->setGeometry(area);
    scene.setSceneRect(area);
    if (bottom && bottom->isVisible() && bottom->labelsVisible()) fitCategoryLabels(c, bottom);
    return c;
}

void TKDChartWidget::drawChart(QPainter& p) {
    // Header and footer texts take their own lines above and below the chart.
    QRect lines = rect();
    for (const HeaderFooter& h : m_headers) {
        if (h.text.isEmpty()) continue;
        p.setFont(h.font);
        p.setPen(h.colour);
        const int height = QFontMetrics(h.font, this).height() + 2;
        const QRect line = h.footer ? QRect(lines.left(), lines.bottom() - height + 1, lines.width(), height)
                                    : QRect(lines.left(), lines.top(), lines.width(), height);
        p.drawText(line.adjusted(m_leading.left(), 0, -m_leading.right(), 0), int(textAlignment(h.position) | Qt::AlignVCenter),
                   h.text);
        if (h.footer) lines.setBottom(lines.bottom() - height);
        else lines.setTop(lines.top() + height);
    }
    const QRect area = chartArea();
    QGraphicsScene scene;
    layoutChart(scene, area);
    p.setRenderHint(QPainter::Antialiasing);
    scene.render(&p, area, area);
}

extern "C" void lf_charts_draw(TKDChartWidget& widget, QPainter& painter) { widget.drawChart(painter); }

extern "C" QChart* lf_charts_layout(TKDChartWidget& widget, QGraphicsScene& scene) {
    return widget.layoutChart(scene, widget.chartArea());
}
