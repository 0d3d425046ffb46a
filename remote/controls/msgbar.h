#pragma once
// The message bar (ZR_CREATEMESSAGEBAR): a status bar at the bottom of a window with the server's
// prompt on the left, an optional icon and the small text panes the server makes in it
// (ZR_CREATEMESSAGEBARITEM). The window leaves the bar out of its client rectangle.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"
#include "remote/utils/settletimer.h"

#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

// A pane of the bar: the prompt, or one of the server's items.
class TMsgItem : public QLabel, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TMsgItem::clicked, hook, &TObjectHook::click, on);
    }
    explicit TMsgItem(QWidget* parent);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
};

class TMsgBar : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int Height = 28;
    // The panes the bar places at most; one made beyond stays out of the bar (one log line the
    // first time). A screen's width shows a handful.
    static constexpr int MaxItems = 100;

    explicit TMsgBar(QWidget* parent);

    void setPrompt(const QString& text);
    void setDefaultPrompt(const QString& text) { m_defaultPrompt = text; }
    const QString& defaultPrompt() const { return m_defaultPrompt; }
    void addItem(QWidget* item);
    // The icon label is made once and reused by every later icon; the bars share one style.
    void setIcon(const QString& name);
    TMsgItem* messageItem() const { return m_message; }
    QLabel* iconLabel() const { return m_icon.data(); }
    const QList<QPointer<QWidget>>& items() const { return m_items; }
    // While the bar shows, the panes the server makes wait out of the bar, not painted, until it
    // has paused making them (TSettleTimer), or at the latest half a second after the first: the bar lays out
    // and measures every pane again at each pane placed, so that placing them one by one while the
    // server makes them cost more for every pane before.
    // Places the panes made meanwhile; at once before any other message to the bar.
    void settle();
    bool holdingItems() const { return m_settle.pending(); }

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void place(QWidget* item);

    bool m_itemsRefused = false;
    // The message's place among the panes: after the icon, when there is one.
    int messageIndex() const { return m_iconAdded ? 1 : 0; }

    QString m_defaultPrompt;
    TMsgItem* m_message;
    QPointer<QLabel> m_icon;
    bool m_iconAdded = false;
    QList<QPointer<QWidget>> m_items;
    QList<QPointer<QWidget>> m_waiting;  // made while the bar showed, not yet placed
    TSettleTimer m_settle{this, &TMsgBar::settle};
};

class TMessageBarHook : public TControlHook {
    Q_OBJECT
public:
    TMessageBarHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    void setBackgroundColor(const QColor&) override {}
    void setBitmap(const QString& name) override;
    TMsgBar* bar() const;
};

class TMessageBarItemHook : public TControlHook {
    Q_OBJECT
public:
    TMessageBarItemHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    void setBackgroundColor(const QColor&) override {}
    void setBitmap(const QString& name) override;
    TMsgItem* item() const;
};

// Enters the message bar and item hooks in the component factory's table.
void registerMessageBarHooks();
