#pragma once
// TControlHook: the base of every hook that owns a visual control. It adds the control's life cycle
// (the widget is made inside the window ZR_SETPARENTWINDOW names, placed by bounds or alignment, and
// handed to deferred deletion when the hook goes) and the control's value (the server value shown
// on ZR_UPDATECLIENTVALUE and sent back on ZR_FORCEUPDATESERVERVALUE or when the control asks).
//
// TBox, TVBox and THBox are the box containers many control widgets derive from.
#include "lib_base/tvalue.h"
#include "remote/hooks/objecthook.h"

#include <QFrame>
#include <QPointer>

class QBoxLayout;

// Why a control gained or lost the focus (0 mouse, 1 tab, 2 backtab, 7 other).
enum TFocusEventReason { FocusMouse = 0, FocusTab = 1, FocusBacktab = 2, FocusOther = 7 };

// The controls report a focus gain only for the mouse and the keyboard, a loss also for "other"
// (a programmatic move), never a change of the active window or a pop-up.
inline bool focusInReported(Qt::FocusReason r) { return r <= Qt::BacktabFocusReason; }
inline bool focusOutReported(Qt::FocusReason r) { return r <= Qt::BacktabFocusReason || r == Qt::OtherFocusReason; }

class TControlHook : public TObjectHook {
    Q_OBJECT
public:
    enum : uint8_t { TakesFocus = 0x01, ClientUpdate = 0x04 };

    TControlHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    // Posts the widget for deletion on the next pass of the event loop (never deletes it here).
    ~TControlHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    bool blockInput(bool block, const char* reason) override;

    QWidget* widget() const override { return m_widget.data(); }
    QObject* object() const override;
    void connectSignals() override;
    bool setFocus() override;
    bool isValueValid() override { return m_value.isValid(); }
    void setAlign(int mode) override;
    void setBounds(int x, int y, int width, int height, bool flag) override;
    void show() override;
    bool isControl() const override { return true; }
    void setParentWindow(uint16_t windowId) override;
    void setAccessibleName(const QString& name) override;
    void setCanGotFocus(bool on) override;

    // Shows the server value in the widget (nothing here; valued controls override it).
    virtual void updateClientValue() {}
    // The focus proxy of the widget, else the widget.
    virtual QWidget* focusWidget() const;
    // Enables the widget when false, disables it when true.
    virtual void setReadOnly(bool on);
    virtual void setDflAction(const QString&) {}
    // The new widget (null here); the container widget is its parent.
    virtual QWidget* createWidget() { return nullptr; }
    virtual QObject* createObject() { return nullptr; }

    // ZR_SETALIGN's server mode as the internal mode (1 -> 3, 2 -> 4, 3 -> 1, 4 -> 2, 5 -> 5, else 0)
    // and an internal mode as the alignment in the layout (-1: leave it).
    static int alignModeFromServer(int serverMode);
    static int alignmentForMode(int mode);

    const TValue& serverValue() const { return m_value; }
    TValue& serverValue() { return m_value; }
    uint8_t controlFlags() const { return m_controlFlags; }
    bool takesFocus() const { return m_controlFlags & TakesFocus; }
    void setTakesFocus(bool on) { m_controlFlags = on ? (m_controlFlags | TakesFocus) : (m_controlFlags & ~TakesFocus); }
    // The widget that holds this control's widget: the container's. A control the server places in
    // no widget (window 0 in a session without a host widget, or an object that is no widget) is
    // held hidden in the session's windowless holder rather than becoming a window of the X server
    // of its own, unless it is a window by its nature (isTopWindow).
    QWidget* containerWidget() const;
    // True for a control that is a top-level window when no widget holds it (the workspace folder,
    // the session's top window).
    virtual bool isTopWindow() const { return false; }
    TObjectHook* containerHook() const { return m_containerHook.data(); }

public slots:
    void focusChanged(zrboolean in, TFocusEventReason reason);
    bool updateServerValue() override;
    void doUndo();

protected:
    // Moves and sizes the widget (the dialog's top offset added), without showing it.
    void placeWidget(int x, int y, int width, int height);

    uint8_t m_controlFlags = TakesFocus;
    QPointer<QObject> m_container;
    QPointer<TObjectHook> m_containerHook;
    TValue m_value;
    QPointer<QWidget> m_widget;
};

// A frame whose children line up in a box layout (vertical for orientation 1), in creation order.
class TBox : public QFrame {
    Q_OBJECT
public:
    explicit TBox(int orientation, QWidget* parent = nullptr);
    ~TBox() override;
    QBoxLayout* boxLayout() const { return m_layout; }

protected:
    void childEvent(QChildEvent* event) override;

private:
    QBoxLayout* m_layout;
};

class TVBox : public TBox {
    Q_OBJECT
public:
    explicit TVBox(QWidget* parent = nullptr) : TBox(1, parent) {}
};

class THBox : public TBox {
    Q_OBJECT
public:
    explicit THBox(QWidget* parent = nullptr) : TBox(0, parent) {}
};
