#include "remote/controls/calendgrid.h"

#include "lib_base/qtext.h"
#include "remote/controls/calendar.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"

#include <QDateTime>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QToolTip>

#include <algorithm>
#include <array>

using namespace calendgrid;

namespace {

constexpr std::array<int, 12> kResolutions{1, 2, 3, 4, 5, 6, 10, 12, 15, 20, 30, 60};
constexpr std::array<int, 9> kZoomOffset{-12, -8, -4, 0, 4, 8, 12, 16, 20};
constexpr int kMinZoom = 1, kMaxZoom = 8;

// Pixel positions are worked out in 64 bits and clamped: far columns and rows must not wrap.
int clampPixel(int64_t v) { return int(std::clamp<int64_t>(v, -(int64_t(1) << 24), int64_t(1) << 24)); }

}  // namespace

// ---- geometry ----

Scale calendgrid::scaleFor(int n) {
    switch (n) {
    case 1:
    case 2: return {6, 1};
    case 3: return {4, 1};
    case 4: return {3, 1};
    case 5:
    case 6:
    case 10: return {2, 1};
    case 30: return {1, 2};
    default: return {1, 1};  // 12, 15, 20, 60
    }
}

int calendgrid::acceptedResolution(int n) {
    return std::find(kResolutions.begin(), kResolutions.end(), n) != kResolutions.end() ? n : 4;
}

int calendgrid::unitWidth(int baseWidth, int zoom) {
    const int level = std::clamp(zoom, 0, 8);
    int w = kZoomOffset[size_t(level)] + baseWidth;
    if (w <= 0) w = 2;
    if (w % 2 != 0) w += level < 5 ? -1 : 1;
    return w;
}

int calendgrid::labelStep(int unitWidth) {
    if (unitWidth < 4) return 8;
    if (unitWidth < 8) return 4;
    if (unitWidth < 18) return 2;
    return 1;
}

int calendgrid::columnWidth(int unitWidth, int resolution) { return std::max(1, unitWidth / std::max(1, resolution)); }

QString calendgrid::scaleText(int resolution) {
    const Scale s = scaleFor(resolution);
    if (s.k >= 2) return trText("1 Intervalo = %1 Pixels").arg(s.k);
    if (s.d == 1) return trText("1 Pixel = 1 Intervalo");
    return trText("1 Pixel = %1 Intervalos").arg(s.d);
}

QString calendgrid::headingText(int n, int timeUnit) {
    if (timeUnit == 0) return n == 60 ? trText("Intervalo de 1 minuto") : trText("Intervalo de %1 minutos").arg(60 / n);
    if (n == 24) return trText("Intervalo de 1 dia");
    // A resolution that does not divide the day's 24 hours gives its interval in minutes.
    if (24 % n == 0) return trText("Intervalo de %1 horas").arg(24 / n);
    return trText("Intervalo de %1 minutos").arg(1440 / n);
}

// ---- interval list ----

void TCalendGridIntervalList::add(std::unique_ptr<TCalendGridInterval> interval) {
    if (m_perRow[interval->row]++ == 0) ++rowCount;
    if (m_maxEndKnown) m_maxEnd = std::max(m_maxEnd, interval->end);
    items.push_back(std::move(interval));
}

bool TCalendGridIntervalList::remove(uint32_t row, uint32_t start) {
    const auto it = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i->row == row && i->start == start; });
    if (it == items.end()) return false;
    if (--m_perRow[row] == 0) {
        m_perRow.erase(row);
        --rowCount;
    }
    items.erase(it);
    m_maxEndKnown = false;
    return true;
}

void TCalendGridIntervalList::clear() {
    items.clear();
    m_perRow.clear();
    rowCount = 0;
    m_maxEnd = 0;
    m_maxEndKnown = true;
}

TCalendGridInterval* TCalendGridIntervalList::find(uint32_t row, uint32_t start) const {
    for (const auto& i : items)
        if (i->row == row && i->start == start) return i.get();
    return nullptr;
}

uint32_t TCalendGridIntervalList::maxEnd() const {
    if (!m_maxEndKnown) {
        m_maxEnd = 0;
        for (const auto& i : items) m_maxEnd = std::max(m_maxEnd, i->end);
        m_maxEndKnown = true;
    }
    return m_maxEnd;
}

// ---- left frame ----

TZRCalendGridLeftFrame::TZRCalendGridLeftFrame(TCalendGridIntervalList* list, QWidget* parent) : QWidget(parent), m_list(list) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    renewHeading();
}

void TZRCalendGridLeftFrame::renewHeading() {
    if (!m_customHeading) m_heading = headingText(m_resolution, m_timeUnit);
}

void TZRCalendGridLeftFrame::setFirstRow(uint32_t row) {
    m_firstRow = row;
    update();
}

void TZRCalendGridLeftFrame::setResolution(int resolution) {
    m_resolution = resolution;
    renewHeading();
    update();
}

void TZRCalendGridLeftFrame::setTimeUnit(int unit) {
    m_timeUnit = unit;
    renewHeading();
    update();
}

void TZRCalendGridLeftFrame::setTopMessage(const QString& text) {
    m_customHeading = true;
    m_heading = text;
    update();
}

void TZRCalendGridLeftFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRect band(0, 0, width(), kHeading - 1);
    p.fillRect(band, palette().button());
    p.setPen(palette().text().color());
    p.drawText(band, Qt::AlignCenter | Qt::TextWordWrap, m_heading);
    p.setPen(palette().dark().color());
    p.drawLine(0, kHeading - 1, width(), kHeading - 1);
    p.setPen(palette().text().color());
    for (const auto& i : m_list->items) {
        if (i->title.isEmpty() || i->row < m_firstRow) continue;
        const int64_t top = 66 + int64_t(kRow) * (i->row - m_firstRow);
        if (top >= height()) continue;
        p.drawText(QRect(1, int(top), std::max(0, width() - 2), kRow), Qt::AlignLeft | Qt::AlignVCenter, i->title);
    }
}

void TZRCalendGridLeftFrame::mousePressEvent(QMouseEvent* event) {
    const QPoint at = parentWidget() ? mapTo(parentWidget(), event->position().toPoint()) : event->position().toPoint();
    if (event->button() == Qt::LeftButton) emit lclicked(at.x(), at.y());
    else if (event->button() == Qt::RightButton) emit rclicked(at.x(), at.y());
}

// ---- right frame ----

TZRCalendGridRightFrame::TZRCalendGridRightFrame(TCalendGridIntervalList* list, QWidget* parent)
    : QWidget(parent), m_list(list), m_startDate(QDate::currentDate()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
}

void TZRCalendGridRightFrame::setResolution(int resolution) {
    m_resolution = resolution;
    m_scale = scaleFor(resolution);
    m_baseWidth = resolution * m_scale.k / m_scale.d;
    emit needUpdateScrolls();
}

void TZRCalendGridRightFrame::setZoom(int level) {
    if (level < kMinZoom || level > kMaxZoom) return;
    m_zoom = level;
    emit needUpdateScrolls();
    update();
}

void TZRCalendGridRightFrame::setTimeUnit(int unit) {
    m_timeUnit = unit;
    m_heading = QImage();
    update();
}

void TZRCalendGridRightFrame::setStartDate(const QDate& date) {
    m_startDate = date;
    m_heading = QImage();
    update();
}

QRect TZRCalendGridRightFrame::cellRect(uint32_t row, uint32_t col) const {
    const int cw = columnWidth();
    return QRect(clampPixel(int64_t(cw) * (int64_t(col) - m_firstCol)), clampPixel(kHeading + int64_t(kRow) * (int64_t(row) - m_firstRow)), cw,
                 kRow);
}

bool TZRCalendGridRightFrame::cellVisible(uint32_t row, uint32_t col) const {
    if (row < m_firstRow || col < m_firstCol) return false;
    return QRect(QPoint(0, kHeading), QPoint(width() - 1, height() - 1)).contains(cellRect(row, col));
}

void TZRCalendGridRightFrame::setFirstRow(uint32_t row) {
    m_firstRow = row;
    if (!cellVisible(m_cursor.row, m_cursor.col)) m_cursor.row = row;
    emit rowChanged(row);
    update();
}

void TZRCalendGridRightFrame::setFirstColumn(uint32_t col) {
    if (m_settingColumn) return;
    m_settingColumn = true;
    m_firstCol = col;
    if (!cellVisible(m_cursor.row, m_cursor.col)) {
        if (m_cursor.col < col) ++m_cursor.col;
        else if (m_cursor.col > 0) --m_cursor.col;
        m_firstCol = m_cursor.col;
    }
    emit colChanged(m_firstCol);
    update();
    m_settingColumn = false;
}

void TZRCalendGridRightFrame::setCursorRow(uint32_t row) {
    if (row == m_cursor.row || row > m_rowCount) return;
    const int64_t diff = int64_t(row) - m_cursor.row;
    m_cursor.row = row;
    if (cellVisible(m_cursor.row, m_cursor.col)) update();
    else setFirstRow(uint32_t(std::max<int64_t>(0, int64_t(m_firstRow) + diff)));
}

void TZRCalendGridRightFrame::setCursorColumn(uint32_t col) {
    if (col == m_cursor.col || col > m_colCount) return;
    const int64_t diff = int64_t(col) - m_cursor.col;
    m_cursor.col = col;
    if (cellVisible(m_cursor.row, m_cursor.col)) update();
    else setFirstColumn(uint32_t(std::max<int64_t>(0, int64_t(m_firstCol) + diff)));
}

const QImage& TZRCalendGridRightFrame::heading() {
    const HeadingInputs now{m_firstCol, width(), m_resolution, m_zoom, m_timeUnit, m_startDate};
    if (m_heading.isNull() || !(now == m_headingFor)) {
        m_heading = QImage(std::max(1, width()), kHeading, QImage::Format_ARGB32_Premultiplied);
        drawHeading(m_heading);
        m_headingFor = now;
        ++m_headingDraws;
    }
    return m_heading;
}

void TZRCalendGridRightFrame::drawHeading(QImage& image) const {
    static const char* const weekdays[] = {"Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado", "Domingo"};
    static const char* const months[] = {"Janeiro", "Fevereiro", "Março", "Abril",    "Maio",     "Junho",
                                         "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
    QPainter p(&image);
    const int w = image.width();
    p.fillRect(image.rect(), palette().button());
    p.setFont(font());
    const QColor text = palette().text().color(), dark = palette().dark().color();
    const int uw = unitWidth(), cw = columnWidth(), n = m_resolution, step = labelStep();
    const int64_t shift = int64_t(m_firstCol) * cw;
    QFont small(QStringLiteral("Arial"));
    small.setPointSize(7);
    const QFontMetrics smallMetrics(small);
    auto label = [&](int x, int value) {
        const QString s = QString::number(value);
        p.setFont(small);
        p.setPen(text);
        p.drawText(x - smallMetrics.horizontalAdvance(s) / 2, 45, s);
    };
    auto box = [&](int64_t x, int64_t span, const QString& s, const QColor& colour) {
        p.setFont(font());
        p.setPen(colour);
        p.drawText(QRect(clampPixel(x), 0, int(std::min<int64_t>(span - 1, w)), 45), Qt::AlignCenter | Qt::TextWordWrap, s);
    };
    if (m_timeUnit == 0) {
        const int64_t day = 24 * int64_t(uw);
        for (int64_t i = shift / day; i * day - shift < w; ++i) {
            const QDate date = m_startDate.addDays(i);
            const bool weekend = date.dayOfWeek() >= 6;
            box(i * day - shift, day, trText(weekdays[date.dayOfWeek() - 1]) + QLatin1Char(' ') + date.toString(QStringLiteral("dd/MM/yyyy")),
                weekend ? QColor(Qt::red) : text);
        }
        uint32_t c = m_firstCol;
        for (int x = 0; x < w; x += cw, ++c) {
            int top = 55;
            if (c % uint32_t(n) == 0) {
                const uint32_t u = c / uint32_t(n);
                top = u % 24 == 0 ? 0 : 50;
                if (top == 50 && u % uint32_t(step) == 0) label(x, int(u > 24 ? u % 24 : u));
            }
            p.setPen(dark);
            p.drawLine(x, top, x, kHeading);
        }
    } else {
        int64_t monthX = -shift;  // left edge of month i
        int64_t firstQ = 0;       // the column number of month i's first column
        for (int i = 0; monthX < w; ++i) {
            const QDate date = m_startDate.addMonths(i);
            const int days = date.daysInMonth();
            const int64_t span = int64_t(uw) * days;
            if (monthX + span > 0)
                box(monthX, span, trText(months[date.month() - 1]) + QStringLiteral(" / ") + QString::number(date.year()).rightJustified(4, QLatin1Char('0')),
                    text);
            const int64_t columns = int64_t(days) * n;
            const int64_t from = std::max<int64_t>(firstQ, m_firstCol);
            for (int64_t q = from; q < firstQ + columns; ++q) {
                const int64_t x = (q - m_firstCol) * cw;
                if (x >= w) break;
                const int64_t j = q - firstQ;
                int top = j == 0 ? 0 : (j % n != 0 ? 55 : 50);
                if (top == 50 && j % n == 0 && (j / n) % step == 0) label(int(x), int(j / n));
                p.setPen(dark);
                p.drawLine(int(x), top, int(x), kHeading);
            }
            monthX += span;
            firstQ += columns;
        }
    }
}

void TZRCalendGridRightFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height(), cw = columnWidth(), uw = unitWidth();
    // Every painted part is kept out of the empty fill, which never overdraws a bar. The bars of
    // a row share their band, so the row's x spans say what is left of it; a region subtracting
    // bar by bar grows too slowly with hundreds of visible bars.
    const int bands = std::max(0, (h - kHeading + kRow - 1) / kRow);
    std::vector<std::vector<std::pair<int, int>>> spans(static_cast<size_t>(bands));
    // 1. the bars
    p.setPen(palette().text().color());
    for (const auto& i : m_list->items) {
        i->painted = QRect(QPoint(0, 0), QPoint(-2, -2));
        if (i->row < m_firstRow) continue;
        const int64_t band = int64_t(i->row) - m_firstRow;
        const int64_t top = 68 + int64_t(kRow) * band;
        const int64_t left = (int64_t(i->start) - m_firstCol) * cw;
        const int64_t right = left + (int64_t(i->end) - i->start) * uw / m_resolution - 1;
        if (top >= h || band >= bands || right < 0 || left >= w) continue;
        const QRect bar(QPoint(clampPixel(std::max<int64_t>(left, -1)), int(top)), QPoint(clampPixel(std::min<int64_t>(right, w)), int(top) + kBar - 1));
        p.fillRect(bar, i->colour);
        p.drawRect(bar.adjusted(0, 0, -1, -1));
        i->painted = bar;
        spans[size_t(band)].emplace_back(bar.left(), bar.right());
    }
    // 2. the heading
    p.drawImage(0, 0, heading());
    p.setPen(palette().dark().color());
    p.drawLine(0, kHeading, w, kHeading);
    // 3. the rest: above and below each row's bars whole, beside them the gaps
    for (int k = 0; k < bands; ++k) {
        const int top = kHeading + kRow * k, barTop = top + 3;
        const int from = k == 0 ? kHeading + 1 : top;
        if (barTop > from) p.fillRect(QRect(0, from, w, barTop - from), m_empty);
        p.fillRect(QRect(0, barTop + kBar, w, kRow - 3 - kBar), m_empty);
        auto& row = spans[size_t(k)];
        std::sort(row.begin(), row.end());
        int x = 0;
        for (const auto& [l, r] : row) {
            if (l > x) p.fillRect(QRect(x, barTop, l - x, kBar), m_empty);
            x = std::max(x, r + 1);
        }
        if (x < w) p.fillRect(QRect(x, barTop, w - x, kBar), m_empty);
    }
    // 4. the cursor
    if (hasFocus() && m_cursor.row >= m_firstRow) {
        p.setPen(palette().text().color());
        p.drawRect(cellRect(m_cursor.row, m_cursor.col).adjusted(0, 0, -1, -1));
    }
}

// The cursor's keys and the zoom's are the grid's; every other key (Escape, Return, a letter) goes
// on to the form, whose Escape closes it and whose Return presses its default button.
void TZRCalendGridRightFrame::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Home: setCursorColumn(0); break;
    case Qt::Key_End: setCursorColumn(m_colCount - 1); break;
    case Qt::Key_Left:
        if (m_cursor.col > 0) setCursorColumn(m_cursor.col - 1);
        break;
    case Qt::Key_Right: setCursorColumn(m_cursor.col + 1); break;
    case Qt::Key_Up:
        if (m_cursor.row > 0) setCursorRow(m_cursor.row - 1);
        break;
    case Qt::Key_Down: setCursorRow(m_cursor.row + 1); break;
    case Qt::Key_Plus:
    case Qt::Key_Minus:
        if (!ctrl) {
            QWidget::keyPressEvent(event);
            return;
        }
        setZoom(m_zoom + (event->key() == Qt::Key_Plus ? 1 : -1));
        break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void TZRCalendGridRightFrame::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    if (pos.y() >= 66) setCursorRow(m_firstRow + uint32_t((pos.y() - 66) / kRow));
    if (pos.x() >= 0) setCursorColumn(m_firstCol + uint32_t(pos.x() / columnWidth()));
    const QPoint at = parentWidget() ? mapTo(parentWidget(), pos) : pos;
    if (event->button() == Qt::LeftButton) emit lclicked(at.x(), at.y());
    else if (event->button() == Qt::RightButton) emit rclicked(at.x(), at.y());
}

bool TZRCalendGridRightFrame::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const QPoint pos = static_cast<QHelpEvent*>(event)->pos();
        const auto it = std::find_if(m_list->items.begin(), m_list->items.end(), [&](const auto& i) { return i->painted.contains(pos); });
        // Away from every bar the frame shows no tip rather than the last bar's.
        setToolTip(it == m_list->items.end() ? QString() : (*it)->hint);
    }
    return QWidget::event(event);
}

// ---- grid ----

ZrCalendGrid::ZrCalendGrid(QWidget* parent) : QFrame(parent), m_list(std::make_unique<TCalendGridIntervalList>()) {
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(frameWidth(), frameWidth(), frameWidth(), frameWidth());
    layout->setSpacing(0);
    layout->setRowStretch(0, 1);
    layout->setColumnStretch(0, 1);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setHandleWidth(2);
    m_splitter->setBackgroundRole(QPalette::Dark);
    m_splitter->setAutoFillBackground(true);
    m_left = new TZRCalendGridLeftFrame(m_list.get(), m_splitter);
    m_right = new TZRCalendGridRightFrame(m_list.get(), m_splitter);
    m_splitter->addWidget(m_left);
    m_splitter->addWidget(m_right);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_vbar->hide();
    layout->addWidget(m_splitter, 0, 0);
    layout->addWidget(m_hbar, 1, 0);
    layout->addWidget(m_vbar, 0, 1);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_right);
    m_right->installEventFilter(this);

    connect(m_hbar, &QScrollBar::valueChanged, this, &ZrCalendGrid::valueChanged);
    connect(m_vbar, &QScrollBar::valueChanged, this, &ZrCalendGrid::valueChanged);
    connect(m_left, &TZRCalendGridLeftFrame::lclicked, this, &ZrCalendGrid::_lclicked);
    connect(m_left, &TZRCalendGridLeftFrame::rclicked, this, &ZrCalendGrid::_rclicked);
    connect(m_right, &TZRCalendGridRightFrame::lclicked, this, &ZrCalendGrid::_lclicked);
    connect(m_right, &TZRCalendGridRightFrame::rclicked, this, &ZrCalendGrid::_rclicked);
    connect(m_right, &TZRCalendGridRightFrame::rowChanged, this, &ZrCalendGrid::rowChanged);
    connect(m_right, &TZRCalendGridRightFrame::colChanged, this, &ZrCalendGrid::colChanged);
    connect(m_right, &TZRCalendGridRightFrame::needUpdateScrolls, this, &ZrCalendGrid::adjustScrolls);
}

ZrCalendGrid::~ZrCalendGrid() {
    // The frames point at the list: they go before it.
    delete m_splitter;
}

void ZrCalendGrid::refresh() {
    m_left->update();
    m_right->update();
    adjustScrolls();
}

void ZrCalendGrid::addInterval(const QString& title, uint32_t row, uint32_t start, uint32_t end, const QColor& colour, const QString& hint) {
    if (start >= end) return;
    auto interval = std::make_unique<TCalendGridInterval>();
    interval->row = row;
    interval->start = start;
    interval->end = end;
    interval->title = title;
    interval->hint = hint;
    interval->colour = colour;
    m_list->add(std::move(interval));
    // A title wider than the title column widens it; the time axis keeps its right edge. The three
    // pixels are the title box's margins.
    const int needed = title.isEmpty() ? 0 : QFontMetrics(font()).horizontalAdvance(title) + 3;
    if (needed > m_left->width()) {
        const QList<int> sizes = m_splitter->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        m_splitter->setSizes({needed, std::max(0, total - needed)});
        m_left->resize(needed, m_left->height());
    }
    refresh();
}

bool ZrCalendGrid::setIntervalColor(uint32_t row, uint32_t start, const QColor& colour) {
    TCalendGridInterval* i = m_list->find(row, start);
    if (!i) return false;
    i->colour = colour;
    m_right->update();
    return true;
}

bool ZrCalendGrid::moveInterval(uint32_t row, uint32_t start, uint32_t newStart, uint32_t newEnd) {
    TCalendGridInterval* i = m_list->find(row, start);
    if (!i || newStart >= newEnd) return false;
    i->start = newStart;
    i->end = newEnd;
    m_list->endsChanged();
    m_right->update();
    return true;
}

bool ZrCalendGrid::removeInterval(uint32_t row, uint32_t start) {
    if (!m_list->remove(row, start)) return false;
    refresh();
    return true;
}

QString ZrCalendGrid::intervalText(uint32_t row, uint32_t start) const {
    const TCalendGridInterval* i = m_list->find(row, start);
    if (!i) return {};
    // A column is 60 / n minutes of an hour unit, or 1440 / n minutes of a day unit.
    const int64_t unitMinutes = m_right->timeUnit() == 1 ? 1440 : 60;
    const int n = m_right->resolution();
    const QDateTime origin(m_right->startDate(), QTime(0, 0));
    const auto at = [&](uint32_t c) {
        return origin.addSecs(int64_t(c) * unitMinutes / n * 60).toString(QStringLiteral("dd/MM/yy hh:mm"));
    };
    return at(i->start) + QStringLiteral(" - ") + at(i->end) + QStringLiteral(" - ") + i->hint;
}

void ZrCalendGrid::clearIntervals() {
    m_list->clear();
    refresh();
}

void ZrCalendGrid::setResolution(int resolution) {
    const int n = acceptedResolution(resolution);
    m_right->setResolution(n);
    m_left->setResolution(n);
    refresh();
}

void ZrCalendGrid::setZoom(int level) { m_right->setZoom(level); }

void ZrCalendGrid::setTimeUnit(int unit) {
    m_right->setTimeUnit(unit);
    m_left->setTimeUnit(unit);
    refresh();
}

void ZrCalendGrid::setStartDate(const QDate& date) {
    if (date.isValid()) m_right->setStartDate(date);
}

void ZrCalendGrid::setDefaultColor(const QColor& colour) {
    m_right->setEmptyColour(colour);
    refresh();
}

void ZrCalendGrid::setTopMessage(const QString& text) { m_left->setTopMessage(text); }

QString ZrCalendGrid::scaleText() const { return calendgrid::scaleText(m_right->resolution()); }

const TCalendGridInterval* ZrCalendGrid::cursorInterval() const {
    const TCalendGridCursor& c = m_right->cursor();
    for (const auto& i : m_list->items)
        if (i->row == c.row && i->start <= c.col && c.col < i->end) return i.get();
    return nullptr;
}

int64_t ZrCalendGrid::cursorIntervalStart() const {
    const TCalendGridInterval* i = cursorInterval();
    return i ? int64_t(i->start) : -1;
}

int64_t ZrCalendGrid::cursorIntervalEnd() const {
    const TCalendGridInterval* i = cursorInterval();
    return i ? int64_t(i->end) : -1;
}

void ZrCalendGrid::goInterval(bool next) {
    if (!isEnabled()) return;
    if (!m_right->hasFocus()) m_right->setFocus(Qt::OtherFocusReason);
    const TCalendGridCursor& c = m_right->cursor();
    int64_t best = -1;
    for (const auto& i : m_list->items) {
        if (i->row != c.row) continue;
        if (next && i->start > c.col && (best < 0 || i->start < best)) best = i->start;
        if (!next && i->start < c.col && (best < 0 || i->start > best)) best = i->start;
    }
    if (best >= 0) m_right->setCursorColumn(uint32_t(best));
}

void ZrCalendGrid::goNextInterval() { goInterval(true); }

void ZrCalendGrid::goPrevInterval() { goInterval(false); }

void ZrCalendGrid::valueChanged(int value) {
    const uint32_t v = uint32_t(std::max(0, value));
    if (sender() == m_vbar) {
        m_left->setFirstRow(v);
        m_right->setFirstRow(v);
    } else if (sender() == m_hbar) {
        // The bar follows the first column the frame settles on (colChanged).
        m_right->setFirstColumn(v);
    }
}

void ZrCalendGrid::rowChanged(uint row) {
    m_left->setFirstRow(row);
    m_vbar->setValue(int(std::min<uint>(row, uint(INT32_MAX))));
}

void ZrCalendGrid::colChanged(uint col) { m_hbar->setValue(int(std::min<uint>(col, uint(INT32_MAX)))); }

void ZrCalendGrid::_lclicked(int x, int y) { emit lclicked(x, y); }

void ZrCalendGrid::_rclicked(int x, int y) { emit rclicked(x, y); }

void ZrCalendGrid::adjustScrolls() {
    const int uw = m_right->unitWidth(), n = m_right->resolution();
    const uint32_t visible = uint32_t(m_right->width() / uw / n);
    const uint32_t columns = std::max(m_list->maxEnd(), visible);
    const int64_t wide = int64_t(uw) * columns;
    if (wide > width()) {
        m_hbar->setRange(0, int(std::min<int64_t>(int64_t(columns) - 1, INT32_MAX)));
        m_hbar->show();
    } else {
        m_hbar->hide();
    }
    const uint32_t rows = m_list->rowCount;
    m_right->setCounts(columns, rows);
    if (int64_t(kRow) * rows + 82 > height()) {
        m_vbar->setRange(0, int(std::min<int64_t>(int64_t(rows) - 1, INT32_MAX)));
        m_vbar->show();
    } else {
        m_vbar->hide();
    }
}

void ZrCalendGrid::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    if (!event->oldSize().isValid()) {
        const int w = event->size().width();
        const int left = std::min(m_left->width(), w / 2);
        m_splitter->setSizes({left, w - left});
    }
    adjustScrolls();
}

bool ZrCalendGrid::eventFilter(QObject* watched, QEvent* event) {
    // The time axis holds the focus for the grid: its focus changes are the grid's.
    if (watched == m_right && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        auto* e = static_cast<QFocusEvent*>(event);
        if (e->gotFocus() && focusInReported(e->reason())) emit onFocusChanged(true, TFocusEventReason(e->reason()));
        if (e->lostFocus() && focusOutReported(e->reason())) emit onFocusChanged(false, TFocusEventReason(e->reason()));
        m_right->update();
    }
    return QFrame::eventFilter(watched, event);
}

// ---- hook ----

namespace {

// Rows and columns come 1-based; 0 and below name nothing.
bool fromWire(int32_t value, uint32_t& out) {
    if (value < 1) return false;
    out = uint32_t(value) - 1;
    return true;
}

}  // namespace

TZRCalendGridHook::TZRCalendGridHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TControlHook(id, window, session) {}

ZrCalendGrid* TZRCalendGridHook::grid() const { return qobject_cast<ZrCalendGrid*>(m_widget.data()); }

QWidget* TZRCalendGridHook::createWidget() { return new ZrCalendGrid(containerWidget()); }

void TZRCalendGridHook::setHasSrvClick(bool on) {
    ZrCalendGrid* g = grid();
    if (!g) return;
    disconnect(g, &ZrCalendGrid::lclicked, this, &TObjectHook::lclick);
    if (on) connect(g, &ZrCalendGrid::lclicked, this, &TObjectHook::lclick);
    g->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TZRCalendGridHook::ExecMessage(TReceiveMessage* message) {
    ZrCalendGrid* g = grid();
    uint32_t row = 0, col = 0, a = 0, b = 0;
    switch (message->code) {
    case MESSAGE_ZR_SETCALENDDATEINI::Code:
        if (g) g->setStartDate(dateFromSerial(static_cast<MESSAGE_ZR_SETCALENDDATEINI*>(message)->firstDate));
        break;
    case MESSAGE_ZR_CALENDSETARRAY::Code: {
        auto* m = static_cast<MESSAGE_ZR_CALENDSETARRAY*>(message);
        // The end column is exclusive on the wire as here.
        if (g && fromWire(m->row, row) && fromWire(m->firstInterval, a) && fromWire(m->lastInterval, b))
            g->addInterval(toQString(m->key), row, a, b, protocolColorToQColor(m->color), toQString(m->text));
        break;
    }
    case MESSAGE_ZR_CALENDGOTOINTER::Code:
    case MESSAGE_ZR_CALENDFILLALL::Code: break;  // read and ignored
    case MESSAGE_ZR_SETCALENDDEFCOLOR::Code:
        if (g) g->setDefaultColor(protocolColorToQColor(static_cast<MESSAGE_ZR_SETCALENDDEFCOLOR*>(message)->color));
        break;
    case MESSAGE_ZR_SETCALENDRESOL::Code:
        if (g) g->setResolution(static_cast<MESSAGE_ZR_SETCALENDRESOL*>(message)->resolution);
        break;
    case MESSAGE_ZR_CALENDCHZOOM::Code:
        if (g) g->setZoom(static_cast<MESSAGE_ZR_CALENDCHZOOM*>(message)->zoom);
        break;
    case MESSAGE_ZR_CALENDGONEXT::Code:
        if (g) g->goNextInterval();
        break;
    case MESSAGE_ZR_CALENDGOPREV::Code:
        if (g) g->goPrevInterval();
        break;
    case MESSAGE_ZR_CALENDCHTOPMSG::Code:
        if (g) g->setTopMessage(toQString(static_cast<MESSAGE_ZR_CALENDCHTOPMSG*>(message)->title));
        break;
    case MESSAGE_ZR_CALENDRESET::Code:
        if (g) g->clearIntervals();
        break;
    case MESSAGE_ZR_CALENDSETTIMEUNIT::Code:
        if (g) g->setTimeUnit(static_cast<MESSAGE_ZR_CALENDSETTIMEUNIT*>(message)->timeUnit);
        break;
    case MESSAGE_ZR_CALENDCHGCOLOR::Code: {
        auto* m = static_cast<MESSAGE_ZR_CALENDCHGCOLOR*>(message);
        m->changed = g && fromWire(m->row, row) && fromWire(m->block, col) && g->setIntervalColor(row, col, protocolColorToQColor(m->color));
        break;
    }
    case MESSAGE_ZR_CALENDCHGPOS::Code: {
        // The fields are the row, the start column, the new start and the new end column.
        auto* m = static_cast<MESSAGE_ZR_CALENDCHGPOS*>(message);
        m->moved = g && fromWire(m->row, row) && fromWire(m->block, col) && fromWire(m->newRow, a) && fromWire(m->newFirstInterval, b) &&
                   g->moveInterval(row, col, a, b);
        break;
    }
    case MESSAGE_ZR_CALENDDELETE::Code: {
        auto* m = static_cast<MESSAGE_ZR_CALENDDELETE*>(message);
        m->deleted = g && fromWire(m->row, row) && fromWire(m->block, col) && g->removeInterval(row, col);
        break;
    }
    case MESSAGE_ZR_CALENDGETTIME::Code: {
        auto* m = static_cast<MESSAGE_ZR_CALENDGETTIME*>(message);
        const QString text = g && fromWire(m->row, row) && fromWire(m->interval, col) ? g->intervalText(row, col) : QString();
        m->time = fromQString(text);
        break;
    }
    case MESSAGE_ZR_CALENDGETESC::Code:
        static_cast<MESSAGE_ZR_CALENDGETESC*>(message)->selection = fromQString(g ? g->scaleText() : QString());
        break;
    case MESSAGE_ZR_CALENDGETFIM::Code:
        static_cast<MESSAGE_ZR_CALENDGETFIM*>(message)->lastInterval = g ? int32_t(g->cursorIntervalEnd() + 1) : 0;
        break;
    case MESSAGE_ZR_CALENDGETINIT::Code:
        static_cast<MESSAGE_ZR_CALENDGETINIT*>(message)->firstInterval = g ? int32_t(g->cursorIntervalStart() + 1) : 0;
        break;
    case MESSAGE_ZR_CALENDGETLINE::Code:
        static_cast<MESSAGE_ZR_CALENDGETLINE*>(message)->row = g ? int32_t(g->cursorRow() + 1) : 0;
        break;
    default: TControlHook::ExecMessage(message); break;
    }
}

void registerCalendGridHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATECALENDGRID::Code, hookCreator<TZRCalendGridHook>());
}
