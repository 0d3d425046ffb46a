#include "remote/windows/silentserver.h"

#include "lib_base/appseam.h"
#include "remote/app/userboxes.h"
#include <QWidget>  // before the session hook, which keeps a guarded widget
#include "remote/session/terminal.h"
#include "remote/session/terminal_hook.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

namespace {

// How often a close the server has not acted on yet is looked at.
constexpr int kWatchTickMs = 250;
// Looks in a row that found the session not waiting for the server: the close was acted on (or
// the server has spoken and waits for the user), and the watch ends.
constexpr int kQuietLooks = 2;

// One per session, a child of its session hook (it goes with the session).
class TSilentServerQuestion : public QObject {
public:
    explicit TSilentServerQuestion(TTerminalMessageHook* session) : QObject(session), m_session(session) {
        m_watch.setInterval(kWatchTickMs);
        connect(&m_watch, &QTimer::timeout, this, [this] { look(); });
    }

    static TSilentServerQuestion* of(const TTerminalMessageHook* session) {
        if (!session) return nullptr;
        for (QObject* child : session->children())
            if (auto* q = dynamic_cast<TSilentServerQuestion*>(child)) return q;
        return nullptr;
    }

    bool asking() const { return m_asking; }

    bool userClose(QWidget* window) {
        // The outermost window: a workspace's sub-window is a window too, inside the workspace.
        while (window && window->parentWidget()) window = window->parentWidget();
        if (window) m_window = window;
        if (m_asking) return true;  // the question is up already: it decides
        if (silentserver::silentForMs(m_session) >= silentserver::kSilentServerMs) {
            askSoon();
            return true;
        }
        m_quietLooks = 0;
        m_watch.start();
        return false;
    }

private:
    void look() {
        if (m_asking) return;
        const qint64 silent = silentserver::silentForMs(m_session);
        if (silent >= silentserver::kSilentServerMs) {
            m_watch.stop();
            ask();
        } else if (silent > 0) {
            m_quietLooks = 0;
        } else if (++m_quietLooks >= kQuietLooks) {
            m_watch.stop();
        }
    }

    // Once the event that brought the close is over: a modal loop run inside the window's input
    // hold (the application's event filter offering the close) would have its own input offered
    // to that hold.
    void askSoon() {
        if (m_askPosted) return;
        m_askPosted = true;
        QTimer::singleShot(0, this, [this] {
            m_askPosted = false;
            ask();
        });
    }

    void ask() {
        if (m_asking) return;
        m_watch.stop();
        // The server may have spoken since the close.
        if (silentserver::silentForMs(m_session) < silentserver::kSilentServerMs) return;
        m_asking = true;
        const QString question = QString::fromUtf8(
            applyBrandNames("O Velmoran Server ainda não respondeu. Deseja encerrar a sessão?").c_str());
        // A window of its own over the top-level window: a box inside a workspace would not run
        // modally, and its answer would come after the question had returned.
        QPointer<TSilentServerQuestion> self(this);
        const int answer = showCriticalDialog(m_window.data(), question, 3, 4);
        // The session may have ended while the question was up (its server, the program): nothing
        // of it is left to touch.
        if (!self) return;
        m_asking = false;
        if (answer == 3)
            if (TTerminalThread* thread = m_session->thread()) thread->endByUser();
    }

    TTerminalMessageHook* m_session;
    QPointer<QWidget> m_window;
    QTimer m_watch;
    int m_quietLooks = 0;
    bool m_asking = false;
    bool m_askPosted = false;
};

}  // namespace

namespace silentserver {

qint64 silentForMs(const TTerminalMessageHook* session) {
    TTerminalThread* thread = session ? session->thread() : nullptr;
    TConnectionSocket* connection = thread ? thread->connection() : nullptr;
    return connection ? connection->serverSilentForMs() : 0;
}

bool userClose(TTerminalMessageHook* session, QWidget* window) {
    if (!session) return false;
    TSilentServerQuestion* q = TSilentServerQuestion::of(session);
    if (!q) q = new TSilentServerQuestion(session);
    return q->userClose(window);
}

bool asking(const TTerminalMessageHook* session) {
    const TSilentServerQuestion* q = TSilentServerQuestion::of(session);
    return q && q->asking();
}

}  // namespace silentserver
