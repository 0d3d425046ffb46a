#pragma once
// The workspace: a session's programs run inside a folder of tabs (TWorkspaceFolder), each tab a
// TWorkspace - an MDI area in which the program's dialogs open as sub-windows, and a status bar
// the server writes. The hooks: TWorkspaceFolderHook (ZR_CREATEWORKSPACEFOLDER) reports the tab
// the user makes current; TWorkspaceHook (ZR_CREATEWORKSPACE) is the session's workspace hook
// while it lives and reports the user's request to close its workspace (the server decides and
// frees the hook).
#include "remote/app/eventfilter.h"
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"
#include "remote/session/replay_links.h"

#include <QList>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>

#include <functional>

class QLabel;
class QMdiSubWindow;
class QStatusBar;
class QVBoxLayout;
class TWindowHook;
class TWorkspaceHook;

class TWorkspaceFolderTab : public QTabBar {
    Q_OBJECT
public:
    explicit TWorkspaceFolderTab(QWidget* folder);
};

// The close button of one tab under the "ZUD_12" program. It finds its own tab when clicked, so
// that tabs closed to its left do not make it speak for another workspace.
class TWSCloseBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TWSCloseBtn(QWidget* parent = nullptr);
    // The index of the tab whose right-side button this is; -1 when it holds none.
    int tabIndex() const;

signals:
    void _clicked(int index);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

class TWorkspaceFolder : public QTabWidget, public TTabHostLink {
    Q_OBJECT
public:
    explicit TWorkspaceFolder(QWidget* parent = nullptr);

    // Adds the widget as the current tab; the program name of the caption becomes the
    // application's tab program name (also a session's 4GL page, through addHostedTab).
    int addTab(QWidget* widget, const QString& caption);
    int addHostedTab(QWidget* widget, const QString& caption) override { return addTab(widget, caption); }
    // The program name a caption gives: the text before the first '(', else before the first '.',
    // else before the first ':', else the whole caption.
    static QString programName(const QString& caption);

    TWorkspaceFolderTab* folderTabBar() const { return m_tabBar; }
    bool noTabs() const { return m_noTabs; }
    void setNoTabs(bool on) { m_noTabs = on; }
    bool closeWiring() const { return m_closeWiring; }
    void setCloseWiring(bool on) { m_closeWiring = on; }

public slots:
    // The current tab's workspace asks to be closed.
    void closeButtonclicked();
    // The same, but only when the index is the current tab's.
    void closeButtonclicked(int index);

signals:
    // The window manager's close (the title bar's button, Alt+F4) of a top-level folder: the folder
    // stays, its hook asks the server.
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void tabRemoved(int index) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TWorkspaceFolderTab* m_tabBar;
    bool m_noTabs = false;
    bool m_closeWiring = false;
    bool m_closeRequestWired = false;
};

class TWorkspace : public QWidget, public TInputBoundary {
    Q_OBJECT
public:
    // The dialogs its area holds at most: a server dialog opened beyond them gets no window (one
    // log line the first time). The area deactivates every sub-window it holds, measuring each one's
    // title, whenever one of them becomes active: opening a dialog costs a little for every one open
    // (the toolkit's own walk; the client's own work per dialog does not grow). A screen shows a few
    // dozen.
    static constexpr int MaxDialogs = 100;

    explicit TWorkspace(QWidget* parent = nullptr);
    ~TWorkspace() override;

    QMdiArea* mdiArea() const { return m_mdi.data(); }
    QStatusBar* statusBar() const { return m_statusBar; }
    QWidget* parentFolder() const { return m_parentWidget.data(); }
    // The labels of the status text's parts (in part order).
    const QList<QLabel*>& statusLabels() const { return m_labels; }
    const QStringList& statusParts() const { return m_parts; }

    // The status text: its parts are separated by tab characters (empty parts dropped); a part
    // that begins with '#' names an image.
    void setStatusBarText(const QString& text);
    // The last TPanel child whose object id is the panel id joins the status bar, which takes the
    // height.
    void addBarPanel(int panelId, int height);
    // 1 moves the status bar to the top; other positions change nothing.
    void setBarPosition(int position);
    void setScrollAndStatusBar(bool on);
    void setStatusBarVisible(bool on);
    // Closable tabs of the folder the workspace was made in.
    void setCloseButtons(bool on);
    // The tool bar docked to the workspace: taken when there is none yet.
    bool setToolbar(QWidget* bar);
    void removeToolbar(QWidget* bar);
    QWidget* toolbar() const { return m_toolbar.data(); }
    // Lays the workspace and every sub-window out again; the sub-window made last ends as the
    // active one (as if every one had been activated in creation order).
    Q_INVOKABLE void reactivate();
    // The same for one dialog's sub-window shown again: it is laid out, and the sub-window made last
    // ends as the active one, at a cost that does not grow with the dialogs open.
    void reactivate(QMdiSubWindow* shown);
    // A dialog's sub-window joined the area (the newest; counted until its dialog goes).
    void subWindowAdded(QMdiSubWindow* sub);
    // The dialogs the area holds (those that have not gone).
    int subWindowCount() const { return m_subWindows; }
    // Whether the area takes one more server dialog: false from MaxDialogs on (one log line the
    // first time).
    bool takesDialog();
    // The hook that made the workspace (it asks the server to close it).
    TWorkspaceHook* hook() const;
    void setHook(TWorkspaceHook* hook);

    // The property of a panel widget that holds its 16-bit object id (set by the panel's hook).
    static constexpr const char* PanelIdProperty = "lfObjectId";

signals:
    void closeWorkspace(bool flag);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPointer<QWidget> m_parentWidget;
    QPointer<QObject> m_hook;
    QPointer<QWidget> m_toolbar;
    QPointer<QMdiArea> m_mdi;
    QStatusBar* m_statusBar;
    QVBoxLayout* m_layout;
    QList<QLabel*> m_labels;
    QStringList m_parts;
    QPointer<QMdiSubWindow> m_newest;
    int m_subWindows = 0;
    bool m_dialogsRefused = false;
};

class TWorkspaceHook : public TControlHook, public TWorkspaceLink {
    Q_OBJECT
public:
    TWorkspaceHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    ~TWorkspaceHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    void executeAction(int number) override;
    void setText(const QString& text) override;
    void getBounds(QRect& frame, QRect& client, bool flag) override;
    QWidget* createWidget() override;

    TWorkspace* workspace() const;
    // The form in front of the workspace: the session's latest main window hook (a box of the
    // server's open over it leaves it in front) when its window lies in this workspace and has not
    // ended; null otherwise.
    TWindowHook* formInFront() const;
    // The person's close of the workspace (its tab's close button, the folder's close, the close of
    // the top window), asked over `asked`: made while the form in front waits, that form keeps it
    // against itself and it is carried out once after the wait and what was held before it; with
    // nothing waiting it goes now (sendPersonsClose), unless the server has been silent that long,
    // when the question to end the session takes it.
    void personClosesWorkspace(QWidget* asked, bool flag);
    // The person's close of the workspace that the silent-server question kept, reached by the
    // replay once the question has gone: asked of the close rule again (closerule::Door::Replay),
    // through the form in front should there be one.
    void carryOutKeptClose(QWidget* asked, bool flag);
    // ZR_WORKSPACECLOSE with the flag, sent on behalf of the form in front, which holds its input
    // until the answer (the server ends the form or refuses the close).
    void sendPersonsClose(bool flag);

public slots:
    // Sends ZR_WORKSPACECLOSE with the flag (the server decides).
    void closeWorkspace(bool flag) override;
    // The user's close of the workspace (its tab's close button): sent as closeWorkspace, unless
    // the server has kept the session waiting so long that the user is asked to end it instead.
    void userClosesWorkspace(bool flag);
};

class TWorkspaceFolderHook : public TControlHook {
    Q_OBJECT
public:
    TWorkspaceFolderHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    void setBounds(int x, int y, int width, int height, bool flag) override;
    QWidget* createWidget() override;
    // The session's top window when no widget holds it.
    bool isTopWindow() const override { return true; }

    TWorkspaceFolder* folder() const;

public slots:
    // Reports the tab's text as the current tab's (ZR_WORKSPACEFOLDERCHANGECAPTION).
    void onCurrentChanged(int index);
    // The window manager's close of the top-level folder: the current tab's workspace asks the
    // server to close it (a 4GL page refuses, as its own window does). A session whose server has
    // kept it waiting long asks the user whether to end it instead (silentserver.h).
    void onCloseRequested();
};
