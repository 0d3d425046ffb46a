#pragma once
// The hooks of the server's menus: TMenuHook (ZR_CREATEMENU) with a tree menu TRmtMenu and its
// entries' TMenuItemHook (ZR_CREATEMENUITEM) with a TRmtMenuItem; TMenubarHook (ZR_CREATEMENUBAR)
// with a TMenuBar; TMenuPopupHook (ZR_CREATEPOPUPMENU) with a TMenu and its entries'
// TMenuPopupItemHook (ZR_CREATEMENUITEMPOPUP) with a TMenuItem action. None takes the focus.
// Choosing an entry reaches the server through the parent hook's executeAction (a window hook
// sends ZR_EXECUTEACTION with the entry's id); a tree-menu entry reports its selection with
// ZR_TMISRVSETSELECTED.
#include "remote/hooks/controlhook.h"

class QAction;
class TMenu;
class TMenuBar;
class TMenuItem;
class TRmtMenu;
class TRmtMenuItem;

class TMenuHook : public TControlHook {
    Q_OBJECT
public:
    TMenuHook(uint16_t id, TObjectHook* parent, TTerminalMessageHook* session);
    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    // A width below the menu's minimum lowers the minimum first.
    void setBounds(int x, int y, int width, int height, bool flag) override;
    // The picture becomes the menu's background and gives the menu its size.
    void setBitmap(const QString& name) override;
    // "SET_FONT" (any case): family "," points "," bold "," italic.
    bool setProperty(const QString& name, const tVariant& value) override;
    TRmtMenu* menu() const;
};

class TMenuItemHook : public TControlHook {
    Q_OBJECT
public:
    TMenuItemHook(uint16_t id, TObjectHook* parent, TTerminalMessageHook* session);
    void ExecMessage(TReceiveMessage* message) override;
    QObject* createObject() override;
    void connectSignals() override;
    void setEnabled(bool on) override;
    void setText(const QString& text) override;
    void setAccessibleName(const QString& name) override;
    // The picture of the entry's normal row (kept as the entry's object name).
    void setBitmap(const QString& name) override;
    TRmtMenuItem* item() const;

public slots:
    void execute_action();
    void onClicked();
    void updateServerSelected(bool on);
};

class TMenubarHook : public TControlHook {
    Q_OBJECT
public:
    // The menus a bar holds at most: a ZR_MENUBARADDITEM beyond adds none (one log line the first
    // time). A shown bar measures every menu's title again once the server pauses adding them
    // (`TMenuBar::settle`). A screen's width shows a few dozen.
    static constexpr int MaxMenus = 100;

    TMenubarHook(uint16_t id, TObjectHook* parent, TTerminalMessageHook* session);
    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    TMenuBar* bar() const;

private:
    int m_menus = 0;  // menus added since the last reset
    bool m_menusRefused = false;
};

class TMenuPopupHook : public TControlHook {
    Q_OBJECT
public:
    TMenuPopupHook(uint16_t id, TObjectHook* parent, TTerminalMessageHook* session);
    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    TMenu* popup() const;
    // Appends the entry of that id found among the parent hook's descendants: "-" as a separator,
    // an entry with sub-items as its submenu.
    void addItem(uint16_t id);
};

class TMenuPopupItemHook : public TControlHook {
    Q_OBJECT
public:
    TMenuPopupItemHook(uint16_t id, TObjectHook* parent, TTerminalMessageHook* session);
    // The submenu goes with its entry (it is not the hook's object, which its first sub-item ended).
    ~TMenuPopupItemHook() override;
    void ExecMessage(TReceiveMessage* message) override;
    QObject* createObject() override;
    void setEnabled(bool on) override;
    void setText(const QString& text) override;
    void setAccessibleName(const QString& name) override;
    void setBitmap(const QString& name) override;
    // "SET_FONT" (any case): family ";" points ";" bold ";" italic.
    bool setProperty(const QString& name, const tVariant& value) override;

    // The entry's action while it has no sub-items.
    TMenuItem* action() const;
    // The submenu its first sub-item made (null before).
    TMenu* submenu() const;
    // The hook of `id` among the parent hook's descendants when it stands for an entry of a popup
    // menu (no widget, an action); null otherwise.
    static TMenuPopupItemHook* entryHook(TObjectHook* parent, uint16_t id);
    static TMenuPopupItemHook* entryHook(TMessageHook* hook);

public slots:
    void menuItemClicked();

private:
    // The entry becomes a submenu at the end of its menu (first time only).
    void makeSubmenu();

    QPointer<TMenuItem> m_action;
    QPointer<TMenu> m_submenu;
};
