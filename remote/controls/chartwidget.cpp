#include "remote/controls/chartwidget.h"

#include "remote/app/uilocale.h"
#include "remote/controls/controlplugins.h"

#include <QPainter>
#include <QShowEvent>
#include <QStandardItemModel>

#include <algorithm>
#include <cmath>

using namespace chart;

QBrush Diagram::brush(int row, int column) const {
    if (auto it = cellBrushes.find(cell(row, column)); it != cellBrushes.end()) return *it;
    return columnBrushes.value(column, QBrush(Qt::black));
}

QPen Diagram::penAt(int row, int column) const {
    if (auto it = cellPens.find(cell(row, column)); it != cellPens.end()) return *it;
    return columnPens.value(column, pen);
}

Axis* Diagram::axisAt(Position position) const {
    for (const auto& a : axes)
        if (a->position == position) return a.get();
    return nullptr;
}

TKDChartWidget::TKDChartWidget(QWidget* parent)
    : QWidget(parent), m_primaryModel(new QStandardItemModel(this)), m_secondaryModel(new QStandardItemModel(this)) {
    QPalette pal = palette();
    pal.setColor(QPalette::All, backgroundRole(), Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
}

TKDChartWidget::~TKDChartWidget() = default;

void TKDChartWidget::replacePlane(bool polar) {
    m_polar = polar;
    m_diagrams.clear();
    m_primary = m_secondary = nullptr;
    m_range = VerticalRange{};
}

void TKDChartWidget::replaceDiagram(Diagram* d) {
    if (m_diagrams.empty()) {
        m_diagrams.emplace_back(d);
        return;
    }
    if (m_primary == m_diagrams.front().get()) m_primary = nullptr;
    if (m_secondary == m_diagrams.front().get()) m_secondary = nullptr;
    m_diagrams.front().reset(d);
}

void TKDChartWidget::addDiagram(Diagram* d) { m_diagrams.emplace_back(d); }

void TKDChartWidget::fitVerticalRange(double min, double max, double marginFactor) {
    const double margin = marginFactor * (max - min);
    m_range.set = true;
    m_range.lower = min < 0 ? min - margin : min;
    m_range.upper = max + margin;
    m_range.reversed = m_range.upper < m_range.lower;
}

Legend& TKDChartWidget::makeLegend() {
    if (!m_legend) m_legend.emplace();
    return *m_legend;
}

void TKDChartWidget::set3D(bool on) {
    m_3d = on;
    for (const auto& d : m_diagrams) {
        double depth;
        switch (diagramKind(d.get())) {
        case 1: depth = 8.0; break;
        case 4: depth = 35.0; break;
        case 10: depth = 15.0; break;
        default: continue;
        }
        if (on) d->pen = QPen(Qt::black);
        d->threeD = ThreeD{on, depth};
    }
}

QLocale TKDChartWidget::numberLocale() const { return interfaceLocale(); }

void TKDChartWidget::showEvent(QShowEvent* e) {
    if (m_legend) m_legend->shown = m_legendVisible;
    QWidget::showEvent(e);
}

void TKDChartWidget::paintEvent(QPaintEvent*) {
    // Without a column in the primary model there is nothing to draw: the white background alone.
    if (m_primaryModel->columnCount() == 0) return;
    // The drawing is Qt Charts' work, in the charts plugin; without it the chart stays blank (the
    // plugin's absence is logged once).
    using Draw = void (*)(TKDChartWidget&, QPainter&);
    static const Draw draw = reinterpret_cast<Draw>(controlplugins::entry(controlplugins::Plugin::Charts, "lf_charts_draw"));
    if (!draw) return;
    QPainter p(this);
    draw(*this, p);
}

int diagramKind(const Diagram* diagram) {
    if (!diagram) return -1;
    static const std::pair<const char*, int> kinds[] = {{"KDChart::BarDiagram", 4},
                                                        {"KDChart::PieDiagram", 10},
                                                        {"KDChart::LineDiagram", 1},
                                                        {"KDChart::PointDiagram", 3},
                                                        {"KDChart::AreaDiagram", 2}};
    for (const auto& [name, kind] : kinds)
        if (diagram->className == name) return kind;
    return -1;
}

Diagram* newDiagram(const char* className) {
    auto* d = new Diagram;
    d->className = className;
    return d;
}

void setupValueLabels(Diagram* diagram, int type) {
    if (!diagram) return;
    ValueLabels& v = diagram->valueLabels;
    if (type == 10) {
        v.font = QFont(QStringLiteral("times"));
        v.font.setWeight(QFont::Bold);
        v.font.setPointSizeF(10);
        v.pen = Qt::black;
        v.positive = Qt::AlignHCenter | Qt::AlignTop;
    } else {
        const bool line = type == 1 || type == 12;
        v.font = QFont(line ? QStringLiteral("times") : QStringLiteral("Helvetica"));
        v.font.setWeight(line ? QFont::Normal : QFont::Bold);
        v.font.setPointSizeF(line ? 10 : 8);
        v.pen = Qt::darkBlue;
        v.positive = Qt::AlignHCenter | Qt::AlignTop;
        v.negative = Qt::AlignHCenter | Qt::AlignBottom;
        v.paddingX = 10;
        v.paddingY = -5;
    }
    v.visible = true;
}

void setupAxes(TKDChartWidget* chart, Diagram* diagram, bool recreate) {
    if (!diagram) return;
    if (recreate) {
        diagram->axes.clear();
        auto left = std::make_shared<Axis>();
        left->position = Position::Left;
        left->fontSize *= 1.5;
        auto bottom = std::make_shared<Axis>();
        bottom->position = Position::Bottom;
        bottom->fontSize *= 1.75;
        diagram->axes = {left, bottom};
        return;
    }
    if (!chart || chart->diagrams().empty()) return;
    const Diagram* first = chart->diagrams().front().get();
    if (first == diagram) return;
    for (const auto& a : first->axes) diagram->axes.push_back(a);
}
