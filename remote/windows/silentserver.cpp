#include "remote/windows/silentserver.h"

#include "lib_base/appseam.h"
#include "remote/input/eventbuffer.h"
#include "remote/app/tapplication.h"
#include "remote/app/userboxes.h"
#include "remote/session/terminal.h"
#include "remote/session/replay_links.h"
#include "remote/session/terminal_hook.h"
#include "remote/windows/windowhook.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <vector>
#include <utility>

namespace {

// How often a close the server has not acted on yet is looked at.
constexpr int kWatchTickMs = 250;
// Looks in a row that found the session not waiting for the server: the close was acted on (or
// the server has spoken and waits for the user), and the watch ends - unless a close is still kept
// in the held input (the server's box inside an exchange is up, and the close waits for the
// exchange's end): the session will wait for the server again before it is carried out, and a
// server silent then brings the question as for a close made then.
constexpr int kQuietLooks = 2;
// After the question: how often, and how many times at most, the session's window is looked at
// for the keyboard before what waited for it goes all the same.
constexpr int kResumeTickMs = 50;
constexpr int kResumeLooks = 40;

// Whether a close made after the server has kept the session waiting `silentMs` brings the question:
// the close rule's answer (remote/input/closerule.h), the one measure of the server's silence.
bool silentThatLong(qint64 silentMs) {
    closerule::Waits waits;
    waits.serverSilentMs = silentMs;
    return closerule::bringsQuestion(waits);
}

bool closeBringsQuestion(const TTerminalMessageHook* session) {
    return silentThatLong(silentserver::silentForMs(session));
}

// Whether the session's server answers again: the session waits for it no more, or not that long
// (it has spoken since), and the session goes on.
bool serverAnswers(const TTerminalMessageHook* session) {
    TTerminalThread* thread = session ? session->thread() : nullptr;
    TConnectionSocket* connection = thread ? thread->connection() : nullptr;
    return connection && !connection->IsClosed() && thread->state() == TTerminalThread::Running &&
           !silentThatLong(connection->serverSilentForMs());
}

// The first dialog window shown while it lives: the question's box, which the box shower shows
// before it handles any event (a dialog the server opens meanwhile comes later, inside the box's
// loop), so that the question can be taken down whatever is in front of it by then.
//
// The question stands above every window of the client: a wait box, kept on top of the windows,
// comes at the same place, and under it the question's text and buttons would be hidden while its
// default button ends the session. Once the question's window is on the screen, the windows kept
// on top lose that while it is up (the window manager takes a mapped window's change of state as
// a request: its native window stays the same) and get it back after; the question takes the
// hint and is raised. Set before the window is mapped, the toolkit would make a new native window.
class TShownBox : public QObject {
public:
    // `gone` is called once the question's box has gone (answered or taken down), as it goes: a
    // dialog the server opened meanwhile runs its loop inside the box's, which returns only after it.
    explicit TShownBox(std::function<void(QDialog*)> gone) : m_gone(std::move(gone)) {
        if (qApp) qApp->installEventFilter(this);
    }
    ~TShownBox() override {
        if (qApp) qApp->removeEventFilter(this);
        for (const QPointer<QWindow>& window : m_lowered)
            if (window) window->setFlags(window->flags() | Qt::WindowStaysOnTopHint);
    }
    QDialog* box() const { return m_box.data(); }

    bool eventFilter(QObject* object, QEvent* event) override {
        if (!m_box && event->type() == QEvent::Show && object->isWidgetType() &&
            static_cast<QWidget*>(object)->isWindow()) {
            m_box = qobject_cast<QDialog*>(object);
            if (m_box && m_gone) connect(m_box, &QDialog::finished, this, [this] { m_gone(m_box.data()); });
        } else if (m_box && !m_above && event->type() == QEvent::Expose && object == m_box->windowHandle())
            bringAbove();
        return false;
    }

private:
    void bringAbove() {
        QWindow* question = m_box->windowHandle();
        if (!question->isExposed()) return;
        m_above = true;
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window == question || !window->isVisible() || !(window->flags() & Qt::WindowStaysOnTopHint)) continue;
            m_lowered.emplace_back(window);
            window->setFlags(window->flags() & ~Qt::WindowStaysOnTopHint);
        }
        question->setFlags(question->flags() | Qt::WindowStaysOnTopHint);
        question->raise();
    }

    std::function<void(QDialog*)> m_gone;
    bool m_above = false;
    QPointer<QDialog> m_box;
    std::vector<QPointer<QWindow>> m_lowered;
};

// One per session, a child of its session hook (it goes with the session).
class TSilentServerQuestion : public QObject {
public:
    explicit TSilentServerQuestion(TTerminalMessageHook* session) : QObject(session), m_session(session) {
        m_watch.setInterval(kWatchTickMs);
        connect(&m_watch, &QTimer::timeout, this, [this] { look(); });
        m_resume.setInterval(kResumeTickMs);
        connect(&m_resume, &QTimer::timeout, this, [this] { resume(); });
    }

    static TSilentServerQuestion* of(const TTerminalMessageHook* session) {
        if (!session) return nullptr;
        for (QObject* child : session->children())
            if (auto* q = dynamic_cast<TSilentServerQuestion*>(child)) return q;
        return nullptr;
    }

    bool asking() const { return m_asking; }

    bool userClose(QWidget* window, std::function<void()> again, silentserver::Course course, const QObject* form) {
        // The outermost window: a workspace's sub-window is a window too, inside the workspace.
        while (window && window->parentWidget()) window = window->parentWidget();
        if (window) m_window = window;
        // A close that goes to the server is kept in the held input, not carried out from here:
        // the replay after the question hands it back to the close rule.
        const bool keeps = course == silentserver::Course::ToServer;
        // The question is up already: it decides.
        if (m_asking || m_askPosted) {
            if (keeps) keep(form ? form : window, std::move(again));
            return true;
        }
        if (closeBringsQuestion(m_session)) {
            if (keeps) keep(form ? form : window, std::move(again));
            else m_again = std::move(again);
            askSoon();
            return true;
        }
        if (course == silentserver::Course::ToServer) {
            m_quietLooks = 0;
            m_watch.start();
        }
        return false;
    }

private:
    // The close the question takes, kept against `form` behind what is held (one per form), as
    // the close rule keeps one it asks about.
    void keep(const QObject* form, std::function<void()> again) {
        TEventBuffer* buffer = m_session->inputBuffer();
        if (!again || !buffer) return;
        buffer->addClose(form, std::move(again));
        m_keptClose = true;
    }

    void look() {
        if (m_asking) return;
        const qint64 silent = silentserver::silentForMs(m_session);
        if (closeBringsQuestion(m_session)) {
            m_watch.stop();
            ask();
        } else if (silent > 0) {
            m_quietLooks = 0;
        } else if (++m_quietLooks >= kQuietLooks) {
            const TEventBuffer* buffer = m_session->inputBuffer();
            if (!buffer || !buffer->holdsClose()) m_watch.stop();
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
        m_resume.stop();
        m_afterQuestion = {};
        std::function<void()> again = std::exchange(m_again, {});
        // The server may have spoken since the close: the close goes on as it would have (a kept
        // one by the replay of what is held).
        if (!closeBringsQuestion(m_session)) {
            if (again && serverAnswers(m_session)) again();
            if (std::exchange(m_keptClose, false)) replayHeldInput();
            return;
        }
        m_keptClose = false;
        m_asking = true;
        const QString question = QString::fromUtf8(
            applyBrandNames("O Velmoran Server ainda não respondeu. Deseja encerrar a sessão?").c_str());
        // The server that answers again while the question is up takes it down: the question is
        // no longer true, and the user's close then goes as it would have gone.
        bool serverBack = false;
        QTimer back;
        // What the user typed while the session waited stays held until the question is gone: a
        // server that answers again lets the window replay it, and the replay goes where the focus
        // is - into the question (a held Return would answer it).
        TEventBuffer* buffer = m_session->inputBuffer();
        if (buffer) buffer->holdReplay(true);
        // The question is gone as its box goes, not when the box's loop returns: the server's
        // answer that took it down (or came while it was up) may have opened a box of the
        // program's, whose loop runs inside the question's until the person answers it - with the
        // keys held meanwhile, which must reach it, and a close made meanwhile, which the question
        // no longer takes.
        // ("Sim" keeps everything held: it ends with the session.)
        bool up = true;
        const auto gone = [&](QDialog* box) {
            auto* asked = qobject_cast<QMessageBox*>(box);
            if (asked && asked->clickedButton() && asked->buttonRole(asked->clickedButton()) == QMessageBox::AcceptRole)
                return;
            if (!std::exchange(up, false)) return;
            back.stop();
            m_asking = false;
            if (buffer) buffer->holdReplay(false);
        };
        auto shown = std::make_unique<TShownBox>(gone);
        back.setInterval(kWatchTickMs);
        connect(&back, &QTimer::timeout, this, [&] {
            if (serverBack || !serverAnswers(m_session)) return;
            serverBack = true;
            if (QDialog* box = shown->box()) box->reject();
        });
        back.start();
        // A window of its own over the top-level window: a box inside a workspace would not run
        // modally, and its answer would come after the question had returned.
        QPointer<TSilentServerQuestion> self(this);
        const int answer = showCriticalDialog(m_window.data(), question, 3, 4);
        // The session may have ended while the question was up (its server, the program): nothing
        // of it is left to touch.
        if (!self) return;
        gone(nullptr);
        shown.reset();
        if (answer == 3) {
            if (TTerminalThread* thread = m_session->thread()) thread->endByUser();
            return;
        }
        // The held input, then the close, once the session's window has the keyboard again:
        // sooner, the replay would go to the question's buttons, on their way out.
        m_replayPending = buffer && !buffer->isEmpty();
        if (serverBack && serverAnswers(m_session)) m_afterQuestion = std::move(again);
        if (!m_replayPending && !m_afterQuestion) return;
        m_resumeLooks = 0;
        m_resume.start();
    }

    void resume() {
        TApplication* app = application();
        QWidget* focus = app ? app->focusedWidget() : QApplication::focusWidget();
        if (!(focus && m_window && focus->window() == m_window.data()) && ++m_resumeLooks < kResumeLooks) return;
        m_resume.stop();
        if (std::exchange(m_replayPending, false)) replayHeldInput();
        if (std::function<void()> again = std::exchange(m_afterQuestion, {}); again && serverAnswers(m_session))
            again();
    }

    // What the session held through the question goes as it would have gone without it: a form's
    // window replays it once it waits for nothing - now, when the server has answered meanwhile,
    // or with the answer still to come (the session's replay went on into a form that still waited
    // for a server that had not said a word); another main window replays it now.
    void replayHeldInput() {
        if (auto* window = qobject_cast<TWindowHook*>(m_session->mainHook()))
            QCoreApplication::postEvent(window, new TFlushEventsEvent);
        else
            flushSessionInput(*m_session);
    }

    TTerminalMessageHook* m_session;
    QPointer<QWidget> m_window;
    // What the key that asked does, should the server answer again while the question is up (a
    // window that refuses the close by itself).
    std::function<void()> m_again;
    // A close is kept in the held input for the question on its way.
    bool m_keptClose = false;
    QTimer m_watch;
    int m_quietLooks = 0;
    // After a question that leaves the session: what waits for the session's window.
    QTimer m_resume;
    int m_resumeLooks = 0;
    bool m_replayPending = false;
    std::function<void()> m_afterQuestion;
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

bool userClose(TTerminalMessageHook* session, QWidget* window, std::function<void()> again, Course course,
               const QObject* form) {
    if (!session) return false;
    TSilentServerQuestion* q = TSilentServerQuestion::of(session);
    if (!q) q = new TSilentServerQuestion(session);
    return q->userClose(window, std::move(again), course, form);
}

std::function<void()> postAgain(QObject* receiver, const QEvent* event) {
    if (!receiver || !event) return {};
    QPointer<QObject> to(receiver);
    std::shared_ptr<const QEvent> copy(event->clone());
    return [to, copy] {
        if (to) QCoreApplication::postEvent(to.data(), copy->clone());
    };
}

bool asking(const TTerminalMessageHook* session) {
    const TSilentServerQuestion* q = TSilentServerQuestion::of(session);
    return q && q->asking();
}

}  // namespace silentserver
