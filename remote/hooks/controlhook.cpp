#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include "lib_base/assertion.h"
#include "lib_base/bounds.h"
#include "lib_base/logging.h"
#include "lib_base/qtext.h"
#include "remote/app/tapplication.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QAccessible>
#include <QApplication>
#include <QBoxLayout>
#include <QChildEvent>
#include <QLayout>

#include <cstring>

TControlHook::TControlHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TObjectHook(id, parentHook, session) {}

TControlHook::~TControlHook() {
    // The widget outlives its hook until the event loop runs again.
    if (QWidget* w = m_widget.data()) {
        postToApplication(new TDeleteMeLaterEvent(w));
        m_widget.clear();
    } else if (QObject* o = d.object.data()) {
        postToApplication(new TDeleteMeLaterEvent(o));
    }
}

QObject* TControlHook::object() const {
    if (QWidget* w = m_widget.data()) return w;
    return d.object.data();
}

int TControlHook::alignModeFromServer(int serverMode) {
    switch (serverMode) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 1;
    case 4: return 2;
    case 5: return 5;
    default: return 0;
    }
}

int TControlHook::alignmentForMode(int mode) {
    switch (mode) {
    case 0: return 0;
    case 1: return Qt::AlignTop;
    case 2: return Qt::AlignBottom;
    case 3: return Qt::AlignLeft;
    case 4: return Qt::AlignRight;
    case 5: return Qt::AlignCenter;
    default: return -1;
    }
}

void TControlHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    switch (message->code) {
    case MESSAGE_ZR_SETALIGN::Code:
        setAlign(alignModeFromServer(static_cast<MESSAGE_ZR_SETALIGN*>(message)->align));
        break;
    case MESSAGE_ZR_SETDFLACTION::Code:
        setDflAction(toQString(static_cast<MESSAGE_ZR_SETDFLACTION*>(message)->action));
        break;
    case MESSAGE_ZR_SETNOBORDER::Code:
        zrprintf("TODO: void TControlHook:: ExecMessage( MESSAGE_ZR_SETNOBORDER * msg )\n");
        break;
    case MESSAGE_ZR_SETREADONLY::Code: setReadOnly(static_cast<MESSAGE_ZR_SETREADONLY*>(message)->readOnly); break;
    case MESSAGE_ZR_UPDATECLIENTVALUE::Code:
        m_value = static_cast<MESSAGE_ZR_UPDATECLIENTVALUE*>(message)->value;
        m_controlFlags |= ClientUpdate;
        try {
            updateClientValue();
        } catch (...) {
            m_controlFlags &= static_cast<uint8_t>(~ClientUpdate);
            throw;
        }
        m_controlFlags &= static_cast<uint8_t>(~ClientUpdate);
        break;
    case MESSAGE_ZR_FORCEUPDATESERVERVALUE::Code: updateServerValue(); break;
    default: TObjectHook::ExecMessage(message); break;
    }
}

bool TControlHook::blockInput(bool block, const char* reason) {
    // Up to the window that holds the control, through the controls that hold it (a folder's page,
    // a panel): a push button on a folder's page waits for its click's answer as one on the form
    // does - else what the person did next overtook the click, and a second press of the button
    // found its first click still out and was lost.
    TObjectHook* parent = objectParentHook();
    if (parent && (parent->isWindow() || parent->isControl())) return parent->blockInput(block, reason);
    return false;
}

void TControlHook::connectSignals() {
    if (!takesFocus()) return;
    QWidget* w = m_widget.data();
    if (!w) return;
    QObject* source = w;
    if (dynamic_cast<TEditFrameLink*>(w)) {
        const QObjectList& children = w->children();
        source = children.isEmpty() ? nullptr : children.first();
    }
    if (!source) return;
    if (auto* links = dynamic_cast<TWidgetEventLinks*>(source)) links->linkFocusChange(this, true);
}

QWidget* TControlHook::focusWidget() const {
    QWidget* w = m_widget.data();
    if (!w) return nullptr;
    return w->focusProxy() ? w->focusProxy() : w;
}

bool TControlHook::setFocus() {
    QWidget* target = focusWidget();
    if (!takesFocus() || !target) return false;
    if (QApplication::focusWidget() == target) return true;
    target->setFocus(Qt::TabFocusReason);
    return QApplication::focusWidget() == target;
}

void TControlHook::setReadOnly(bool on) {
    if (QWidget* w = m_widget.data()) w->setEnabled(!on);
}

void TControlHook::setCanGotFocus(bool on) {
    if (on == takesFocus()) return;
    setTakesFocus(on);
    if (QWidget* w = m_widget.data()) w->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
}

void TControlHook::setAccessibleName(const QString& name) {
    TObjectHook::setAccessibleName(name);
    if (QWidget* w = m_widget.data(); w && !name.isEmpty()) w->setAccessibleName(name);
}

// ---- life cycle ----

namespace {
// An accessibility client is at work (the application's switch, or the toolkit's state).
bool accessibilityOn() {
    TApplication* app = application();
    return app ? app->accessibilityActive() : QAccessible::isActive();
}

QString accessibleClassName(const char* className) {
    static const struct {
        const char* from;
        const char* to;
    } kNames[] = {{"ZrCalend", "TCalendar"},
                  {"TBar", "TToolBar"},
                  {"TRadMenu", "TRadioButton"},
                  {"TWorkspace", "TRmtWorkspace"},
                  {"TMsgItem", "TMessageBarItem"}};
    for (const auto& n : kNames)
        if (qstrcmp(className, n.from) == 0) return QString::fromLatin1(n.to);
    return QString::fromLatin1(className);
}
} // namespace

QWidget* TControlHook::containerWidget() const {
    if (auto* w = qobject_cast<QWidget*>(m_container.data())) return w;
    // Without a parent the widget would be a window of the X server of its own: each one made, mapped
    // and destroyed in round trips to it (thousands of buttons took over a minute to go), and each
    // shown as a window of its own on the screen.
    if (isTopWindow()) return nullptr;
    TTerminalMessageHook* session = terminalHook();
    return session ? session->windowlessHolder() : nullptr;
}

void TControlHook::setParentWindow(uint16_t windowId) {
    if (windowId != 0) {
        TObjectHook* container = nullptr;
        if (TObjectHook* parent = objectParentHook()) container = parent->findObjectHook(windowId);
        else if (TTerminalMessageHook* session = terminalHook())
            container = static_cast<TObjectHook*>(session->findObjectHook(windowId));
        if (!container)
            throw TRemoteException(
                brandedText("ERR0013: Erro em programa: Componente visual criado fora de janela ou sem janela "
                            "associada!")
                    .c_str(),
                __FILE__, 115);
        // A container inside this control (its own hook or widget among them) would make a loop of
        // parents: the hooks' and the widgets' walks up would never end, and freeing either of
        // the two would delete the other twice.
        QObject* inside = container->object();
        if (lfbounds::isSameOrBelow(container, this) ||
            (m_widget && inside && lfbounds::isSameOrBelow(inside, m_widget.data()))) {
            lfbounds::logRefused(metaObject()->className(), "ZR_SETPARENTWINDOW naming a control inside this one");
            return;
        }
        m_containerHook = container;
        m_container = container->object();
    } else {
        m_containerHook.clear();
        TTerminalMessageHook* session = terminalHook();
        m_container = session ? session->parentWidget() : nullptr;
    }
    // A second ZR_SETPARENTWINDOW makes a new widget (or object): the old one goes like a freed
    // control's.
    if (QWidget* old = m_widget.data()) postToApplication(new TDeleteMeLaterEvent(old));
    else if (QObject* oldObject = d.object.data()) postToApplication(new TDeleteMeLaterEvent(oldObject));
    m_widget = createWidget();
    setWidget(m_widget ? static_cast<QObject*>(m_widget.data()) : createObject());
    if (m_widget) {
        // Every message reads the widget through its guard first: the guard here and the block it
        // checks (its first word, when its second is the widget) go to the prefetch hints too.
        addPrefetchHint(&m_widget);
        const void* words[2] = {};
        static_assert(sizeof(m_widget) == sizeof(words));
        std::memcpy(words, static_cast<const void*>(&m_widget), sizeof(words));
        if (words[1] == m_widget.data()) addPrefetchHint(words[0]);
    }
    // The container hook learns of the child with its widget made: by the reparenting, or, for a
    // child that was its Qt child from the start (made before it had a widget), by the event again.
    if (TObjectHook* container = m_containerHook.data()) {
        if (parent() != container) {
            setParent(container);
        } else {
            QChildEvent added(QEvent::ChildAdded, this);
            QCoreApplication::sendEvent(container, &added);
        }
    }
    if (accessibilityOn() && object()) {
        const int count = m_containerHook ? m_containerHook->children().size() : 0;
        setAccessibleName(QStringLiteral("_%1_%2")
                              .arg(accessibleClassName(object()->metaObject()->className()))
                              .arg(count));
    }
}

void TControlHook::placeWidget(int x, int y, int width, int height) {
    QWidget* w = m_widget.data();
    if (!w) return;
    int top = y;
    if (auto* band = dynamic_cast<TTopOffsetLink*>(containerWidget())) top += band->topOffset();
    w->move(x, top);
    w->resize(width, height);
}

void TControlHook::setBounds(int x, int y, int width, int height, bool) {
    placeWidget(x, y, width, height);
    QWidget* w = m_widget.data();
    if (w && isShownFlag() && !(accessibilityOn() && dynamic_cast<TGroupBoxLink*>(w))) w->setVisible(true);
}

void TControlHook::setAlign(int mode) {
    TObjectHook* container = m_containerHook.data();
    if (mode == alignMode() || !container) return;
    TObjectHook::setAlign(mode);
    QWidget* w = m_widget.data();
    QLayout* layout = container->alignLayout();
    if (!w || !layout) return;
    if (layout->indexOf(w) < 0) layout->addWidget(w);
    const int alignment = alignmentForMode(mode);
    if (alignment >= 0) {
        // The align layout docks the widget itself (and tells a scroll box's canvas of it).
        if (auto* docking = dynamic_cast<TDockingLayoutLink*>(layout))
            docking->setAlign(w, alignment);
        else
            layout->setAlignment(w, Qt::Alignment(alignment));
    }
    layout->activate();
    if (auto* pages = dynamic_cast<TPageFitLink*>(w)) pages->refitPages();
}

void TControlHook::show() {
    TObjectHook::show();
    QWidget* w = m_widget.data();
    if (!w) return;
    QWidget* parent = w->parentWidget();
    if (parent && parent->layout()) parent->layout()->activate();
    else if (w->layout()) w->layout()->activate();
}

// ---- focus and values ----

void TControlHook::focusChanged(zrboolean in, TFocusEventReason reason) {
    if (auto* rows = dynamic_cast<TDeferredRowsLink*>(m_widget.data())) rows->applyDeferredRowCount();
    TObjectHook* window = objectParentHook();
    while (window && !window->isWindow()) window = window->objectParentHook();
    auto* sink = dynamic_cast<TControlFocusLink*>(window);
    if (!sink) return;
    if (in) sink->ControlEnter(this, isClickPending() ? FocusMouse : reason);
    else sink->ControlExit(this);
}

bool TControlHook::updateServerValue() {
    if ((m_controlFlags & ClientUpdate) || m_value.type() == 'U') return false;
    auto* m = new MESSAGE_ZR_UPDATESERVERVALUE(objectId());
    m->value = m_value;
    SendMessage(m);
    return true;
}

void TControlHook::doUndo() { SendMessage(new MESSAGE_ZR_UNDOSERVERVALUE(objectId())); }

// ---- box containers ----

TBox::TBox(int orientation, QWidget* parent)
    : QFrame(parent), m_layout(new QBoxLayout(orientation == 1 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight)) {
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    setLayout(m_layout);
}

TBox::~TBox() = default;   // the layout belongs to the frame

void TBox::childEvent(QChildEvent* event) {
    QFrame::childEvent(event);
    if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType())
        m_layout->addWidget(static_cast<QWidget*>(event->child()));
}
