#pragma once
// The meter (ZR_CREATEMETER): the progress the server reports while it works. It shows a standard
// progress bar, or in fast mode a single rectangle it fills itself (cheaper when the server sends
// many positions). Every position waits for the client: the answer goes out after the repaint.
#include "remote/hooks/controlhook.h"

#include <QColor>
#include <QRectF>
#include <QWidget>

#include <optional>

class QProgressBar;

class TMeter : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxValue = 65535;

    explicit TMeter(QWidget* parent);

    void setTotal(int total);
    void setPosition(int position);
    void setFastMode(bool on);
    bool fastMode() const { return m_fast; }
    int position() const { return m_position; }
    std::optional<int> total() const { return m_total; }
    QProgressBar* progressBar() const { return m_bar; }
    const QRectF& fillRect() const { return m_fill; }
    const QColor& fillColor() const { return m_fillColor; }
    // Whether fast mode has a total to divide by; without one only the outline is drawn.
    bool hasScale() const { return m_total && *m_total > 0; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void computeScale();

    QProgressBar* m_bar;
    bool m_fast = false;
    int m_position = 0;
    std::optional<int> m_total;
    QColor m_fillColor;
    float m_scale = 0;
    float m_filled = 0;
    QRectF m_fill;
    int m_right = 0;
    int m_bottom = 0;
};

class TMeterHook : public TControlHook {
    Q_OBJECT
public:
    TMeterHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    TMeter* meter() const;
};

// Enters the meter hook in the component factory's table.
void registerMeterHooks();
