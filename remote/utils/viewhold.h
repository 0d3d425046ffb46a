#pragma once
// An item view (a tree, a list) that the server fills while it shows lays its rows out, fits what
// it fits and paints once the server has paused adding rows (TSettleTimer), not in the pass of the
// event loop after every pack of adds: the view lays every row out again (measuring each) after a
// change of its rows, so that a server adding a few rows a pack paid for every row before them.
//
// While a run of adds is held the view's rows are always the model's (the row count, the current
// row and the selection are right at once): only their places wait. Whatever reads the places
// still lays the rows out first (toolkit::keepLayoutPosted), and the run settles at once when the
// person acts on the view (a mouse button, the wheel, a key, a context menu, on the view, its
// rows or its scroll bars), when the view is resized or hidden, and when the control's owner asks
// (`settle`, before any other message of the server's to the control). Its painting is off while
// held; a picture of it taken meanwhile (a grab) is laid out first by the view itself.
#include "remote/utils/settletimer.h"

#include <QObject>

#include <functional>

class QAbstractItemView;

class TViewHold : public QObject {
public:
    // `settled` is the control's own work once the rows are laid out again (a tree's column fit).
    TViewHold(QAbstractItemView* view, std::function<void()> settled);
    ~TViewHold() override;

    // Watches the person's input on the view, its rows and its scroll bars: called last in the
    // view's constructor, so that it sees the events before the view's own filters.
    void watch();
    // Before an add of rows: while the view shows, the add begins or continues a held run (the
    // view's painting off).
    void noteAdd();
    // After an add: the layout it posted waits for the settling.
    void keepPosted();
    // Whether a run of adds is held.
    bool held() const { return m_settle.held(); }
    // The settling: lays out the rows, runs the control's own work and paints (nothing when no run
    // is held).
    void settle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAbstractItemView* m_view;
    std::function<void()> m_settled;
    TSettleTimer m_settle{this, &TViewHold::settle};
};
