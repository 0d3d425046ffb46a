#include "remote/utils/accessible.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QString>
#include <QWidget>

#include <mutex>

namespace {

// The toolkit's button interface for client buttons: the state follows the button.
class ButtonAccessible : public QAccessibleWidget {
public:
    ButtonAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
            s.checkable = button->isCheckable();
            s.checked = button->isChecked();
            s.pressed = button->isDown();
        }
        return s;
    }
    QString text(QAccessible::Text t) const override {
        QString value = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && value.isEmpty())
            if (auto* button = qobject_cast<QAbstractButton*>(widget())) value = button->text().remove(QLatin1Char('&'));
        return value;
    }
    // As the toolkit's button interface: a check box toggles, any other button is pressed. The
    // action is the space bar pressed and released on the button, so that the button's own rules
    // apply (a read-only check box keeps its state).
    QStringList actionNames() const override {
        QStringList names;
        auto* button = qobject_cast<QAbstractButton*>(widget());
        if (button && button->isEnabled()) names << (button->isCheckable() ? toggleAction() : pressAction());
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        auto* button = qobject_cast<QAbstractButton*>(widget());
        if (button && button->isEnabled() && (action == toggleAction() || action == pressAction())) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(button, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(button, &release);
            return;
        }
        QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        auto* button = qobject_cast<QAbstractButton*>(widget());
        if (button && (action == toggleAction() || action == pressAction()) && !button->shortcut().isEmpty())
            return {button->shortcut().toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

// The name given to QAccessibleWidget is the interface's Name text: only panels carry their class
// name; the others name themselves as the toolkit does (accessible name, buddy label, title).
QAccessibleInterface* makePanel(QWidget* w, const QString& cls) { return new QAccessibleWidget(w, QAccessible::Pane, cls); }
// A browse is a table view: the toolkit's item-view interface (role Table too) is left to it, so
// that the visible rows and their cells reach the reader; only another widget gets the plain one.
QAccessibleInterface* makeTable(QWidget* w, const QString&) {
    if (qobject_cast<QAbstractItemView*>(w)) return nullptr;
    return new QAccessibleWidget(w, QAccessible::Table);
}
QAccessibleInterface* makeGraphic(QWidget* w, const QString&) { return new QAccessibleWidget(w, QAccessible::Graphic); }
QAccessibleInterface* makeCheckBox(QWidget* w, const QString&) { return new ButtonAccessible(w, QAccessible::CheckBox); }
QAccessibleInterface* makeGrouping(QWidget* w, const QString&) { return new QAccessibleWidget(w, QAccessible::Grouping); }

struct Registry {
    std::mutex lock;
    QHash<QString, AccessibleMaker> makers{
        {QStringLiteral("TPanel"), makePanel},       {QStringLiteral("TCBrowse"), makeTable},
        {QStringLiteral("TGetDados"), makeTable},    {QStringLiteral("TBitmap"), makeGraphic},
        {QStringLiteral("TCheckBox"), makeCheckBox}, {QStringLiteral("TRadMenu"), makeGrouping},
    };
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

void registerAccessible(const QString& className, AccessibleMaker maker) {
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    if (maker) r.makers.insert(className, maker);
    else r.makers.remove(className);
}

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    AccessibleMaker maker = nullptr;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> hold(r.lock);
        maker = r.makers.value(className, nullptr);
    }
    return maker ? maker(static_cast<QWidget*>(object), className) : nullptr;
}

void installAccessibleFactory() { QAccessible::installFactory(accessibleFactory); }
