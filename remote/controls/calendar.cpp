#include "remote/controls/calendar.h"

#include "remote/controls/waitsend.h"
#include "lib_base/appseam.h"
#include "lib_base/buildvariant.h"
#include "lib_base/datefunc.h"
#include "lib_base/qtext.h"
#include "remote/app/uilocale.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCharFormat>

namespace {

constexpr int kHeaderWidth = 278;
constexpr int kHeaderHeight = 22;

QString hexColour(const QColor& c) { return c.name(QColor::HexRgb); }

// The session's dates count from the second day zero while the program language is 2.
bool secondDayZero() { return programLanguage() == 2; }

}  // namespace

QDate dateFromSerial(double serial) {
    int y = 0, m = 0, d = 0;
    if (!decodeDate(serial, y, m, d, secondDayZero())) return {};
    return QDate(y, m, d);
}

double serialFromDate(const QDate& date, int pivot) {
    if (!date.isValid()) return 0;
    return encodeDate(date.year(), date.month(), date.day(), pivot, secondDayZero());
}

// ---- header button ----

TCalendarButton::TCalendarButton(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFixedSize(20, 20);
    setAlignment(Qt::AlignCenter);
    setColors(Qt::black, Qt::white, Qt::white);
    updateCursorShape();
}

void TCalendarButton::setColors(const QColor& text, const QColor& border, const QColor& background, bool noBorder) {
    setStyleSheet(noBorder ? QStringLiteral("color: %1; border: none; background-color: %2;").arg(hexColour(text), hexColour(background))
                           : QStringLiteral("color: %1; border: 1px solid %2; background-color: %3;")
                                 .arg(hexColour(text), hexColour(border), hexColour(background)));
}

void TCalendarButton::updateCursorShape() { setCursor(isClickable() ? Qt::PointingHandCursor : Qt::ArrowCursor); }

void TCalendarButton::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && isClickable()) emit clicked(this);
}

// ---- header ----

TCalendarHeader::TCalendarHeader(const QDate& date, QWidget* parent) : THBox(parent), m_date(date) {
    for (const char* name : {"Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho", "Julho", "Agosto", "Setembro",
                             "Outubro", "Novembro", "Dezembro"})
        m_months << trText(name);
    setFixedSize(kHeaderWidth, kHeaderHeight);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    boxLayout()->setContentsMargins(0, 0, 0, 0);
    boxLayout()->setSpacing(0);
    // Children join the box in creation order: left to right.
    auto button = [this](const char* text, const char* tip) {
        auto* b = new TCalendarButton(QString::fromLatin1(text), this);
        b->setToolTip(trText(tip));
        connect(b, &TCalendarButton::clicked, this, &TCalendarHeader::onClick);
        return b;
    };
    m_buttons[0] = button("<<", "voltar ano");
    m_buttons[1] = button("< ", "voltar mês");
    m_label = new QLabel(this);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setStyleSheet(QStringLiteral("QLabel{border: none; color: black;}"));
    m_buttons[2] = button(" >", "avança mês");
    m_buttons[3] = button(">>", "avança ano");
    setDate(date);
}

QString TCalendarHeader::labelText() const {
    if (!m_date.isValid()) return {};
    return QStringLiteral("%1 / %2").arg(m_months.at(m_date.month() - 1)).arg(m_date.year(), 4, 10, QLatin1Char('0'));
}

void TCalendarHeader::setDate(const QDate& date) {
    m_date = date;
    m_label->setText(labelText());
}

void TCalendarHeader::onClick(TCalendarButton* button) {
    if (!m_date.isValid()) return;
    static constexpr int years[] = {-1, 0, 0, 1}, months[] = {0, -1, 1, 0};
    for (int i = 0; i < 4; ++i)
        if (m_buttons[size_t(i)] == button) {
            setDate(m_date.addYears(years[i]).addMonths(months[i]));
            emit dateChanged(m_date);
            return;
        }
}

// ---- calendar ----

ZrCalendEx::ZrCalendEx(QWidget* parent) : QCalendarWidget(parent) {
    m_weekdayColors.fill(Qt::black);
    // The day names beside the header's month names, in the same language.
    applyInterfaceLanguage(this);
    const QDate today = QDate::currentDate();
    m_navigationBar = findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    if (m_navigationBar) {
        m_panel = new QWidget(m_navigationBar);
        m_panel->setAttribute(Qt::WA_StyledBackground);
        m_panel->setStyleSheet(QStringLiteral("QWidget{background-color: white; border: 1px solid black;}"));
        m_panel->setGeometry(0, 0, kHeaderWidth, m_navigationBar->height());
        m_header = new TCalendarHeader(today, m_panel);
        m_navigationBar->installEventFilter(this);
    } else {
        m_header = new TCalendarHeader(today, this);
        m_header->hide();
    }
    connect(m_header, &TCalendarHeader::dateChanged, this, &ZrCalendEx::headerChangedDate);
    setDate(today);
    setDateEditEnabled(false);
    setFocusPolicy(Qt::NoFocus);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    setStyleSheet(QStringLiteral("#qt_calendar_calendarview{border: 1px solid black;}"));
    QTextCharFormat black;
    black.setForeground(Qt::black);
    setWeekdayTextFormat(Qt::Saturday, black);
    setWeekdayTextFormat(Qt::Sunday, black);
    connect(this, &QCalendarWidget::clicked, this, &ZrCalendEx::slot_clicked);
    // In the earlier build a double click (or Return) on a day is one more click: the server never
    // hears of it.
    if (isEarlierBuild()) connect(this, &QCalendarWidget::activated, this, &ZrCalendEx::slot_clicked);
    else connect(this, &QCalendarWidget::activated, this, &ZrCalendEx::slot_dblclicked);
}

bool ZrCalendEx::eventFilter(QObject* watched, QEvent* event) {
    // The panel follows the bar's height, which the toolkit sets when it lays the calendar out.
    if (watched == m_navigationBar && event->type() == QEvent::Resize && m_panel) {
        m_panel->setGeometry(0, 0, kHeaderWidth, m_navigationBar->height());
        m_header->move(0, std::max(0, (m_navigationBar->height() - kHeaderHeight) / 2));
        m_panel->raise();
    }
    return QCalendarWidget::eventFilter(watched, event);
}

void ZrCalendEx::limitToMonth(const QDate& date) {
    const QDate first(date.year(), date.month(), 1);
    setDateRange(first, first.addDays(date.daysInMonth() - 1));
}

void ZrCalendEx::setDate(const QDate& date) {
    if (!date.isValid()) return;
    const QSignalBlocker quiet(this);
    m_initial = m_current = date;
    limitToMonth(date);
    setSelectedDate(date);
    setCurrentPage(date.year(), date.month());
    m_header->setDate(date);
    if (!m_selection.contains(date)) m_selection.append(date);
    update();
}

void ZrCalendEx::setMultiSelection(bool on) {
    m_multi = on;
    if (!on) m_selection.clear();
    updateCells();
}

void ZrCalendEx::setDayColors(int day, const QColor& text, const QColor& border) {
    m_dayColors[day] = {text, border};
    updateCells();
}

void ZrCalendEx::removeDayColors(int day) {
    if (m_dayColors.erase(day)) updateCells();
}

void ZrCalendEx::clearDayColors() {
    m_dayColors.clear();
    updateCells();
}

void ZrCalendEx::setWeekdayColor(int weekday, const QColor& colour) {
    if (weekday < 1 || weekday > 7) return;
    m_weekdayColors[size_t(weekday - 1)] = colour;
    updateCells();
}

QColor ZrCalendEx::weekdayColor(int weekday) const {
    return weekday >= 1 && weekday <= 7 ? m_weekdayColors[size_t(weekday - 1)] : QColor();
}

void ZrCalendEx::headerChangedDate(QDate date) {
    if (!date.isValid()) return;
    m_current = date;
    {
        const QSignalBlocker quiet(this);
        limitToMonth(date);
        setSelectedDate(date);
        setCurrentPage(date.year(), date.month());
    }
    m_header->setDate(date);
    emit changeMonth();
    clearDayColors();
}

void ZrCalendEx::slot_clicked(QDate date) {
    if (m_multi && m_selection.contains(date)) {
        m_selection.removeAll(date);
        updateCells();
        return;
    }
    if (!m_multi) m_selection.clear();
    m_selection.append(date);
    const QDate old = m_current;
    m_current = date;
    emit changeDate(old, date);
    updateCells();
}

void ZrCalendEx::slot_dblclicked(QDate date) {
    slot_clicked(date);
    emit dlbclicked();
}

void ZrCalendEx::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
    painter->save();
    painter->fillRect(rect, Qt::white);
    const QDate shown = selectedDate();
    const bool thisMonth = date.year() == shown.year() && date.month() == shown.month();
    QColor text, frame = Qt::white;
    if (!thisMonth) {
        text = QColor(0xC8, 0xC8, 0xC8);
    } else if (auto it = m_dayColors.find(date.day()); it != m_dayColors.end()) {
        text = it->second.first;
        frame = it->second.second;
    } else {
        text = m_weekdayColors[size_t(date.dayOfWeek() - 1)];
    }
    const QRect inner = rect.adjusted(8, 1, -8, -1);
    if (m_selection.contains(date)) {
        painter->fillRect(inner, Qt::yellow);
        frame = thisMonth ? QColor(Qt::black) : QColor(Qt::white);
    }
    painter->setPen(frame);
    painter->drawRect(inner.adjusted(0, 0, -1, -1));
    painter->setPen(text);
    painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
    painter->restore();
}

// ---- hook ----

TZRCalendarHook::TZRCalendarHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TControlHook(id, window, session) {
    setTakesFocus(false);
}

ZrCalendEx* TZRCalendarHook::calendar() const { return qobject_cast<ZrCalendEx*>(m_widget.data()); }

QWidget* TZRCalendarHook::createWidget() { return new ZrCalendEx(containerWidget()); }

void TZRCalendarHook::ExecMessage(TReceiveMessage* message) {
    ZrCalendEx* c = calendar();
    switch (message->code) {
    case MESSAGE_ZR_ADDR_NEXT::Code:
    case MESSAGE_ZR_ADDR_PREV::Code:
    case MESSAGE_ZR_DELR_NEXT::Code:
    case MESSAGE_ZR_DELR_PREV::Code:
        break;  // read and ignored: the server sends them for a neighbouring month we do not show
    case MESSAGE_ZR_ADDRESTRI::Code: {
        auto* m = static_cast<MESSAGE_ZR_ADDRESTRI*>(message);
        if (c) c->setDayColors(m->day, protocolColorToQColor(m->color1), protocolColorToQColor(m->color2));
        break;
    }
    case MESSAGE_ZR_COLORDAY::Code: {
        auto* m = static_cast<MESSAGE_ZR_COLORDAY*>(message);
        // The server counts 1 = Sunday to 7 = Saturday; the calendar Monday 1 to Sunday 7.
        const int day = m->day;
        if (c && day >= 1 && day <= 7) c->setWeekdayColor(day == 1 ? 7 : day - 1, protocolColorToQColor(m->color));
        break;
    }
    case MESSAGE_ZR_DELALLRESTRI::Code:
        if (c) c->clearDayColors();
        break;
    case MESSAGE_ZR_DELRESTRI::Code:
        if (c) c->removeDayColors(static_cast<MESSAGE_ZR_DELRESTRI*>(message)->day);
        break;
    case MESSAGE_ZR_HASCHANGEMES::Code:
        setLinked(c, &ZrCalendEx::changeMonth, this, &TZRCalendarHook::onChangeMonth,
                  static_cast<MESSAGE_ZR_HASCHANGEMES*>(message)->wantsMonthChange);
        break;
    case MESSAGE_ZR_HASSRVCHANGE::Code:
        setLinked(c, &ZrCalendEx::changeDate, this, &TZRCalendarHook::onChangeDate,
                  static_cast<MESSAGE_ZR_HASSRVCHANGE*>(message)->wantsChange);
        break;
    case MESSAGE_ZR_SETDATACALEND::Code:
        // A serial that is no date leaves the calendar as it is.
        if (c) c->setDate(dateFromSerial(static_cast<MESSAGE_ZR_SETDATACALEND*>(message)->date));
        break;
    case MESSAGE_ZR_SETDATACALENDFIM::Code: m_end = static_cast<MESSAGE_ZR_SETDATACALENDFIM*>(message)->endDate; break;
    case MESSAGE_ZR_SETDATACALENDINI::Code: m_start = static_cast<MESSAGE_ZR_SETDATACALENDINI*>(message)->startDate; break;
    case MESSAGE_ZR_SETCALMULTSEL::Code:
        if (c) c->setMultiSelection(static_cast<MESSAGE_ZR_SETCALMULTSEL*>(message)->multiSelect);
        break;
    case MESSAGE_ZR_GETDATAATU::Code: {
        TTerminalMessageHook* session = terminalHook();
        static_cast<MESSAGE_ZR_GETDATAATU*>(message)->date =
            c ? serialFromDate(c->currentDate(), session ? session->dateSettings().epoch : 0) : 0;
        break;
    }
    case MESSAGE_ZR_GETDATAFIM::Code: static_cast<MESSAGE_ZR_GETDATAFIM*>(message)->endDate = m_end; break;
    case MESSAGE_ZR_GETDATAINI::Code: static_cast<MESSAGE_ZR_GETDATAINI*>(message)->startDate = m_start; break;
    default: TControlHook::ExecMessage(message); break;
    }
}

void TZRCalendarHook::onChangeDate(QDate, QDate) { sendWaiting(this, new MESSAGE_ZR_CHANGE(objectId())); }

void TZRCalendarHook::onChangeMonth() { sendWaiting(this, new MESSAGE_ZR_CHANGEMES(objectId())); }

void registerCalendarHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATECALEND::Code, hookCreator<TZRCalendarHook>());
}
