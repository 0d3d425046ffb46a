#pragma once
// The work-time control (ZR_CREATEWORKTIME): one day as four strips of six hours, each divided
// into slots of 60 / resolution minutes that the user marks as working time by dragging over them
// or typing over them. The server sets the resolution and the marks as a text mask ("X" marked,
// blank free), reads the mask, the counts and a slot's time back, and is told after each change
// (ZR_CLICKWORKTIME with the number of marked slots).
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"

#include <QFrame>
#include <QRect>

#include <array>
#include <vector>

class TCustomWorktime;

// One strip of six hours.
class TWorktimeFrame : public QFrame {
    Q_OBJECT
public:
    TWorktimeFrame(int strip, TCustomWorktime* owner);
    int strip() const { return m_strip; }
    QRect band() const { return m_band; }
    int slotWidth() const { return m_slotWidth; }
    // Lays the band out for the contents and gives the strip's slots their rectangles.
    void layoutSlots();
    // Gives the strip's slots their rectangles in the current band.
    void placeSlots();
    // The slot under a point of the strip; -1 when none.
    int slotAt(const QPoint& pos) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TCustomWorktime* m_owner;
    int m_strip;
    QRect m_band;
    int m_slotWidth = 0;
};

class TCustomWorktime : public TVBox, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TCustomWorktime::rclicked, hook, &TObjectHook::rclick, on);
    }
    struct Slot {
        bool marked = false;
        QRect rect;  // in its strip; empty until laid out
    };

    explicit TCustomWorktime(QWidget* parent = nullptr);

    int resolution() const { return m_resolution; }
    int minutesPerSlot() const { return 60 / m_resolution; }
    int slotCount() const { return int(m_slots.size()); }
    int slotsPerStrip() const { return 6 * m_resolution; }
    // Values that are not a divisor of 60 (0, above 60, ...) become 4.
    void setResolution(int resolution);
    void setMask(const QByteArray& mask);
    QByteArray mask() const;
    int markedCount() const;
    int blockCount() const;
    QString slotText(int index) const;
    bool isMarked(int index) const { return index >= 0 && index < slotCount() && m_slots[size_t(index)].marked; }
    const Slot& slot(int index) const { return m_slots.at(size_t(index)); }
    Slot& slot(int index) { return m_slots.at(size_t(index)); }
    // The slot the keys work on.
    int cursorSlot() const { return m_cursor; }
    void setCursorSlot(int index);
    TWorktimeFrame* strip(int k) const { return m_strips.at(size_t(k)); }

signals:
    void clicked(uint marked);
    void rclicked(zrint x, zrint y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void repaintStrips();
    // Sets or clears a slot (nothing while disabled), repaints and reports the marked count.
    void markCursorSlot(bool marked);
    void toggleRange(int from, int to);
    // The slot under a global point, over any strip; -1 when none.
    int slotAtGlobal(const QPoint& global) const;

    int m_resolution = 4;
    std::vector<Slot> m_slots;
    std::array<TWorktimeFrame*, 4> m_strips{};
    int m_cursor = 0;
    bool m_dragging = false;
    int m_dragFirst = 0;
};

class ZrWorkTime : public TCustomWorktime {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &ZrWorkTime::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    explicit ZrWorkTime(QWidget* parent = nullptr) : TCustomWorktime(parent) {}

signals:
    void onFocusChanged(zrboolean focused, TFocusEventReason reason);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class TWorktimeHook : public TControlHook {
    Q_OBJECT
public:
    TWorktimeHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    QWidget* createWidget() override;
    ZrWorkTime* workTime() const;

public slots:
    void onClicked(uint marked);
};

void registerWorktimeHooks();
