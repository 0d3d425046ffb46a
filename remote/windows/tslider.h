#pragma once
// The two numeric controls: TSlider with TSliderHook (ZR_CREATESLIDER) and TSpinBox with
// TSpinBoxHook (ZR_CREATESPINBOX). The server sets range, steps and value; a slider reports every
// new value at once (ZR_SLIDERCHANGE, on release of the handle), a spin box when it loses the focus
// by mouse or keyboard after a change, or when its value is asked for (ZR_SPINBOXCHANGE). Both
// reports make the window wait for the server's answer.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QSlider>
#include <QSpinBox>

class TSlider : public QSlider, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &TSlider::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    enum : unsigned char { Pending = 0x01 };
    TSlider(QWidget* parent, Qt::Orientation orientation);
    bool isPending() const { return m_pending & Pending; }
    void setPending(bool on) { m_pending = on ? (m_pending | Pending) : (m_pending & ~Pending); }
    // The server's tick interval (0: the style's choice). The ticks drawn stay within
    // lfbounds::kMaxSliderTicks along the range whatever the range, interval and step are: the
    // style draws every tick at every paint, and a range of a hundred million with a tick at each
    // value held the window for seconds a paint. Looked at again when the range or step changes.
    void setServerTickInterval(int interval);
    void boundTicks();

signals:
    // Declared for the control hook's focus reports, never emitted: a slider reports its value.
    void onFocusChanged(zrboolean focused, TFocusEventReason reason);
    void onNeedUpdateServerValue();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    unsigned char m_pending = 0;
    int m_serverTickInterval = 0;
};

class TCustomSpinBox : public QSpinBox {
    Q_OBJECT
public:
    enum : unsigned char { Pending = 0x01 };
    explicit TCustomSpinBox(QWidget* parent);
    bool isPending() const { return m_pending & Pending; }
    void setPending(bool on) { m_pending = on ? (m_pending | Pending) : (m_pending & ~Pending); }
    // The server's tick interval (0: the style's choice). The ticks drawn stay within
    // lfbounds::kMaxSliderTicks along the range whatever the range, interval and step are: the
    // style draws every tick at every paint, and a range of a hundred million with a tick at each
    // value held the window for seconds a paint. Looked at again when the range or step changes.
    void setServerTickInterval(int interval);
    void boundTicks();
    bool eventFilter(QObject* watched, QEvent* e) override;

signals:
    void onNeedUpdateServerValue();

private:
    unsigned char m_pending = 0;
};

class TSpinBox : public TCustomSpinBox, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &TSpinBox::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    explicit TSpinBox(QWidget* parent) : TCustomSpinBox(parent) {}

signals:
    void onFocusChanged(zrboolean focused, TFocusEventReason reason);

protected:
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

class TSliderHook : public TControlHook {
    Q_OBJECT
public:
    TSliderHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    bool updateServerValue() override;
    QWidget* createWidget() override;
    TSlider* slider() const;
    int lastSentValue() const { return m_lastSent; }

public slots:
    void doUpdateServerValue() { updateServerValue(); }
    void onValueChanged(int value);

private:
    int m_lastSent = 0;
};

class TSpinBoxHook : public TControlHook {
    Q_OBJECT
public:
    TSpinBoxHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    bool updateServerValue() override;
    QWidget* createWidget() override;
    TSpinBox* spinBox() const;

public slots:
    void doUpdateServerValue() { updateServerValue(); }
    void onValueChanged(int value);
};
