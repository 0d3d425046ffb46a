#include "remote/controls/toolbar.h"

#include "lib_base/bounds.h"
#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_event.h"
#include "remote/windows/tbutton.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/windowhook.h"
#include "remote/windows/workspace.h"
#include "remote/session/terminal_hook.h"

#include <QChildEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPalette>

// ---- timer ----

TTimerHook::TTimerHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TObjectHook(id, parentHook, session) {
    if (QWidget* w = parentHook ? parentHook->widget() : nullptr) m_timer = new TTimer(w);
}

TTimerHook::~TTimerHook() { delete m_timer.data(); }

void TTimerHook::setHasSrvAction(bool on) {
    TTimer* t = m_timer.data();
    if (!t) return;
    disconnect(t, &QTimer::timeout, this, &TTimerHook::onTimeOut);
    if (on) connect(t, &QTimer::timeout, this, &TTimerHook::onTimeOut);
}

void TTimerHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TTimer* t = m_timer.data();
    switch (message->code) {
    case MESSAGE_ZR_HASSRVACTION::Code:
        setHasSrvAction(static_cast<MESSAGE_ZR_HASSRVACTION*>(message)->wantsAction);
        return;
    case MESSAGE_ZR_SETENABLED::Code:
        if (!t) return;
        if (static_cast<MESSAGE_ZR_SETENABLED*>(message)->enabled) t->startStored();
        else t->stop();
        return;
    case MESSAGE_ZR_SETINTERVAL::Code: {
        if (!t) return;
        t->setStoredInterval(std::max<int>(static_cast<MESSAGE_ZR_SETINTERVAL*>(message)->interval, MinimumInterval));
        if (t->isActive()) t->startStored();
        return;
    }
    case MESSAGE_ZR_TM_SETLIVE::Code:
        m_live = static_cast<MESSAGE_ZR_TM_SETLIVE*>(message)->live;
        return;
    default: return;  // the timer is no widget: the common messages mean nothing to it
    }
}

void TTimerHook::onTimeOut() {
    TTerminalMessageHook* session = terminalHook();
    auto* current = qobject_cast<TWindowHook*>(session ? session->mainHook() : nullptr);
    if (!m_live && (!current || current->queueInputEvent(nullptr))) return;
    if (m_pending) return;
    // Only the current window's timers report, unless the server made this one live.
    if (!m_live && (!m_timer || m_timer->parent() != current->widget())) return;
    m_pending = true;
    SendMessage(new MESSAGE_ZR_ACTION(objectId()));
}

bool TTimerHook::event(QEvent* e) {
    if (e->type() == TSendMessageReturnEvent::kType) {
        if (TSendMessage* m = static_cast<TSendMessageReturnEvent*>(e)->message(); m && m->code == MESSAGE_ZR_ACTION::Code)
            m_pending = false;
    }
    return TObjectHook::event(e);
}

// ---- bar ----

TBar::TBar(QWidget* parent) : QFrame(parent) {}

TBar::~TBar() {
    if (auto* ws = qobject_cast<TWorkspace*>(m_workspace.data())) ws->removeToolbar(this);
}

QSize TBar::childSize() const {
    if (m_noAutoAdjust && m_buttonWidth > 0 && m_buttonHeight > 0) return {m_buttonWidth, m_buttonHeight};
    return {height(), height()};
}

void TBar::applyImageBrush() {
    QPalette p = palette();
    p.setBrush(QPalette::All, backgroundRole(), QBrush(m_image));
    setPalette(p);
}

void TBar::setBackgroundImage(const QString& name) {
    auto* dialog = qobject_cast<TDialog*>(parentWidget());
    if (!dialog && currentThemeId() == 1) m_noAutoAdjust = true;
    bool found = !m_image.isNull();
    if (!found) {
        TImageRepository* images = imageRepository();
        QPixmap image;
        found = images && images->loadPixmap(&image, name) && !image.isNull();
        if (found) {
            const int w = image.width(), h = image.height();
            // Cut to the button height under no-auto-adjust; an unset height keeps the whole image.
            if (m_noAutoAdjust && m_buttonHeight > 0 && m_buttonHeight < h) image = image.copy(0, 0, w, m_buttonHeight);
            m_image = image;
            applyImageBrush();
            setAutoFillBackground(true);
            resize(w, m_noAutoAdjust && m_buttonHeight > 0 ? m_buttonHeight : h);
        }
    }
    if (!dialog) return;
    if (!m_noAutoAdjust && height() != 24) dialog->setTopOffset(height() - 24);
    if (dialog->isDialogMaximized()) {
        m_workspace = dialog->workspace();
        auto* ws = qobject_cast<TWorkspace*>(m_workspace.data());
        if (ws && ws->setToolbar(this)) dialog->maximize();
    }
}

void TBar::holdLayout() {
    QLayout* l = layout();
    if (!isVisible() || !l) return;
    if (m_settle.holdStarts()) {
        setUpdatesEnabled(false);
        l->setEnabled(false);
    }
    m_settle.noteAdd();
}

void TBar::settle() {
    if (!m_settle.release()) return;
    if (QLayout* l = layout()) {
        l->setEnabled(true);
        l->invalidate();
        l->activate();
    }
    setUpdatesEnabled(true);
    update();
}

void TBar::hideEvent(QHideEvent* e) {
    settle();
    QFrame::hideEvent(e);
}

void TBar::mousePressEvent(QMouseEvent* e) {
    QFrame::mousePressEvent(e);
    if (e->button() == Qt::RightButton) emit rclicked(e->position().toPoint().x(), e->position().toPoint().y());
}

void TBar::paintEvent(QPaintEvent*) {
    // A black window brush means the palette was reset under the bar: its image goes back.
    if (palette().brush(QPalette::Window).color() == Qt::black && !m_image.isNull()) applyImageBrush();
}

// ---- tool bar hook ----

TToolbarHook::TToolbarHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    setTakesFocus(false);
}

QWidget* TToolbarHook::createWidget() {
    m_bar = new TBar(containerWidget());
    m_bar->show();
    return m_bar;
}

void TToolbarHook::setBitmap(const QString& name) {
    if (TBar* b = bar()) b->setBackgroundImage(name);
}

void TToolbarHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TBar* b = bar();
    if (b) b->settle();
    switch (message->code) {
    case MESSAGE_ZR_SETTOOLBARBUTTONSIZE::Code: {
        // The catalogue names the fields the other way round: the first is the height.
        auto* m = static_cast<MESSAGE_ZR_SETTOOLBARBUTTONSIZE*>(message);
        if (b) b->setButtonSize(int16_t(m->buttonHeight), int16_t(m->buttonWidth));
        return;
    }
    case MESSAGE_ZR_SETTOOLBARNOAUTOAJUST::Code:
        if (b) b->setNoAutoAdjust();
        return;
    case MESSAGE_ZR_TBARSETBUTTONALIGN::Code:
        m_buttonAlign = static_cast<MESSAGE_ZR_TBARSETBUTTONALIGN*>(message)->align;
        return;
    default: TControlHook::ExecMessage(message);
    }
}

void TToolbarHook::childEvent(QChildEvent* e) {
    TControlHook::childEvent(e);
    // A hook under construction is no object hook yet: only children moved here with their widget
    // are placed.
    if (e->type() == QEvent::ChildRemoved) m_placed.erase(e->child());
    if (e->type() != QEvent::ChildAdded) return;
    if (auto* child = qobject_cast<TObjectHook*>(e->child())) placeChild(child);
}

void TToolbarHook::placeChild(TObjectHook* child) {
    TBar* b = bar();
    QWidget* w = child->widget();
    if (!b || !w) return;
    if (m_placed.size() >= MaxPlaced && !m_placed.count(child)) {
        if (!m_refusedLogged) lfbounds::logRefused("TToolbarHook", "placing buttons beyond 500");
        m_refusedLogged = true;
        return;
    }
    m_placed.insert(child);
    b->holdLayout();
    auto* button = qobject_cast<TButton*>(w);
    QRect r;
    if (button) r = button->geometry();
    else r = QRect(QPoint(0, 0), b->childSize());
    child->setBounds(r.x(), r.y(), r.width(), r.height(), false);
    if (!button || (r.x() <= 0 && r.y() <= 0)) child->setAlign(m_buttonAlign);
    child->setToolbarItem(true);
    b->holdLayout();
}

void registerToolbarHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATETIMER::Code, hookCreator<TTimerHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATETOOLBAR::Code, hookCreator<TToolbarHook>());
}
