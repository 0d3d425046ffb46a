#pragma once
// TWindowHook: the hook of a server form (ZR_CREATEFORM) and the client's end of the form's life
// cycle. It builds the TWindow when the style arrives, reports the form's start, activation, focus
// moves between its controls, window state changes, close requests and actions, and holds the
// user's input back while the session waits for the server (TWindowInput), replaying it afterwards.
//
// A new window hook becomes the session hook's main hook and gives the role back when it goes.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"
#include "remote/session/replay_links.h"
#include "remote/windows/silentserver.h"
#include "remote/input/closerule.h"
#include "remote/input/windowinput.h"
#include "remote/windows/windowtemplate.h"

#include <QPointer>

#include <atomic>
#include <functional>
#include <unordered_map>
#include <vector>

class MESSAGE_ZR_SETCOLOR;
class TTerminalMessageHook;
class TWindow;

// The window flags with the close button that a system menu implies.
Qt::WindowFlags withCloseButton(Qt::WindowFlags flags);

class TWindowHook : public TObjectHook, public TWindowHookLink, public TControlFocusLink, public TInputReplayLink {
    Q_OBJECT
public:
    enum : uint8_t {
        StateServerFocus = 0x01,   // ZR_SETFOCUS is being executed
        StateFocusPending = 0x02,  // ZR_FOCUSCHANGED is out
        StateInitBlock = 0x04,     // the form has an init block (ZR_FORMSTART goes out)
        StateHidden = 0x08,
        StateEnded = 0x10,         // ZR_FORMEND: input locked for good
    };

    TWindowHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    ~TWindowHook() override;

    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void ExecMessage(TReceiveMessage* message) override;
    bool blockInput(bool block, const char* reason) override;
    bool queueInputEvent(QEvent* event) override;
    QWidget* widget() const override { return m_windowWidget.data(); }
    QObject* object() const override { return m_windowWidget.data(); }
    void connectSignals() override;
    void setClientOffsetWidget(QWidget* widget) override { m_clientOffset = widget; }
    void show() override;
    void hide() override;
    bool isInputLocked() const override { return m_state & StateEnded; }
    uint32_t formNumber() const override { return m_formNumber; }
    void setFormNumber(uint32_t number) override { m_formNumber = number; }
    bool isWindow() const override { return true; }
    void executeAction(int action) override;
    void setAccessibleName(const QString& name) override;
    void setBackgroundColor(const QColor& colour) override;
    QRect clientRect() const override;
    void setText(const QString& text) override;
    void getBounds(QRect& frame, QRect& client, bool flag) override;
    void updateServerCoords() override;
    void registerControl(TObjectHook* hook) override;
    void unregisterControl(TObjectHook* hook) override;

    virtual void destroyWindow();
    virtual void startWindowTimer();
    virtual void createWindow();
    virtual void setWindowStyle(uint32_t style);
    virtual void setWindowFlag(bool escapeCloses);
    virtual void notifyWindow();
    virtual void setWindowOption(bool centre);
    virtual void setWindowForegroundColor(const QColor& colour);

    // The session hook's replay after a round trip.
    void flushInputBuffer() override;

    uint8_t state() const { return m_state; }
    Qt::WindowFlags windowFlags() const { return m_windowFlags; }
    unsigned blockCount() const { return m_input.blockCount(); }
    unsigned holdsStarted() const { return m_input.holdsStarted(); }
    // How long the window has waited for an answer (0 while it waits for none).
    qint64 blockedForMs() const { return m_input.blockedForMs(); }
    // A close while the server has kept the session waiting this long asks whether to end the
    // session (silentserver.h).
    static constexpr qint64 SilentServerMs = silentserver::kSilentServerMs;
    TObjectHook* focusedControl() const { return m_focused.data(); }
    // In registration order; an entry may be null (a control gone or unregistered).
    const std::vector<QPointer<TObjectHook>>& registeredControls() const { return m_controls; }
    bool activationPending() const { return m_activationFlag != nullptr; }
    // Whether Escape closes the window (the server's ZR_ESCCLOSE).
    bool closesOnEscape() const;
    // The person asked to close the window from a box of the session's that stands over it (the
    // wait box): the same close as the window manager's on the window itself (with `escape`, only
    // when Escape closes the window).
    void closeFromBox(bool escape);
    // The person's close of the window, or of what holds it (its workspace's tab, the folder, the
    // top window), come by `door`; `carryOut` is what the close does with nothing waiting. Asks
    // the close rule (closerule::decide, remote/input/README.md): kept against this form or
    // dropped - true; to go now - false (the caller carries it out).
    bool closeWhileWaiting(QWidget* asked, std::function<void()> carryOut, closerule::Door door);
    // What waits when a close of this form comes (closerule::decide), aimed at `aimedAt` (the
    // window, its frame, or what holds it; null: nothing of it is blocked).
    closerule::Waits closeWaits(const QWidget* aimedAt = nullptr) const;
    // The window's own close as it goes with nothing waiting: the close event of the widget it was
    // aimed at (the window, or the workspace folder that holds it; null: the window), let through -
    // unless the close rule drops it where it lands (the form has ended, the window lies below a
    // box of the client's own).
    void carryOutClose(QWidget* aimedAt = nullptr);
    // Sends the person's close of the workspace the window lies in (ZR_WORKSPACECLOSE) on the
    // window's behalf: the window holds its input until the answer, as for its own close - the
    // server ends the form (what was held goes with it) or refuses (it is replayed).
    void sendWorkspaceClose(TSendMessage* message);

    // TWindowHookLink
    QObject* hookObject() override { return this; }
    bool offerWindowInput(QEvent* event) override { return queueInputEvent(event); }
    uint16_t windowObjectId() const override { return objectId(); }
    QString defaultCaption() const override;
    bool windowEnded() const override { return m_state & StateEnded; }
    bool windowHoldsInput() const override { return m_input.waits() || (m_state & StateEnded); }
    void holdWindowInputUntilClicked(QAbstractButton* button) override { m_input.holdUntilClicked(button); }

public slots:
    void FormStartedEvent();
    virtual void FormClose();
    void SysClose();
    void ControlEnter(TObjectHook* control, TFocusEventReason reason) override;
    void ControlExit(TObjectHook* control) override;
    void onWindowStateChange(Qt::WindowStates state);
    void onFocusChange(zrboolean active);

protected:
    // Sets the window widget (and the hook's object) and connects the window's signals.
    void adoptWindow(QWidget* window);
    void execSetColor(MESSAGE_ZR_SETCOLOR& message);
    void execSetFocus(uint16_t controlId);
    void releaseActivation();
    bool isMainHook() const;
    // A close the user asks for: the window's close event, or a key press of Escape that closes it.
    bool isUserClose(const QEvent* event) const;

    QPointer<TObjectHook> m_focused;
    Qt::WindowFlags m_windowFlags;
    QPointer<QWidget> m_windowWidget;
    std::atomic<uint8_t>* m_activationFlag = nullptr;
    uint8_t m_state = 0;
    TWindowInput m_input;
    // The close being carried out (carryOutClose): its close event passes the hold.
    bool m_carryingOutClose = false;
    // The person's close (ZR_SYSCLOSE, or ZR_WORKSPACECLOSE sent on the window's behalf) is out,
    // its answer not yet back.
    bool m_closeOut = false;
    int m_lastWindowState = -1;
    // The session's number of this form (what it sends is named with it).
    uint32_t m_formNumber = 0;
    QPointer<TWindow> m_window;
    TObjectHook* m_current = nullptr;
    QPointer<TObjectHook> m_exited;
    bool m_exitedSinceEnter = true;  // a control lost the focus after the last ControlEnter
    QWidget* m_clientOffset = nullptr;
    // The registered controls in order, and where each one stands: registering and unregistering
    // are constant time (an unregistered place is emptied and the list packed once half is empty).
    std::vector<QPointer<TObjectHook>> m_controls;
    std::unordered_map<const TObjectHook*, size_t> m_controlAt;
    size_t m_emptyControls = 0;
    void packControls();
};
