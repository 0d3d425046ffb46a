#pragma once
// TGetHook (ZR_CREATEGET): binds a server GET object to an edit field (TGet). The control and
// object hooks handle the common messages; this hook adds the field's own codes (picture,
// password, side button, placeholder, alignment, server insert), sends the value
// (ZR_UPDATEGETSERVERVALUE, scrambled for '*' password fields, an empty text for a blank
// blank-when-zero number) and the F3 request (ZR_F3PRESSED, one at a time).
//
// Password values never reach the client log or the protocol trace: the trace carries message
// names only, and nothing here writes a value.
#include "remote/entry/tget.h"
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QPointer>

class TGetHook : public TControlHook, public TFocusReportHoldLink {
    Q_OBJECT
public:
    TGetHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    // Unbinds the value: the field may outlive the hook until its deferred deletion.
    ~TGetHook() override;

    bool event(QEvent* e) override;
    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    void setEnabled(bool on) override;
    void setAlign(int mode) override;
    bool updateServerValue() override;
    void setAccessibleName(const QString& name) override;
    void setBitmap(const QString& name) override;
    void setForegroundColor(const QColor& colour) override;
    void setCss(const QString& styleSheet) override;
    using TControlHook::setProperty;
    bool setProperty(const QString& name, const tVariant& value) override;
    void setReadOnly(bool on) override;
    void updateClientValue() override;
    QWidget* createWidget() override;

    TGet* field() const { return m_field.data(); }
    TGetContainer* getContainer() const { return m_getContainer.data(); }
    bool f3Busy() const { return m_f3Busy; }
    // The window hook reports no focus change while an F3 request is out.
    bool holdsFocusReport() const override { return m_f3Busy; }

public slots:
    void doUpdateServerValue();
    void doF3();
    void doOnSetBounds(TObjectHook* hook);

private:
    QPointer<TGet> m_field;
    bool m_f3Busy = false;
    QPointer<TGetContainer> m_getContainer;
};
