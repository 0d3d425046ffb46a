#include "remote/controls/worktime.h"

#include "remote/controls/waitsend.h"
#include "lib_base/qtext.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

// ---- strip ----

TWorktimeFrame::TWorktimeFrame(int strip, TCustomWorktime* owner) : QFrame(owner), m_owner(owner), m_strip(strip) {
    setMinimumHeight(34);
    setFocusProxy(owner);
    setMouseTracking(false);
}

void TWorktimeFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layoutSlots();
}

void TWorktimeFrame::layoutSlots() {
    const QRect contents = contentsRect();
    const int perStrip = m_owner->slotsPerStrip();
    const int room = contents.width() - 20;
    // The band is the room rounded down to whole slots, 15 pixels high on the contents' bottom.
    const int width = room >= perStrip ? room - room % perStrip : 0;
    m_slotWidth = width / perStrip;
    m_band = width > 0 ? QRect(contents.left() + (contents.width() - width) / 2, contents.top() + contents.height() - 16, width, 15)
                       : QRect();
    placeSlots();
}

void TWorktimeFrame::placeSlots() {
    const int perStrip = m_owner->slotsPerStrip();
    const int first = m_strip * perStrip;
    for (int j = 0; j < perStrip && first + j < m_owner->slotCount(); ++j)
        m_owner->slot(first + j).rect =
            m_slotWidth > 0 ? QRect(m_band.left() + j * m_slotWidth, m_band.top() + 1, m_slotWidth, m_band.height() - 1) : QRect();
    update();
}

int TWorktimeFrame::slotAt(const QPoint& pos) const {
    const int perStrip = m_owner->slotsPerStrip();
    const int first = m_strip * perStrip;
    for (int j = 0; j < perStrip && first + j < m_owner->slotCount(); ++j)
        if (m_owner->slot(first + j).rect.contains(pos)) return first + j;
    return -1;
}

void TWorktimeFrame::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect contents = contentsRect();
    if (m_slotWidth == 0) {
        p.drawText(contents, Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextWordWrap,
                   QString::fromUtf8("Impossível compôr componente com resolução = %1. Aumente o tamanho do componente ou "
                                     "reduza a resolução.")
                       .arg(m_owner->resolution()));
        return;
    }
    const QFontMetrics metrics(font());
    const int pipe = metrics.horizontalAdvance(QLatin1Char('|'));
    const int step = m_slotWidth == 1 ? 2 : m_slotWidth;
    const int hour = m_owner->resolution() * m_slotWidth;
    p.setPen(palette().color(QPalette::WindowText));
    for (int offset = 0; offset <= m_band.width() + 1; offset += step) {
        const int x = m_band.left() - 1 + offset;
        if (offset % hour == 0) {
            const QString number = QString::number(6 * m_strip + offset / hour);
            p.drawText(x - metrics.horizontalAdvance(number) / 2, m_band.top() - 12, number);
            p.drawText(x - pipe / 2, m_band.top(), QStringLiteral("|"));
        } else {
            p.drawText(x - pipe / 2, m_band.top() + 5, QStringLiteral("|"));
        }
    }
    const QRect wide = m_band.adjusted(-1, 0, 1, 0);
    p.fillRect(wide, palette().button());
    p.drawRect(wide.adjusted(0, 0, -1, -1));
    const int perStrip = m_owner->slotsPerStrip();
    const int first = m_strip * perStrip;
    for (int j = 0; j < perStrip && first + j < m_owner->slotCount(); ++j) {
        const TCustomWorktime::Slot& s = m_owner->slot(first + j);
        if (s.marked && !s.rect.isEmpty() && m_band.contains(s.rect)) p.fillRect(s.rect, palette().highlight());
    }
    const int cursor = m_owner->cursorSlot();
    if (m_owner->hasFocus() && cursor >= first && cursor < first + perStrip && cursor < m_owner->slotCount()) {
        p.setPen(Qt::red);
        p.drawRect(m_owner->slot(cursor).rect.adjusted(0, 0, -1, -1));
    }
}

// ---- control ----

TCustomWorktime::TCustomWorktime(QWidget* parent) : TVBox(parent), m_slots(24 * 4) {
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setFocusPolicy(Qt::StrongFocus);
    boxLayout()->setContentsMargins(2, 2, 2, 2);
    boxLayout()->setSpacing(0);
    for (int k = 0; k < 4; ++k) {
        m_strips[size_t(k)] = new TWorktimeFrame(k, this);
        m_strips[size_t(k)]->installEventFilter(this);
    }
}

void TCustomWorktime::setResolution(int resolution) {
    if (resolution <= 0 || resolution > 60 || 60 % resolution != 0) resolution = 4;
    if (resolution == m_resolution) return;
    m_resolution = resolution;
    m_slots.assign(size_t(24 * resolution), Slot());
    if (m_cursor >= slotCount()) m_cursor = 0;
    // The new slots get their places at once, also on a control already shown.
    for (TWorktimeFrame* s : m_strips) s->layoutSlots();
    update();
}

void TCustomWorktime::setMask(const QByteArray& mask) {
    const int n = std::min(int(mask.size()), slotCount());
    for (int i = 0; i < n; ++i) m_slots[size_t(i)].marked = mask.at(i) != ' ';
    for (TWorktimeFrame* s : m_strips) s->placeSlots();
}

QByteArray TCustomWorktime::mask() const {
    QByteArray out(slotCount(), ' ');
    for (int i = 0; i < slotCount(); ++i)
        if (m_slots[size_t(i)].marked) out[i] = 'X';
    return out;
}

int TCustomWorktime::markedCount() const {
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](const Slot& s) { return s.marked; }));
}

int TCustomWorktime::blockCount() const {
    int blocks = 0;
    for (int i = 0; i < slotCount(); ++i) blocks += m_slots[size_t(i)].marked && (i == 0 || !m_slots[size_t(i - 1)].marked);
    return blocks;
}

QString TCustomWorktime::slotText(int index) const {
    if (index < 0 || index >= slotCount()) return {};
    const int start = index * minutesPerSlot(), end = start + minutesPerSlot();
    auto hhmm = [](int minutes) {
        return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    };
    return hhmm(start) + QStringLiteral(" - ") + hhmm(end);
}

void TCustomWorktime::setCursorSlot(int index) {
    if (index < 0 || index >= slotCount()) return;
    m_cursor = index;
    repaintStrips();
}

void TCustomWorktime::repaintStrips() {
    for (TWorktimeFrame* s : m_strips) s->update();
}

void TCustomWorktime::markCursorSlot(bool marked) {
    if (!isEnabled()) return;
    m_slots[size_t(m_cursor)].marked = marked;
    repaintStrips();
    emit clicked(uint(markedCount()));
}

void TCustomWorktime::toggleRange(int from, int to) {
    if (from > to) std::swap(from, to);
    for (int i = from; i <= to; ++i) m_slots[size_t(i)].marked = !m_slots[size_t(i)].marked;
}

int TCustomWorktime::slotAtGlobal(const QPoint& global) const {
    for (TWorktimeFrame* s : m_strips) {
        const int i = s->slotAt(s->mapFromGlobal(global));
        if (i >= 0) return i;
    }
    return -1;
}

bool TCustomWorktime::eventFilter(QObject* watched, QEvent* event) {
    auto* strip = qobject_cast<TWorktimeFrame*>(watched);
    if (!strip || strip->parent() != this) return TVBox::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) {
            const QPoint global = e->globalPosition().toPoint();
            emit rclicked(global.x(), global.y());
            break;
        }
        const int i = strip->slotAt(e->position().toPoint());
        if (i >= 0 && !m_dragging) {
            m_dragging = true;
            m_dragFirst = i;
        } else {
            m_dragFirst = 0;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) break;
        // The release goes to the strip of the press; the slot is the one under the pointer.
        const int i = m_dragging ? slotAtGlobal(e->globalPosition().toPoint()) : -1;
        m_dragging = false;
        if (i < 0 || !isEnabled()) break;
        toggleRange(m_dragFirst, i);
        m_cursor = i;
        repaintStrips();
        emit clicked(uint(markedCount()));
        break;
    }
    case QEvent::ToolTip: {
        auto* e = static_cast<QHelpEvent*>(event);
        const QString text = slotText(strip->slotAt(e->pos()));
        if (text.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(e->globalPos(), text, strip);
        return true;
    }
    default: break;
    }
    return TVBox::eventFilter(watched, event);
}

void TCustomWorktime::keyPressEvent(QKeyEvent* event) {
    const int n = slotCount();
    const int forward = (m_cursor + 1) % n;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        markCursorSlot(false);
        setCursorSlot(forward);
        return;
    case Qt::Key_Right: setCursorSlot(forward); return;
    case Qt::Key_Left: setCursorSlot(m_cursor == 0 ? n - 1 : m_cursor - 1); return;
    case Qt::Key_Up: setCursorSlot(m_cursor - slotsPerStrip()); return;  // only onto a slot
    case Qt::Key_Down: setCursorSlot(m_cursor + slotsPerStrip()); return;
    case Qt::Key_Home: setCursorSlot(0); return;
    case Qt::Key_End: setCursorSlot(n - 1); return;
    default: break;
    }
    // Only a key that types a character marks: modifiers, Escape and function keys do not.
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        markCursorSlot(true);
        setCursorSlot(forward);
        return;
    }
    TVBox::keyPressEvent(event);
}

void TCustomWorktime::focusInEvent(QFocusEvent* event) {
    TVBox::focusInEvent(event);
    repaintStrips();
}

void TCustomWorktime::focusOutEvent(QFocusEvent* event) {
    TVBox::focusOutEvent(event);
    repaintStrips();
}

void ZrWorkTime::focusInEvent(QFocusEvent* event) {
    TCustomWorktime::focusInEvent(event);
    if (focusInReported(event->reason())) emit onFocusChanged(true, TFocusEventReason(event->reason()));
}

void ZrWorkTime::focusOutEvent(QFocusEvent* event) {
    TCustomWorktime::focusOutEvent(event);
    if (focusOutReported(event->reason())) emit onFocusChanged(false, TFocusEventReason(event->reason()));
}

// ---- hook ----

TWorktimeHook::TWorktimeHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TControlHook(id, window, session) {}

ZrWorkTime* TWorktimeHook::workTime() const { return qobject_cast<ZrWorkTime*>(m_widget.data()); }

QWidget* TWorktimeHook::createWidget() { return new ZrWorkTime(containerWidget()); }

void TWorktimeHook::connectSignals() {
    TControlHook::connectSignals();
    if (ZrWorkTime* w = workTime()) setLinked(w, &ZrWorkTime::clicked, this, &TWorktimeHook::onClicked, true);
}

void TWorktimeHook::ExecMessage(TReceiveMessage* message) {
    ZrWorkTime* w = workTime();
    switch (message->code) {
    case MESSAGE_ZR_SETWORKTRESOL::Code:
        if (w) w->setResolution(static_cast<MESSAGE_ZR_SETWORKTRESOL*>(message)->resolution);
        break;
    case MESSAGE_ZR_SETWORKTVALUE::Code: {
        auto* m = static_cast<MESSAGE_ZR_SETWORKTVALUE*>(message);
        if (!w) break;
        w->setMask(QByteArray(m->value.c_str(), int(m->value.Length())));
        m->result = w->blockCount();
        break;
    }
    case MESSAGE_ZR_GETWORKTBLOCKS::Code:
        if (w) static_cast<MESSAGE_ZR_GETWORKTBLOCKS*>(message)->blockCount = w->markedCount();
        break;
    case MESSAGE_ZR_GETWORKTINTERTIME::Code: {
        auto* m = static_cast<MESSAGE_ZR_GETWORKTINTERTIME*>(message);
        if (w) m->interval = fromQString(w->slotText(m->block));
        break;
    }
    case MESSAGE_ZR_GETWORKTVALUE::Code:
        if (w) static_cast<MESSAGE_ZR_GETWORKTVALUE*>(message)->value = fromQString(QString::fromLatin1(w->mask()));
        break;
    default: TControlHook::ExecMessage(message); break;
    }
}

void TWorktimeHook::onClicked(uint marked) {
    auto* m = new MESSAGE_ZR_CLICKWORKTIME(objectId());
    m->count = int32_t(marked);
    sendWaiting(this, m);
}

void registerWorktimeHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEWORKTIME::Code, hookCreator<TWorktimeHook>());
}
