#pragma once
// The check box of a logical field: TCheckBox (a QCheckBox with a read-only mode and the keys that
// move the focus) and its hook TCheckBoxHook (ZR_CREATECHECKBOX). The value is the hook's stored
// server value read as a logical; the server's value is shown without an echo, a toggle by the
// user goes back as ZR_UPDATESERVERVALUE.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QCheckBox>

class TCheckBox : public QCheckBox, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &TCheckBox::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    explicit TCheckBox(QWidget* parent);
    bool isReadOnly() const { return m_flags & FlagReadOnly; }
    void setReadOnly(bool on);

signals:
    void onFocusChanged(zrboolean focused, TFocusEventReason reason);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    enum : unsigned char { FlagReadOnly = 0x01 };
    unsigned char m_flags = 0;
};

class TCheckBoxHook : public TControlHook {
    Q_OBJECT
public:
    TCheckBoxHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);

    QWidget* createWidget() override;
    void connectSignals() override;
    // ZR_HASSRVCLICK: the same connection as connectSignals makes, so that it replaces rather
    // than doubles it.
    void setHasSrvClick(bool on) override;
    void updateClientValue() override;
    void setText(const QString& text) override;
    void setForegroundColor(const QColor& colour) override;
    void setBackgroundColor(const QColor&) override {}
    void setCss(const QString& styleSheet) override;
    void setReadOnly(bool on) override;
    TCheckBox* checkBox() const;

public slots:
    void onToggled(bool checked);
};
