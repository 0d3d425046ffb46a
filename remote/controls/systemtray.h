#pragma once
// The system tray icon (ZR_CREATESYSTEMTRAY): a window's icon in the desktop's tray with a tool tip,
// a context menu and balloon messages; a click on a balloon is reported to the server. The
// application keeps at most one tray icon. The icon is no widget: the hook stands for the owning
// window, but freeing the hook removes only the icon, never the window.
#include "remote/hooks/controlhook.h"

#include <QPixmap>
#include <QPointer>
#include <QSystemTrayIcon>

class TSystemTray : public QSystemTrayIcon {
    Q_OBJECT
public:
    explicit TSystemTray(QObject* window) : QSystemTrayIcon(window) {}
};

class TSystemTrayHook : public TControlHook {
    Q_OBJECT
public:
    // Raises ERR0020 when the application already has a tray icon.
    TSystemTrayHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    // Deletes and unregisters the icon; the window stays.
    ~TSystemTrayHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    // Raises ERR0020 when the container is not a TWindow; answers the window itself.
    QWidget* createWidget() override;
    void setBitmap(const QString& name) override;
    void setHint(const QString& hint) override;
    void show() override;
    void hide() override;
    // The icon has no place on the screen: bounds never move the window.
    void setBounds(int, int, int, int, bool) override {}

    TSystemTray* tray() const { return m_tray.data(); }
    const QPixmap& image() const { return m_image; }
    // Icon codes of ZR_SYSTRAYSHOWMSG: 0 none, 1 information, 2 warning, 3 critical, others none.
    static QSystemTrayIcon::MessageIcon messageIcon(int code);

public slots:
    void onClickMessage();

private:
    // Deletes and unregisters the icon and lets go of the window.
    void release();
    void showMessage(const QString& title, const QString& text, int icon, int milliseconds);

    QPointer<TSystemTray> m_tray;
    QPixmap m_image;
};

// Enters the tray hook in the component factory's table.
void registerSystemTrayHooks();
