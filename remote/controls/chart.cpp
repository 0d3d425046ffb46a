#include "remote/controls/chart.h"

#include "remote/controls/controlplugins.h"

#include "remote/controls/chartlist.h"
#include "lib_base/clientutils.h"
#include "lib_base/qtext.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QImageWriter>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using chart::Position;

namespace {

QColor colourOf(uint32_t value) { return TObjectHook::protocolColorToQColor(value); }

bool isLineType(int type) { return type == 1 || type == 2 || type == 3 || type == 12; }
bool isBarType(int type) { return (type >= 4 && type <= 9) || type == 11 || (type >= 13 && type <= 15); }

void ensureColumn(QStandardItemModel* m, int c) {
    if (m->columnCount() <= c) m->insertColumns(m->columnCount(), c + 1 - m->columnCount());
}
void ensureRow(QStandardItemModel* m, int r) {
    if (m->rowCount() <= r) m->insertRows(m->rowCount(), r + 1 - m->rowCount());
}

// The bottom labels' size for the rows shown: more rows, smaller labels (up to 2 rows: unchanged).
std::optional<double> labelSizeForRows(int rows) {
    if (rows <= 2) return std::nullopt;
    if (rows <= 4) return 14;
    if (rows <= 6) return 12;
    if (rows <= 8) return 10;
    if (rows <= 10) return 8;
    return 6;
}

}  // namespace

// ---- TKDChart ----

TKDChart::TKDChart(QWidget* parent) : QScrollArea(parent), m_content(new QFrame) {
    m_chart = new TKDChartWidget(viewport());
    setWidget(m_content);
    setWidgetResizable(true);
    m_chart->setParent(m_content);
}

void TKDChart::zoomStep(bool in) {
    m_zoom = std::clamp(m_zoom + (in ? 0.15 : -0.15), MinZoom, MaxZoom);
    applyZoom();
}

void TKDChart::applyZoom() {
    if (!m_chart) return;
    const QSize view = viewport()->size();
    if (m_zoom == 1.0) m_chart->resize(view);
    else m_chart->resize(int(view.width() * m_zoom), int(view.height() * m_zoom));
}

void TKDChart::resizeEvent(QResizeEvent* e) {
    QScrollArea::resizeEvent(e);
    applyZoom();
}

// ---- TZRGraphic ----

TZRGraphic::TZRGraphic(QWidget* parent) : QWidget(parent), m_area(new TKDChart(this)), m_bar(new QScrollBar(Qt::Horizontal, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);
    layout->addWidget(m_bar);
    m_bar->hide();
    TKDChartWidget* c = chartWidget();
    c->makeLegend().position = Position::East;
    c->setGlobalLeading(QMargins(12, 8, 12, 8));
}

int TZRGraphic::createSerie(int type, const QString& name) {
    TKDChartWidget* c = chartWidget();
    const bool hasDiagram = !c->diagrams().empty();
    const bool hasTwo = c->diagrams().size() > 1;
    // Ids only grow, so a deleted or refused series' id never comes back for another one.
    const int id = ++m_lastId;
    if (type < 1 || type > 15) return -1;
    TChartSeries s;
    s.type = type;
    s.name = name;
    // With two diagrams already, a series of the primary's type is drawn by the primary diagram,
    // any other by the secondary one.
    s.onPrimary = !hasTwo || type == c->primaryType();
    chart::Diagram* made = nullptr;
    if (isLineType(type) || isBarType(type)) {
        const char* cls = isLineType(type) ? "KDChart::LineDiagram" : "KDChart::BarDiagram";
        if (!hasDiagram) {
            made = newDiagram(cls);
            c->setPrimaryDiagram(made);
            c->setPrimaryType(type);
            c->replaceDiagram(made);
            made->model = c->primaryModel();
            s.onPrimary = true;
        } else if (!hasTwo && c->primaryType() != type) {
            made = newDiagram(cls);
            c->setSecondaryDiagram(made);
            c->addDiagram(made);
            made->model = c->secondaryModel();
            s.onPrimary = false;
        }
        if (made) {
            setupValueLabels(made, type);
            if (m_axisLabels && !c->isPolar()) setupAxes(c, made, s.onPrimary);
            if (type == 2) {
                made->displayArea = true;
                made->transparency = 160;
                made->stacked = true;
                made->pen = QPen(Qt::NoPen);
            } else if (type == 3) {
                made->pen = QPen(Qt::NoPen);
                made->markers = true;
                made->valueLabels.visible = true;
            } else {
                c->set3D(true);
                if (isBarType(type)) made->barGap = 1.0;
            }
        }
    } else if (type == 10 && !hasDiagram) {
        made = newDiagram("KDChart::PieDiagram");
        c->setPrimaryType(10);
        c->replacePlane(true);
        c->setPrimaryDiagram(made);
        c->replaceDiagram(made);
        made->model = c->primaryModel();
        s.onPrimary = true;
        setupValueLabels(made, 10);
        c->set3D(true);
    }
    m_series.emplace(id, std::move(s));
    refresh(true);
    return id;
}

bool TZRGraphic::deleteSerie(int id) {
    if (m_series.erase(id) == 0) return false;
    // What the models hold of the other series moves: write everything again into empty models.
    m_clearModels = true;
    refresh(true);
    return true;
}

void TZRGraphic::addPoint(int id, const TChartPoint& point) {
    auto it = m_series.find(id);
    if (it == m_series.end()) return;
    it->second.points.push_back(point);
    it->second.colour = point.colour;
    m_dataMax = std::max(m_dataMax, point.value);
    m_dataMin = std::min(m_dataMin, point.value);
    refresh(true);
}

void TZRGraphic::set3D(bool on) {
    chartWidget()->set3D(on);
    refresh(true);
}

void TZRGraphic::refresh(bool rebuild) {
    if (rebuild) {
        // Only what changed is written; when a series' column moved, everything is written again.
        int c = 0;
        for (const auto& [id, s] : m_series) {
            if (s.written > 0 && s.column != c) m_clearModels = true;
            c += s.type == 10 ? int(s.points.size()) : 1;
        }
        this->rebuild(m_clearModels);
        m_clearModels = false;
    }
    chartWidget()->update();
}

void TZRGraphic::rebuild(bool full) {
    TKDChartWidget* chart = chartWidget();
    chart::Legend* legend = chart->legend();
    if (full) {
        chart->primaryModel()->clear();
        chart->secondaryModel()->clear();
        if (legend) {
            legend->texts.clear();
            legend->colours.clear();
        }
        for (const auto& d : chart->diagrams()) {
            d->cellBrushes.clear();
            d->cellPens.clear();
            d->columnBrushes.clear();
            d->columnPens.clear();
        }
        m_labels = std::make_shared<QStringList>();
        for (auto& [id, s] : m_series) s.written = 0;
    }
    int c = 0;
    for (auto& [id, s] : m_series) {
        s.column = c;
        if (s.type == 10) {
            QStandardItemModel* m = chart->primaryModel();
            chart::Diagram* d = chart->primaryDiagram();
            if (m->rowCount() == 0) m->insertRows(0, 1);
            for (size_t i = s.written; i < s.points.size(); ++i) {
                const TChartPoint& p = s.points[i];
                const int col = c + int(i);
                ensureColumn(m, col);
                m->setData(m->index(0, col), p.value, Qt::EditRole);
                if (d) d->cellBrushes.insert(chart::Diagram::cell(0, col), QBrush(colourOf(p.colour)));
                if (id == 1) m_labels->append(p.label);
                if (legend) {
                    legend->texts.insert(col, p.label);
                    legend->colours.insert(col, colourOf(p.colour));
                }
            }
            c += int(s.points.size());
            s.written = s.points.size();
            continue;
        }
        QStandardItemModel* m = s.onPrimary ? chart->primaryModel() : chart->secondaryModel();
        chart::Diagram* d = s.onPrimary ? chart->primaryDiagram() : chart->secondaryDiagram();
        ensureColumn(m, c);
        for (size_t r = s.written; r < s.points.size(); ++r) {
            ensureRow(m, int(r));
            m->setData(m->index(int(r), c), s.points[r].value, Qt::EditRole);
            if (id == 1) m_labels->append(s.points[r].label);
        }
        s.written = s.points.size();
        // Every point of the series takes the series' (last) colour: kept once per data set.
        const QColor colour = colourOf(s.colour);
        if (d) {
            d->columnBrushes.insert(c, QBrush(colour));
            if (s.type == 1 || s.type == 12) d->columnPens.insert(c, QPen(chart->is3D() ? QColor(Qt::black) : colour));
        }
        if (legend) {
            legend->texts.insert(id - 1, s.name);
            legend->colours.insert(id - 1, colour);
        }
        if (m_axisLabels && !m_labels->isEmpty() && d) {
            if (chart::Axis* bottom = d->axisAt(Position::Bottom)) {
                bottom->labels = m_labels;
                if (auto size = labelSizeForRows(m->rowCount())) bottom->fontSize = *size;
            }
        }
        if (s.type == 4) autoRange();
        ++c;
    }
}

void TZRGraphic::autoRange() {
    TKDChartWidget* chart = chartWidget();
    if (m_rangeFixed || chart->isPolar()) return;
    if (!(m_shownMin > m_dataMin || m_shownMax < m_dataMax)) return;
    m_shownMin = m_dataMin;
    m_shownMax = m_dataMax;
    chart->fitVerticalRange(m_shownMin, m_shownMax, 0.2);
}

void TZRGraphic::setTitle(const QString& title, const QString& subtitle, uint32_t colour, int alignment, bool bottom) {
    Position pos;
    switch (alignment) {
    case 1: pos = bottom ? Position::SouthWest : Position::NorthWest; break;
    case 2: pos = bottom ? Position::SouthEast : Position::NorthEast; break;
    case 3: pos = bottom ? Position::South : Position::North; break;
    default: pos = Position::Unknown;
    }
    chart::HeaderFooter h;
    h.position = pos;
    h.footer = bottom;
    h.colour = colourOf(colour);
    h.font = QFont(QStringLiteral("Helvetica"));
    h.font.setPointSizeF(8);
    auto& all = chartWidget()->headerFooters();
    all.erase(std::remove_if(all.begin(), all.end(), [&](const chart::HeaderFooter& o) { return o.position == pos && o.footer == bottom; }),
              all.end());
    h.text = title;
    all.push_back(h);
    h.text = subtitle;
    all.push_back(h);
    chartWidget()->update();
}

void TZRGraphic::setLegend(int position, uint32_t background, bool visible) {
    TKDChartWidget* chart = chartWidget();
    chart::Legend& l = chart->makeLegend();
    chart->setLegendVisible(visible);
    l.shown = visible;
    static const Position positions[] = {Position::Unknown, Position::North, Position::West, Position::South, Position::East};
    l.position = position >= 1 && position <= 4 ? positions[position] : Position::Unknown;
    l.orientation = Qt::Vertical;
    l.background = colourOf(background);
    chart->update();
}

void TZRGraphic::setAxisVisible(bool on) {
    m_axisLabels = on;
    TKDChartWidget* chart = chartWidget();
    if (!chart->isPolar() && !chart->diagrams().empty())
        for (const auto& a : chart->diagrams().front()->axes) {
            a->ticksShown = on;
            a->textVisible = on;
        }
    chart->verticalRange().gridVisible = on;
    chart->update();
}

void TZRGraphic::setRangeY(double a, double b, double step) {
    TKDChartWidget* chart = chartWidget();
    if (chart->isPolar()) return;
    chart::VerticalRange& r = chart->verticalRange();
    r.set = true;
    r.lower = std::min(a, b);
    r.upper = std::max(a, b);
    r.reversed = a > b;
    r.gridStep = step;
    m_rangeFixed = true;
}

bool TZRGraphic::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chartWidget()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* e = static_cast<QMouseEvent*>(event);
            const QPoint pos = e->position().toPoint();
            if (e->button() == Qt::RightButton) emit rclicked(pos.x(), pos.y());
            else if (e->button() == Qt::LeftButton) emit clicked();
        } else if (event->type() == QEvent::MouseButtonDblClick && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            emit dlbclicked();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- TChartWinHook ----

TChartWinHook::TChartWinHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    setTakesFocus(false);
}

TZRGraphic* TChartWinHook::graphic() const { return qobject_cast<TZRGraphic*>(m_widget.data()); }

QWidget* TChartWinHook::createWidget() { return new TZRGraphic(containerWidget()); }

void TChartWinHook::filterClicks(bool on) {
    TZRGraphic* g = graphic();
    if (!g) return;
    // installing twice would report a click twice
    g->chartWidget()->removeEventFilter(g);
    if (on) g->chartWidget()->installEventFilter(g);
}

void TChartWinHook::setServerMouseDown(bool on) {
    TObjectHook::setServerMouseDown(on);
    filterClicks(on);
}

std::pair<bool, QString> TChartWinHook::saveImage(const QString& name, const QByteArray& format) {
    TZRGraphic* g = graphic();
    // The name stays inside the temporary folder: no separators, no way up.
    if (!g || name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String("..")))
        return {false, QString()};
    const QString folder = QString::fromStdString(getTempDir(false));
    if (folder.isEmpty()) return {false, QString()};  // no private folder: nowhere safe to write
    const QString file = QDir(folder).filePath(name);
    const bool saved = g->chartWidget()->grab().save(file, format.isEmpty() ? nullptr : format.constData());
    QString windows = QDir::toNativeSeparators(folder);
    windows.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (!windows.endsWith(QLatin1Char('\\'))) windows += QLatin1Char('\\');
    return {saved, windows + name};
}

void TChartWinHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TZRGraphic* g = graphic();
    switch (message->code) {
    case MESSAGE_ZR_HASSRVCLICK::Code:
    case MESSAGE_ZR_HASSRVDBLCLICK::Code:
        filterClicks(true);
        TControlHook::ExecMessage(message);
        return;
    case MESSAGE_ZR_GRPL3D::Code:
        if (g) g->set3D(static_cast<MESSAGE_ZR_GRPL3D*>(message)->view3d);
        return;
    case MESSAGE_ZR_GRPZOOM::Code:
        if (g) g->chartArea()->zoomStep(static_cast<MESSAGE_ZR_GRPZOOM*>(message)->zoomAllowed);
        return;
    case MESSAGE_ZR_GRPADD::Code: {
        auto* m = static_cast<MESSAGE_ZR_GRPADD*>(message);
        if (g) g->addPoint(m->series, TChartPoint{m->value, toQString(m->label), m->date1, m->date2, m->color});
        return;
    }
    case MESSAGE_ZR_GRPAXISVISIBLE::Code:
        if (g) g->setAxisVisible(static_cast<MESSAGE_ZR_GRPAXISVISIBLE*>(message)->visible);
        return;
    case MESSAGE_ZR_GRPSETTITLE::Code: {
        auto* m = static_cast<MESSAGE_ZR_GRPSETTITLE*>(message);
        if (g) g->setTitle(toQString(m->title), toQString(m->text2), m->color, m->number, m->flag);
        return;
    }
    case MESSAGE_ZR_GRPSETMARGIN::Code: {
        auto* m = static_cast<MESSAGE_ZR_GRPSETMARGIN*>(message);
        // top, left, bottom, right on the wire
        if (g) {
            g->chartWidget()->setGlobalLeading(QMargins(m->margin2, m->margin1, m->margin4, m->margin3));
            g->chartWidget()->update();
        }
        return;
    }
    case MESSAGE_ZR_GRPSETLEGENPROP::Code: {
        auto* m = static_cast<MESSAGE_ZR_GRPSETLEGENPROP*>(message);
        if (g) g->setLegend(m->number1, m->color, m->flag);
        return;
    }
    case MESSAGE_ZR_GRPSETRANGEY::Code: {
        auto* m = static_cast<MESSAGE_ZR_GRPSETRANGEY*>(message);
        if (g) g->setRangeY(m->first, m->second, m->step);
        return;
    }
    case MESSAGE_ZR_GRPSAVETOIMAGE::Code: {
        auto* m = static_cast<MESSAGE_ZR_GRPSAVETOIMAGE*>(message);
        const auto [saved, path] = saveImage(toQString(m->fileName), toQString(m->format).toLatin1());
        m->saved = saved;
        m->path = fromQString(path);
        return;
    }
    case MESSAGE_ZR_GRPSAVETOBMP::Code: {
        auto* m = static_cast<MESSAGE_ZR_GRPSAVETOBMP*>(message);
        const QString name = toQString(m->fileName);
        // The suffix's format when the client writes it, else BMP.
        QByteArray format = QFileInfo(name).suffix().toLower().toLatin1();
        if (!QImageWriter::supportedImageFormats().contains(format)) format = "bmp";
        const auto [saved, path] = saveImage(name, format);
        m->saved = saved;
        m->path = fromQString(path);
        return;
    }
    case MESSAGE_ZR_GRPCREATESERIE::Code: {
        auto* m = static_cast<MESSAGE_ZR_GRPCREATESERIE*>(message);
        m->series = g ? g->createSerie(m->chartType, toQString(m->title)) : -1;
        return;
    }
    case MESSAGE_ZR_GRPDELSERIE::Code: {
        auto* m = static_cast<MESSAGE_ZR_GRPDELSERIE*>(message);
        m->removed = g && g->deleteSerie(m->series);
        return;
    }
    // Read and consumed; nothing changes.
    case MESSAGE_ZR_GRPSETGRADIENT::Code:
    case MESSAGE_ZR_GRPGANTTCONN::Code:
    case MESSAGE_ZR_GRPCHANGEROTATION::Code:
    case MESSAGE_ZR_GRPSCROLL::Code:
    case MESSAGE_ZR_GRPANIMATE::Code:
    case MESSAGE_ZR_GRPPAGEPOINTS::Code:
    case MESSAGE_ZR_GRPCHGPAGE::Code:
    case MESSAGE_ZR_GRPSETAXISPROP::Code: return;
    default: TControlHook::ExecMessage(message);
    }
}

void registerChartHooks() {
    // The chart is drawn by the charts plugin: without it no chart is built, as for any control whose
    // plugin is missing (the absence logged once).
    TComponentFactoryHook::registerCreator(
        MESSAGE_ZR_CREATEGRAPHIC::Code,
        [](uint16_t id, TObjectHook* parent, TTerminalMessageHook& session, TReceiveMessage&) -> TMessageHook* {
            if (!controlplugins::entry(controlplugins::Plugin::Charts, "lf_charts_draw")) return nullptr;
            return new TChartWinHook(id, parent, &session);
        });
    registerChartListMaker();
}
