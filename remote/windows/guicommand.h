#pragma once
// TGUICommand: the plain Qt screens the server builds by numbered commands, outside the hook tree.
// The server names every widget, layout, dialog and tree item by an id of its own; the command
// object keeps the tables from those ids to the objects, runs the commands on them, binds user
// events to the server's callback names and reports those events through guiEvent.
//
// The tables only refer to the objects: widgets belong to their Qt parents, layouts to the widget
// they are set on. What is left without an owner when the command object goes (windows of their
// own, layouts never placed) goes with it.
#include <QHash>
#include <QMultiHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <vector>

class QTreeWidgetItem;

// The top-level widget of command 10101: a close that comes from the user (the window manager's
// close button) is ignored, so the window closes only when the server says so.
class tWidgetInternal : public QWidget {
    Q_OBJECT
public:
    explicit tWidgetInternal(QWidget* parent = nullptr);

protected:
    void closeEvent(QCloseEvent* event) override;
};

class TGUICommand : public QObject {
    Q_OBJECT
public:
    // The command codes that mean the same for every object.
    enum : int { CommandNothing = 1, CommandClose = 2, CommandRunModal = 100005 };

    explicit TGUICommand(QObject* parent = nullptr);
    ~TGUICommand() override;

    // Runs one command on the object of `id` with its arguments (the first five count). True when
    // the command was handled; `result` then holds its result value (only the modal run of a dialog
    // gives one). Not handled: an unknown code, an object that is missing, gone or of another
    // class, a missing required argument, a create command for an id in use.
    bool execute(int id, int command, const QVariantList& arguments, QVariant& result);

    // The live object of an id (null when none or gone), and the same when it is a widget.
    QObject* object(int id) const;
    QWidget* widget(int id) const;
    QTreeWidgetItem* item(int id) const;
    // How many event bindings an object has.
    int bindingCount(QObject* object) const { return static_cast<int>(m_bindings.count(object)); }
    // Closes the visible top-level windows these commands made, modal ones first, and stops at one
    // that refuses; false then.
    bool closeWindows();

signals:
    // A bound user event: the object id of the binding, the callback name and the event's values.
    void guiEvent(int id, const QString& callback, const QVariantList& values);

private slots:
    void onDestroyObject(QObject* object);
    void onClicked();
    void onEditingFinished();
    void onCurrentRowChanged(int row);
    void onItemDoubleClicked(QTreeWidgetItem* item, int column);
    void onCurrentChanged(int index);

private:
    struct Binding {
        int id;
        QString event;
        QString callback;
    };
    struct Item {
        QTreeWidgetItem* item;
        QObject* tree;  // the tree widget the item lives in (its entries go with it)
    };
    class Call;

    bool inUse(int id) const;
    // Enters a new object under the id and follows its destruction.
    void enter(int id, QObject* object);
    // A create command's widget of class W in the parent its first argument names (null when
    // that names no widget).
    template <class W>
    W* makeChild(Call& c);
    // A binding command (event name, callback) for the object's signal: adds the binding and
    // connects the signal to the slot when it is the first binding of that event.
    template <class W, class Signal, class Slot>
    bool bind(Call& c, W* object, const char* event, Signal signal, Slot slot);
    void deliver(QObject* sender, const char* event, const QVariantList& values);

    bool lineEdit(Call& c);
    bool label(Call& c);
    bool frame(Call& c);
    bool button(Call& c);
    bool tabWidget(Call& c);
    bool layout(Call& c);
    bool list(Call& c);
    bool tree(Call& c);
    bool dialog(Call& c);
    bool anyWidget(Call& c);

    QHash<int, QPointer<QObject>> m_objects;
    QHash<QObject*, int> m_ids;  // the way back, for objects being destroyed
    QMultiHash<QObject*, Binding> m_bindings;
    QHash<int, Item> m_items;
    // Everything these commands made, in order, for the windows that command 2 closes and the
    // objects without an owner that go with the command object.
    std::vector<QPointer<QObject>> m_made;
};
