#pragma once
// TDialog: the client's dialog widget. A top-level dialog is application-modal and runs its own
// loop; a dialog created inside a workspace is a sub-window of the workspace's MDI area and joins
// its owner's modal stack (TApplication::pushModalDialog). The bounds are kept until the dialog is
// shown, so that the server can place, centre or maximize it first.
//
// TModalDialog: a server dialog (TWindowTemplate over TDialog), driven by its window hook.
#include "remote/app/eventfilter.h"
#include "remote/hooks/widget_links.h"
#include "remote/windows/windowtemplate.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>

class QMdiArea;
class QMdiSubWindow;
class QShortcut;

// The mnemonic shortcuts of a dialog's push buttons.
class TShortcutList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QList<QShortcut*> shortcuts;
};

class TDialog : public QDialog, public TStackedDialog, public TInputBoundary, public TTopOffsetLink {
    Q_OBJECT
public:
    enum : unsigned char {
        FlagActivated = 0x01,
        FlagNotShown = 0x02,
        FlagCentre = 0x04,
        FlagFrameless = 0x08,
        FlagTopLevel = 0x10,
        FlagMaximizePending = 0x20,
        FlagDialogMaximized = 0x40,
    };

    TDialog(QWidget* parent, Qt::WindowFlags flags);
    ~TDialog() override;

    unsigned char dialogFlags() const { return m_flags; }
    bool isActivated() const { return m_flags & FlagActivated; }
    void setActivated(bool on) override { setFlag(FlagActivated, on); }
    bool isInWorkspace() const { return !(m_flags & FlagTopLevel); }
    bool hasFrame() const { return !(m_flags & FlagFrameless); }
    // The enclosing workspace (or MDI area) of a dialog inside one.
    QWidget* workspace() const { return m_workspace.data(); }
    // The sub-window that holds a dialog inside a workspace (null otherwise).
    QMdiSubWindow* subWindow() const;
    // The MDI area of the workspace that holds the dialog (null for a top-level one).
    QMdiArea* mdiArea() const;
    // The widget given at construction: the owner whose dialog stack the dialog joins.
    QWidget* ownerWidget() const { return m_owner.data(); }

    // Bounds as (left, top, right, bottom), inclusive, kept until the dialog is shown.
    QRect storedBounds() const { return m_bounds; }
    void setBounds(int x, int y, int width, int height, bool outer);
    virtual void setCentered(bool on);
    virtual void setMaximizePending();
    void setDialogMaximized(bool on) { setFlag(FlagDialogMaximized, on); }
    bool isDialogMaximized() const { return m_flags & FlagDialogMaximized; }
    void maximize();
    void centre();
    void setTopOffset(int n);
    // The control hooks move a dialog's controls down by it (remote/hooks/widget_links.h).
    int topOffset() const override { return m_topOffset; }
    // Shows the dialog once: a top-level dialog runs modally and is deleted after it closed; the
    // result is the dialog's result code.
    virtual int showDialog();

    void hideComboPopups() override;
    void addBackgroundPixmap(const QPixmap& pixmap);
    const QList<QPixmap>& backgroundPixmaps() const { return m_pixmaps; }
    // Created on first request; owns the push buttons' mnemonic shortcuts.
    TShortcutList* shortcutOwner();

signals:
    // Emitted by done: a receiver may clear `allow` to keep the dialog open, or set `deleteOnClose`.
    void queryCloseDialog(int result, bool& allow, bool& deleteOnClose);

public slots:
    void setCaption(const QString& text);
    void setMinimumSize(int width, int height);
    void forceAccept() { accept(); }
    void accept() override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Scrolls the workspace that holds the dialog so that the widget, one of the dialog's, shows
    // with a margin of 50 pixels where the area allows (the dialog may be larger than the area).
    void showInWorkspace(QWidget* widget);

protected:
    bool focusNextPrevChild(bool next) override;
    // The ensure-visible event (type 2010) for one of the dialog's widgets: the workspace shows it.
    bool event(QEvent* e) override;

private:
    void setFlag(unsigned char bit, bool on) { m_flags = on ? (m_flags | bit) : (m_flags & ~bit); }
    // The dialog inside a workspace leaves the screen (hidden, or gone): its sub-window is hidden
    // with it, and the sub-window the workspace had active before it, when this one was the active
    // one, gets the activation and the keyboard focus back.
    void hideSubWindow(QMdiSubWindow* sub);
    void applyMaximizedBounds();

    unsigned char m_flags = FlagNotShown | FlagDialogMaximized;
    bool m_deleteOnClose = false;
    int m_topOffset = 0;
    QRect m_bounds{0, 0, 100, 100};
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_workspace;
    QPointer<QMdiArea> m_mdi;
    TShortcutList* m_shortcuts = nullptr;
    QList<QPixmap> m_pixmaps;
};

class TModalDialog : public TWindowTemplate<TDialog>, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TModalDialog::clicked, hook, &TObjectHook::click, on);
    }
    bool linkDoubleClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TModalDialog::dlbclicked, hook, &TObjectHook::dblclick, on);
    }
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TModalDialog::rclicked, hook, &TObjectHook::rclick, on);
    }
    TModalDialog(TWindowHookLink* hook, QWidget* parent, Qt::WindowFlags flags);

    void doActivate() override { emit onActivate(); }
    void doClose() override;
    void doSysClose() override;
    void doResize() override { emit onResize(); }
    void doRightClick(int x, int y) override { emit rclicked(x, y); }
    void doClick() override { emit clicked(); }
    void doDoubleClick() override { emit dlbclicked(); }
    bool isServerDialog() const override { return true; }
    void activeChanged(bool active) override;
    void stateChanged(Qt::WindowStates state) override { emit windowStateChange(state); }

signals:
    void onActivate();
    void onSysClose();
    void onClose();
    void onResize();
    void rclicked(int x, int y);
    void clicked();
    void dlbclicked();
    void windowStateChange(Qt::WindowStates state);
    void focusChange(bool active);

protected:
    void showEvent(QShowEvent* e) override;
};
