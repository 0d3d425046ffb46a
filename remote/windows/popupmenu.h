#pragma once
// The server's menu bar (TMenuBar), popup menus (TMenu) and their entries (TMenuItem). A popup menu
// serves as a menu of the bar, as a submenu, as a push button's menu and as a context menu.
#include "remote/utils/settletimer.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <cstdint>

class TMenu;

class TMenuBar : public QMenuBar {
    Q_OBJECT
public:
    static constexpr int MinimumHeight = 22;
    // Spans the top of its parent, whose width it follows.
    explicit TMenuBar(QWidget* parent = nullptr);

    // While the bar shows, the menus the server adds are measured, placed and painted once it has
    // paused adding them (TSettleTimer), or at the latest half a second after the first: a shown bar measured
    // every menu's title again at each menu added, so that a menu cost more for every menu before.
    // Places and paints the menus added meanwhile.
    void settle();
    bool holdingMenus() const { return m_settle.pending(); }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void actionEvent(QActionEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void fitToParent();

    TSettleTimer m_settle{this, &TMenuBar::settle};
};

class TMenu : public QMenu {
    Q_OBJECT
public:
    explicit TMenu(QWidget* parent = nullptr);
    // Appends the entry (nothing for an empty text): its choice emits its menuItemClick(), and its
    // picture, when it has one, becomes its icon.
    void addItemAction(class TMenuItem* action);
    // The entries a menu holds at most (separators and submenus counted). A shown menu measures
    // every entry again to take its size at each pass of the event loop while the server fills it,
    // and a pack of messages reaches the window in several passes: at 2,000 entries each pass cost
    // a tenth of a second. A screen shows a few dozen entries a column.
    static constexpr int MaxEntries = 500;
    // True when the menu holds MaxEntries: the entry is not added (one log line the first time).
    bool full();
    // While the menu shows, its size (and its picture) follow its entries once the server has paused changing
    // them (TSettleTimer), or at the latest half a second after the first change: not at every entry, nor at
    // every pass of the event loop.
    QSize sizeHint() const override;
    // Whether entries changed while the menu showed wait for the menu to take them.
    bool holdingChanges() const { return m_settle.pending(); }

protected:
    void actionEvent(QActionEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // Takes the entries changed meanwhile: updates again, the size, a paint.
    void settle();

    bool m_holdSize = false;
    bool m_updatesHeld = false;
    bool m_entriesRefused = false;
    TSettleTimer m_settle{this, &TMenu::settle};
};

struct TMenuItemData {
    enum : uint8_t { Enabled = 0x01, Checked = 0x02 };
    uint8_t flags = Enabled;
    uint16_t id = 0;
    QPointer<TMenu> menu;
    QString text;
    QPixmap picture;
};

class TMenuItem : public QAction {
    Q_OBJECT
public:
    TMenuItem(QObject* parent, uint16_t id);
    TMenuItemData& data() { return m_data; }
    const TMenuItemData& data() const { return m_data; }

signals:
    void menuItemClick();

public slots:
    void click() { emit menuItemClick(); }

private:
    TMenuItemData m_data;
};

// A font from "family<sep>points<sep>bold<sep>italic": bold "1" gives the bold weight, anything
// else the light one; italic as `italicOn` reads the fourth part. False (font untouched) when the
// value does not hold four parts.
bool menuFontFromValue(const QString& value, QChar separator, bool (*italicOn)(const QString&), QFont& font);
