#include "remote/controls/chartlist.h"

#include "remote/session/terminal_hook.h"

#include <QScrollBar>
#include <QStandardItemModel>

#include <algorithm>

using chart::Position;

QColor chartColor(int index) {
    switch (index) {
    case 1: return {128, 0, 0};
    case 2: return {0, 128, 0};
    case 3: return {128, 128, 0};
    case 4: return {0, 0, 128};
    case 5: return {128, 0, 128};
    case 6: return {0, 128, 128};
    case 7:
    case 16: return {128, 128, 128};
    case 8:
    case 15: return {192, 192, 192};
    case 9: return {255, 0, 0};
    case 10: return {0, 255, 0};
    case 11: return {255, 255, 0};
    case 12: return {0, 0, 255};
    case 13: return {255, 0, 255};
    case 14: return {0, 255, 255};
    case 17: return {255, 255, 255};
    default: return {0, 0, 0};
    }
}

TSimpleKDChart::TSimpleKDChart(QWidget* parent, int number) : TVBox(parent), m_number(number) {
    m_chart = new TKDChartWidget(this);
    m_chart->setGlobalLeading(QMargins(6, 4, 24, 8));
    m_bar = new QScrollBar(Qt::Horizontal, this);
    connect(m_bar, &QScrollBar::valueChanged, this, &TSimpleKDChart::onScrollValueChanged);
    // nothing to page through yet
    m_bar->setMaximum(0);
    m_bar->hide();
    QPalette pal = palette();
    pal.setColor(QPalette::All, backgroundRole(), Qt::white);
    setPalette(pal);
    m_chart->set3D(true);
}

void TSimpleKDChart::addValue(double value, const QString& label, int colourIndex, int series) {
    std::vector<TSimpleChartPoint>& points = m_series[series];
    points.push_back({value, label, colourIndex});
    // The bar pages through the longest series: it goes as far as its points beyond one window.
    int longest = 0;
    for (const auto& [n, p] : m_series) longest = std::max(longest, int(p.size()));
    const int beyond = std::max(0, longest - m_visible);
    m_bar->setMaximum(beyond);
    if (int(points.size()) > m_visible) m_bar->show();
    m_max = std::max(m_max, value);
    m_min = std::min(m_min, value);
}

void TSimpleKDChart::clear() {
    const QSignalBlocker quiet(m_bar);
    m_bar->setValue(0);
    m_bar->setMaximum(0);
    m_bar->hide();
    m_series.clear();
    m_min = m_max = 0;
    m_first = 0;
}

void TSimpleKDChart::setChartType(int type) {
    if (type != 2 && type != 7 && type != 5 && type != 6) type = 1;
    const bool had = m_chart->primaryDiagram() != nullptr;
    m_chart->setPrimaryType(type);
    m_chart->replacePlane(type == 5);
    chart::Diagram* d;
    if (type == 5) d = newDiagram("KDChart::PieDiagram");
    else if (type == 2 || type == 7) d = newDiagram("KDChart::BarDiagram");
    else d = newDiagram("KDChart::LineDiagram");
    if (type == 6) {
        d->displayArea = true;
        d->transparency = 160;
        d->pen = QPen(Qt::NoPen);
    }
    d->model = m_chart->primaryModel();
    m_chart->replaceDiagram(d);
    m_chart->setPrimaryDiagram(d);
    if (m_chart->is3D() && type != 6) m_chart->set3D(true);
    if (had) setScale(m_scale);
    else m_chart->update();
}

void TSimpleKDChart::setScale(int scale) {
    m_scale = scale;
    auto& headers = m_chart->headerFooters();
    if (headers.empty() || headers.front().footer) {
        chart::HeaderFooter h;
        h.position = Position::Center;
        headers.insert(headers.begin(), h);
    }
    headers.front().text = QStringLiteral("1:%1").arg(scale);
    chart::Diagram* d = m_chart->primaryDiagram();
    if (d) {
        setupValueLabels(d, diagramKind(d));
        if (m_chart->primaryType() != 6) d->pen = QPen(Qt::black);
        if (!m_chart->isPolar()) {
            setupAxes(m_chart, d, true);
            m_chart->fitVerticalRange(m_min, m_max, 0.3);
        }
    }
    refresh(true);
}

void TSimpleKDChart::refresh(bool rebuild) {
    if (!rebuild) {
        m_chart->update();
        return;
    }
    QStandardItemModel* m = m_chart->primaryModel();
    m->clear();
    chart::Diagram* d = m_chart->primaryDiagram();
    if (d) {
        d->cellBrushes.clear();
        d->cellPens.clear();
    }
    auto labels = std::make_shared<QStringList>();
    const int type = m_chart->primaryType();
    for (const auto& [number, points] : m_series) {
        int c = m->columnCount();
        if (type == 5) {
            if (m->rowCount() == 0) m->insertRows(0, 1);
        } else {
            m->insertColumns(c, 1);
        }
        int r = 0, k = 0;
        for (int i = m_first; i < int(points.size()) && i < m_first + m_visible; ++i) {
            const TSimpleChartPoint& p = points[size_t(i)];
            int row = r, column = c;
            if (type == 5) {
                m->insertColumns(c, 1);
                row = 0;
            } else if (m->rowCount() <= r) {
                m->insertRows(m->rowCount(), r + 1 - m->rowCount());
            }
            m->setData(m->index(row, column), p.value, Qt::EditRole);
            if (i == m_first || type == 5) k = p.colourIndex;
            if (d) {
                d->cellBrushes.insert(chart::Diagram::cell(row, column), QBrush(chartColor(k)));
                if (type == 1) d->cellPens.insert(chart::Diagram::cell(row, column), QPen(chartColor(k)));
            }
            if (number == 1) labels->append(p.label);
            if (type == 5) ++c;
            else ++r;
        }
        if (d && !m_chart->isPolar())
            if (chart::Axis* bottom = d->axisAt(Position::Bottom)) bottom->labels = labels;
    }
    m_chart->update();
}

void TSimpleKDChart::onScrollValueChanged(int value) {
    m_first = value;
    refresh(true);
}

// ---- TClientChartList ----

TClientChartList::~TClientChartList() {
    for (const auto& c : m_charts) delete c.data();
}

int TClientChartList::position(const QString& index) const {
    bool ok = false;
    const uint i = index.toUInt(&ok, 10);
    return ok && i < uint(m_charts.size()) ? int(i) : -1;
}

TSimpleKDChart* TClientChartList::chart(int index) const {
    return index >= 0 && index < count() ? m_charts[size_t(index)].data() : nullptr;
}

TSimpleKDChart* TClientChartList::live(const QString& index) const { return chart(position(index)); }

QString TClientChartList::createChart(QWidget* parent, const QString& number) {
    if (!parent) return QStringLiteral("-1");
    m_charts.emplace_back(new TSimpleKDChart(parent, number.toInt()));
    return QString::number(count() - 1);
}

void TClientChartList::deleteChart(const QString& index) {
    const int i = position(index);
    if (i < 0) return;
    delete m_charts[size_t(i)].data();
    m_charts.erase(m_charts.begin() + i);
}

void TClientChartList::clearChart(const QString& index) {
    if (TSimpleKDChart* c = live(index)) c->clear();
}

void TClientChartList::addValue(const QString& index, const QString& value, const QString& label, const QString& colourIndex,
                                const QString& series) {
    if (TSimpleKDChart* c = live(index)) c->addValue(value.toDouble(), label, colourIndex.toInt(), series.toInt());
}

void TClientChartList::setScale(const QString& index, const QString& scale) {
    if (TSimpleKDChart* c = live(index)) c->setScale(scale.toInt());
}

void TClientChartList::setChartGeometry(const QString& index, const QString& top, const QString& left, const QString& bottom,
                                        const QString& right, const QString& visiblePoints) {
    TSimpleKDChart* c = live(index);
    if (!c) return;
    const int x = left.toInt(), y = top.toInt();
    c->setGeometry(x, y, right.toInt() - x, bottom.toInt() - y);
    c->setVisiblePoints(visiblePoints.toInt());
    c->update();
}

void TClientChartList::set3D(const QString& index, const QString& flag) {
    TSimpleKDChart* c = live(index);
    if (!c) return;
    TKDChartWidget* w = c->chartWidget();
    const bool on = flag.toInt() != 0;
    if (!w->primaryDiagram()) {
        w->set3DFlag(on);
        return;
    }
    if (w->primaryType() == 6) return;
    w->set3D(on);
    w->update();
}

void TClientChartList::setChartType(const QString& index, const QString& type) {
    if (TSimpleKDChart* c = live(index)) c->setChartType(type.toInt());
}

void registerChartListMaker() {
    TTerminalMessageHook::setChartListMaker([] { return std::make_shared<TClientChartList>(); });
}
