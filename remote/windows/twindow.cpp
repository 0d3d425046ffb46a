#include "remote/windows/twindow.h"

#include "lib_base/assertion.h"
#include "lib_base/qtext.h"
#include "remote/app/imagerepository.h"
#include "remote/windows/tdialog.h"

#include <QBitmap>
#include <QShowEvent>

namespace {
const char* const kErr0020 = "ERR0020: Erro no programa: Somente pode haver 1(um) objeto tipo TWindow por programa.";
}  // namespace

QIcon brandWindowIcon() {
    TImageRepository* images = imageRepository();
    QPixmap pixmap;
    if (!images) return QIcon();
    TApplication* app = application();
    const bool forya = app && (app->flagsA() & TApplication::FlagBrandL);
    if (!images->loadBuiltinPixmap(&pixmap, forya ? QStringLiteral("forya") : QStringLiteral("korva")) ||
        pixmap.isNull())
        return QIcon();
    pixmap.setMask(pixmap.createHeuristicMask());
    return QIcon(pixmap);
}

void acceptChildDialogs(QWidget* window) {
    for (TDialog* d : window->findChildren<TDialog*>(Qt::FindDirectChildrenOnly))
        if (!d->isHidden()) d->accept();
}

TWindow::TWindow(TWindowHookLink* hook, QWidget* parent, Qt::WindowFlags flags)
    : TWindowTemplate<QWidget>(hook, parent, flags) {
    TApplication* app = application();
    if (app && app->mainWindow()) throw TRemoteException(brandedText(kErr0020).c_str(), "..\\remote\\twindow", 817);
    if (app) app->setMainWindow(this);
    const QIcon icon = brandWindowIcon();
    if (!icon.isNull()) setWindowIcon(icon);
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
