#include "remote/utils/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A factory result handed to the toolkit, which deletes it at the end of the scope.
struct Made {
    QAccessibleInterface* iface;
    explicit Made(QAccessibleInterface* i) : iface(i) {
        if (iface) QAccessible::registerAccessibleInterface(iface);
    }
    ~Made() {
        if (iface) QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    }
    QAccessibleInterface* operator->() const { return iface; }
    explicit operator bool() const { return iface != nullptr; }
};

void ensureApp() {
    static int argc = 1;
    static char name[] = "test_remote_utils";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
}

TEST(AccessibleFactory, ToolkitInterfacesByClassName) {
    ensureApp();
    QWidget w;
    struct Case {
        const char* name;
        QAccessible::Role role;
    } cases[] = {
        {"TPanel", QAccessible::Pane},       {"TCBrowse", QAccessible::Table},  {"TGetDados", QAccessible::Table},
        {"TBitmap", QAccessible::Graphic},   {"TCheckBox", QAccessible::CheckBox}, {"TRadMenu", QAccessible::Grouping},
    };
    for (const Case& c : cases) {
        Made iface(accessibleFactory(QString::fromLatin1(c.name), &w));
        ASSERT_TRUE(iface) << c.name;
        EXPECT_EQ(iface->role(), c.role) << c.name;
        EXPECT_EQ(iface->object(), &w);
    }
    // A panel is named by its class; the others keep the widget's accessible name.
    w.setAccessibleName(QStringLiteral("nome"));
    EXPECT_EQ(Made(accessibleFactory(QStringLiteral("TPanel"), &w))->text(QAccessible::Name), "TPanel");
    EXPECT_EQ(Made(accessibleFactory(QStringLiteral("TRadMenu"), &w))->text(QAccessible::Name), "nome");
    EXPECT_EQ(int(QAccessible::Pane), 16);
    EXPECT_EQ(int(QAccessible::CheckBox), 44);

    // The check box interface follows the button's state.
    QCheckBox box(QStringLiteral("&Ativo"));
    box.setChecked(true);
    Made check(accessibleFactory(QStringLiteral("TCheckBox"), &box));
    EXPECT_TRUE(check->state().checkable);
    EXPECT_TRUE(check->state().checked);
    EXPECT_EQ(check->text(QAccessible::Name), "Ativo");

    // Not a widget, or a class without a maker: none.
    QTimer timer;
    EXPECT_EQ(accessibleFactory(QStringLiteral("TPanel"), &timer), nullptr);
    EXPECT_EQ(accessibleFactory(QStringLiteral("TPanel"), nullptr), nullptr);
    for (const char* name : {"TButton", "TGet", "QMenu", "QWidget", "tpanel"})
        EXPECT_EQ(accessibleFactory(QString::fromLatin1(name), &w), nullptr) << name;
}

QString g_madeFor;
QAccessibleInterface* makeButton(QWidget* widget, const QString& className) {
    g_madeFor = className;
    return new QAccessibleWidget(widget, QAccessible::Button, className);
}

TEST(AccessibleFactory, ControlsRegisterTheirInterfaces) {
    ensureApp();
    QWidget w;
    registerAccessible(QStringLiteral("TButton"), makeButton);
    registerAccessible(QStringLiteral("TPanel"), makeButton); // a control may replace a toolkit entry
    for (const char* name : {"TButton", "TPanel"}) {
        Made iface(accessibleFactory(QString::fromLatin1(name), &w));
        ASSERT_TRUE(iface);
        EXPECT_EQ(iface->role(), QAccessible::Button);
        EXPECT_EQ(g_madeFor, name);
    }
    registerAccessible(QStringLiteral("TButton"), nullptr);
    EXPECT_EQ(accessibleFactory(QStringLiteral("TButton"), &w), nullptr);

    // Installed, the toolkit asks the factory with the object's class names.
    registerAccessible(QStringLiteral("QWidget"), makeButton);
    installAccessibleFactory();
    QWidget plain;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&plain); // owned by the toolkit
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Button);
    registerAccessible(QStringLiteral("QWidget"), nullptr);
}

} // namespace
