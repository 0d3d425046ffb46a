#pragma once
// TModalDialogHook: the hook of a server dialog (ZR_CREATEDIALOG), a window hook whose window is a
// TModalDialog: top-level and application-modal, or a sub-window of a workspace that blocks only
// its workspace. It keeps the dialog's own placement rules (bounds until shown, centring,
// maximizing, minimum size, top offset) and the dialog's style mapping.
#include "remote/windows/tdialog.h"
#include "remote/windows/windowhook.h"

class TModalDialogHook : public TWindowHook {
    Q_OBJECT
public:
    TModalDialogHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    ~TModalDialogHook() override;

    bool eventFilter(QObject* watched, QEvent* e) override;
    void ExecMessage(TReceiveMessage* message) override;
    void setBounds(int x, int y, int width, int height, bool outer) override;
    void setParentWindow(uint16_t id) override;
    void setBitmap(const QString& name) override;
    void setBackgroundColor(const QColor& colour) override;
    void getBounds(QRect& frame, QRect& client, bool bothFrame) override;

    void destroyWindow() override;
    void startWindowTimer() override;
    void createWindow() override;
    void setWindowStyle(uint32_t style) override;
    void setWindowFlag(bool escapeCloses) override;
    void notifyWindow() override;
    void setWindowOption(bool centre) override;

    TModalDialog* dialog() const { return m_dialog.data(); }
    QWidget* ownerWidget() const { return m_owner; }
    bool inWorkspace() const { return m_inWorkspace; }

private:
    QWidget* m_owner = nullptr;
    QPointer<TModalDialog> m_dialog;
    bool m_inWorkspace = false;
};
