// Accessibility as a screen reader meets it, through real sessions against the test server with the
// client in its accessibility mode (-AC) and the client's accessibility factory installed: the
// demonstration's tree read through the toolkit's accessibility API (the form's name, the combo
// box's value, list and actions, the check box's toggle, the side buttons' names, the browse's
// visible cells, the tree menu's focus) and the keys the controls take; and a form larger than its
// workspace, where the control that Tab reaches is scrolled into view.
#include "demosession.h"
#include "formsession.h"

#include "remote/controls/registration.h"
#include "remote/entry/gethook.h"
#include "remote/entry/registration.h"
#include "remote/entry/tbrowse.h"
#include "remote/entry/tget.h"
#include "remote/utils/accessible.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/rmtmenu.h"
#include "remote/windows/tcheckbox.h"
#include "remote/windows/tcombobox.h"
#include "remote/windows/workspace.h"
#include "tests/server/browsepages.h"
#include "tests/support/wirecodes.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

namespace f = ts::f;
using formsession::focusOn;
using formsession::settled;

QString latin1(const std::string& text) { return QString::fromLatin1(text.c_str()); }

QWidget* widgetOf(SessionClient& c, uint16_t id) {
    auto* h = hookOf<TControlHook>(c, id);
    return h ? h->widget() : nullptr;
}

// The demonstration with the client started with -AC; the factory is installed before any widget
// exists, as the program does (the toolkit keeps the first interface it made for a widget).
struct AccessibleDemo {
    ts::demo::Options options;
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;
    // null once the session ended (its end frees them)
    QPointer<TModalDialog> form;
    QPointer<TWindowHook> hook;

    AccessibleDemo() {
        installAccessibleFactory();
        ts::Script script;
        // The demonstration waits for its user: a loaded machine may leave the client quiet (or not
        // yet connected) for many seconds, and a server that gave up would end the session under
        // the test.
        script.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
        ts::demo::addDemo(script, options);
        server = std::make_unique<ts::Server>(std::move(script),
                                              ts::Server::Options{.acceptWithin = std::chrono::seconds(60)});
        server->start();
        client = std::make_unique<SessionClient>(server->port(), std::string(), QStringLiteral("MAIN_THREAD"),
                                                 std::vector<std::string>{"-AC"});
        registerEntryHooks();
        registerControlHooks();
    }
    // False when the session ended first (nothing of it is read then).
    bool shown() {
        return pumpUntil(
                   [&] {
                       form = nullptr;
                       hook = nullptr;
                       if (!client->session) return true;
                       auto* dialog = hookOf<TModalDialogHook>(*client, ts::demo::kFormId);
                       form = dialog ? dialog->dialog() : nullptr;
                       hook = dialog;
                       auto* browse = qobject_cast<TBrowseBase*>(widgetOf(*client, ts::demo::kBrowse));
                       return form && form->isVisible() && dialog->blockCount() == 0 && browse &&
                              browse->rowCount() > 0 && widgetOf(*client, ts::demo::kTreeMenu);
                   },
                   kClientLimit) &&
               client->session && form;
    }
    void close() {
        ASSERT_TRUE(settled(hook));
        QPointer<QWidget> folder = widgetOf(*client, ts::demo::kWorkspaceFolder);
        ASSERT_TRUE(form) << "the form went before the test closed it";
        form->close();
        EXPECT_TRUE(pumpUntil([&] { return client->ended(); }, kClientLimit));
        // the session's widgets go with the events the ended session posted
        EXPECT_TRUE(pumpUntil([&] { return !folder; }, kClientLimit));
        ts::Result r = server->wait(kClientLimit);
        EXPECT_TRUE(r.ok) << r.text();
    }
};

QAccessibleInterface* accessible(QObject* o) { return QAccessible::queryAccessibleInterface(o); }

TEST(AccessibilityDemo, TheTreeAReaderReadsWithTheClientsInterfaces) {
    AccessibleDemo demo;
    ASSERT_TRUE(demo.shown()) << demo.server->wait(1s).text();
    SessionClient& client = *demo.client;
    ASSERT_TRUE(qApp->autoSipEnabled());  // the accessibility mode

    // The form: a dialog named by its caption (the server gave it no accessible name).
    QAccessibleInterface* form = accessible(demo.form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->role(), QAccessible::Dialog);
    EXPECT_EQ(form->text(QAccessible::Name), latin1(demo.options.title));
    // The workspace folder around it is a window.
    QWidget* folder = widgetOf(client, ts::demo::kWorkspaceFolder);
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(accessible(folder)->role(), QAccessible::Window);
    EXPECT_FALSE(accessible(folder)->text(QAccessible::Name).isEmpty());

    // The combo box: what the closed box shows, its list as its child, the actions that open it.
    TComboBox* combo = hookOf<TComboBoxHook>(client, ts::demo::kComboBox)->comboBox();
    ASSERT_NE(combo, nullptr);
    QAccessibleInterface* box = accessible(combo);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->role(), QAccessible::ComboBox);
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("Norte"));
    EXPECT_EQ(box->text(QAccessible::Name), QStringLiteral("Norte"));
    ASSERT_EQ(box->childCount(), 1);
    QAccessibleInterface* list = box->child(0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->object(), combo->view());
    EXPECT_EQ(box->indexOfChild(list), 0);
    EXPECT_TRUE(box->state().expandable);
    ASSERT_NE(box->actionInterface(), nullptr);
    const QStringList actions = box->actionInterface()->actionNames();
    EXPECT_TRUE(actions.contains(QAccessibleActionInterface::pressAction())) << actions.join(',').toStdString();
    EXPECT_TRUE(actions.contains(QAccessibleActionInterface::showMenuAction()));
    box->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(pumpUntil([&] { return combo->view()->isVisible(); }));
    EXPECT_TRUE(box->state().expanded);
    box->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(pumpUntil([&] { return !combo->view()->isVisible(); }));
    // (the offscreen platform leaves the closed list the active window)
    demo.form->window()->activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return demo.form->window()->isActiveWindow(); }));
    // a choice shows in the value too (the box keeps its raw entries)
    ASSERT_TRUE(focusOn(combo, demo.hook));
    QTest::keyClick(combo, Qt::Key_Right);
    ASSERT_TRUE(settled(demo.hook));
    EXPECT_EQ(combo->currentText(), QStringLiteral("S=Sul"));
    EXPECT_EQ(box->text(QAccessible::Value), QStringLiteral("Sul"));

    // The check box toggles through its action, as its space bar does.
    TCheckBox* check = hookOf<TCheckBoxHook>(client, ts::demo::kCheckBox)->checkBox();
    ASSERT_NE(check, nullptr);
    QAccessibleInterface* checkIface = accessible(check);
    EXPECT_EQ(checkIface->role(), QAccessible::CheckBox);
    ASSERT_NE(checkIface->actionInterface(), nullptr);
    EXPECT_TRUE(checkIface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    const bool before = check->isChecked();
    checkIface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_NE(check->isChecked(), before);
    EXPECT_EQ(bool(checkIface->state().checked), check->isChecked());
    ASSERT_TRUE(settled(demo.hook));

    // The side buttons of the date, amount and yes/no fields: named after their field and kind.
    for (uint16_t id : {ts::demo::kDateField, ts::demo::kAmountField, ts::demo::kYesNoField}) {
        TGet* field = hookOf<TGetHook>(client, id)->field();
        ASSERT_NE(field, nullptr) << id;
        TButtonGet* side = field->buttonGet();
        ASSERT_NE(side, nullptr) << id;
        EXPECT_FALSE(field->objectName().isEmpty()) << id;
        static const char* const kSuffix[] = {"", "_buttonget_custom", "_buttonget_calc", "_buttonget_calend",
                                              "_buttonget_pesq"};
        ASSERT_TRUE(side->kind() >= 1 && side->kind() <= 4) << id;
        EXPECT_EQ(accessible(side)->text(QAccessible::Name), field->objectName() + QLatin1String(kSuffix[side->kind()]))
            << id;
    }

    // The browse: the toolkit's table, whose cells hold the visible records' texts.
    auto* browse = qobject_cast<TBrowseBase*>(widgetOf(client, ts::demo::kBrowse));
    ASSERT_NE(browse, nullptr);
    QAccessibleInterface* table = accessible(browse);
    EXPECT_EQ(table->role(), QAccessible::Table);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->tableInterface()->rowCount(), browse->rowCount());
    auto cellText = [&](int row, int column) {
        QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
        return cell ? cell->text(QAccessible::Name) : QStringLiteral("(none)");
    };
    for (int row = 0; row < browse->rowCount(); ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(cellText(row, column), latin1(ts::browse::Pager::text(row + 1, column + 1))) << row << "," << column;
    // Down moves the server's cursor: the current cell reads the next record
    ASSERT_TRUE(focusOn(browse, demo.hook));
    const int rowBefore = browse->currentRow();
    QTest::keyClick(browse, Qt::Key_Down);
    ASSERT_TRUE(settled(demo.hook));
    EXPECT_TRUE(pumpUntil([&] { return cellText(browse->currentRow(), 1) == QStringLiteral("Cliente %1").arg(rowBefore + 2); }))
        << cellText(browse->currentRow(), 1).toStdString();

    // The tree menu: the current row's entry is the focus.
    auto* tree = qobject_cast<TRmtMenu*>(widgetOf(client, ts::demo::kTreeMenu));
    ASSERT_NE(tree, nullptr);
    QAccessibleInterface* treeIface = accessible(tree);
    EXPECT_EQ(treeIface->role(), QAccessible::Tree);
    ASSERT_GT(treeIface->childCount(), 0);
    ASSERT_TRUE(focusOn(tree, demo.hook));
    EXPECT_EQ(treeIface->focusChild(), nullptr);  // no current row yet: the tree itself
    EXPECT_TRUE(treeIface->state().focused);
    QTest::keyClick(tree, Qt::Key_Down);
    QAccessibleInterface* entry = treeIface->focusChild();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(treeIface->indexOfChild(entry), 0);
    EXPECT_TRUE(entry->state().focused);
    EXPECT_TRUE(entry->state().focusable);
    EXPECT_FALSE(treeIface->child(1) && treeIface->child(1)->state().focused);
    demo.close();
}

// The keys the controls take: Down (Alt or not) on the combo box moves the focus on, F4 opens its
// list; the image buttons of the tool bar take no focus, so Tab passes them by.
TEST(AccessibilityDemo, KeysOfTheComboBoxAndTheImageButtons) {
    AccessibleDemo demo;
    ASSERT_TRUE(demo.shown()) << demo.server->wait(1s).text();
    SessionClient& client = *demo.client;
    TComboBox* combo = hookOf<TComboBoxHook>(client, ts::demo::kComboBox)->comboBox();
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(focusOn(combo, demo.hook));
    QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(pumpUntil([&] { return !combo->hasFocus(); }));
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(combo->currentIndex(), 0);  // the entry stays
    ASSERT_TRUE(focusOn(combo, demo.hook));
    QTest::keyClick(combo, Qt::Key_F4);
    EXPECT_TRUE(pumpUntil([&] { return combo->view()->isVisible(); }));
    combo->hidePopup();
    for (uint16_t id : {ts::demo::kImageNew, uint16_t(ts::demo::kImageNew + 1)}) {
        QWidget* image = widgetOf(client, id);
        ASSERT_NE(image, nullptr) << id;
        EXPECT_EQ(image->focusPolicy(), Qt::NoFocus) << id;
    }
    demo.close();
}

// ---- a form larger than its workspace ----

constexpr uint16_t kFolder = 90, kSpace = 91, kForm = 100, kTop = 101, kBottom = 102, kRight = 103;

std::vector<ts::Message> bigForm() {
    using namespace formsession;
    auto bounds = [](uint16_t id, int x, int y, int w, int h) {
        return ts::Message{id,
                           wire::ZR_SETBOUNDS,
                           {f::Boolean(false), f::Coords(x), f::Coords(y), f::Coords(w), f::Coords(h)}};
    };
    std::vector<ts::Message> m{
        {1, wire::ZR_CREATEWORKSPACEFOLDER, {f::HandleC(kFolder), f::HandleC(1)}},
        {kFolder, wire::ZR_SETPARENTWINDOW, {f::HandleC(0)}},
        {kFolder, wire::ZR_SETTEXT, {f::String("Pasta")}},
        bounds(kFolder, 0, 0, 640, 480),
        {kFolder, wire::ZR_SHOW, {}},
        {1, wire::ZR_CREATEWORKSPACE, {f::HandleC(kSpace), f::HandleC(kFolder)}},
        {kSpace, wire::ZR_SETPARENTWINDOW, {f::HandleC(kFolder)}},
        {kSpace, wire::ZR_SETTEXT, {f::String("Trabalho")}},
        {1, wire::ZR_CREATEDIALOG, {f::HandleC(kForm), f::HandleC(kSpace)}},
        {kForm, wire::ZR_SETSTYLE, {f::Int(kFormStyle)}},
        {kForm, wire::ZR_SETTEXT, {f::String("Grande")}},
        bounds(kForm, 0, 0, 1200, 1400),
    };
    for (const auto& [id, x, y, caption] : {std::tuple<uint16_t, int, int, const char*>{kTop, 10, 10, "Topo"},
                                            {kBottom, 10, 1300, "Fundo"},
                                            {kRight, 1050, 1300, "Canto"}}) {
        m.push_back({1, wire::ZR_CREATEPUSHBUTTON, {f::HandleC(id), f::HandleC(kForm)}});
        m.push_back({id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}});
        m.push_back(bounds(id, x, y, 100, 30));
        m.push_back({id, wire::ZR_SETTEXT, {f::String(caption)}});
        m.push_back({id, wire::ZR_SHOW, {}});
    }
    m.push_back({kForm, wire::ZR_SHOW, {}});
    m.push_back({kForm, wire::ZR_FORMACTIVATE, {}});
    return m;
}

TEST(AccessibilityWorkspace, TabScrollsTheControlIntoViewAndBackTabBack) {
    Responder responder;
    ts::Server server(responder.script(bigForm(), [](ts::Session& s, const ts::Message& m, bool& done) {
        return endFormOnClose(s, m, done, kForm);
    }));
    server.start();
    SessionClient client(server.port());
    TModalDialogHook* dialogHook = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        dialogHook = hookOf<TModalDialogHook>(client, kForm);
        return dialogHook && dialogHook->dialog() && dialogHook->dialog()->isVisible() && dialogHook->blockCount() == 0 &&
               widgetOf(client, kRight);
    }, kClientLimit)) << server.wait(1s).text();
    TModalDialog* dialog = dialogHook->dialog();
    auto* workspace = qobject_cast<TWorkspace*>(widgetOf(client, kSpace));
    ASSERT_TRUE(workspace && workspace->mdiArea());
    QMdiArea* area = workspace->mdiArea();
    QWidget* view = area->viewport();
    ASSERT_LT(view->height(), 1300);  // the form is larger than its workspace
    QWidget* top = widgetOf(client, kTop);
    QWidget* bottom = widgetOf(client, kBottom);
    QWidget* corner = widgetOf(client, kRight);
    auto inView = [&](QWidget* w) {
        const QRect r(w->mapTo(view, QPoint(0, 0)), w->size());
        return view->rect().contains(r);
    };
    dialog->activateWindow();
    ASSERT_TRUE(focusOn(top, dialogHook));
    ASSERT_TRUE(inView(top));
    ASSERT_FALSE(inView(bottom));
    // Tab as the user presses it, through the window: the next control below shows whole
    QWindow* window = dialog->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_TRUE(pumpUntil([&] { return bottom->hasFocus() && inView(bottom); }))
        << bottom->hasFocus() << " " << bottom->mapTo(view, QPoint(0, 0)).y() << " in " << view->height();
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    // with the margin below it that the area allows
    QScrollBar* bar = area->verticalScrollBar();
    EXPECT_TRUE(bottom->mapTo(view, QPoint(0, bottom->height())).y() + 50 <= view->height() || bar->value() == bar->maximum())
        << bottom->mapTo(view, QPoint(0, bottom->height())).y() << " " << view->height();
    // the one at the far right scrolls the area sideways
    QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_TRUE(pumpUntil([&] { return corner->hasFocus() && inView(corner); }));
    EXPECT_GT(area->horizontalScrollBar()->value(), 0);
    // Backtab twice: back to the top
    QTest::keyClick(window, Qt::Key_Backtab);
    QTest::keyClick(window, Qt::Key_Backtab);
    ASSERT_TRUE(pumpUntil([&] { return top->hasFocus() && inView(top); }));
    ASSERT_TRUE(settled(dialogHook));  // the focus reports are answered: no input is held back
    // a click on the part of a control that shows gives it the focus without scrolling: the
    // control is where the pointer is
    bar->setValue(bar->value() + bottom->mapTo(view, QPoint(0, 0)).y() - (view->height() - 10));
    const int value = bar->value();
    ASSERT_FALSE(inView(bottom));
    QTest::mouseClick(bottom, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(pumpUntil([&] { return bottom->hasFocus(); }));
    ASSERT_TRUE(settled(dialogHook));
    pumpFor(100ms);
    EXPECT_EQ(bar->value(), value);
    // the close ends form and session
    dialog->close();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, kClientLimit));
    ts::Result r = server.wait(kClientLimit);
    EXPECT_TRUE(r.ok) << r.text();
}

}  // namespace
