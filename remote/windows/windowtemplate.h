#pragma once
// TWindowTemplate<T>: the window behaviour that a window hook relies on, given to a Qt widget class
// (T = QWidget for a form's TWindow, T = TDialog for a server dialog): the activation timer, the
// close request, the Escape key, mouse clicks and resizes. A window never closes on its own: every
// close request goes to the server, which ends the form.
//
// TWindowHookLink is what the window widget needs of its hook (the window hook implements it).
#include "remote/app/eventfilter.h"
#include "remote/app/tapplication.h"

#include <QApplication>
#include <QCloseEvent>
#include <QObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QTimerEvent>

#include <cstdint>

class TWindowHookLink {
public:
    virtual ~TWindowHookLink() = default;
    // The hook as a Qt object (the window keeps a guarded pointer to it).
    virtual QObject* hookObject() = 0;
    // Offers a user-input event to the hook: true when taken (held back or swallowed).
    virtual bool offerWindowInput(QEvent* event) = 0;
    // The server's object id of the form (for traces).
    virtual uint16_t windowObjectId() const = 0;
    // The session's default caption, the title of a new window.
    virtual QString defaultCaption() const = 0;
    // The server has ended the form (ZR_FORMEND): its input is locked for good.
    virtual bool windowEnded() const { return false; }
    // The window holds the person's input now (it waits, or what it held is not all replayed).
    virtual bool windowHoldsInput() const { return false; }
    // Holds the person's input until the button's animated click has come.
    virtual void holdWindowInputUntilClicked(QAbstractButton*) {}
};

// Holds back the exposure of a window whose activation is due. The activation is a queued call that
// runs after the events posted before it (the align layout's requests among them); a platform that
// queues the exposure together with the show (the offscreen one does) may deliver it first, in the
// same turn of the event loop, and the whole form would be painted before ZR_FORMSTART could leave.
// The exposure waits instead and is posted again when the activation starts, so that a window paints
// only once the messages posted to it are done. A child of the window.
class TExposeHold : public QObject {
public:
    explicit TExposeHold(QWidget* window);
    // Stops holding; an exposure held is posted again. Deletes the hold.
    void release();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPointer<QObject> m_handle;  // the window's QWindow, when it has one
    bool m_held = false;
};

template <class T>
class TWindowTemplate : public T, public TInputOwnerWidget {
public:
    enum : unsigned char { FlagEscapeCloses = 0x01, FlagCloseRequested = 0x02 };

    template <class... Args>
    TWindowTemplate(TWindowHookLink* hook, Args&&... args) : T(std::forward<Args>(args)...), m_link(hook) {
        if (hook) {
            m_hook = hook->hookObject();
            T::setWindowTitle(hook->defaultCaption());
        }
        QPalette p = T::palette();
        p.setColor(T::backgroundRole(), Qt::white);
        T::setPalette(p);
    }

    TWindowHookLink* windowHook() const { return m_hook ? m_link : nullptr; }
    unsigned char windowFlagsByte() const { return m_flags; }
    bool escapeCloses() const { return m_flags & FlagEscapeCloses; }
    void setEscapeCloses(bool on) {
        m_flags = on ? (m_flags | FlagEscapeCloses) : (m_flags & ~FlagEscapeCloses);
    }
    bool closeRequested() const { return m_flags & FlagCloseRequested; }

    // Activation runs once control is back in the event loop, as a queued call rather than a zero
    // timer: the toolkit runs zero timers only after every pending repaint, so a large form would
    // be painted (twice, with the activation change) before ZR_FORMSTART could leave. Its exposure
    // waits for it (TExposeHold).
    virtual void startActivation() {
        QPointer<TExposeHold> hold = new TExposeHold(this);
        QMetaObject::invokeMethod(
            this,
            [this, hold] {
                if (hold) hold->release();
                doActivate();
                QApplication::restoreOverrideCursor();
            },
            Qt::QueuedConnection);
    }
    virtual void requestClose() {
        m_flags |= FlagCloseRequested;
        doClose();
    }
    virtual void doActivate() = 0;
    virtual void doClose() = 0;
    virtual void doSysClose() = 0;
    virtual void doResize() {}
    virtual void doRightClick(int x, int y) = 0;
    virtual void doClick() = 0;
    virtual void doDoubleClick() = 0;
    // The window became active or inactive, or changed its state (normal, minimized, maximized):
    // the window classes emit their signals.
    virtual void activeChanged(bool) {}
    virtual void stateChanged(Qt::WindowStates) {}

    // TInputOwnerWidget
    bool offerInputEvent(QEvent* event) override {
        TWindowHookLink* hook = windowHook();
        return hook && hook->offerWindowInput(event);
    }
    bool holdsInput() const override {
        TWindowHookLink* hook = windowHook();
        return hook && hook->windowHoldsInput();
    }
    bool inputLockedForGood() const override {
        TWindowHookLink* hook = windowHook();
        return hook && hook->windowEnded();
    }
    void holdInputUntilClicked(QAbstractButton* button) override {
        if (TWindowHookLink* hook = windowHook()) hook->holdWindowInputUntilClicked(button);
    }

protected:
    // Before each event: whether the window is the active window, compared with the last event's.
    bool event(QEvent* e) override {
        const bool active = T::isActiveWindow();
        if (active != m_active) {
            m_active = active;
            activeChanged(active);
        }
        return T::event(e);
    }
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::WindowStateChange && int(T::windowState()) <= 2) stateChanged(T::windowState());
        T::changeEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        T::mouseReleaseEvent(e);
        if (e->button() == Qt::RightButton) doRightClick(e->position().toPoint().x(), e->position().toPoint().y());
        else if (e->button() == Qt::LeftButton) doClick();
    }
    void mouseDoubleClickEvent(QMouseEvent*) override { doDoubleClick(); }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            if (escapeCloses()) doSysClose();
            return;
        }
        T::keyPressEvent(e);
    }
    void resizeEvent(QResizeEvent* e) override {
        T::resizeEvent(e);
        doResize();
    }
    void closeEvent(QCloseEvent* e) override {
        m_active = false;
        activeChanged(false);
        doSysClose();
        e->ignore();
    }

private:
    bool m_active = false;
    unsigned char m_flags = 0;
    TWindowHookLink* m_link = nullptr;
    QPointer<QObject> m_hook;
};
