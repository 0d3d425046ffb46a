#include "remote/controls/tsay.h"

#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/utils/accessible.h"
#include <QWidget>  // before the session hook, which keeps a guarded widget
#include "remote/session/terminal_hook.h"

#include <QMouseEvent>

// ---- TSay ----

TSay::TSay(QWidget* parent) : QLabel(parent) {
    m_background = palette().color(QPalette::Window);
    setWordWrap(true);
    m_transparent = true;
    applyTransparency();
}

void TSay::applyTransparency() {
    if (m_transparent) {
        // Plain text: a transparent label is often laid over other controls, where markup in a
        // server text must not turn into links or layout.
        setTextFormat(Qt::PlainText);
        setAutoFillBackground(false);
        stackUnderSiblings();
        repaint();
    } else {
        setTextFormat(Qt::AutoText);
        setAutoFillBackground(true);
    }
}

void TSay::stackUnderSiblings() {
    QWidget* parent = parentWidget();
    if (!parent) return;
    const QRect mine = geometry();
    const QObjectList children = parent->children();  // a copy: stackUnder reorders the list
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        auto* w = qobject_cast<QWidget*>(children.at(i));
        if (!w || w == this || w->isWindow()) continue;
        const char* name = w->metaObject()->className();
        if (qstrcmp(name, "TSay") == 0 || qstrcmp(name, "TBitmap") == 0) continue;
        if (w->geometry().intersects(mine)) stackUnder(w);
    }
}

void TSay::setBackgroundColor(const QColor& colour) {
    m_background = colour;
    QPalette p = palette();
    p.setColor(QPalette::All, backgroundRole(), colour);
    setPalette(p);
    repaint();
}

void TSay::setForegroundColor(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::All, foregroundRole(), colour);
    setPalette(p);
    m_foreground = colour;
}

void TSay::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    const QPoint at = e->position().toPoint();
    if (e->button() == Qt::LeftButton) emit clicked();
    else if (e->button() == Qt::RightButton) emit rclicked(at.x(), at.y());
}

void TSay::mouseDoubleClickEvent(QMouseEvent* e) {
    QLabel::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) emit dlbclicked();
}

// ---- TSayAccessible ----

TSayAccessible::TSayAccessible(QWidget* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

QString TSayAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value || t == QAccessible::Help)
        if (auto* say = qobject_cast<QLabel*>(widget())) return say->text();
    return QAccessibleWidget::text(t);
}

// ---- TSayHook ----

TSayHook::TSayHook(uint16_t id, TObjectHook* parent, TTerminalMessageHook* session) : TControlHook(id, parent, session) {
    setTakesFocus(false);
}

TSay* TSayHook::label() const { return qobject_cast<TSay*>(m_widget.data()); }

QWidget* TSayHook::createWidget() { return new TSay(containerWidget()); }

void TSayHook::ExecMessage(TReceiveMessage* message) {
    TSay* say = label();
    switch (message->code) {
    case MESSAGE_ZR_SETALIGNMENT::Code:
        if (!say) return;
        switch (static_cast<MESSAGE_ZR_SETALIGNMENT*>(message)->alignment) {
        case 0: say->setAlignment(Qt::AlignLeft); break;
        case 1: say->setAlignment(Qt::AlignRight); break;
        case 2: say->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter); break;
        default: break;
        }
        say->setWordWrap(true);
        return;
    case MESSAGE_ZR_SETCOLOR::Code:
        // The style sheet rules the label's colours.
        if (say && !say->styleSheet().isEmpty()) return;
        break;
    case MESSAGE_ZR_SETWORDWRAP::Code:
        if (say) say->setWordWrap(static_cast<MESSAGE_ZR_SETWORDWRAP*>(message)->wordWrap);
        return;
    case MESSAGE_ZR_SETTRANSPARENT::Code:
        if (!say) return;
        say->setTransparent(static_cast<MESSAGE_ZR_SETTRANSPARENT*>(message)->transparent);
        say->applyTransparency();
        return;
    default: break;
    }
    TControlHook::ExecMessage(message);
}

void TSayHook::setBackgroundColor(const QColor& colour) {
    if (TSay* say = label()) say->setBackgroundColor(colour);
}

void TSayHook::setForegroundColor(const QColor& colour) {
    if (TSay* say = label()) say->setForegroundColor(colour);
}

void TSayHook::setText(const QString& text) {
    TSay* say = label();
    if (!say) return;
    say->setText(text);
    say->applyTransparency();
}

void registerSayHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATESAY::Code, hookCreator<TSayHook>());
    registerAccessible(QStringLiteral("TSay"),
                       [](QWidget* w, const QString&) -> QAccessibleInterface* { return new TSayAccessible(w); });
}
