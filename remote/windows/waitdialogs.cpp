#include "remote/windows/waitdialogs.h"

#include "lib_base/qtext.h"
#include "remote/app/builtinpictures.h"
#include "remote/app/imagerepository.h"
#include "remote/app/splash.h"
#include "remote/input/eventbuffer.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/windowhook.h"
#include "remote/windows/workspace.h"
#include "remote/session/terminal_hook.h"
#include "remote/utils/toolkitprivate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdlib>

namespace {

// The person's closes of a window that a box over it blocks: the wait box, or a box of the
// server's inside an exchange (holdClosesBehind). The box is modal to the window it stands over,
// and the toolkit drops a close (the window manager's, on the title bar's button or by Alt+F4 -
// which may reach the window as the box appears) and every click aimed at a window a modal window
// blocks before the window sees it: the close the person made during the wait was lost. Here,
// before the toolkit looks at them, such a close goes to its window as its own close event (the
// window's hook decides, by the one rule for closes: remote/input/README.md), a click on a tab's
// close button goes to that button, and a click on the close button of a workspace sub-window's
// title bar (the form's own close) goes to its form as the form's close; everything else stays
// blocked. Only the box shown last, the modal window, lets them through; the client's own boxes
// (the question to end a silent session) let none through.
std::vector<QPointer<QWidget>>& holdingBoxes() {
    static std::vector<QPointer<QWidget>> boxes;
    return boxes;
}

bool holdsClosesBehind(const QWidget* box) {
    const auto& boxes = holdingBoxes();
    return std::any_of(boxes.begin(), boxes.end(), [box](const QPointer<QWidget>& b) { return b == box; });
}

class TBlockedCloseCatcher : public toolkit::WindowSystemFilter {
public:
    bool windowClose(QWindow* window) override {
        if (QWidget* blocked = behindWaitBox(window)) {
            QCoreApplication::postEvent(blocked, new QCloseEvent);
            return true;
        }
        return false;
    }
    bool mouseButton(const toolkit::RawMouse& m) override { return closeButtonClick(m); }
    bool key(const toolkit::RawKey& key) override {
        // Escape with the keyboard still on the window under the box (a busy window manager
        // has not given it to the box yet): the toolkit drops a key aimed at a blocked window.
        // It is the Escape the person means for the box, and so for the window under it.
        QWindow* window = key.window ? key.window : QGuiApplication::focusWindow();
        TMsgRunDlg* box = nullptr;
        if (key.type == QEvent::KeyPress && key.key == Qt::Key_Escape && key.modifiers == Qt::NoModifier &&
            behindWaitBox(window, &box)) {
            box->closeAsked(true);
            return true;
        }
        return false;
    }

private:
    // The top-level widget of a window that the wait box shown last blocks; null otherwise.
    static QWidget* behindWaitBox(QWindow* window, TMsgRunDlg** waitBox = nullptr) {
        if (!toolkit::isWindowBlocked(window)) return nullptr;
        QWindow* modal = QGuiApplication::modalWindow();
        QWidget* box = nullptr;
        QWidget* blocked = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (modal && w->windowHandle() == modal) box = w;
            if (w->windowHandle() == window) blocked = w;
        }
        if (!box || !(qobject_cast<TMsgRunDlg*>(box) || holdsClosesBehind(box)) || !box->isVisible() || !blocked)
            return nullptr;
        if (waitBox) {
            // (only a wait box takes Escape for the window under it)
            *waitBox = qobject_cast<TMsgRunDlg*>(box);
            if (!*waitBox) return nullptr;
        }
        // A box of the server's modal to the whole application (one without a parent window)
        // stands over every window of the client.
        if (!waitBox && holdsClosesBehind(box) && box->windowModality() == Qt::ApplicationModal) return blocked;
        // Modal to the window it stands over: the window is on the box's chain of parents.
        for (QWindow* m = modal; m; m = m->parent() ? m->parent() : m->transientParent())
            if (m == window) return blocked;
        return nullptr;
    }

    // A left click on the close button of a tab (a tab bar's button on either side) of a window the
    // wait box blocks: the press and the release go to the button, which clicks as it would.
    bool closeButtonClick(const toolkit::RawMouse& m) {
        if (m.button != Qt::LeftButton ||
            (m.type != QEvent::MouseButtonPress && m.type != QEvent::MouseButtonRelease))
            return false;
        // The release goes where the press went, as the toolkit's own grab would have it.
        QAbstractButton* pressed = m_pressed.data();
        m_pressed.clear();
        QWidget* window = behindWaitBox(m.window);
        if (!window) return false;
        QMdiSubWindow* sub = m_pressedSub.data();
        m_pressedSub.clear();
        QAbstractButton* button = nullptr;
        QWidget* under = window->childAt(m.localPos.toPoint());
        if (m.type == QEvent::MouseButtonPress) {
            button = tabCloseButton(under);
            m_pressed = button;
            if (!button) {
                // the close button of a sub-window's title bar (the workspace's form)
                m_pressedSub = subWindowCloseButtonAt(under, window, m.localPos.toPoint());
                return !m_pressedSub.isNull();
            }
        } else {
            button = pressed;
            if (sub) {
                // released on the button it was pressed on: the sub-window's close, which is its
                // form's close, goes to the form (held by its hook until the wait is over)
                if (subWindowCloseButtonAt(under, window, m.localPos.toPoint()) == sub)
                    if (QWidget* form = sub->widget()) QCoreApplication::postEvent(form, new QCloseEvent);
                return true;
            }
        }
        if (!button) return false;
        // The place on the button from the place in its window, as the press found the button: the
        // screen place the window system gives can disagree with the toolkit's idea of the window,
        // and a release placed by it could land off the button and click nothing.
        const QPointF at = window->isAncestorOf(button) ? QPointF(button->mapFrom(window, m.localPos.toPoint()))
                                                        : button->mapFromGlobal(m.globalPos);
        QMouseEvent event(m.type, at, m.localPos, m.globalPos, m.button, m.buttons, m.modifiers);
        QCoreApplication::sendEvent(button, &event);
        return true;
    }

    // The sub-window whose title bar's close button lies under `at` (a place in `window`), should
    // `under` (the widget there) be a sub-window; null otherwise. Its title bar is laid out as the
    // sub-window lays it out.
    static QMdiSubWindow* subWindowCloseButtonAt(QWidget* under, QWidget* window, QPoint at) {
        auto* sub = qobject_cast<QMdiSubWindow*>(under);
        // (a maximized or minimized sub-window has no title bar of its own)
        if (!sub || !sub->mdiArea() || sub->isMinimized() || sub->isMaximized()) return nullptr;
        QStyleOptionTitleBar option;
        option.initFrom(sub);
        option.subControls = QStyle::SC_All;
        option.titleBarFlags = sub->windowFlags();
        option.titleBarState = int(sub->windowState());
        if (sub == sub->mdiArea()->activeSubWindow()) option.state |= QStyle::State_Active;
        const int border = 4;
        const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub);
        option.rect = QRect(border, border, sub->width() - 2 * border, height - border);
        const QPoint p = sub->mapFrom(window, at);
        return sub->style()->hitTestComplexControl(QStyle::CC_TitleBar, &option, p, sub) ==
                       QStyle::SC_TitleBarCloseButton
                   ? sub
                   : nullptr;
    }

    static QAbstractButton* tabCloseButton(QWidget* w) {
        auto* button = qobject_cast<QAbstractButton*>(w);
        auto* bar = button ? qobject_cast<QTabBar*>(button->parentWidget()) : nullptr;
        // the tab bar's own close buttons, or the workspace's under the program that has its own
        if (!bar || !(bar->tabsClosable() || qobject_cast<TWSCloseBtn*>(button))) return nullptr;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabButton(i, QTabBar::RightSide) == button || bar->tabButton(i, QTabBar::LeftSide) == button)
                return button;
        return nullptr;
    }

    QPointer<QAbstractButton> m_pressed;
    QPointer<QMdiSubWindow> m_pressedSub;
};

// While wait boxes or boxes that hold closes behind them exist, the catcher sees the window
// system's events before the toolkit does.
TBlockedCloseCatcher& closeCatcher() {
    static TBlockedCloseCatcher catcher;
    return catcher;
}
int g_catcherUsers = 0;

void useCatcher(bool on) {
    if (on && g_catcherUsers++ == 0) toolkit::installWindowSystemFilter(&closeCatcher());
    if (!on && --g_catcherUsers == 0) toolkit::removeWindowSystemFilter(&closeCatcher());
}

}  // namespace

void openInsideAnExchange(QDialog* box, TEventBuffer* buffer) {
    if (buffer) buffer->dropTypedAhead();
    holdClosesBehind(box);
}

void holdClosesBehind(QDialog* box) {
    if (!box || holdsClosesBehind(box)) return;
    holdingBoxes().emplace_back(box);
    useCatcher(true);
    const QObject* gone = box;
    QObject::connect(box, &QObject::destroyed, [gone] {
        auto& boxes = holdingBoxes();
        boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                                   [gone](const QPointer<QWidget>& b) { return !b || b.data() == gone; }),
                    boxes.end());
        useCatcher(false);
    });
}

TMsgRunDlg::TMsgRunDlg(QWidget* parent, const QString& title, const QString& text, uint32_t number)
    : QDialog(parent, title.isEmpty()
                          // X11 draws a title bar unless the hints are customized
                          ? Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                                Qt::CustomizeWindowHint
                          : Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                Qt::WindowStaysOnTopHint),
      m_number(number),
      m_text(text.isEmpty() ? trText("Por favor, aguarde...") : text),
      m_font(QStringLiteral("Arial"), 9, QFont::Bold) {
    setWindowModality(Qt::WindowModal);
    resize(400, 100);
    setWindowTitle(title);
    useCatcher(true);
}

TMsgRunDlg::~TMsgRunDlg() {
    useCatcher(false);
}

void TMsgRunDlg::showCentered() {
    move(centredOnDesktop(size()));
    show();
}

void TMsgRunDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_watermark.isNull()) p.drawPixmap(rect(), m_watermark);
    p.setFont(m_font);
    p.setPen(QColor(0, 0, 166));
    p.drawText(rect(), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextExpandTabs, m_text);
}

void TMsgRunDlg::closeEvent(QCloseEvent* event) {
    if (!event->spontaneous()) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    if (m_onCloseAsked) m_onCloseAsked(false);
}

void TMsgRunDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        closeAsked(true);
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- TMsgRunManager ----

TMsgRunManager::TMsgRunManager(uint16_t id, TTerminalMessageHook* session)
    : TMessageHook(id, static_cast<TMessageHook*>(session)), m_session(session) {}

TMsgRunManager::~TMsgRunManager() {
    while (!m_dialogs.empty()) {
        delete m_dialogs.back().data();
        m_dialogs.pop_back();
    }
    for (const QPointer<TMsgRunDlg>& d : m_retired) delete d.data();
}

void TMsgRunManager::retire(TMsgRunDlg* dialog) {
    // The box's window stays a moment after its end, hidden: a close the window manager sent to
    // the box while it was up can reach the client after the end on a busy machine, and a close
    // for a window that no longer exists is dropped unseen - the person's Alt+F4 during the wait
    // was lost. Still there, the box takes it as the close of the window it stood over.
    m_retired.erase(std::remove_if(m_retired.begin(), m_retired.end(), [](const QPointer<TMsgRunDlg>& d) { return !d; }),
                    m_retired.end());
    m_retired.emplace_back(dialog);
    // A late close means the window the box stood over as it ended, never one shown since.
    QPointer<TWindowHook> under = qobject_cast<TWindowHook*>(m_session ? m_session->mainHook() : nullptr);
    dialog->setOnCloseAsked([under](bool escape) {
        if (under) under->closeFromBox(escape);
    });
    QPointer<TMsgRunDlg> gone(dialog);
    QTimer::singleShot(kRetiredMs, this, [gone] { delete gone.data(); });
}

std::vector<TMsgRunDlg*> TMsgRunManager::dialogs() const {
    std::vector<TMsgRunDlg*> out;
    for (const QPointer<TMsgRunDlg>& d : m_dialogs)
        if (d) out.push_back(d.data());
    return out;
}

uint32_t TMsgRunManager::drawNumber() const {
    for (;;) {
        const auto n = static_cast<uint32_t>(std::rand());
        if (std::none_of(m_dialogs.begin(), m_dialogs.end(), [n](const QPointer<TMsgRunDlg>& d) { return d && d->number() == n; }))
            return n;
    }
}

void TMsgRunManager::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    switch (message->code) {
    case MESSAGE_ZR_MSGRUNBEGIN::Code: {
        auto& m = static_cast<MESSAGE_ZR_MSGRUNBEGIN&>(*message);
        // Over the active window, but never over another wait dialog: each box goes only by its own
        // end, not with the box that happened to be active when it opened.
        QWidget* parent = QApplication::activeWindow();
        while (qobject_cast<TMsgRunDlg*>(parent)) parent = parent->parentWidget();
        auto* dialog = new TMsgRunDlg(parent, toQString(m.title.c_str()),
                                      toQString(m.text.c_str()), drawNumber());
        QPixmap watermark;
        if (TImageRepository* images = imageRepository())
            images->loadBuiltinPixmap(&watermark, QStringLiteral("marcadagua.jpg"));
        else
            readPictureFile(&watermark, QStringLiteral(":/remote/images/marcadagua.jpg"));
        dialog->setWatermark(watermark);  // without it the text shows on the plain box
        dialog->setOnCloseAsked([session = m_session](bool escape) {
            if (auto* window = qobject_cast<TWindowHook*>(session ? session->mainHook() : nullptr))
                window->closeFromBox(escape);
        });
        // Boxes that went with their parent window are forgotten first.
        m_dialogs.erase(std::remove_if(m_dialogs.begin(), m_dialogs.end(), [](const QPointer<TMsgRunDlg>& d) { return !d; }),
                        m_dialogs.end());
        m_dialogs.push_back(dialog);
        dialog->showCentered();
        m.dialogId = dialog->number();
        break;
    }
    case MESSAGE_ZR_MSGRUNEND::Code: {
        const uint32_t number = static_cast<MESSAGE_ZR_MSGRUNEND&>(*message).dialogId;
        auto it = std::find_if(m_dialogs.begin(), m_dialogs.end(),
                               [number](const QPointer<TMsgRunDlg>& d) { return d && d->number() == number; });
        if (it == m_dialogs.end()) break;
        TMsgRunDlg* dialog = it->data();
        m_dialogs.erase(it);
        dialog->hide();
        retire(dialog);
        break;
    }
    default: break;
    }
}
