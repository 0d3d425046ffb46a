#include "remote/controls/meter.h"

#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/windowhook.h"
#include "remote/session/terminal_hook.h"

#include <QPainter>
#include <QProgressBar>

#include <algorithm>

TMeter::TMeter(QWidget* parent) : QWidget(parent), m_bar(new QProgressBar(this)) {
    m_bar->setTextVisible(false);
    m_bar->resize(size());
}

void TMeter::computeScale() {
    m_right = width() - 1;
    m_bottom = height() - 1;
    m_scale = hasScale() ? float(double(width() - 2) / double(*m_total)) : 0.0f;
}

void TMeter::setTotal(int total) {
    m_total = total;
    if (m_fast) {
        computeScale();
    } else {
        m_bar->setRange(0, total);
        // The stored position, which the bar may not have taken: given in fast mode, or outside
        // the range the bar had then.
        m_bar->setValue(m_position);
    }
}

void TMeter::setPosition(int position) {
    m_position = position;
    if (!m_fast) {
        m_bar->setValue(position);
        return;
    }
    computeScale();
    m_filled = m_scale * float(position);
    m_fill = QRectF(1.0, 1.0, m_filled, height() - 2);
}

void TMeter::setFastMode(bool on) {
    m_fast = on;
    if (on) {
        m_fillColor = palette().color(QPalette::Highlight);
        m_bar->hide();
    } else {
        m_bar->resize(size());
        m_bar->setValue(m_position);  // a position given in fast mode
        m_bar->show();
    }
}

void TMeter::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    m_bar->resize(size());
}

void TMeter::paintEvent(QPaintEvent*) {
    // The bar paints itself, after the meter, within this same paint: the position reaches it as
    // it comes (above), never from here, where its new value would repaint it at once from inside
    // a paint (which the toolkit refuses with "Recursive repaint detected").
    if (!m_fast) return;
    setPosition(m_position);  // the fill for the current size
    QPainter p(this);
    p.drawRect(0, 0, width() - 2, height() - 2);
    // Without a positive total there is no scale: the outline alone.
    if (hasScale()) p.fillRect(m_fill, m_fillColor);
}

TMeterHook::TMeterHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    setTakesFocus(false);
}

TMeter* TMeterHook::meter() const { return qobject_cast<TMeter*>(m_widget.data()); }

QWidget* TMeterHook::createWidget() { return new TMeter(containerWidget()); }

void TMeterHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TMeter* m = meter();
    switch (message->code) {
    case MESSAGE_ZR_SETBOUNDS::Code:
        TControlHook::ExecMessage(message);
        if (m) m->progressBar()->resize(m->size());
        return;
    case MESSAGE_ZR_SETMETERTOTAL::Code:
        if (m) {
            m->setTotal(std::min<int>(static_cast<MESSAGE_ZR_SETMETERTOTAL*>(message)->total, TMeter::MaxValue));
            m->repaint();
        }
        return;
    case MESSAGE_ZR_SETMETERPOSITION::Code: {
        if (m) {
            m->setPosition(std::clamp<int>(static_cast<MESSAGE_ZR_SETMETERPOSITION*>(message)->position, 0, TMeter::MaxValue));
            m->repaint();
        }
        // The answer follows the repaint; then the input held meanwhile is replayed.
        sendAnswer(message);
        TTerminalMessageHook* session = terminalHook();
        if (auto* main = qobject_cast<TWindowHook*>(session ? session->mainHook() : nullptr)) main->flushInputBuffer();
        return;
    }
    case MESSAGE_ZR_TMETERFASTMODE::Code:
        if (m) m->setFastMode(static_cast<MESSAGE_ZR_TMETERFASTMODE*>(message)->fast);
        return;
    case MESSAGE_ZR_SETPROPERTY::Code: return;
    default: TControlHook::ExecMessage(message);
    }
}

void registerMeterHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEMETER::Code, hookCreator<TMeterHook>());
}
