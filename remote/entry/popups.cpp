#include "remote/entry/popups.h"

#include "lib_base/appseam.h"
#include "lib_base/datefunc.h"
#include "lib_base/tvalue.h"
#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/app/uilocale.h"
#include "remote/entry/tget.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

bool currentProgramIsZud12() {
    TApplication* app = application();
    return app && app->currentProgram() == QLatin1String("ZUD_12");
}

// The screen that shows a widget (the primary one when it has none yet).
QScreen* screenOf(QWidget* w) {
    QScreen* s = w ? w->screen() : nullptr;
    return s ? s : QGuiApplication::primaryScreen();
}

}  // namespace

// ---- calculator ----

TCustomCalc::TCustomCalc(TCustomGet* field, TValue* value)
    : QDialog(nullptr, Qt::WindowFlags(9)), m_group(new QButtonGroup(this)), m_field(field), m_value(value) {
    setObjectName(QStringLiteral("VAQ_CALC"));
    m_saved = m_value->asNumeric();
    connect(m_group, &QButtonGroup::idClicked, this, &TCustomCalc::doBtnClick);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    auto* grid = new QGridLayout;
    grid->setSpacing(1);
    outer->addLayout(grid);
    static const struct {
        int row, column;
        const char* text;
        int id;
    } kKeys[] = {{0, 3, "C", Clear},   {1, 0, "7", 14},   {1, 1, "8", 15},    {1, 2, "9", 16},    {1, 3, "/", Divide},
                 {2, 0, "4", 11},      {2, 1, "5", 12},   {2, 2, "6", 13},    {2, 3, "*", Times}, {3, 0, "1", 8},
                 {3, 1, "2", 9},       {3, 2, "3", 10},   {3, 3, "-", Minus}, {4, 0, "0", Digit0}, {4, 1, "+/-", Sign},
                 {4, 2, ".", Point},   {4, 3, "+", Plus}, {5, 1, "Ok", Ok},   {5, 2, "Esc", Esc}, {5, 3, "=", Equals}};
    for (const auto& k : kKeys) {
        auto* b = new QToolButton(this);
        b->setText(QString::fromLatin1(k.text));
        b->setFixedSize(24, 24);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        m_group->addButton(b, k.id);
        grid->addWidget(b, k.row, k.column);
    }
    // 100 x 100 at least; the keypad needs more, and the placement counts what the dialog takes.
    resize(sizeHint().expandedTo(QSize(100, 100)));
    if (QScreen* screen = screenOf(field)) {
        const QRect geometry = screen->geometry();
        const QRect available = screen->availableGeometry();
        const int taskbar = std::max(0, geometry.bottom() - available.bottom());
        move(placement(field->mapToGlobal(field->rect().bottomLeft()), field->size(), size(),
                       screen->virtualGeometry(), taskbar));
    }
    m_field->selectAll();
}

QPoint TCustomCalc::placement(QPoint p, QSize field, QSize dialog, QRect desktop, int taskbar) {
    int x = p.x(), y = p.y();
    if (x < 0) x += field.width();
    else if (x > desktop.width() - dialog.width()) x -= dialog.width();
    if (y < 0) y += field.height();
    else if (y > desktop.height() - dialog.height() - taskbar) y -= dialog.height() + field.height() + taskbar;
    return {x, y};
}

QToolButton* TCustomCalc::button(int id) const { return qobject_cast<QToolButton*>(m_group->button(id)); }

void TCustomCalc::apply(int next) {
    const double x = m_value->asNumeric();
    switch (m_pending) {
    case Add: m_total += x; break;
    case Subtract: m_total -= x; break;
    case Multiply: m_total *= x; break;
    case Div:
        // A division by zero is refused: the total stays.
        if (x == 0.0) QApplication::beep();
        else m_total /= x;
        break;
    default: m_total = x; break;
    }
    m_value->setNumeric(m_total);
    m_field->loadValue();
    m_pending = next;
    m_newNumber = true;
}

void TCustomCalc::typeChar(char c) {
    if (m_field->hasSelectedText() || m_position < 0 || m_newNumber) {
        m_field->clear();
        m_position = m_field->cursorPosition();
        m_newNumber = false;
    }
    m_field->typeChar(c, m_position, true);
    m_field->commitEdit();
}

void TCustomCalc::reject() {
    if (result() == QDialog::Accepted && !isVisible()) return;
    m_value->setNumeric(m_saved);
    m_field->loadValue();
    m_field->setModified(true);
    done(0);
}

void TCustomCalc::doBtnClick(int id) {
    switch (id) {
    case Clear:
        m_total = 0;
        m_pending = None;
        m_value->setNumeric(0);
        m_field->setCursorPosition(0);
        m_position = -1;
        m_field->loadValue();
        break;
    case Minus: apply(Subtract); break;
    case Plus: apply(Add); break;
    case Divide: apply(Div); break;
    case Times: apply(Multiply); break;
    case Ok:
        m_saved = m_value->asNumeric();
        m_field->loadValue();
        done(1);
        break;
    case Esc: reject(); break;
    case Equals: apply(Result); break;
    case Point: typeChar('.'); break;
    case Sign: break;  // "+/-" has no action
    default:
        if (id >= Digit0 && id <= Digit9) typeChar(char('0' + id - Digit0));
        break;
    }
}

void TCustomCalc::keyPressEvent(QKeyEvent* e) {
    const QString t = e->text();
    const QChar c = t.isEmpty() ? QChar() : t.at(0);
    bool handled = true;
    if (c == QLatin1Char('*')) apply(Multiply);
    else if (c == QLatin1Char('+')) apply(Add);
    else if (c == QLatin1Char('-')) apply(Subtract);
    else if (c == QLatin1Char('/') || c == QChar(0xF7)) apply(Div);
    else if (c == QLatin1Char('=')) apply(Result);
    else if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) typeChar(char(c.unicode()));
    else if (c == QLatin1Char('.')) typeChar('.');
    else {
        switch (e->key()) {
        case Qt::Key_C:
        case Qt::Key_Delete: doBtnClick(Clear); break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            apply(Result);
            doBtnClick(Ok);
            break;
        case Qt::Key_Escape: reject(); break;
        case Qt::Key_F9: break;
        default: handled = false; break;
        }
    }
    if (handled) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TCustomCalc::event(QEvent* e) {
    // Losing the focus cancels, as the Esc key does.
    if (e->type() == QEvent::WindowDeactivate && isVisible() && result() == 0) reject();
    return QDialog::event(e);
}

void TCustomCalc::paintEvent(QPaintEvent* e) {
    QDialog::paintEvent(e);
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- calendar ----

TCustomCalend::TCustomCalend(TCustomGet* field, TValue* value, Qt::WindowFlags flags)
    : QDialog(field->parentWidget(), flags), m_field(field), m_value(value) {
    setObjectName(QStringLiteral("VAQ_CALEND"));
    setAttribute(Qt::WA_TranslucentBackground);
    const QPoint wanted = field->mapToGlobal(field->rect().bottomLeft());
    move(wanted);
    const bool origin = programLanguage() == 2;
    const double serial = m_value->asDate();
    int y = 0, m = 0, d = 0;
    if (serial > 0 && decodeDate(serial, y, m, d, origin)) m_initial = QDate(y, m, d);
    if (!m_initial.isValid()) m_initial = QDate::currentDate();

    const bool zud = currentProgramIsZud12();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (zud) {
        auto* top = new QFrame(this);
        top->setObjectName(QStringLiteral("TCustomCalendPanelTop"));
        top->setFixedSize(241, 3);
        layout->addWidget(top);
    }
    m_calendar = new QCalendarWidget(this);
    layout->addWidget(m_calendar);
    m_today = new QPushButton(QStringLiteral("Hoje"), this);
    layout->addWidget(m_today);

    applyInterfaceLanguage(m_calendar);

    // Enter (or a click where the style activates on one) in the day table ends the choice.
    connect(m_calendar, &QCalendarWidget::activated, this, &TCustomCalend::onEditingFinished);
    connect(this, &TCustomCalend::onEnter, this, &TCustomCalend::onClicked);
    connect(m_calendar, &QCalendarWidget::clicked, this, &TCustomCalend::onClicked);
    connect(m_today, &QPushButton::clicked, this, &TCustomCalend::onClickedToday);

    if (zud) {
        if (TImageRepository* images = imageRepository()) {
            const QString css = images->cssDictionaryValue(QStringLiteral("TCustomCalend"));
            if (!css.isEmpty()) setStyleSheet(css);
        }
        m_calendar->setGridVisible(false);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setFixedSize(241, 181);
        m_calendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
        QTextCharFormat weekend;
        weekend.setBackground(QColor(QStringLiteral("#bdbdbd")));
        m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
        m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
        QTextCharFormat strong;
        strong.setFontWeight(QFont::Bold);
        strong.setForeground(QColor(QStringLiteral("#ffffff")));
        strong.setBackground(QColor(QStringLiteral("#000000")));
        m_calendar->setHeaderTextFormat(strong);
        m_calendar->setDateTextFormat(m_initial, strong);
        if (auto* month = m_calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_monthbutton"))) {
            QFont f = month->font();
            f.setCapitalization(QFont::Capitalize);
            month->setFont(f);
            for (QMenu* menu : month->findChildren<QMenu*>()) menu->setFont(f);
        }
    } else {
        m_calendar->setGridVisible(true);
    }

    if (QScreen* screen = screenOf(field)) {
        const QPoint fieldTop = field->mapToGlobal(QPoint(0, 0));
        move(placement(wanted, sizeHint(), screen->availableGeometry(), fieldTop.y()));
    }
    m_calendar->show();
    m_calendar->setSelectedDate(m_initial);
    m_calendar->setFocus();
}

QPoint TCustomCalend::placement(QPoint wanted, QSize dialog, QRect screen, int fieldTop) {
    int x = std::max(0, wanted.x());
    int y = std::max(0, wanted.y());
    if (x + dialog.width() > screen.right() + 1) x = std::max(screen.left(), screen.right() + 1 - dialog.width());
    if (y + dialog.height() > screen.bottom() + 1) y = std::max(screen.top(), fieldTop - dialog.height());
    return {x, y};
}

void TCustomCalend::onClicked(QDate date) {
    if (!date.isValid()) return;
    m_value->setDate(encodeDate(date.year(), date.month(), date.day(), 0, programLanguage() == 2));
    m_field->loadValue();
    m_field->refreshText(false);
    accept();
}

void TCustomCalend::onClickedToday() { onClicked(QDate::currentDate()); }

void TCustomCalend::onEditingFinished() { emit onEnter(m_calendar->selectedDate()); }
