#pragma once
// The list box: TListBox (a QListWidget of text rows) and its hook TListBoxHook (ZR_CREATELISTBOX).
// The value is the selected row, 1-based, as a number: a row the user selects goes to the server
// at once (ZR_UPDATESERVERVALUE, which waits); rows the server selects, adds, changes or removes
// are never sent back. Clicks, right clicks and double clicks (Return too) are the object hook's
// server events. TAccessibleListBox tells a screen reader which row is selected of how many.
// While the list shows, the rows the server adds or inserts are laid out and painted once the server
// has paused adding (TViewHold), not in the pass after every pack: the view laid out and measured
// every row of the list again after each pack, so that a row cost more for every row before it.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"
#include "remote/utils/viewhold.h"

#include <QAccessibleWidget>
#include <QListWidget>

class TListBox : public QListWidget, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TListBox::clicked, hook, &TObjectHook::click, on);
    }
    bool linkDoubleClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TListBox::dlbclicked, hook, &TObjectHook::dblclick, on);
    }
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TListBox::rclicked, hook, &TObjectHook::rclick, on);
    }
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &TListBox::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    explicit TListBox(QWidget* parent);

    // An add of the server's (`change` adds or inserts rows): while the list shows, one of a held
    // run.
    template <class F> void addHeld(F change) {
        m_hold.noteAdd();
        struct Posted {
            TViewHold& hold;
            ~Posted() { hold.keepPosted(); }
        } posted{m_hold};
        change();
    }
    // Lays out and paints the rows added while the list showed, now (nothing when none wait):
    // before any other message to the list, so that what the server does next comes after them.
    void settleAdds() { m_hold.settle(); }
    // Whether rows added while the list showed wait to be laid out.
    bool holdingAdds() const { return m_hold.held(); }

signals:
    void onFocusChanged(zrboolean focused, TFocusEventReason reason);
    void clicked();
    void rclicked(zrint x, zrint y);
    void dlbclicked();

public slots:
    void onDoubleClicked(QListWidgetItem*) { emit dlbclicked(); }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    TViewHold m_hold{this, nullptr};
};

class TListBoxHook : public TControlHook {
    Q_OBJECT
public:
    TListBoxHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    void updateClientValue() override;
    QWidget* createWidget() override;
    TListBox* list() const;

    // The server's row operations (rows 1-based). An insertion at -1 or past the end appends, one
    // before row 1 goes first; a change or deletion of a row outside the list changes nothing; a
    // selection outside clears the selection.
    void addRow(const QString& text);
    void insertRow(const QString& text, int row);
    void changeRow(const QString& text, int row);
    void deleteRow(int row);
    void resetContent();
    void selectRow(int row);

public slots:
    void doSelected(int row);

private:
    // Runs a change of the server's with the updating flag set, so no value goes back.
    template <class F> void asServer(F change);
};

class TAccessibleListBox : public QAccessibleWidget {
public:
    explicit TAccessibleListBox(QWidget* list);
    // Help: "SELECTED_ITEM_[current row, 0-based, -1 for none]_OF_[row count]".
    QString text(QAccessible::Text t) const override;
};
