#pragma once
// TWindow: the top-level widget of a server form. A program has at most one; it becomes the
// application's main window. Its signals drive the form's window hook.
#include "remote/hooks/widget_links.h"
#include "remote/windows/windowtemplate.h"

#include <QIcon>
#include <QWidget>

class TWindow : public TWindowTemplate<QWidget>, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TWindow::clicked, hook, &TObjectHook::click, on);
    }
    bool linkDoubleClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TWindow::dlbclicked, hook, &TObjectHook::dblclick, on);
    }
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TWindow::rclicked, hook, &TObjectHook::rclick, on);
    }
    // Throws the ERR0020 program error when the application already has a main window.
    TWindow(TWindowHookLink* hook, QWidget* parent, Qt::WindowFlags flags);
    ~TWindow() override;

    // The window's menu bar (its height is kept free at the top by the align layout).
    QWidget* menuBar() const { return m_menuBar.data(); }
    void setMenuBar(QWidget* menuBar) { m_menuBar = menuBar; }

    void startActivation() override;
    void doActivate() override { emit onActivate(); }
    void doClose() override;
    void doSysClose() override;
    void doResize() override { emit onResize(); }
    void doRightClick(int x, int y) override { emit rclicked(x, y); }
    void doClick() override { emit clicked(); }
    void doDoubleClick() override {}
    void activeChanged(bool active) override { emit focusChange(active); }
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

public slots:
    void resize(int width, int height) { QWidget::resize(width, height); }

protected:
    void showEvent(QShowEvent* e) override;

private:
    QPointer<QWidget> m_menuBar;
};

// The brand's window icon: the built-in "forya" for brand L, else "korva", masked by its own
// heuristic mask; a null icon when the image is missing.
QIcon brandWindowIcon();

// Accepts every visible TDialog child of the widget (a closing window takes its dialogs along).
void acceptChildDialogs(QWidget* window);
