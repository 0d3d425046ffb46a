#include "remote/windows/dialoghook.h"
#include "lib_base/bounds.h"

#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/twindow.h"
#include "remote/windows/windowstyle.h"
#include "remote/windows/workspace.h"
#include "remote/session/terminal_hook.h"

#include <QMdiArea>
#include <QMdiSubWindow>

TModalDialogHook::TModalDialogHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TWindowHook(id, parentHook, session) {}

TModalDialogHook::~TModalDialogHook() { destroyWindow(); }

void TModalDialogHook::ExecMessage(TReceiveMessage* message) {
    switch (message->code) {
    case MESSAGE_ZR_DIALOGMAXIMIZED::Code: {
        auto* m = static_cast<MESSAGE_ZR_DIALOGMAXIMIZED*>(message);
        if (TModalDialog* d = m_dialog.data()) {
            d->setDialogMaximized(m->maximized);
            if (m->maximizeNow) d->setMaximizePending();
        }
        return;
    }
    case MESSAGE_ZR_DIALOGMINIMUMSIZE::Code: {
        auto* m = static_cast<MESSAGE_ZR_DIALOGMINIMUMSIZE*>(message);
        if (TModalDialog* d = m_dialog.data())
            d->setMinimumSize(lfbounds::windowExtent(m->minWidth, "TModalDialogHook", "ZR_DIALOGMINIMUMSIZE width"),
                              lfbounds::windowExtent(m->minHeight, "TModalDialogHook", "ZR_DIALOGMINIMUMSIZE height"));
        return;
    }
    default: TWindowHook::ExecMessage(message); return;
    }
}

void TModalDialogHook::setWindowStyle(uint32_t style) { m_windowFlags = dialogFlagsForStyle(style); }

void TModalDialogHook::createWindow() {
    QWidget* parent = m_owner;
    TTerminalMessageHook* session = terminalHook();
    if (!parent && session && session->parentWidget() && qobject_cast<TWorkspace*>(session->parentWidget()))
        parent = session->parentWidget();
    if (!parent)
        if (TObjectHook* p = objectParentHook()) parent = p->widget();
    if (qobject_cast<TWorkspace*>(parent))
        if (auto* area = parent->findChild<QMdiArea*>()) parent = area;
    // A workspace holds its bound of dialogs: one beyond gets no window (its activation is answered
    // as ended, and every message to it finds nothing to change).
    if (auto* area = qobject_cast<QMdiArea*>(parent))
        if (auto* ws = qobject_cast<TWorkspace*>(area->parentWidget()); ws && !ws->takesDialog()) return;
    auto* dialog = new TModalDialog(this, parent, withCloseButton(m_windowFlags));
    m_dialog = dialog;
    m_windowWidget = dialog;
    setWidget(dialog);
}

void TModalDialogHook::destroyWindow() {
    TModalDialog* d = m_dialog.data();
    if (d) {
        d->blockSignals(true);
        d->removeEventFilter(this);
        // A dialog in a workspace, and a top-level one that runs no loop of its own, goes with its
        // hook; a running loop deletes its dialog when it returns.
        if (d->isInWorkspace() || !d->isActivated()) postToApplication(new TDeleteMeLaterEvent(d));
    }
    m_dialog.clear();
    m_windowWidget.clear();
}

void TModalDialogHook::startWindowTimer() {
    TModalDialog* d = m_dialog.data();
    if (!d) {
        // No window to wait for (refused): the server hears at once that the form has ended.
        releaseActivation();
        return;
    }
    m_inWorkspace = d->isInWorkspace();
    if (m_inWorkspace) d->installEventFilter(this);
    // A dialog inside a workspace opens as its message boxes do: its sub-window takes the bounds
    // (the MDI area's sub-window does not follow the geometry of the widget it holds) and it
    // joins the workspace's dialog stack. A top-level one is only shown: its hook runs no loop.
    if (m_inWorkspace && !(m_state & StateHidden)) d->showDialog();
    else if (!(m_state & StateHidden) && !d->isVisible()) d->show();
    d->startActivation();
}

void TModalDialogHook::setWindowFlag(bool escapeCloses) {
    if (TModalDialog* d = m_dialog.data()) d->setEscapeCloses(escapeCloses);
}

void TModalDialogHook::notifyWindow() {
    if (TModalDialog* d = m_dialog.data()) d->requestClose();
}

void TModalDialogHook::setWindowOption(bool centre) {
    if (TModalDialog* d = m_dialog.data()) d->setCentered(centre);
}

void TModalDialogHook::setBounds(int x, int y, int width, int height, bool outer) {
    TModalDialog* d = m_dialog.data();
    if (!d) return;
    if (height < 0) height = 100;
    d->setBounds(x, y, width, height + d->topOffset(), outer);
    if (d->hasFrame() && d->windowIcon().isNull()) d->setWindowIcon(brandWindowIcon());
}

void TModalDialogHook::setParentWindow(uint16_t id) {
    TObjectHook* found = nullptr;
    if (TObjectHook* p = objectParentHook()) found = p->findObjectHook(id);
    else if (TTerminalMessageHook* session = terminalHook())
        found = static_cast<TObjectHook*>(session->findObjectHook(id));
    if (!found || !found->isControl()) return;
    // An owner inside this dialog would make the dialog's hook its own ancestor.
    if (lfbounds::isSameOrBelow(found, this)) {
        lfbounds::logRefused("TModalDialogHook", "ZR_SETPARENTWINDOW naming a control inside the dialog");
        return;
    }
    m_owner = found->widget();
    TObjectHook* ownerHook = found;
    TTerminalMessageHook* session = terminalHook();
    if (m_owner && !m_owner->isVisible() && session && !session->isMdiSession()) {
        TApplication* app = application();
        m_owner = app ? app->mainWindow() : nullptr;
        ownerHook = findHookByWidget(session, m_owner);
    }
    if (ownerHook && parent() != ownerHook && !lfbounds::isSameOrBelow(ownerHook, this)) setParent(ownerHook);
}

void TModalDialogHook::setBitmap(const QString& name) {
    TModalDialog* d = m_dialog.data();
    TImageRepository* images = imageRepository();
    if (!d || !images || currentThemeId() == 1 || d->width() <= 200 || d->height() <= 200) return;
    if (!d->palette().brush(QPalette::Window).texture().isNull()) return;
    QPixmap pixmap;
    if (!images->loadPixmap(&pixmap, name) || pixmap.isNull()) return;
    QPalette p = d->palette();
    p.setBrush(d->backgroundRole(), QBrush(pixmap));
    d->setPalette(p);
    d->setAutoFillBackground(true);
    d->addBackgroundPixmap(pixmap);
}

void TModalDialogHook::setBackgroundColor(const QColor& colour) {
    TModalDialog* d = m_dialog.data();
    if (!d) return;
    QPalette p = d->palette();
    p.setColor(d->backgroundRole(), colour);
    d->setPalette(p);
}

void TModalDialogHook::getBounds(QRect& frame, QRect& client, bool bothFrame) {
    TModalDialog* d = m_dialog.data();
    if (!d) return;
    QWidget* outer = d->isInWorkspace() && d->subWindow() ? static_cast<QWidget*>(d->subWindow()) : d;
    frame = outer->frameGeometry();
    client = bothFrame ? frame : outer->geometry();
}

bool TModalDialogHook::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Paint) return false;
    return TWindowHook::eventFilter(watched, e);
}
