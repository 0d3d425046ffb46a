// Menus through a real session against the test server: a form with a menu bar of popup menus, a
// context menu on a push button and a tree menu docked left, all made by their create codes.
// Choices by mouse and keyboard reach the server as ZR_EXECUTEACTION of the window; a server
// activation of a popup is answered only once the menu has closed; the tree menu's selection and
// the server's requests on it.
#include "sessiontest.h"

#include "remote/windows/menuhooks.h"
#include "remote/windows/popupmenu.h"
#include "remote/windows/rmtmenu.h"
#include "remote/windows/tbutton.h"
#include "remote/windows/twindow.h"
#include "remote/windows/windowhook.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace windows_menusession_test {

namespace {

namespace f = ts::f;

constexpr uint16_t kForm = 100;
constexpr uint16_t kBar = 110, kFile = 120, kNew = 121, kSeparator = 122, kExport = 123, kPdf = 124, kQuit = 125;
constexpr uint16_t kContext = 130, kCopy = 131, kButton = 140;
constexpr uint16_t kTree = 150, kRecords = 151, kClients = 152, kSuppliers = 153, kReports = 154;

constexpr int32_t kFormStyle = 0x00CB0000;

using Pack = std::vector<ts::Message>;

// Creates the object under the form and places its widget (or object) in the form.
void create(Pack& p, uint16_t code, uint16_t id) {
    p.push_back({1, code, {f::HandleC(id), f::HandleC(kForm)}});
    p.push_back({id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}});
}

void entry(Pack& p, uint16_t code, uint16_t id, const std::string& text, bool action = true) {
    create(p, code, id);
    p.push_back({id, wire::ZR_SETTEXT, {f::String(text)}});
    if (action) p.push_back({id, wire::ZR_SETACTION, {}});
}

void add(Pack& p, uint16_t to, uint16_t id) { p.push_back({to, wire::ZR_MENUADDITEM, {f::HandleC(id)}}); }

Pack menuForm() {
    Pack p{{1, wire::ZR_CREATEFORM, {f::HandleC(kForm), f::HandleC(1)}},
           {kForm, wire::ZR_SETSTYLE, {f::Int(kFormStyle)}},
           {kForm, wire::ZR_SETTEXT, {f::String("Menus")}}};
    // the menu bar: "Arquivo" with an entry, a separator, a submenu and a checked entry
    create(p, wire::ZR_CREATEMENUBAR, kBar);
    create(p, wire::ZR_CREATEPOPUPMENU, kFile);
    entry(p, wire::ZR_CREATEMENUITEMPOPUP, kNew, "&Novo");
    entry(p, wire::ZR_CREATEMENUITEMPOPUP, kSeparator, "-", false);
    entry(p, wire::ZR_CREATEMENUITEMPOPUP, kExport, "&Exportar", false);
    entry(p, wire::ZR_CREATEMENUITEMPOPUP, kPdf, "&PDF");
    entry(p, wire::ZR_CREATEMENUITEMPOPUP, kQuit, "&Sair");
    p.push_back({kQuit, wire::ZR_MENUCHECKITEM, {f::Boolean(true)}});
    for (uint16_t id : {kNew, kSeparator, kExport, kQuit}) add(p, kFile, id);
    add(p, kExport, kPdf);  // "Exportar" becomes a submenu at the end of "Arquivo"
    p.push_back(
        {kNew, wire::ZR_SETBMPNAME, {f::String("information.bmp")}}); // a built-in picture as its icon
    p.push_back(
        {kBar, wire::ZR_MENUBARADDITEM, {f::String("&Arquivo"), f::HandleC(kFile), f::Boolean(true)}});
    p.push_back({kBar, wire::ZR_MENUBARADDITEM, {f::String("Aj&uda"), f::HandleC(0), f::Boolean(false)}});
    p.push_back({kBar, wire::ZR_MENUBARADDITEM, {f::String("Nada"), f::HandleC(kFile), f::Boolean(false)}});
    p.push_back({kBar, wire::ZR_MENUSETDEFUP, {f::Boolean(true)}});
    // a context menu, on a push button too
    create(p, wire::ZR_CREATEPOPUPMENU, kContext);
    entry(p, wire::ZR_CREATEMENUITEMPOPUP, kCopy, "&Copiar");
    p.push_back({kCopy, wire::ZR_SETPROPERTY, {f::String("set_font"), f::Variant(ts::v::C("Arial;14;1;1"))}});
    add(p, kContext, kCopy);
    create(p, wire::ZR_CREATEPUSHBUTTON, kButton);
    p.push_back({kButton, wire::ZR_SETTEXT, {f::String("Op\xE7\xF5""es")}});
    p.push_back({kButton,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(300), f::Coords(60), f::Coords(90), f::Coords(28)}});
    p.push_back({kButton, wire::ZR_BUTTONSETPOPUPMENU, {f::HandleC(kContext), f::Int(0), f::Boolean(false)}});
    // the tree menu docked left: "Cadastros" with two entries, "Relatórios"
    create(p, wire::ZR_CREATEMENU, kTree);
    p.push_back({kTree, wire::ZR_MENUINIT, {}});
    // a narrow width lowers the minimum width; a wide one leaves it
    p.push_back({kTree,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(180), f::Coords(200)}});
    p.push_back({kTree,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(260), f::Coords(200)}});
    p.push_back({kTree,
                 wire::ZR_SETPROPERTY,
                 {f::String("SET_FONT"), f::Variant(ts::v::C("Arial,9"))}}); // too short: ignored
    entry(p, wire::ZR_CREATEMENUITEM, kRecords, "&Cadastros");
    entry(p, wire::ZR_CREATEMENUITEM, kClients, "C&lientes");
    entry(p, wire::ZR_CREATEMENUITEM, kSuppliers, "&Fornecedores");
    entry(p, wire::ZR_CREATEMENUITEM, kReports, "&Relat\xF3rios");
    add(p, kTree, kRecords);
    add(p, kTree, kReports);
    add(p, kRecords, kClients);
    add(p, kRecords, kSuppliers);
    p.push_back({kTree, wire::ZR_SHOW, {}});
    p.push_back({kForm, wire::ZR_SHOW, {}});
    p.push_back({kForm, wire::ZR_SHOWWINDOW, {f::Int(3)}});
    p.push_back({kForm, wire::ZR_FORMACTIVATE, {}});
    return p;
}

TWindowHook* windowHook(SessionClient& c) { return qobject_cast<TWindowHook*>(c.session->mainHook()); }

// The form once its tree menu shows and the window is active and holds no input back.
TWindowHook* activeMenuForm(SessionClient& c) {
    if (!pumpUntil([&] { return windowHook(c) && hookOf<TMenuHook>(c, kTree) && hookOf<TMenuHook>(c, kTree)->menu(); }))
        return nullptr;
    TWindowHook* hook = windowHook(c);
    QWidget* window = hook->widget();
    TRmtMenu* tree = hookOf<TMenuHook>(c, kTree)->menu();
    if (!pumpUntil([&] { return window->isVisible() && tree->isVisible() && tree->rowCount() > 0; })) return nullptr;
    window->activateWindow();
    if (!pumpUntil([&] { return window->isActiveWindow() && hook->blockCount() == 0; })) return nullptr;
    return hook;
}

// The action ids of the ZR_EXECUTEACTION messages of the form, in order.
std::vector<int64_t> actions(const Transcript& t) {
    std::vector<int64_t> out;
    for (int i = t.find(wire::ZR_EXECUTEACTION, kForm); i >= 0;
         i = t.find(wire::ZR_EXECUTEACTION, kForm, i + 1))
        out.push_back(t.fields(i, "HandleC").at(0).integer);
    return out;
}

// Runs `step` from the event loop every 20 ms until it says it is done (for menus that run a loop
// of their own); true when it was done in time.
bool whileModal(const std::function<bool()>& step, const std::function<void()>& start) {
    bool finished = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!finished && step()) finished = true;
    });
    timer.start(20);
    start();
    return pumpUntil([&] { return finished; });
}

TEST(MenuSession, MenuBarPopupsButtonMenuAndTreeMenuChoicesReachTheServer) {
    Responder responder;
    ts::Server server(responder.script(menuForm(), nullptr));
    server.start();
    SessionClient client(server.port());
    Transcript& t = responder.transcript;
    TWindowHook* hook = activeMenuForm(client);
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    auto* window = qobject_cast<TWindow*>(hook->widget());
    ASSERT_NE(window, nullptr);
    auto idle = [&] { return pumpUntil([&] { return hook->blockCount() == 0; }); };
    // A closed popup may leave no active window behind; the window's activation is reported to
    // the server, and input waits for the answer.
    auto activate = [&] {
        window->activateWindow();
        if (!pumpUntil([&] { return window->isActiveWindow(); })) return false;
        pumpFor(50ms);
        return idle();
    };

    // ---- the bar: registered with the window, entries by handle and by title ----
    TMenubarHook* barHook = hookOf<TMenubarHook>(client, kBar);
    ASSERT_TRUE(barHook && barHook->bar());
    TMenuBar* bar = barHook->bar();
    EXPECT_EQ(window->menuBar(), bar);
    EXPECT_FALSE(barHook->takesFocus());
    ASSERT_EQ(bar->actions().size(), 2);  // the false flag added nothing
    EXPECT_EQ(bar->actions()[0]->text(), "&Arquivo");
    EXPECT_EQ(bar->actions()[1]->text(), "Aj&uda");
    ASSERT_NE(bar->actions()[1]->menu(), nullptr);
    EXPECT_TRUE(bar->actions()[1]->menu()->actions().isEmpty());
    EXPECT_GE(bar->height(), TMenuBar::MinimumHeight);
    EXPECT_EQ(bar->width(), window->width());
    TMenu* file = hookOf<TMenuPopupHook>(client, kFile)->popup();
    ASSERT_EQ(bar->actions()[0]->menu(), file);
    // "-" is a separator; the submenu moved to the end; the checked entry
    const auto fileActions = file->actions();
    ASSERT_EQ(fileActions.size(), 4);
    EXPECT_EQ(fileActions[0]->text(), "&Novo");
    EXPECT_FALSE(fileActions[0]->icon().isNull());
    EXPECT_TRUE(bar->isDefaultUp());
    EXPECT_TRUE(fileActions[1]->isSeparator());
    EXPECT_EQ(fileActions[2]->text(), "&Sair");
    EXPECT_TRUE(fileActions[2]->isCheckable() && fileActions[2]->isChecked());
    EXPECT_EQ(fileActions[3]->text(), "&Exportar");
    ASSERT_NE(fileActions[3]->menu(), nullptr);
    EXPECT_EQ(fileActions[3]->menu(), hookOf<TMenuPopupItemHook>(client, kExport)->submenu());
    // the tree menu is docked left below the bar; the short SET_FONT left its font alone
    TRmtMenu* tree = hookOf<TMenuHook>(client, kTree)->menu();
    EXPECT_EQ(tree->geometry().left(), 0);
    EXPECT_EQ(tree->geometry().top(), bar->height());
    EXPECT_NE(tree->font().pointSize(), 9);
    EXPECT_EQ(tree->minimumWidth(), 180);
    for (uint16_t id : {kTree, kRecords, kFile, kNew}) EXPECT_FALSE(hookOf<TControlHook>(client, id)->takesFocus()) << id;
    // popup SET_FONT: ";" parts, bold, italic for exactly 1
    TMenuItem* copy = hookOf<TMenuPopupItemHook>(client, kCopy)->action();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->font().pointSize(), 14);
    EXPECT_EQ(copy->font().weight(), QFont::Bold);
    EXPECT_TRUE(copy->font().italic());

    // ---- mouse on the bar: "Arquivo", "Novo" ----
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions()[0]).center());
    ASSERT_TRUE(pumpUntil([&] { return file->isVisible(); }));
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(fileActions[0]).center());
    ASSERT_TRUE(pumpUntil([&] { return actions(t).size() == 1; }));
    EXPECT_EQ(actions(t), std::vector<int64_t>{kNew});
    ASSERT_TRUE(idle());
    ASSERT_TRUE(activate());

    // ---- keyboard on the bar: Alt+A, E opens the submenu, P chooses "PDF" ----
    QTest::keyClick(window, Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(pumpUntil([&] { return file->isVisible(); }, 2s)) << bar->isVisible() << " active " << (void*)QApplication::activeWindow() << " window " << (void*)window << " focus " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    QTest::keyClick(file, Qt::Key_E);
    TMenu* exportMenu = hookOf<TMenuPopupItemHook>(client, kExport)->submenu();
    ASSERT_TRUE(pumpUntil([&] { return exportMenu->isVisible(); }));
    QTest::keyClick(exportMenu, Qt::Key_P);
    ASSERT_TRUE(pumpUntil([&] { return actions(t).size() == 2; }));
    EXPECT_EQ(actions(t).back(), kPdf);
    EXPECT_TRUE(pumpUntil([&] { return !file->isVisible(); }));
    ASSERT_TRUE(idle());

    // ---- the push button's menu is the popup hook's menu ----
    TMenu* context = hookOf<TMenuPopupHook>(client, kContext)->popup();
    auto* button = qobject_cast<TButton*>(hookOf<TControlHook>(client, kButton)->widget());
    ASSERT_TRUE(button && context);
    EXPECT_EQ(button->menu(), context);
    bool shownByButton = false;
    EXPECT_TRUE(whileModal(
        [&] {
            if (!context->isVisible()) return false;
            shownByButton = true;
            QTest::keyClick(context, Qt::Key_C);
            return true;
        },
        [&] { QTest::mouseClick(button, Qt::LeftButton); }));
    EXPECT_TRUE(shownByButton);
    ASSERT_TRUE(pumpUntil([&] { return actions(t).size() == 3; }));
    EXPECT_EQ(actions(t).back(), kCopy);
    ASSERT_TRUE(idle());

    // ---- tree menu by mouse: "Relatórios" is selected before its action runs ----
    ASSERT_EQ(tree->rowItem(1)->text(), QString::fromLatin1("&Relat\xF3rios"));
    QTest::mouseClick(tree, Qt::LeftButton, {}, tree->rowRect(1).center());
    ASSERT_TRUE(pumpUntil([&] { return actions(t).size() == 4; }));
    EXPECT_EQ(actions(t).back(), kReports);
    const int selected = t.find(wire::ZR_TMISRVSETSELECTED, kReports);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(t.fields(selected, "Boolean"), std::vector<ts::Field>{f::Boolean(true)});
    EXPECT_LT(selected, t.find(wire::ZR_EXECUTEACTION, kForm, t.find(wire::ZR_TMISRVSETSELECTED, kReports)));
    ASSERT_TRUE(idle());

    // ---- tree menu by keyboard: Down/Enter expands "Cadastros", Alt+F chooses "Fornecedores" ----
    ASSERT_TRUE(activate());
    tree->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(pumpUntil([&] { return tree->hasFocus(); }));
    QTest::keyClick(tree, Qt::Key_Down);  // the first row becomes current
    QTest::keyClick(tree, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return actions(t).size() == 5; }));
    EXPECT_EQ(actions(t).back(), kRecords);
    EXPECT_EQ(tree->rowItem(1)->text(), "C&lientes");
    ASSERT_TRUE(idle());
    EXPECT_TRUE(tree->hasFocus());
    QTest::keyClick(tree, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(pumpUntil([&] { return actions(t).size() >= 6 && hook->blockCount() == 0; }));
    pumpFor(50ms);
    EXPECT_EQ(actions(t).size(), 6u) << "one key press, one choice";
    EXPECT_EQ(actions(t).back(), kSuppliers);
    // selecting "Fornecedores" cleared "Relatórios": both reported
    EXPECT_EQ(t.count(wire::ZR_TMISRVSETSELECTED, kReports), 2);
    EXPECT_EQ(t.count(wire::ZR_TMISRVSETSELECTED, kSuppliers), 1);
    ASSERT_TRUE(idle());

    client.terminal.reset();
    server.wait(5s);
}

TEST(MenuSession, PopupActivationIsAnsweredOnlyAfterTheMenuCloses) {
    Responder responder;
    std::atomic<int> reports{0};
    ts::Server server(responder.script(menuForm(), [&](ts::Session& s, const ts::Message& m, bool& done) {
        // each choice of "Relatórios" opens the context menu: first at the button, then on the screen
        if (m.code == wire::ZR_EXECUTEACTION && m.objectId == kForm) {
            const int n = ++reports;
            if (n == 1)
                s.sendPack({{kContext,
                             wire::ZR_POPUPMENUACTIVATE,
                             {f::Coords(5), f::Coords(7), f::HandleC(kButton)}}});
            if (n == 2)
                s.sendPack(
                    {{kContext, wire::ZR_POPUPMENUACTIVATE, {f::Coords(40), f::Coords(50), f::HandleC(0)}}});
        }
        (void)done;
        return false;
    }));
    server.start();
    SessionClient client(server.port());
    Transcript& t = responder.transcript;
    TWindowHook* hook = activeMenuForm(client);
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    TRmtMenu* tree = hookOf<TMenuHook>(client, kTree)->menu();
    QPointer<TMenu> context = hookOf<TMenuPopupHook>(client, kContext)->popup();
    QWidget* button = hookOf<TControlHook>(client, kButton)->widget();
    ASSERT_TRUE(tree && context && button);

    struct Case {
        QPoint where;          // where the menu must open
        bool choose;           // choose "Copiar" (else Escape)
    } cases[] = {{button->mapToGlobal(QPoint(5, 7)), false}, {QPoint(40, 50), true}};
    for (const Case& c : cases) {
        const int answersBefore = t.count(wire::ZR_RETURN, kContext);
        int answeredWhileOpen = -1;
        QPoint openedAt;
        std::chrono::steady_clock::time_point seen{};
        ASSERT_TRUE(whileModal(
            [&] {
                if (!context || !context->isVisible()) return false;
                if (seen == std::chrono::steady_clock::time_point{}) {
                    seen = std::chrono::steady_clock::now();
                    openedAt = context->pos();
                    return false;
                }
                // open for a while: the server must still be waiting
                if (std::chrono::steady_clock::now() - seen < 300ms) return false;
                answeredWhileOpen = t.count(wire::ZR_RETURN, kContext) - answersBefore;
                QTest::keyClick(context, c.choose ? Qt::Key_C : Qt::Key_Escape);
                return true;
            },
            [&] { QTest::mouseClick(tree, Qt::LeftButton, {}, tree->rowRect(1).center()); }))
            << t.codes() << " blocks " << hook->blockCount();
        EXPECT_EQ(answeredWhileOpen, 0);
        EXPECT_EQ(openedAt, c.where);
        EXPECT_TRUE(pumpUntil([&] { return t.count(wire::ZR_RETURN, kContext) == answersBefore + 1; }));
        ASSERT_TRUE(pumpUntil([&] { return hook->blockCount() == 0; }));
    }
    EXPECT_TRUE(pumpUntil([&] { return actions(t).size() == 3; }));
    EXPECT_EQ(actions(t), (std::vector<int64_t>{kReports, kReports, kCopy}));
    client.terminal.reset();
    server.wait(5s);
}

TEST(MenuSession, TreeMenuSelectionResetsAndActivation) {
    constexpr uint16_t kAccounts = 155;
    Responder responder;
    std::atomic<int> phase{0};
    Pack form = menuForm();
    // the current value sends nothing
    form.insert(form.end() - 1, {kClients, wire::ZR_TMISETSELECTED, {f::Boolean(false)}});
    ts::Server server(responder.script(form, [&](ts::Session& s, const ts::Message& m, bool&) {
        if (m.code != wire::ZR_EXECUTEACTION || m.objectId != kForm) return false;
        Pack p;
        switch (++phase) {
        case 1:
            p = {{kClients, wire::ZR_TMISETSELECTED, {f::Boolean(true)}},
                 {kClients, wire::ZR_TMISETSELECTED, {f::Boolean(true)}},
                 {kRecords, wire::ZR_MENUITEMSETACTIVE, {}}};
            entry(p, wire::ZR_CREATEMENUITEM, kAccounts, "C&ontas");
            add(p, kRecords, kAccounts);  // shown at the next refill only
            break;
        case 2: p = {{kTree, wire::ZR_MENURESETITEM, {f::HandleC(kClients)}}}; break;
        case 3: p = {{kTree, wire::ZR_MENURESET, {}}}; break;
        }
        s.sendPack(p);
        return false;
    }));
    server.start();
    SessionClient client(server.port());
    Transcript& t = responder.transcript;
    TWindowHook* hook = activeMenuForm(client);
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    TRmtMenu* tree = hookOf<TMenuHook>(client, kTree)->menu();
    auto rows = [&] {
        QStringList out;
        for (int i = 0; i < tree->rowCount(); ++i)
            if (TRmtMenuItem* item = tree->rowItem(i)) out << item->text();
        return out;
    };
    auto selections = [&] {
        std::vector<std::pair<uint16_t, bool>> out;
        const auto all = t.messages();
        for (int i = 0; i < int(all.size()); ++i)
            if (all[i].code == wire::ZR_TMISRVSETSELECTED)
                out.emplace_back(all[i].objectId, t.fields(i, "Boolean").at(0).integer != 0);
        return out;
    };
    auto clickReports = [&](int answered) {
        const int row = int(rows().indexOf(QString::fromLatin1("&Relat\xF3rios")));
        ASSERT_GE(row, 0);
        QTest::mouseClick(tree, Qt::LeftButton, {}, tree->rowRect(row).center());
        ASSERT_TRUE(pumpUntil([&] { return actions(t).size() == size_t(answered) && hook->blockCount() == 0; }))
            << t.codes() << " blocks " << hook->blockCount();
        pumpFor(50ms);
    };
    using Sel = std::vector<std::pair<uint16_t, bool>>;
    EXPECT_EQ(rows(), (QStringList{"&Cadastros", QString::fromLatin1("&Relat\xF3rios")}));
    EXPECT_TRUE(selections().empty());

    clickReports(1);
    // "Clientes" selected by the server: "Relatórios" cleared, "Clientes" set, the repeat silent;
    // "Cadastros" made active is expanded; "Contas" waits for the next refill
    EXPECT_EQ(selections(), (Sel{{kReports, true}, {kReports, false}, {kClients, true}}));
    EXPECT_EQ(rows(), (QStringList{"&Cadastros", "C&lientes", "&Fornecedores", QString::fromLatin1("&Relat\xF3rios")}));
    tree->refresh();
    EXPECT_EQ(rows(), (QStringList{"&Cadastros", "C&lientes", "&Fornecedores", "C&ontas",
                                   QString::fromLatin1("&Relat\xF3rios")}));

    clickReports(2);
    // "Clientes" goes with its hook
    EXPECT_TRUE(pumpUntil([&] { return client.session->findObjectHook(kClients) == nullptr; }));
    EXPECT_EQ(rows(), (QStringList{"&Cadastros", "&Fornecedores", "C&ontas", QString::fromLatin1("&Relat\xF3rios")}));

    clickReports(3);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(tree->upStripEnabled() || tree->downStripEnabled());
    client.terminal.reset();
    server.wait(5s);
}

}  // namespace

}  // namespace windows_menusession_test
