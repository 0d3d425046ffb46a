#include "remote/controls/panels.h"

#include "lib_base/variant.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/workspace.h"
#include "remote/session/terminal_hook.h"

#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPalette>

namespace {

void setRole(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = w->palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(g, role, colour);
    w->setPalette(p);
}

} // namespace

// ---- the panel ----

TPanel::TPanel(QWidget* parent) : QLabel(parent) {
    setRole(this, backgroundRole(), QColor(QStringLiteral("white")));
    setAutoFillBackground(true);
}

void TPanel::setHookId(uint16_t id) {
    m_hookId = id;
    // The workspace finds the panel for its status bar by this property.
    QObject::setProperty(TWorkspace::PanelIdProperty, int(id));
}

void TPanel::setBackgroundColor(const QColor& colour) {
    m_background = colour;
    setRole(this, backgroundRole(), colour);
}

void TPanel::setForegroundColor(const QColor& colour) {
    m_foreground = colour;
    setRole(this, foregroundRole(), colour);
}

QWidget* TPanel::moveTarget() const {
    QWidget* parent = parentWidget();
    if (!parent) return nullptr;
    // Inside a workspace the window is the sub-window's content: the sub-window is what moves. It
    // is looked up at the press, since a window enters its sub-window after its controls are made.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parent->parentWidget())) return sub;
    return parent;
}

void TPanel::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        emit clicked();
        if (m_movable) {
            m_pressed = e->position().toPoint();
            m_dragging = true;
        }
    } else if (e->button() == Qt::RightButton) {
        const QPoint at = e->position().toPoint();
        emit rclicked(at.x(), at.y());
    }
    QLabel::mousePressEvent(e);
}

void TPanel::mouseMoveEvent(QMouseEvent* e) {
    if (m_dragging)
        if (QWidget* target = moveTarget()) target->move(target->pos() + e->position().toPoint() - m_pressed);
    QLabel::mouseMoveEvent(e);
}

void TPanel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) m_dragging = false;
    QLabel::mouseReleaseEvent(e);
}

void TPanel::showEvent(QShowEvent* e) {
    QLabel::showEvent(e);
    // Palette changes made while hidden (a style, the parent's colours) do not undo the server's
    // colours; a panel whose colours the server never set keeps its white.
    if (!isVisible()) return;
    if (m_background.isValid()) setRole(this, backgroundRole(), m_background);
    if (m_foreground.isValid()) setRole(this, foregroundRole(), m_foreground);
}

// ---- the panel's hook ----

TPanelHook::TPanelHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    setTakesFocus(false);
}

QWidget* TPanelHook::createWidget() {
    auto* p = new TPanel(containerWidget());
    p->setHookId(objectId());
    return p;
}

bool TPanelHook::setProperty(const QString& name, const tVariant& value) {
    if (name.compare(QLatin1String("SET_MOVABLE"), Qt::CaseInsensitive) != 0) return false;
    if (TPanel* p = panel()) p->setMovable(value.Logical());
    return true;
}

void TPanelHook::setText(const QString& text) {
    TControlHook::setText(text);
    if (TPanel* p = panel()) p->setText(text);
}

void TPanelHook::setBackgroundColor(const QColor& colour) {
    if (TPanel* p = panel()) p->setBackgroundColor(colour);
}

void TPanelHook::setForegroundColor(const QColor& colour) {
    if (TPanel* p = panel()) p->setForegroundColor(colour);
}

void TPanelHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TPanel* p = panel();
    switch (message->code) {
    case MESSAGE_ZR_SETALIGNMENT::Code: {
        if (!p) break;
        switch (static_cast<MESSAGE_ZR_SETALIGNMENT*>(message)->alignment) {
        case 0: p->setAlignment(Qt::AlignLeft); break;
        case 1: p->setAlignment(Qt::AlignRight); break;
        case 2: p->setAlignment(Qt::AlignCenter); break;
        default: break;
        }
        break;
    }
    case MESSAGE_ZR_SETLOWERED::Code:
        if (p) p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        break;
    case MESSAGE_ZR_SETRAISED::Code:
        if (p) p->setFrameStyle(QFrame::Panel | QFrame::Raised);
        break;
    default: TControlHook::ExecMessage(message); break;
    }
}

// ---- the style-sheet panel's hook ----

TPanelCssHook::TPanelCssHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    setTakesFocus(false);
}

QWidget* TPanelCssHook::createWidget() { return new TPanelCss(containerWidget()); }

// ---- the splitter ----

void TSplitter::setResizeMode(QWidget* child, int mode) {
    const int at = indexOf(child);
    if (at < 0 || mode < 0 || mode > 3) return;
    for (QWidget* w : findChildren<QWidget*>()) {
        const QSizePolicy sp = w->sizePolicy();
        if (sp.horizontalStretch() != 0 || sp.verticalStretch() != 0) continue;
        // indexOf answers for the handles too: only the widgets themselves count.
        if (const int i = indexOf(w); i >= 0 && widget(i) == w) setStretchFactor(i, 1);
    }
    setStretchFactor(at, mode == 1 ? 0 : 1);
}

TSplitterHook::TSplitterHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

QWidget* TSplitterHook::createWidget() { return new TSplitter(containerWidget()); }

QWidget* TSplitterHook::childWidget(uint16_t id) const {
    TTerminalMessageHook* session = terminalHook();
    auto* hook = session ? qobject_cast<TObjectHook*>(session->findObjectHook(id)) : nullptr;
    QWidget* w = hook ? hook->widget() : nullptr;
    // The splitter cannot hold itself or a widget it lies in.
    TSplitter* s = splitter();
    if (!w || !s || w == s || w->isAncestorOf(s)) return nullptr;
    return w;
}

void TSplitterHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TSplitter* s = splitter();
    if (!s) {
        TControlHook::ExecMessage(message);
        return;
    }
    switch (message->code) {
    case MESSAGE_ZR_SP_SETORIENT::Code:
        s->setOrientation(static_cast<MESSAGE_ZR_SP_SETORIENT*>(message)->orientation == 1 ? Qt::Vertical : Qt::Horizontal);
        break;
    case MESSAGE_ZR_SP_SETCHILDCOLLAPSE::Code:
        s->setChildrenCollapsible(static_cast<MESSAGE_ZR_SP_SETCHILDCOLLAPSE*>(message)->collapsible);
        break;
    case MESSAGE_ZR_SP_SETCOLLAPSE::Code: {
        auto* m = static_cast<MESSAGE_ZR_SP_SETCOLLAPSE*>(message);
        if (QWidget* w = childWidget(m->childId))
            if (const int i = s->indexOf(w); i >= 0) s->setCollapsible(i, m->collapsible);
        break;
    }
    case MESSAGE_ZR_SP_MOVTOLAST::Code:
        if (QWidget* w = childWidget(static_cast<MESSAGE_ZR_SP_MOVTOLAST*>(message)->childId)) s->addWidget(w);
        break;
    case MESSAGE_ZR_SP_MOVTOFIRST::Code:
        if (QWidget* w = childWidget(static_cast<MESSAGE_ZR_SP_MOVTOFIRST*>(message)->childId)) s->insertWidget(0, w);
        break;
    case MESSAGE_ZR_SP_SETOPAQUERESIZE::Code:
        s->setOpaqueResize(static_cast<MESSAGE_ZR_SP_SETOPAQUERESIZE*>(message)->opaque);
        break;
    case MESSAGE_ZR_SP_SETRESIZEMODE::Code: {
        auto* m = static_cast<MESSAGE_ZR_SP_SETRESIZEMODE*>(message);
        if (QWidget* w = childWidget(m->childId)) s->setResizeMode(w, m->mode);
        break;
    }
    default: TControlHook::ExecMessage(message); break;
    }
}

// ---- registration ----

void registerPanelHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEPANEL::Code, hookCreator<TPanelHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEPANELCSS::Code, hookCreator<TPanelCssHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATESPLITTER::Code, hookCreator<TSplitterHook>());
}
