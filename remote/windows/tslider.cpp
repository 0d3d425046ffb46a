#include "remote/windows/tslider.h"

#include "lib_base/bounds.h"
#include "remote/hooks/messageboxopen.h"
#include "remote/messages/all_messages.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cstdint>

TSlider::TSlider(QWidget* parent, Qt::Orientation orientation) : QSlider(orientation, parent) {
    setFocusPolicy(Qt::StrongFocus);
    setTracking(false);  // a drag reports once, when the handle is let go
}

void TSlider::mousePressEvent(QMouseEvent* e) {
    QSlider::mousePressEvent(e);
    QThread::msleep(100);
}

void TSlider::setServerTickInterval(int interval) {
    m_serverTickInterval = std::max(0, interval);
    boundTicks();
}

void TSlider::boundTicks() {
    const int64_t span = int64_t(maximum()) - minimum();
    const int64_t least = (span + lfbounds::kMaxSliderTicks - 1) / lfbounds::kMaxSliderTicks;
    int64_t interval = m_serverTickInterval;
    // Without an interval of its own the style ticks every step (or page): that too is bounded.
    if (least > 1 && std::max<int64_t>(interval > 0 ? interval : singleStep(), 1) < least) {
        if (interval > 0) lfbounds::logBounded("TSlider", "tick interval", interval, least);
        interval = least;
    }
    if (interval != tickInterval()) setTickInterval(int(std::min<int64_t>(interval, INT_MAX)));
}

void TSlider::focusOutEvent(QFocusEvent* e) {
    if (e->reason() <= Qt::BacktabFocusReason && isPending()) emit onNeedUpdateServerValue();
    QSlider::focusOutEvent(e);
}

TCustomSpinBox::TCustomSpinBox(QWidget* parent) : QSpinBox(parent) {
    installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
}

bool TCustomSpinBox::eventFilter(QObject* watched, QEvent* e) {
    // A focus loss to another window or a pop-up keeps the change for a later loss or request.
    if (e->type() == QEvent::FocusOut && (qobject_cast<QLineEdit*>(watched) || qobject_cast<QSpinBox*>(watched)) &&
        static_cast<QFocusEvent*>(e)->reason() <= Qt::BacktabFocusReason && isPending())
        emit onNeedUpdateServerValue();
    return QSpinBox::eventFilter(watched, e);
}

void TSpinBox::focusInEvent(QFocusEvent* e) {
    TCustomSpinBox::focusInEvent(e);
    if (focusInReported(e->reason())) emit onFocusChanged(true, TFocusEventReason(e->reason()));
}

void TSpinBox::focusOutEvent(QFocusEvent* e) {
    TCustomSpinBox::focusOutEvent(e);
    if (focusOutReported(e->reason())) emit onFocusChanged(false, TFocusEventReason(e->reason()));
    update();
}

namespace {
// Both hooks: the control's own connections, then the value report and the value changes.
template <class Widget, class Hook>
void connectValueSignals(Widget* widget, Hook* hook) {
    if (!widget) return;
    QObject::connect(widget, &Widget::onNeedUpdateServerValue, hook, &Hook::doUpdateServerValue,
                     Qt::UniqueConnection);
    QObject::connect(widget, &Widget::valueChanged, hook, &Hook::onValueChanged, Qt::UniqueConnection);
}

// Qt's tick positions are 0 to 3; another number shows none.
QSlider::TickPosition tickPosition(int value) {
    return value >= QSlider::NoTicks && value <= QSlider::TicksBothSides ? QSlider::TickPosition(value) : QSlider::NoTicks;
}
}  // namespace

// ---- slider hook ----

TSliderHook::TSliderHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TControlHook(id, window, session) {}

TSlider* TSliderHook::slider() const { return qobject_cast<TSlider*>(m_widget.data()); }

QWidget* TSliderHook::createWidget() { return new TSlider(containerWidget(), Qt::Horizontal); }

void TSliderHook::connectSignals() {
    TControlHook::connectSignals();
    connectValueSignals(slider(), this);
}

void TSliderHook::ExecMessage(TReceiveMessage* message) {
    TSlider* s = slider();
    switch (message->code) {
    case MESSAGE_ZR_SL_SETRANGE::Code: {
        auto* m = static_cast<MESSAGE_ZR_SL_SETRANGE*>(message);
        if (s) {
            s->setRange(m->minimum, m->maximum);
            s->boundTicks();
        }
        break;
    }
    case MESSAGE_ZR_SL_SETMARKS::Code:
        if (s) s->setTickPosition(tickPosition(static_cast<MESSAGE_ZR_SL_SETMARKS*>(message)->tickPosition));
        break;
    case MESSAGE_ZR_SL_SETINTERVAL::Code:
        if (s) s->setServerTickInterval(int(static_cast<MESSAGE_ZR_SL_SETINTERVAL*>(message)->interval));
        break;
    case MESSAGE_ZR_SL_SETVALUE::Code:
        // A new value is reported back like the user's: the server relies on that.
        if (s) s->setValue(static_cast<MESSAGE_ZR_SL_SETVALUE*>(message)->value);
        break;
    case MESSAGE_ZR_SL_SETSTEP::Code: {
        const int64_t step = static_cast<MESSAGE_ZR_SL_SETSTEP*>(message)->step;
        if (s) {
            s->setSingleStep(int(std::min<int64_t>(step < 0 ? -step : step, INT32_MAX)));
            s->boundTicks();
        }
        break;
    }
    case MESSAGE_ZR_SL_SETORIENT::Code:
        if (s) s->setOrientation(static_cast<MESSAGE_ZR_SL_SETORIENT*>(message)->orientation == 1 ? Qt::Vertical : Qt::Horizontal);
        break;
    default: TControlHook::ExecMessage(message); break;
    }
}

void TSliderHook::onValueChanged(int) {
    TSlider* s = slider();
    if (!s) return;
    s->setPending(true);
    emit s->onNeedUpdateServerValue();
}

bool TSliderHook::updateServerValue() {
    TSlider* s = slider();
    if (!s) return false;
    if (messageBoxOpen) {
        // The user cannot change a value while the server asks a question: it snaps back.
        s->setValue(m_lastSent);
        return false;
    }
    auto* m = new MESSAGE_ZR_SLIDERCHANGE(objectId());
    m->value = s->value();
    m_lastSent = s->value();
    SendMessage(m);
    s->setPending(false);
    return true;
}

// ---- spin box hook ----

TSpinBoxHook::TSpinBoxHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TControlHook(id, window, session) {}

TSpinBox* TSpinBoxHook::spinBox() const { return qobject_cast<TSpinBox*>(m_widget.data()); }

QWidget* TSpinBoxHook::createWidget() { return new TSpinBox(containerWidget()); }

void TSpinBoxHook::connectSignals() {
    TControlHook::connectSignals();
    connectValueSignals(spinBox(), this);
}

void TSpinBoxHook::ExecMessage(TReceiveMessage* message) {
    TSpinBox* s = spinBox();
    switch (message->code) {
    case MESSAGE_ZR_SB_SETRANGE::Code: {
        auto* m = static_cast<MESSAGE_ZR_SB_SETRANGE*>(message);
        if (s) s->setRange(m->minimum, m->maximum);
        break;
    }
    case MESSAGE_ZR_SB_SETVALUE::Code:
        if (s) s->setValue(static_cast<MESSAGE_ZR_SB_SETVALUE*>(message)->value);
        break;
    case MESSAGE_ZR_SB_SETSTEP::Code: {
        const int step = static_cast<MESSAGE_ZR_SB_SETSTEP*>(message)->step;
        if (s && step >= 0) s->setSingleStep(step);
        break;
    }
    case MESSAGE_ZR_SB_SETWRAP::Code:
        if (s) s->setWrapping(static_cast<MESSAGE_ZR_SB_SETWRAP*>(message)->wrap);
        break;
    default: TControlHook::ExecMessage(message); break;
    }
}

void TSpinBoxHook::onValueChanged(int) {
    if (TSpinBox* s = spinBox()) s->setPending(true);
}

bool TSpinBoxHook::updateServerValue() {
    TSpinBox* s = spinBox();
    if (!s) return false;
    auto* m = new MESSAGE_ZR_SPINBOXCHANGE(objectId());
    m->value = s->value();
    SendMessage(m);
    s->setPending(false);
    return true;
}
