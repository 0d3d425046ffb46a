#include "remote/windows/menuaccessible.h"

#include "remote/utils/accessible.h"
#include "remote/windows/rmtmenu.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>

namespace {

QString withoutAmpersands(QString text) { return text.remove(QLatin1Char('&')); }

// A cached interface of that type for a non-widget object, else a new one registered with the
// toolkit's cache (which drops it when the object goes).
template <class Interface, class Make>
QAccessibleInterface* interfaceFor(QObject* object, Make make) {
    if (!object) return nullptr;
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(object))
        if (dynamic_cast<Interface*>(known)) return known;
    QAccessibleInterface* made = make();
    QAccessible::registerAccessibleInterface(made);
    return made;
}

QWindow* windowOf(const QWidget* w) {
    const QWidget* top = w ? w->window() : nullptr;
    return top ? top->windowHandle() : nullptr;
}

// ---- tree menu ----

// The entry of the menu's current row (none on a strip or an empty row).
TRmtMenuItem* currentItem(const TRmtMenu* menu) {
    const int row = menu ? menu->currentRow() : -1;
    return row >= 0 ? menu->rowItem(row) : nullptr;
}

class TAccessibleRmtMenuRow : public QAccessibleInterface {
public:
    TAccessibleRmtMenuRow(TRmtMenu* menu, TRmtMenuItem* item) : m_menu(menu), m_item(item) {}
    bool isValid() const override { return m_menu && m_item; }
    QObject* object() const override { return m_item.data(); }
    QWindow* window() const override { return windowOf(m_menu.data()); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_menu.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name) return QString();
        return withoutAmpersands(m_item->accessibleName.isEmpty() ? m_item->text() : m_item->accessibleName);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return QRect();
        for (int i = 0; i < m_menu->rowCount(); ++i)
            if (m_menu->rowItem(i) == m_item)
                return QRect(m_menu->mapToGlobal(m_menu->rowRect(i).topLeft()), m_menu->rowRect(i).size());
        return QRect();
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.disabled = !m_item->isItemEnabled();
        s.focusable = true;
        s.focused = m_menu->hasFocus() && currentItem(m_menu) == m_item;
        s.selectable = true;
        s.selected = m_item->isSelected();
        if (!m_item->children().isEmpty()) {
            s.expandable = true;
            s.expanded = !m_item->isCollapsed();
            s.collapsed = m_item->isCollapsed();
        }
        return s;
    }

private:
    QPointer<TRmtMenu> m_menu;
    QPointer<TRmtMenuItem> m_item;
};

class TAcessibleRmtMenu : public QAccessibleWidget {
public:
    explicit TAcessibleRmtMenu(TRmtMenu* menu) : QAccessibleWidget(menu, QAccessible::Client) {}
    TRmtMenu* menu() const { return static_cast<TRmtMenu*>(widget()); }
    QAccessible::Role role() const override { return QAccessible::Tree; }
    int childCount() const override { return int(rows().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto r = rows();
        if (index < 0 || index >= int(r.size())) return nullptr;
        TRmtMenu* m = menu();
        TRmtMenuItem* item = r[size_t(index)];
        return interfaceFor<TAccessibleRmtMenuRow>(item, [m, item] { return new TAccessibleRmtMenuRow(m, item); });
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto r = rows();
        for (size_t i = 0; i < r.size(); ++i)
            if (child && child->object() == r[i]) return int(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* c = child(i); c && c->rect().contains(x, y)) return c;
        return nullptr;
    }
    // The current row's entry while the menu has the focus: where a reader's focus is.
    QAccessibleInterface* focusChild() const override {
        TRmtMenu* m = menu();
        if (!m || !m->hasFocus() || !currentItem(m)) return nullptr;
        return child(m->currentRow());
    }

private:
    // The entries of the rows that show one, in row order.
    std::vector<TRmtMenuItem*> rows() const {
        std::vector<TRmtMenuItem*> out;
        TRmtMenu* m = menu();
        for (int i = 0; m && i < m->rowCount(); ++i)
            if (TRmtMenuItem* item = m->rowItem(i)) out.push_back(item);
        return out;
    }
};

// ---- popup menus ----

QAccessibleInterface* menuItemInterface(QAction* action, QWidget* owner);

class TAccessibleMenuItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TAccessibleMenuItem(QAction* action, QWidget* owner) : m_action(action), m_owner(owner) {}
    bool isValid() const override { return m_action && m_owner; }
    QObject* object() const override { return m_action.data(); }
    QWindow* window() const override { return windowOf(m_owner.data()); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_owner.data()); }
    QAccessibleInterface* child(int index) const override {
        return index == 0 && m_action && m_action->menu() ? QAccessible::queryAccessibleInterface(m_action->menu()) : nullptr;
    }
    int childCount() const override { return m_action && m_action->menu() ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && m_action && m_action->menu() && child->object() == m_action->menu() ? 0 : -1;
    }
    QString text(QAccessible::Text t) const override {
        if (!m_action) return QString();
        if (t == QAccessible::Accelerator) return m_action->shortcut().toString(QKeySequence::NativeText);
        const QString name = m_action->objectName();
        return name.isEmpty() ? withoutAmpersands(m_action->text()) : name;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        QRect r;
        if (auto* menu = qobject_cast<QMenu*>(m_owner.data())) r = menu->actionGeometry(m_action.data());
        else if (auto* bar = qobject_cast<QMenuBar*>(m_owner.data())) r = bar->actionGeometry(m_action.data());
        return r.isValid() ? QRect(m_owner->mapToGlobal(r.topLeft()), r.size()) : r;
    }
    QAccessible::Role role() const override {
        return m_action && m_action->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.disabled = !m_action->isEnabled();
        s.checkable = m_action->isCheckable();
        s.checked = m_action->isChecked();
        s.hasPopup = m_action->menu() != nullptr;
        s.focusable = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && m_action && m_action->isEnabled() && !m_action->menu()) m_action->trigger();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QAction> m_action;
    QPointer<QWidget> m_owner;
};

QAccessibleInterface* menuItemInterface(QAction* action, QWidget* owner) {
    return interfaceFor<TAccessibleMenuItem>(action, [action, owner] { return new TAccessibleMenuItem(action, owner); });
}

class TAccessibleMenuPopupItem : public QAccessibleWidget {
public:
    explicit TAccessibleMenuPopupItem(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}
    QMenu* menu() const { return static_cast<QMenu*>(widget()); }
    int childCount() const override { return int(menu()->actions().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAction*> actions = menu()->actions();
        return index >= 0 && index < actions.size() ? menuItemInterface(actions[index], menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(menu()->actions().indexOf(qobject_cast<QAction*>(child->object()))) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAction* a = menu()->actionAt(menu()->mapFromGlobal(QPoint(x, y)));
        return a ? menuItemInterface(a, menu()) : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name && t != QAccessible::Value) return QAccessibleWidget::text(t);
        const QString name = menu()->accessibleName();
        return name.isEmpty() ? withoutAmpersands(menu()->title()) : name;
    }
    QAccessibleInterface* parent() const override {
        QWidget* owner = menu()->parentWidget();
        if (qobject_cast<QMenuBar*>(owner) || qobject_cast<QMenu*>(owner)) return menuItemInterface(menu()->menuAction(), owner);
        return QAccessibleWidget::parent();
    }
};

QAccessibleInterface* makeRmtMenu(QWidget* w, const QString&) {
    auto* menu = qobject_cast<TRmtMenu*>(w);
    return menu ? new TAcessibleRmtMenu(menu) : nullptr;
}

QAccessibleInterface* makePopup(QWidget* w, const QString&) {
    auto* menu = qobject_cast<QMenu*>(w);
    return menu ? new TAccessibleMenuPopupItem(menu) : nullptr;
}

}  // namespace

void registerMenuAccessibility() {
    registerAccessible(QStringLiteral("TRmtMenu"), makeRmtMenu);
    registerAccessible(QStringLiteral("QMenu"), makePopup);
}
