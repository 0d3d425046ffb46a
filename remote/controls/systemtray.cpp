#include "remote/controls/systemtray.h"

#include "lib_base/assertion.h"
#include "lib_base/logging.h"
#include "lib_base/qtext.h"
#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/twindow.h"

#include <QApplication>
#include <QMenu>

namespace {
const char* const kOnlyOne = "ERR0020: Permitido somente um tSystemTray por tWindow.";
const char* const kNotWindow =
    "ERR0020: Proprietário não é tWindow. Definir proprietário tWindow para o componente TSystemTray.";
} // namespace

TSystemTrayHook::TSystemTrayHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    TApplication* app = application();
    if (app && app->systemTray()) throw TRemoteException(brandedText(kOnlyOne).c_str(), __FILE__, __LINE__);
}

TSystemTrayHook::~TSystemTrayHook() { release(); }

void TSystemTrayHook::release() {
    // The widget is the user's window: neither the free message nor the base may hand it to
    // deferred deletion; only the icon goes.
    if (QWidget* window = m_widget.data()) window->removeEventFilter(this);
    m_widget.clear();
    setWidget(nullptr);
    if (TSystemTray* tray = m_tray.data()) {
        TApplication* app = application();
        if (app && app->systemTray() == tray) app->setSystemTray(nullptr);
        delete tray;
    }
}

QWidget* TSystemTrayHook::createWidget() {
    auto* window = qobject_cast<TWindow*>(containerWidget());
    if (!window) throw TRemoteException(brandedText(kNotWindow).c_str(), __FILE__, __LINE__);
    if (!m_tray) {
        m_tray = new TSystemTray(window);
        if (TApplication* app = application()) app->setSystemTray(m_tray.data());
        connect(m_tray.data(), &QSystemTrayIcon::messageClicked, this, &TSystemTrayHook::onClickMessage);
        m_tray->setVisible(true);
    }
    return window;
}

void TSystemTrayHook::setBitmap(const QString& name) {
    TImageRepository* images = imageRepository();
    QPixmap image;
    if (!images || !images->loadPixmap(&image, name) || image.isNull()) return;
    m_image = image;
    if (m_tray) m_tray->setIcon(QIcon(m_image));
}

void TSystemTrayHook::setHint(const QString& hint) {
    if (m_tray) m_tray->setToolTip(hint);
}

void TSystemTrayHook::show() {
    if (m_tray) m_tray->setVisible(true);
}

void TSystemTrayHook::hide() {
    if (m_tray) m_tray->setVisible(false);
}

QSystemTrayIcon::MessageIcon TSystemTrayHook::messageIcon(int code) {
    switch (code) {
    case 1: return QSystemTrayIcon::Information;
    case 2: return QSystemTrayIcon::Warning;
    case 3: return QSystemTrayIcon::Critical;
    default: return QSystemTrayIcon::NoIcon;
    }
}

void TSystemTrayHook::showMessage(const QString& title, const QString& text, int icon, int milliseconds) {
    if (!m_tray) return;
    if (!QSystemTrayIcon::supportsMessages()) {
        zrprintf("TRAY MESSAGE NOT SUPPORTED!\n");
        return;
    }
    m_tray->showMessage(title, text, messageIcon(icon), milliseconds);
}

void TSystemTrayHook::onClickMessage() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SendMessage(new MESSAGE_ZR_SYSTEMTRAYMSGCLICKED(objectId()));
    QApplication::restoreOverrideCursor();
}

void TSystemTrayHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    switch (message->code) {
    case MESSAGE_ZR_SYSTRAYADDMENU::Code: {
        const uint16_t menuId = static_cast<MESSAGE_ZR_SYSTRAYADDMENU*>(message)->menuId;
        TObjectHook* parent = objectParentHook();
        TObjectHook* menuHook = parent ? parent->findObjectHook(menuId) : nullptr;
        auto* menu = menuHook ? qobject_cast<QMenu*>(menuHook->widget()) : nullptr;
        if (menu && m_tray) m_tray->setContextMenu(menu);
        return;
    }
    case MESSAGE_ZR_SYSTRAYSHOWMSG::Code: {
        auto* m = static_cast<MESSAGE_ZR_SYSTRAYSHOWMSG*>(message);
        showMessage(toQString(m->title), toQString(m->text), m->icon, m->timeout);
        return;
    }
    case MESSAGE_ZR_FREE::Code:
        release();
        TObjectHook::ExecMessage(message);
        return;
    default:
        // Not the shared control handler: the tray has no value, focus or bounds of its own.
        TObjectHook::ExecMessage(message);
    }
}

void registerSystemTrayHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATESYSTEMTRAY::Code, hookCreator<TSystemTrayHook>());
}
