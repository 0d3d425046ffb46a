#include "remote/windows/twindow.h"

#include "lib_base/assertion.h"
#include "remote/windows/tdialog.h"

#include <QShowEvent>

namespace {
const char* const kErr0020 = "ERR0020: Erro no programa: Somente pode haver 1(um) objeto tipo TWindow por programa.";
}  // namespace

void acceptChildDialogs(QWidget* window) {
    for (TDialog* d : window->findChildren<TDialog*>(Qt::FindDirectChildrenOnly))
        if (!d->isHidden()) d->accept();
}

TWindow::TWindow(TWindowHookLink* hook, QWidget* parent, Qt::WindowFlags flags)
    : TWindowTemplate<QWidget>(hook, parent, flags) {
    TApplication* app = application();
    if (app && app->mainWindow()) throw TRemoteException(kErr0020, "..\\remote\\twindow", 817);
    if (app) app->setMainWindow(this);
}

TWindow::~TWindow() {
    TApplication* app = application();
    if (app && app->mainWindow() == this) app->setMainWindow(nullptr);
}

void TWindow::startActivation() {
    TWindowTemplate<QWidget>::startActivation();
    raise();
}

void TWindow::doClose() {
    acceptChildDialogs(this);
    emit onClose();
}

void TWindow::doSysClose() {
    emit onSysClose();
    acceptChildDialogs(this);
}

void TWindow::showEvent(QShowEvent* e) {
    emit windowStateChange(windowState());
    TWindowTemplate<QWidget>::showEvent(e);
}
