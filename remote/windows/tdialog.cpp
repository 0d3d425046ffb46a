#include "remote/windows/tdialog.h"

#include "lib_base/buildvariant.h"
#include "lib_base/clientutils.h"
#include "lib_base/logging.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/ensurevisible.h"
#include "remote/windows/twindow.h"
#include "remote/windows/workspace.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QShowEvent>

#include <algorithm>

namespace {

// Whether the widget or one of its ancestors is a workspace (or its MDI area).
bool insideWorkspace(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (qobject_cast<TWorkspace*>(w) || qobject_cast<QMdiArea*>(w)) return true;
    return false;
}

// A control that takes the keyboard focus below the part of a workspace dialog that the workspace
// shows is scrolled into view, whatever moved the focus (Tab, Enter, the server). After the scroll
// boxes inside have shown it: the event is posted to each workspace dialog that holds it. A click
// needs no scrolling: the control is where the pointer is. One watch for the application, which
// looks only at the focus widget's ancestors: a watch of each dialog's own made every focus change
// cost as many calls as dialogs were open (and a workspace holds hundreds).
void watchFocusInWorkspaces() {
    static QPointer<QObject> watch;
    if (watch || !qApp) return;
    watch = new QObject(qApp);
    QObject::connect(qApp, &QApplication::focusChanged, watch.data(), [](QWidget*, QWidget* now) {
        if (!now || QGuiApplication::mouseButtons() != Qt::NoButton) return;
        for (QWidget* w = now->parentWidget(); w; w = w->parentWidget())
            if (auto* dialog = qobject_cast<TDialog*>(w); dialog && dialog->isInWorkspace() && dialog->subWindow())
                QCoreApplication::postEvent(dialog, new TScrollBoxEnsureVisibleEvent(now));
    });
}

}  // namespace

TDialog::TDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags), m_owner(parent) {
    setWindowModality(Qt::ApplicationModal);
    const bool inWorkspace = insideWorkspace(parent);
    setFlag(FlagTopLevel, !inWorkspace);
    QPalette p = palette();
    p.setColor(backgroundRole(), Qt::white);
    setPalette(p);
    setFlag(FlagFrameless, flags & Qt::FramelessWindowHint);
    const int margin = (flags & Qt::FramelessWindowHint) ? 0 : 1;
    setContentsMargins(margin, margin, margin, margin);
    if (parent && inWorkspace) {
        if (flags & Qt::WindowType(0x3)) {
            flags &= ~Qt::WindowFlags(0x3);
            setWindowFlags(flags);
        }
        if (windowModality() == Qt::ApplicationModal) setWindowModality(Qt::NonModal);
    }
    if (hasFrame() && isInWorkspace()) setFlag(FlagCentre, true);
    if (inWorkspace) {
        for (QWidget* w = parent; w; w = w->parentWidget()) {
            if (!m_mdi) m_mdi = qobject_cast<QMdiArea*>(w);
            if (qobject_cast<TWorkspace*>(w)) {
                m_workspace = w;
                if (!m_mdi) m_mdi = w->findChild<QMdiArea*>();
                break;
            }
        }
        if (!m_workspace) m_workspace = m_mdi.data();
        if (m_mdi) {
            // The sub-window is placed by the dialog's bounds when it shows: made already placed,
            // it is spared the area's own placing (a search among every sub-window open for the
            // place that overlaps them least, which made each dialog cost more than the one before).
            auto* sub = new QMdiSubWindow(m_mdi->viewport(), flags);
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->setWidget(this);
            sub->move(0, 0);
            m_mdi->addSubWindow(sub);
            m_mdi->setActiveSubWindow(sub);
            sub->setContentsMargins(margin, margin, margin, margin);
            if (auto* ws = qobject_cast<TWorkspace*>(m_workspace.data())) ws->subWindowAdded(sub);
            watchFocusInWorkspaces();
        }
    }
}

TDialog::~TDialog() {
    if (isActivated() && isInWorkspace())
        if (TApplication* app = application()) app->popModalDialog(m_owner.data(), this);
    TApplication* app = application();
    if (app && app->mainWindow() == this) app->setMainWindow(nullptr);
    // The sub-window that held the dialog goes with it: left alone it stays in the workspace as an
    // empty frame with the dialog's title, on top and often active, where it takes the keys. (A
    // dialog that dies with its workspace finds no sub-window here: that one is being deleted.)
    if (QMdiSubWindow* sub = subWindow(); sub && sub->widget() == this) {
        hideSubWindow(sub);
        sub->deleteLater();
    }
}

QMdiSubWindow* TDialog::subWindow() const {
    return isInWorkspace() ? qobject_cast<QMdiSubWindow*>(parentWidget()) : nullptr;
}

QMdiArea* TDialog::mdiArea() const { return m_mdi.data(); }

void TDialog::setCaption(const QString& text) {
    setWindowTitle(text);
    if (isInWorkspace() && m_workspace) {
        QEvent e(QEvent::WindowTitleChange);
        QCoreApplication::sendEvent(m_workspace.data(), &e);
    }
}

void TDialog::setMinimumSize(int width, int height) {
    if (!isInWorkspace()) {
        QDialog::setMinimumSize(width, height);
    } else if (!(m_flags & FlagNotShown)) {
        if (QMdiSubWindow* sub = subWindow()) sub->setMinimumSize(width, height);
    }
}

void TDialog::setBounds(int x, int y, int width, int height, bool outer) {
    const int l = geometry().x() - frameGeometry().x();
    const int t = geometry().y() - frameGeometry().y();
    QMdiSubWindow* sub = subWindow();
    if (outer) {
        width -= 2 * l;
        height -= l + t;
        if (!isInWorkspace()) {
            resize(width, height);
            move(x, y);
        } else if (sub) {
            sub->move(x, y);
            sub->resize(width, height);
            if (!hasFrame()) sub->resize(width, height);
        }
        return;
    }
    if (isInWorkspace() && !(m_flags & FlagNotShown) && sub) {
        sub->setGeometry(x, y, width, height);
        if (!hasFrame()) sub->resize(width, height);
        return;
    }
    m_bounds = QRect(QPoint(x, y), QPoint(x + width - 1, y + height - 1));
    if (isInWorkspace()) {
        if (m_flags & FlagNotShown) setGeometry(x, y, width, height);
        return;
    }
    if (hasFrame()) {
        const int k = isAppThemed() ? 0 : -5;
        resize(width - 2 * l, height - t + l + k);
        move(x, y + 18 - t + l);
    } else {
        resize(width, height);
        move(x, y);
    }
}

void TDialog::setCentered(bool on) {
    setFlag(FlagCentre, on);
    if (on && !isInWorkspace()) centre();
}

void TDialog::setMaximizePending() {
    if (isInWorkspace()) setFlag(FlagMaximizePending, true);
}

void TDialog::centre() {
    if (!isInWorkspace()) {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect s = screen->geometry();
        move((s.left() + s.right()) / 2 - (width() - 1) / 2, (s.top() + s.bottom()) / 2 - (height() - 1) / 2);
        return;
    }
    if (!m_mdi) return;
    const int areaW = m_mdi->width(), areaH = m_mdi->height();
    const int w = m_bounds.width(), h = m_bounds.height();
    m_bounds.moveTo(std::max(0, (areaW - 1) / 2 - w / 2), std::max(0, (areaH - 1) / 2 - h / 2));
}

void TDialog::applyMaximizedBounds() {
    QWidget* parent = m_owner.data();
    if (!parent) return;
    m_bounds = QRect(0, 0, parent->width() - 3, parent->height() - 1);
}

void TDialog::maximize() {
    if (!isInWorkspace()) {
        showMaximized();
        return;
    }
    QMdiSubWindow* sub = subWindow();
    QWidget* parent = m_owner.data();
    if (!sub || !parent) return;
    sub->move(0, 0);
    const QSize size(parent->width() - 3, parent->height() - 1);
    if (sub->size() != size) sub->resize(size);
}

void TDialog::setTopOffset(int n) {
    if (n == 0) return;
    m_topOffset = n;
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (children.isEmpty()) return;
    if (!(m_flags & FlagMaximizePending)) resize(width(), height() + n);
    for (QWidget* c : children) c->move(c->x(), c->y() + n);
}

int TDialog::showDialog() {
    if (m_pixmaps.size() == 1 && !m_pixmaps.front().isNull()) {
        QPalette p = palette();
        p.setBrush(backgroundRole(), QBrush(m_pixmaps.front()));
        setPalette(p);
        setAutoFillBackground(true);
        update();
    }
    if (isActivated()) return result();
    TApplication* app = application();
    if (app) app->closeCalcAndCalendar();
    setFlag(FlagActivated, true);
    if (m_flags & FlagMaximizePending) applyMaximizedBounds();
    else if (m_flags & FlagCentre) centre();
    else if (!(m_flags & FlagTopLevel) && !(m_flags & FlagFrameless)) m_bounds.moveTo(0, 0);
    setFlag(FlagNotShown, false);
    if (isInWorkspace()) {
        setVisible(true);
        setBounds(m_bounds.x(), m_bounds.y(), m_bounds.width(), m_bounds.height(), false);
        if (QMdiSubWindow* sub = subWindow()) sub->installEventFilter(this);
        if (app) app->pushModalDialog(m_owner.data(), this);
        return result();
    }
    if (!isVisible()) setVisible(true);
    // The loop may end because the dialog itself went (with its parent window).
    QPointer<TDialog> self(this);
    const int r = exec();
    if (self && !(app && app->quitRequested())) deleteLater();
    return r;
}

void TDialog::accept() {
    if (!isInWorkspace()) {
        done(QDialog::Accepted);
        return;
    }
    if (TApplication* app = application()) app->popModalDialog(m_owner.data(), this);
    setFlag(FlagActivated, false);
    setResult(QDialog::Accepted);
    hide();
}

void TDialog::done(int result) {
    bool allow = true;
    m_deleteOnClose = false;
    emit queryCloseDialog(result, allow, m_deleteOnClose);
    if (!allow) {
        m_deleteOnClose = false;
        return;
    }
    TApplication* app = application();
    if (app && app->mainWindow() == this) app->setMainWindow(nullptr);
    if (!isInWorkspace()) {
        QDialog::done(result);
    } else {
        setResult(result);
        if (app) app->popModalDialog(m_owner.data(), this);
    }
    if (QWidget* parent = parentWidget()) {
        QWidget* target = parent->focusWidget() ? parent->focusWidget() : parent;
        target->setFocus(Qt::OtherFocusReason);
    }
    // Its modal time is over, as a top-level dialog's is when its loop ends: inside a workspace it
    // leaves the screen with its sub-window, and the window before it gets the focus back (the
    // parent given the focus above is that sub-window itself).
    if (isInWorkspace()) hide();
    if (m_deleteOnClose && !isActivated()) deleteLater();
}

bool TDialog::eventFilter(QObject* watched, QEvent* event) {
    // The sub-window's presses and releases reach the dialog's own handlers (its clicks), but the
    // sub-window keeps them too: its title bar moves it and its close button asks the dialog to
    // close (a close the server decides).
    if (watched != this && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        const bool accepted = event->isAccepted();
        this->event(event);
        event->setAccepted(accepted);
    }
    return false;
}

bool TDialog::focusNextPrevChild(bool next) {
    const bool moved = QDialog::focusNextPrevChild(next);
    if (QWidget* focus = focusWidget()) {
        for (QWidget* w = focus->parentWidget(); w && w != this; w = w->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                area->ensureWidgetVisible(focus, 50, 50);
                break;
            }
        }
    }
    return moved;
}

bool TDialog::event(QEvent* e) {
    if (e->type() == TScrollBoxEnsureVisibleEvent::kType) {
        showInWorkspace(static_cast<TScrollBoxEnsureVisibleEvent*>(e)->widget());
        return true;
    }
    const bool handled = QDialog::event(e);
    // The toolkit's sub-window shows itself with the widget it holds but does not hide with it:
    // a dialog hidden inside a workspace (accepted, ended, hidden by the server) takes it along. A
    // sub-window that minimizes or shades hides the dialog itself and stays.
    if (e->type() == QEvent::HideToParent)
        if (QMdiSubWindow* sub = subWindow(); sub && sub->widget() == this && !sub->isMinimized() && !sub->isShaded())
            hideSubWindow(sub);
    return handled;
}

void TDialog::hideSubWindow(QMdiSubWindow* sub) {
    if (sub->isHidden()) return;
    QMdiArea* area = sub->mdiArea();
    QWidget* focus = QApplication::focusWidget();
    const bool current =
        (area && area->activeSubWindow() == sub) || (focus && sub->isAncestorOf(focus)) || focus == sub;
    // The window that was active before it: the latest in the area's activation history that still
    // shows, and the widget that had the focus there. Found before the hide, which hands the focus
    // to the next widget of the chain, wherever that is.
    QPointer<QMdiSubWindow> previous;
    QPointer<QWidget> target;
    if (area && current) {
        const QList<QMdiSubWindow*> history = area->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = history.crbegin(); it != history.crend() && !previous; ++it)
            if (*it != sub && (*it)->isVisible()) previous = *it;
        if (QWidget* inner = previous ? previous->widget() : nullptr) {
            target = inner->focusWidget();
            if (!target || !target->isVisible() || !target->isEnabled()) target = inner;
        }
    }
    sub->hide();
    if (!previous) return;
    area->setActiveSubWindow(previous.data());
    if (target && QApplication::focusWidget() != target) target->setFocus(Qt::OtherFocusReason);
}

void TDialog::showInWorkspace(QWidget* widget) {
    QMdiArea* area = mdiArea();
    if (!area || !widget || !isAncestorOf(widget)) return;
    QWidget* view = area->viewport();
    const QRect r(widget->mapTo(view, QPoint(0, 0)), widget->size());
    // How far the contents must move up (or left) for [low, high] to show within [0, size): the
    // margin shrinks when the widget and two margins do not fit, and the start wins over the end.
    auto shift = [](int low, int high, int size) {
        const int margin = std::clamp((size - (high - low + 1)) / 2, 0, 50);
        if (high + margin >= size) return std::min(high + margin - size + 1, low - margin);
        if (low - margin < 0) return low - margin;
        return 0;
    };
    const int dx = shift(r.left(), r.right(), view->width());
    const int dy = shift(r.top(), r.bottom(), view->height());
    if (dx) area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->value() + dx);
    if (dy) area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + dy);
}

void TDialog::hideComboPopups() {
    if (!isInWorkspace()) return;
    for (QComboBox* c : findChildren<QComboBox*>()) c->hidePopup();
}

void TDialog::addBackgroundPixmap(const QPixmap& pixmap) {
    if (m_pixmaps.isEmpty() && !pixmap.isNull()) m_pixmaps.append(pixmap);
}

TShortcutList* TDialog::shortcutOwner() {
    if (!m_shortcuts) m_shortcuts = new TShortcutList(this);
    return m_shortcuts;
}

// ---- TModalDialog ----

TModalDialog::TModalDialog(TWindowHookLink* hook, QWidget* parent, Qt::WindowFlags flags)
    : TWindowTemplate<TDialog>(hook, parent, flags) {
    // Only a window of the server's program becomes the main window (a server dialog without a
    // parent before any form): a box of the client's own (a failure shown before the program's
    // first form) would take the place of the form that follows it, which would then be refused.
    TApplication* app = application();
    if (!parent && app && !app->mainWindow()) app->setMainWindow(this);
}

void TModalDialog::doClose() {
    acceptChildDialogs(this);
    emit onClose();
}

void TModalDialog::doSysClose() {
    acceptChildDialogs(this);
    emit onSysClose();
}

void TModalDialog::activeChanged(bool active) {
    TWindowHookLink* hook = windowHook();
    // The earlier build writes no line for it.
    if (!isEarlierBuild())
        zrprintf(active ? "[%4d] Recebeu foco" : "[%4d] Perdeu foco", hook ? int(hook->windowObjectId()) : 0);
    emit focusChange(active);
}

void TModalDialog::showEvent(QShowEvent* e) {
    emit windowStateChange(windowState());
    TWindowTemplate<TDialog>::showEvent(e);
    // The earlier build leaves the focus where the toolkit puts it.
    if (!isEarlierBuild()) setFocus(Qt::OtherFocusReason);
}
