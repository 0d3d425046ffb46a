#pragma once
// Folders: the server's tabbed control (TFolder, ZR_CREATEFOLDER) over a stack of pages
// (TFolderPage, ZR_CREATEFOLDERPAGE), each page a container of controls. A tab the user picks is
// not switched to at once: the folder asks the server (ZR_FOLDERCHANGE) and switches only with
// its consent, otherwise the tab bar goes back. One change is asked for at a time: a tab picked
// while the answer is out is asked for once it has come. Hidden pages lose their tab; tab numbers
// count the shown pages.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"
#include "remote/messages/event_types.h"

#include <QEvent>
#include <QPointer>
#include <QTabBar>

#include <vector>

class QStackedWidget;
class TFolderPage;

// Posted to a folder: makes the page of that tab number (1-based, shown pages only) current.
class TFolderEvent : public QEvent {
public:
    static constexpr QEvent::Type kType = lfEventType(TEventNumber::FolderChange);
    explicit TFolderEvent(int number) : QEvent(kType), m_number(number) {}
    int number() const { return m_number; }

private:
    int m_number;
};

// A tab bar that measures each tab's sizes once and keeps them until its caption (setCaption), the
// font or the style changes (see the source).
class TMeasuredTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TMeasuredTabBar(QWidget* parent = nullptr);
    // Renames the tab (its sizes are measured again).
    void setCaption(int index, const QString& text);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;
    void changeEvent(QEvent* e) override;

private:
    template <typename Measure>
    QSize hint(std::vector<QSize>& kept, int index, Measure measure) const;
    void forget(int index);
    // One entry a tab, in the tabs' order; an invalid size is not measured yet.
    mutable std::vector<QSize> m_sizes, m_minimumSizes;
};

class TFolderTab : public TMeasuredTabBar {
    Q_OBJECT
public:
    explicit TFolderTab(QWidget* parent = nullptr);
};

class TFolder : public TVBox, public TPageFitLink {
    Q_OBJECT
public:
    enum : uint8_t { FirstSelectionPending = 0x01, ProgramSelection = 0x02 };

    // The tabs a folder shows at most: a page added beyond has no tab (one log line the first
    // time). The bar lays every tab out again at each tab added (the toolkit's own work, a walk of
    // all the tabs): thousands made each page cost more than the one before (8,000 took 74 s).
    static constexpr int MaxTabs = 500;

    explicit TFolder(QWidget* parent = nullptr);

    TFolderTab* tabBar() const { return m_tabBar; }
    QStackedWidget* pageStack() const { return m_stack; }
    int currentTab() const { return m_current; }
    uint8_t flags() const { return m_flags; }
    void setFirstSelectionPending() { m_flags |= FirstSelectionPending; }

    // Adds the page and its tab; answers the page's index in the stack.
    int insertPage(TFolderPage* page, const QString& caption);
    // The page's tab becomes current and gets the text.
    void setPageCaption(TFolderPage* page, const QString& text);
    // A shown page gets its tab back at its place; a hidden one loses it.
    void setPageShown(TFolderPage* page, bool shown);
    // Every page takes the folder's size less the tab bar and the frame.
    void adjustPages();
    // The server's answer to a change the user asked for. A tab the user picked while that answer
    // was out is asked for in its turn.
    void applyChange(int number, bool consent);
    // The tab number whose change waits for the server's answer (0: none).
    int askingFor() const { return m_asking; }
    // ZR_SETFOLDEROPTION: the tab of that number (1-based) becomes current without asking.
    void selectByProgram(int number);
    // The size of a page: the folder less the tab bar and the frame.
    QSize pageSize() const;

signals:
    void changeFolder(int number);

public slots:
    void onSelected(int index);
    // Called by the control hook after docking the folder.
    void refitPages() override { adjustPages(); }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void switchTo(int number);
    void ask(int number);
    void relayoutTabBar();
    // True when the bar may take one more tab.
    bool admitsTab();
    // The tab of the page at that stack index (-1: it has none).
    int tabOf(int stackIndex) const;
    void setBit(uint8_t bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }

    uint8_t m_flags = FirstSelectionPending;
    int m_current = -1;
    unsigned m_selections = 0;  // tab bar selections seen (onSelected)
    int m_asking = 0;           // the tab number whose change waits for the server's answer
    bool m_movedOn = false;     // the user picked a tab while that answer was out
    bool m_tabsRefused = false; // a tab beyond MaxTabs was refused (and logged)
    TFolderTab* m_tabBar;
    QStackedWidget* m_stack;
};

class TFolderPage : public QFrame {
    Q_OBJECT
public:
    explicit TFolderPage(TFolder* folder);

    TFolder* folder() const { return m_folder.data(); }
    int stackIndex() const { return m_stackIndex; }
    void setStackIndex(int index) { m_stackIndex = index; }
    bool isShownFlag() const { return m_shown; }
    void setShownFlag(bool on) { m_shown = on; }
    void fitToFolder();
    // The stack shows only its current page: a page that is not current stays hidden, so that two
    // pages never lie over each other.
    void setVisible(bool visible) override;

public slots:
    void setCaption(const QString& text);
    void setEnabled(bool on);
    void show();
    void customSetVisible(bool visible);

private:
    QPointer<TFolder> m_folder;
    int m_stackIndex = -1;
    bool m_shown = false;
};

class TFolderHook : public TControlHook {
    Q_OBJECT
public:
    TFolderHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    bool event(QEvent* e) override;
    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    QWidget* createWidget() override;

    TFolder* folder() const;

public slots:
    // Asks the server for the change to that tab number (ZR_FOLDERCHANGE, waits).
    void doChangeFolder(int number);
};

class TFolderPageHook : public TControlHook {
    Q_OBJECT
public:
    TFolderPageHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    void setEnabled(bool on) override;
    void setText(const QString& text) override;
    // Raises ERR0031 when the container is not a folder.
    QWidget* createWidget() override;

    TFolderPage* page() const;
};
