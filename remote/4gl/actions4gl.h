#pragma once
// The keys of a 4GL program as actions: every ON KEY clause, menu option and navigation key is a
// t4JSAction (a QAction with the key's shortcut) that submits the key's 4GL name to the server.
// Actions are grouped per input context in a t4JSActionManager, which owns the two bars that show
// them as buttons (the menu column and the toolbar); contexts nest, so the managers form a stack
// per main window (tStackActionManager). While a 4GL MENU runs, the t4JSFocusManager moves a
// keyboard focus over the buttons of the bars.
#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QString>

#include <map>
#include <vector>

class t4JSActionManager;
class t4JSBitmap;
class t4JSFocusManager;
class t4JSMainWindow;
class t4JSMenuButton;
class t4JSToolbar;
class t4JSToolbarButton;

// The shortcuts of a 4GL key name: "ESC" Escape, "CONTROL-X" Ctrl+X (but CONTROL-C never Ctrl+C),
// a letter with and without Shift, "F5" and the like as written; none for names Qt cannot read.
QList<QKeySequence> shortcutsOfKeyName(const QString& keyName);

// The prefix of the object names of the 4GL buttons: the program's configured name, else its own.
QString fourGLNamePrefix();
// Object names are given only while accessibility is active.
bool fourGLNamesWanted();

class t4JSActionButton;

class t4JSAction : public QAction {
    Q_OBJECT
public:
    t4JSAction(t4JSMainWindow* mainWindow, t4JSActionManager* manager, const QString& caption, const QString& keyName,
               const QString& comment, const QString& bitmapName, bool permanent);

    const QString& keyName() const { return m_keyName; }
    const QString& caption() const { return m_caption; }
    const QString& comment() const { return m_comment; }
    void setComment(const QString& text) { m_comment = text; }
    const QString& bitmapName() const { return m_bitmapName; }
    bool isPermanent() const { return m_permanent; }
    bool isShown() const { return m_shown; }
    void setShown(bool on) { m_shown = on; }
    t4JSActionManager* manager() const { return m_manager; }
    t4JSMainWindow* mainWindow() const;

    // The key name (upper case) and its shortcuts; an empty name takes the caption and no shortcut.
    void setKey(const QString& keyName);
    void setCaption(const QString& caption);

    t4JSActionButton* button() const { return m_button.data(); }
    // A second button is an assertion ("action jah possui button").
    void attachButton(t4JSActionButton* button);
    void detachButton() { m_button.clear(); }
    // The button hidden or shown with the action.
    void showButton(bool on);

signals:
    void captionChanged(t4JSAction* action);
    void keyChanged(t4JSAction* action);

public slots:
    // A click on the action's button.
    void performByClick();
    void updateBitmap(t4JSBitmap* bitmap);
    // The main window submits the action's key name.
    void perform();
    void lastToolBarButton(t4JSToolbarButton* button);
    void lastMenuButton(t4JSMenuButton* button);

private:
    friend class t4JSActionManager;

    QPointer<t4JSMainWindow> m_mainWindow;
    t4JSActionManager* m_manager;
    QPointer<t4JSActionButton> m_button;
    QString m_bitmapName, m_keyName, m_caption, m_comment;
    bool m_permanent;
    bool m_shown = false;
    // The action's place in its manager's creation order (-1 until it has one).
    int m_order = -1;
};

// A button that shows an action in a bar.
class t4JSActionButton : public QPushButton {
    Q_OBJECT
public:
    t4JSActionButton(t4JSAction* action, QWidget* parent);
    ~t4JSActionButton() override;
    t4JSAction* action() const { return m_action.data(); }
    // The caption without blanks at both ends (the toolbar shows it as tool tip).
    virtual void setCaption(const QString& caption);
    // Whether the button lets its action perform (a disabled button refuses).
    virtual bool accepts() const { return isEnabled(); }
    // The action shown or hidden (not a page of the menu column turning).
    virtual void showByAction(bool on) { setVisible(on); }
    // Whether menu navigation may stop on the button (a menu button on another page may).
    virtual bool navigable() const { return isEnabled() && !isHidden() && accepts(); }

signals:
    void captionChanged(t4JSActionButton* button);
    void focused(t4JSActionButton* button);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<t4JSAction> m_action;
};

class t4JSMenu;

// A ring-menu option in the menu column: the focused one in bold; a caption longer than 17
// characters shows its first 15 and "...".
class t4JSMenuButton : public t4JSActionButton {
    Q_OBJECT
public:
    t4JSMenuButton(t4JSAction* action, t4JSMenu* menu);
    void setCaption(const QString& caption) override;
    bool accepts() const override { return m_enabled; }
    void showByAction(bool on) override;
    bool navigable() const override { return isEnabled() && m_enabled; }
    static QString shownCaption(const QString& caption);

signals:
    void nextFocus(t4JSMenuButton* button);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Pointing at an option tells what it does, as focusing it does.
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    t4JSMenu* m_menu;
    bool m_enabled = true;
};

// The pages of the menu column: 20 options a page, the scroller turning them (after the last
// page the first, before the first the last).
class t4JSMenuScroller : public QScrollBar {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;
    explicit t4JSMenuScroller(t4JSMenu* menu);
    const std::vector<std::vector<t4JSActionButton*>>& pages() const { return m_pages; }
    int currentPage() const { return m_current; }
    // The page that holds the button, -1 for none.
    int pageOf(const t4JSActionButton* button) const;

public slots:
    void scrollUp();
    void scrollDown();
    void showPage(int index);
    void checkScroll(t4JSActionButton* button);
    void getMenuPages();
    void scrollAction(int action);

private:
    t4JSMenu* m_menu;
    std::vector<std::vector<t4JSActionButton*>> m_pages;
    // The page of each button laid out (asked at every showing of a button).
    QHash<const t4JSActionButton*, int> m_pageOf;
    int m_current = -1;
};

// The menu column of an action manager: the title and a button for each of its manager's
// non-permanent actions, laid out on pages.
class t4JSMenu : public QLabel {
    Q_OBJECT
public:
    static constexpr int kOriginX = 5, kOriginY = 12;
    explicit t4JSMenu(QWidget* parent);
    ~t4JSMenu() override;
    const QString& title() const { return m_title; }
    void setTitle(const QString& title);
    const QString& startOption() const { return m_startOption; }
    void setStartOption(const QString& option) { m_startOption = option; }
    void setStartOption(const QString& option, bool force) {
        if (force || m_startOption.isEmpty()) m_startOption = option;
    }
    void clearStartOption() { m_startOption.clear(); }
    // The buttons of the column in creation order.
    std::vector<t4JSActionButton*> buttons() const;
    // Lays the buttons out on pages (ZR_4GLHIDEMENU and the like do it at once).
    void layoutPages();
    // Lays out unless nothing changed since the last time.
    void layOutOnce() {
        if (!m_laidOut) layoutPages();
    }
    bool isLaidOut() const { return m_laidOut; }
    // A button shown that is on no page yet waits for the next layout.
    void needLayout() { m_laidOut = false; }
    t4JSMenuScroller* scroller() const { return m_scroller; }
    QLabel* titleLabel() const { return m_titleLabel; }

public slots:
    void actionCreated(t4JSAction* action);
    void actionRemoved(t4JSAction* action);
    void actionCaptionChanged(t4JSAction* action);

private:
    void removeButton(t4JSAction* action);

    QLabel* m_titleLabel;
    t4JSMenuScroller* m_scroller;
    std::vector<QPointer<t4JSMenuButton>> m_buttons;
    QString m_title, m_startOption;
    bool m_laidOut = false;
};

class t4JSFocusManager : public QObject {
    Q_OBJECT
public:
    t4JSFocusManager(t4JSMainWindow* mainWindow, t4JSMenu* menu, t4JSActionManager* manager);

    // Starts menu navigation: registers the navigation keys, makes them active and collects the
    // visible, enabled buttons of the menu and then of the toolbar.
    void enterMenu(const QString& option);
    void reset();
    void focusButton(t4JSActionButton* button);
    // A key of menu mode: true when navigation consumed it.
    bool handleKey(t4JSAction* action);
    t4JSActionButton* currentButton() const { return m_current.data(); }
    const std::vector<QPointer<t4JSActionButton>>& buttons() const { return m_buttons; }

public slots:
    void goNext();
    void goPrevious();
    void executeCurrent();

private:
    bool eligible(t4JSActionButton* button) const;
    void step(bool forward);

    QPointer<t4JSMainWindow> m_mainWindow;
    t4JSMenu* m_menu;
    t4JSActionManager* m_manager;
    std::vector<QPointer<t4JSActionButton>> m_buttons;
    QPointer<t4JSActionButton> m_current;
    std::vector<QPointer<t4JSAction>> m_navigation;
};

class t4JSActionManager : public QObject {
    Q_OBJECT
public:
    // Builds the bars and the standard actions (all hidden). `base` marks the first manager of
    // the stack, whose menu column stays when the bars are hidden.
    t4JSActionManager(t4JSMainWindow* mainWindow, bool base);
    ~t4JSActionManager() override;

    void defineAction(const QString& caption, const QString& keyName, const QString& comment,
                      const QString& bitmapName, bool permanent);
    t4JSAction* findByName(const QString& keyName) const;
    t4JSAction* findByCaption(const QString& caption) const;
    // `activeOnly`: among the visible, enabled actions (the ones a key press can fire).
    t4JSAction* findByKey(const QKeySequence& key, bool activeOnly = false) const;
    void hideAction(const QString& caption);
    void showAction(const QString& caption);
    void removeAction(const QString& keyName);
    // Hides every action's button. A push marks them not shown; otherwise each keeps whether it
    // was showing, for showBars.
    void hideAll(bool forPush = false);
    void showBars();
    // ZR_4GLHIDEALLMENU / ZR_4GLSHOWALLMENU: every action as by hideAction / showAction.
    void hideEveryAction();
    void showEveryAction();

    const std::vector<t4JSAction*>& actions() const { return m_actions; }
    // The actions the program defined here (the standard ones not counted).
    int definedCount() const { return int(m_actions.size()) - m_standardCount; }
    t4JSToolbar* toolbar() const { return m_toolbar; }
    t4JSMenu* menu() const { return m_menu; }
    t4JSFocusManager* focusManager() const { return m_focus; }
    bool isBase() const { return m_base; }
    t4JSMainWindow* mainWindow() const;

signals:
    void actionCreated(t4JSAction* action);
    void actionRemoved(t4JSAction* action);
    void actionHided(t4JSAction* action);
    void actionShown(t4JSAction* action);

private:
    void hideOne(t4JSAction* action, bool removed);
    void nameButton(t4JSAction* action);
    t4JSAction* firstWithButton(const QString& caption) const;
    friend class t4JSAction;
    // The indexes follow an action's key name and caption (t4JSAction::setKey and setCaption).
    void unindex(t4JSAction* action);
    void index(t4JSAction* action);

    QPointer<t4JSMainWindow> m_mainWindow;
    t4JSMenu* m_menu;
    t4JSToolbar* m_toolbar;
    t4JSFocusManager* m_focus;
    std::vector<t4JSAction*> m_actions;
    // The actions by key name and by caption, each without case, in creation order: a look-up
    // costs the same however many actions the program defined before.
    using Bucket = std::map<int, t4JSAction*>;
    QHash<QString, Bucket> m_byName, m_byCaption;
    int m_standardCount = 0;
    bool m_base;
    bool m_barsHidden = false;
};

// The action managers of one main window; the last one is the active context.
class tStackActionManager {
public:
    explicit tStackActionManager(t4JSMainWindow* mainWindow) : m_mainWindow(mainWindow) {}
    ~tStackActionManager();
    tStackActionManager(const tStackActionManager&) = delete;
    tStackActionManager& operator=(const tStackActionManager&) = delete;

    // The first push makes the base manager; later ones hide the top's bars first. A push beyond
    // the stack's bound (lfbounds::kMax4GLKeyStack) makes nothing and answers null; the pop that
    // matches it then pops nothing, so that the contexts below stay in step with the program's.
    t4JSActionManager* push();
    // The base manager is never popped.
    void pop();
    t4JSActionManager* top() const { return m_managers.empty() ? nullptr : m_managers.back(); }
    int depth() const { return static_cast<int>(m_managers.size()); }
    // The actions the program defined over every context.
    int definedActions() const;

private:
    t4JSMainWindow* m_mainWindow;
    std::vector<t4JSActionManager*> m_managers;
    int m_refusedPushes = 0;
};
