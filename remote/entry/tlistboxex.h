#pragma once
// The item-frame list: TListBoxEx, a column of named push buttons (the items) seen through a frame
// (TFrameBtn) that scrolls by whole items, and its hook TListBoxExHook (ZR_CREATELISTBOXEX). The
// server adds and styles items by name; a click on an item and a focus move away from a push button
// go to the server, both waiting for its answer. One click is handled at a time.
#include "remote/hooks/controlhook.h"

#include <QPointer>
#include <QWidget>

#include <map>
#include <vector>

class QPushButton;
class QScrollBar;

class TFrameBtn : public QWidget {
    Q_OBJECT
public:
    // The scroll bar is made here and placed by the list beside the frame.
    explicit TFrameBtn(QWidget* parent);

    QWidget* column() const { return m_column; }
    QScrollBar* scrollBar() const { return m_scrollBar; }
    int itemHeight() const { return m_itemHeight; }
    // A height below 1 is refused (the scroll range is counted in items).
    void setItemHeight(int height);
    // A new item at the bottom of the column, of the item height.
    void addItem(QPushButton* item);
    // Hides or shows an item; repeated requests change nothing.
    void setItemVisible(QPushButton* item, bool visible);
    // The column takes the frame's width; the scroll bar shows when the column does not fit.
    void relayout();

public slots:
    // Moves the column up by whole items.
    void changed(int value);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // The items from the top, each under the visible ones before it.
    void placeItems();

    QWidget* m_column;
    QScrollBar* m_scrollBar;
    int m_itemHeight = 23;
    std::vector<QPointer<QPushButton>> m_items;  // in the order they came
    int m_bottom = 0;                            // where the next item goes
};

class TListBoxEx : public QWidget {
    Q_OBJECT
public:
    explicit TListBoxEx(QWidget* parent);

    TFrameBtn* frame() const { return m_frame; }
    // The item of that name; null when there is none.
    QPushButton* item(const QString& name) const;
    // A new item; an existing name keeps its item, and a list at its bound takes no more (null is
    // answered then).
    QPushButton* addItem(const QString& name, const QString& text);
    int itemCount() const { return int(m_items.size()); }

private:
    TFrameBtn* m_frame;
    std::map<QString, QPointer<QPushButton>> m_items;
    bool m_refusedLogged = false;
};

class TListBoxExHook : public TControlHook {
    Q_OBJECT
public:
    TListBoxExHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session);

    bool event(QEvent* e) override;
    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    QWidget* createWidget() override;
    TListBoxEx* list() const;
    bool isClickBusy() const { return m_clickBusy; }

public slots:
    void changedItem(QWidget* previous, QWidget* current);
    void itemClicked();

private:
    bool m_clickBusy = false;
};
