#pragma once
// t4JSApplication: the widget that stands for a running 4GL program on the screen, one per session
// whose program ends in ".4gl". It holds the stack of 4GL main windows (only the last one is shown
// and active), takes the session's input buffer into 4GL mode and counts the requests that hold
// the user's input. t4JSEventWindowActive sees every event of the process for the 4GL screens.
#include "remote/app/eventfilter.h"
#include "remote/input/fourgl.h"
#include "remote/input/programinput.h"
#include "remote/hooks/widget_links.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

class TEventBuffer;
class TTerminalMessageHook;
class t4JSApplication;
class t4JSHelpWindow;
class t4JSMainWindow;
class t4JSWaitWindow;

using t4JSMainWindowList = std::vector<t4JSMainWindow*>;

class t4JSEventWindowActive : public QObject {
    Q_OBJECT
public:
    explicit t4JSEventWindowActive(t4JSApplication* application) : m_application(application) {}
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    t4JSApplication* m_application;
};

class t4JSApplication : public QWidget, public T4GLActionWindow, public T4GLApplicationLink, public T4GLInputHolder {
    Q_OBJECT
public:
    t4JSApplication(QWidget* parent, TEventBuffer* inputBuffer, uint16_t id);
    ~t4JSApplication() override;

    t4JSMainWindow* currentMainWindow() const { return m_current; }
    const t4JSMainWindowList& mainWindows() const { return m_mainWindows; }
    void pushMainWindow(t4JSMainWindow* window);
    // Only the current main window may be closed, and never the last one (assertions).
    void closeMainWindow(t4JSMainWindow* window);
    void closeCurrentMainWindow() override;
    // Gives the keyboard to what the program asks for now (t4JSMainWindow::focusAsked), in the help
    // text while one is shown; false when nothing is asked.
    bool focusAsked();
    // The help window, made on first use.
    t4JSHelpWindow* helpWindow();
    // The wait window, made with the application and never shown.
    t4JSWaitWindow* waitWindow() const { return m_wait; }
    // Counts the requests that hold the user's input; returns whether input was held before.
    bool holdInput(bool on) { return m_input.hold(on); }
    int holdCount() const { return m_input.holdCount(); }
    // Replays the held input, one event at a time, until it is all delivered or one of them made
    // the program wait for the server again (a submit). A replay that stops without that (no field
    // has the focus yet) is taken up again shortly.
    void replayHeldInput() { m_input.replay(); }
    // Asks for that replay from the event loop (once, however often it is asked before it runs).
    void postReplay() { m_input.postReplay(); }
    TEventBuffer* inputBuffer() const { return m_input.buffer(); }
    // The program's input hold (held input, remote/input).
    TProgramInput& input() { return m_input; }
    TTerminalMessageHook* session() const;
    void setSession(TTerminalMessageHook* session);

    // Whether a key pressed now is held: the program waits for the server, or keys typed before
    // are still to be replayed.
    bool holdsKeys() const { return m_input.holdsKeys(); }
    bool hasActionFor(const QKeySequence& key) const override;
    // Keys aimed at the application itself, outside its main windows (no field has the focus: a
    // prompt just ended, the next request not come yet) are held as the current main window's.
    bool holdInputWhileBusy(QEvent* event) override;
    // The 4GL name of Control plus a key: "CONTROL-" and the two characters after "Ctrl+" of the
    // key's portable text; function keys keep their whole name (CONTROL-F10).
    static QString controlKeyName(int key);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void layoutCurrent();

    t4JSMainWindowList m_mainWindows;
    t4JSMainWindow* m_current = nullptr;
    t4JSEventWindowActive* m_filter;
    TTerminalMessageHook* m_session = nullptr;
    QPointer<QObject> m_sessionGuard;
    QPointer<t4JSHelpWindow> m_help;
    t4JSWaitWindow* m_wait;
    TProgramInput m_input;
};

// Enters the 4GL application and main-window makers in the component factory.
void register4GLHooks();
