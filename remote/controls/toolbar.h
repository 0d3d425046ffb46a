#pragma once
// The server's timer and tool bar.
//
// TTimerHook (ZR_CREATETIMER) has no widget: it runs a timer on its parent's widget and reports the
// ticks as ZR_ACTION, never more than one unanswered, and only for the current window unless the
// server made the timer live. TToolbarHook (ZR_CREATETOOLBAR) owns a TBar: a frame with a background
// image that sizes and docks the controls made in it and, in a dialog shown maximized, becomes the
// tool bar of the dialog's workspace. The class name "TBar" is what the align layout and the image
// buttons look for.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"
#include "remote/utils/settletimer.h"

#include <QFrame>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <unordered_set>

class TWorkspace;

// A timer whose interval is kept apart from the running one: the timer takes it when started.
class TTimer : public QTimer {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent) : QTimer(parent) {}
    int storedInterval() const { return m_interval; }
    void setStoredInterval(int ms) { m_interval = ms; }
    void startStored() { start(m_interval); }

private:
    int m_interval = 1000;
};

class TTimerHook : public TObjectHook {
    Q_OBJECT
public:
    static constexpr int MinimumInterval = 1000;

    TTimerHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    // Stops and deletes the timer: left on the parent's widget it would go on firing for nobody.
    ~TTimerHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    bool event(QEvent* e) override;
    QWidget* widget() const override { return nullptr; }
    QObject* object() const override { return nullptr; }
    void connectSignals() override {}

    void setHasSrvAction(bool on);
    TTimer* timer() const { return m_timer.data(); }
    bool isPending() const { return m_pending; }
    bool isLive() const { return m_live; }

public slots:
    void onTimeOut();

private:
    QPointer<TTimer> m_timer;
    bool m_pending = false;
    bool m_live = false;
};

class TBar : public QFrame, public TWidgetEventLinks, public TDockedBarLink {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TBar::rclicked, hook, &TObjectHook::rclick, on);
    }
    explicit TBar(QWidget* parent);
    // Leaves the workspace it was given to.
    ~TBar() override;

    void setBackgroundImage(const QString& name);
    bool noAutoAdjust() const { return m_noAutoAdjust; }
    void setNoAutoAdjust() { m_noAutoAdjust = true; }
    int buttonWidth() const { return m_buttonWidth; }
    int buttonHeight() const { return m_buttonHeight; }
    void setButtonSize(int width, int height) {
        m_buttonWidth = width;
        m_buttonHeight = height;
    }
    // The button size for sizing: a size of 0 or less is unset and gives a square as high as the bar.
    QSize childSize() const;
    const QPixmap& backgroundImage() const { return m_image; }
    QWidget* workspace() const { return m_workspace.data(); }
    // While the bar shows, the buttons the server places in it wait to be laid out and painted
    // until it has paused placing them (TSettleTimer), or at the latest half a second after the first: its
    // layout placed every button of the bar at each one placed and at each one shown, so that a
    // button cost more for every button before it.
    void holdLayout();
    // Lays out and paints the buttons placed meanwhile; at once before any other message to the
    // bar, so that what the server sets next comes after them.
    void settle();
    bool holdingLayout() const { return m_settle.pending(); }

signals:
    void rclicked(zrint x, zrint y);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void applyImageBrush();

    bool m_noAutoAdjust = false;
    int m_buttonWidth = -1;
    int m_buttonHeight = -1;
    QPointer<QWidget> m_workspace;
    QPixmap m_image;
    TSettleTimer m_settle{this, &TBar::settle};
};

class TToolbarHook : public TControlHook {
    Q_OBJECT
public:
    // The buttons the strip places (aligns) at most; a button beyond is made but keeps the place the
    // server gives it. The strip lays every placed button out again once the server pauses placing
    // them: 8,000 took seconds. A screen's width holds a hundred or so.
    static constexpr size_t MaxPlaced = 500;

    TToolbarHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    void setBitmap(const QString& name) override;
    TBar* bar() const { return m_bar.data(); }
    int buttonAlign() const { return m_buttonAlign; }

protected:
    void childEvent(QChildEvent* e) override;

private:
    void placeChild(TObjectHook* child);

    QPointer<TBar> m_bar;
    int m_buttonAlign = 3;
    std::unordered_set<const QObject*> m_placed;  // the children placed in the strip
    bool m_refusedLogged = false;
};

// Enters the timer and tool bar hooks in the component factory's table.
void registerToolbarHooks();
