#include "remote/controls/chartwidget.h"

#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QStandardItemModel>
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
void addDiagramSeries(QChart* chart, const Diagram& d, QBarCategoryAxis* bottom, QValueAxis* left, const Legend* legend) {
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
            if (d.valueLabels.visible) slice->setLabel(QString::number(number(m, 0, c)));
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
        for (int r = 0; r < rows; ++r) line->append(r + 0.5, number(m, r, c));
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

}  // namespace

void TKDChartWidget::drawChart(QPainter& p) {
    QRect area = rect();
    // Header and footer texts take their own lines above and below the chart.
    const auto drawTexts = [&](bool footer) {
        for (const HeaderFooter& h : m_headers) {
            if (h.footer != footer || h.text.isEmpty()) continue;
            p.setFont(h.font);
            p.setPen(h.colour);
            const int height = p.fontMetrics().height() + 2;
            QRect line = footer ? QRect(area.left(), area.bottom() - height + 1, area.width(), height)
                                : QRect(area.left(), area.top(), area.width(), height);
            p.drawText(line.adjusted(m_leading.left(), 0, -m_leading.right(), 0), int(textAlignment(h.position) | Qt::AlignVCenter),
                       h.text);
            if (footer) area.setBottom(area.bottom() - height);
            else area.setTop(area.top() + height);
        }
    };
    drawTexts(false);
    drawTexts(true);

    QGraphicsScene scene;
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
    for (const auto& d : m_diagrams) addDiagramSeries(c, *d, bottom, left, legend());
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
    p.setRenderHint(QPainter::Antialiasing);
    scene.render(&p, area, area);
}

extern "C" void lf_charts_draw(TKDChartWidget& widget, QPainter& painter) { widget.drawChart(painter); }
