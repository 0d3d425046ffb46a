// The containers' widgets: the workspace folder's tabs and close buttons, the workspace's status
// bar and reactivation, the folder's pages and tab numbers, the group box's colour rule, and the
// 4GL page a session adds to a workspace folder.
#include "windowstest.h"

#include "remote/app/imagerepository.h"
#include "remote/hooks/componentfactory.h"
#include "remote/hooks/sessionstate.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/folder.h"
#include "remote/windows/groupbox.h"
#include "remote/windows/workspace.h"
#include "remote/session/terminal_hook.h"
#include "tests/support/pngbytes.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct ContainerTest : ::testing::Test {
    TApplication& app = testApp();
    void TearDown() override {
        app.setCurrentProgram(QString());
        app.setTheme(QStringLiteral("WINDOWS"));
        app.setInterfaceMode(QString());
        QCoreApplication::sendPostedEvents();
    }
};

// ---- the workspace folder ----

TEST_F(ContainerTest, ProgramNameOfACaption) {
    const struct {
        const char* caption;
        const char* name;
    } cases[] = {
        {"Pedidos.de venda (PED010)", "Pedidos.de venda "},  // '(' wins over an earlier '.'
        {"Cadastro:clientes (CLI)", "Cadastro:clientes "},
        {"Estoque.saldos: geral", "Estoque"},
        {"Financeiro: contas", "Financeiro"},
        {"Sem marcas", "Sem marcas"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TWorkspaceFolder::programName(QString::fromLatin1(c.caption)), QString::fromLatin1(c.name)) << c.caption;
    // the application keeps the name of the tab added last, at most 29 characters
    TWorkspaceFolder folder;
    folder.addTab(new QWidget, QStringLiteral("Contabilidade gerencial integrada (CTB)"));
    EXPECT_EQ(app.tabProgramName(), QStringLiteral("Contabilidade gerencial integ"));
    folder.addTab(new QWidget, QStringLiteral("Faturamento.exe"));
    EXPECT_EQ(app.tabProgramName(), QStringLiteral("Faturamento"));
}

TEST_F(ContainerTest, FolderShownWithItsFirstTabAndHiddenWithItsLast) {
    QWidget frame;
    frame.resize(400, 300);
    frame.show();
    auto* folder = new TWorkspaceFolder(&frame);
    EXPECT_FALSE(folder->isVisible());
    auto* a = new TWorkspace(folder);
    folder->addTab(a, QStringLiteral("A"));
    EXPECT_TRUE(folder->isVisible());
    auto* b = new TWorkspace(folder);
    folder->addTab(b, QStringLiteral("B"));
    EXPECT_EQ(folder->currentIndex(), 1);  // each tab added becomes current
    delete a;
    EXPECT_TRUE(folder->isVisible());
    delete b;
    EXPECT_FALSE(folder->isVisible());
    EXPECT_TRUE(folder->tabsClosable());
}

// Under "ZUD_12" each tab gets its own button; a button acts only for the current tab, and finds
// its tab when clicked (tabs closed to its left move it).
TEST_F(ContainerTest, Zud12CloseButtonsActOnlyForTheCurrentTab) {
    app.setCurrentProgram(QStringLiteral("ZUD_12"));
    TWorkspaceFolder folder;
    folder.resize(500, 300);
    folder.show();
    std::vector<TWorkspace*> ws;
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (int i = 0; i < 3; ++i) {
        ws.push_back(new TWorkspace(&folder));
        spies.push_back(std::make_unique<QSignalSpy>(ws.back(), &TWorkspace::closeWorkspace));
        folder.addTab(ws.back(), QStringLiteral("T%1").arg(i));
    }
    auto button = [&](int i) { return qobject_cast<TWSCloseBtn*>(folder.tabBar()->tabButton(i, QTabBar::RightSide)); };
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(button(i), nullptr);
        EXPECT_EQ(button(i)->objectName(), "TWSCloseBtn");
    }
    QTest::mouseClick(button(0), Qt::LeftButton);  // not current
    QTest::mouseClick(button(2), Qt::RightButton);  // not the left button
    EXPECT_EQ(spies[0]->count() + spies[2]->count(), 0);
    QTest::mouseClick(button(2), Qt::LeftButton);
    ASSERT_EQ(spies[2]->count(), 1);
    EXPECT_EQ(spies[2]->at(0).at(0).toBool(), false);
    // the first tab goes: the last tab's button (made for index 2) is at 1 and still its own
    delete ws[0];
    ASSERT_EQ(folder.count(), 2);
    EXPECT_EQ(button(1)->tabIndex(), 1);
    QTest::mouseClick(button(1), Qt::LeftButton);
    EXPECT_EQ(spies[2]->count(), 2);
    QTest::mouseClick(button(0), Qt::LeftButton);
    EXPECT_EQ(spies[1]->count(), 0);
}

// Without "ZUD_12" the tab bar's own close buttons ask for the current tab only, once wired by a
// workspace's close signal.
TEST_F(ContainerTest, TabBarCloseRequestsActOnlyForTheCurrentTab) {
    TWorkspaceFolder folder;
    folder.setCloseWiring(true);
    auto* a = new TWorkspace(&folder);
    auto* b = new TWorkspace(&folder);
    folder.addTab(a, QStringLiteral("A"));
    folder.addTab(b, QStringLiteral("B"));
    QSignalSpy closeA(a, &TWorkspace::closeWorkspace), closeB(b, &TWorkspace::closeWorkspace);
    emit folder.tabCloseRequested(0);
    EXPECT_EQ(closeA.count() + closeB.count(), 0);
    emit folder.tabCloseRequested(1);
    EXPECT_EQ(closeB.count(), 1);  // connected once although two tabs were added
}

// ---- the workspace ----

QStringList shownTexts(TWorkspace& ws) {
    QStringList texts;
    for (QLabel* l : ws.statusBar()->findChildren<QLabel*>())
        if (l->isVisibleTo(ws.statusBar())) texts << (l->pixmap().isNull() ? l->text() : QStringLiteral("<img>"));
    return texts;
}

TEST_F(ContainerTest, StatusTextPartsUnderTheWindowsTheme) {
    TWorkspace ws;
    ws.resize(400, 300);
    ws.show();
    EXPECT_EQ(ws.statusBar()->minimumHeight(), 20);
    EXPECT_FALSE(ws.statusBar()->isSizeGripEnabled());
    ws.setStatusBarText(QStringLiteral("Pronto\t\tFilial 01\tUsu\u00e1rio"));
    EXPECT_EQ(ws.statusParts(), (QStringList{"Pronto", "Filial 01", QStringLiteral("Usu\u00e1rio")}));
    ASSERT_EQ(ws.statusLabels().size(), 3);
    // the first part to the left, the last to the right, with three blanks; others centred
    const auto& l = ws.statusLabels();
    EXPECT_EQ(l[0]->text(), "   Pronto");
    EXPECT_EQ(l[0]->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(l[1]->text(), "Filial 01");
    EXPECT_EQ(l[1]->alignment(), Qt::AlignCenter);
    EXPECT_EQ(l[2]->text(), QStringLiteral("Usu\u00e1rio   "));
    EXPECT_EQ(l[2]->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    // the status bar has a style of its own that always underlines mnemonics
    EXPECT_NE(ws.statusBar()->style(), QApplication::style());
    EXPECT_EQ(ws.statusBar()->style()->styleHint(QStyle::SH_UnderlineShortcut), 1);
    // the same text again changes nothing; fewer parts drop labels from the end
    QLabel* first = l[0];
    ws.setStatusBarText(QStringLiteral("Pronto\tFilial 01\tUsu\u00e1rio"));
    EXPECT_EQ(ws.statusLabels()[0], first);
    EXPECT_EQ(ws.statusLabels()[0]->text(), "   Pronto");
    ws.setStatusBarText(QStringLiteral("Gravando"));
    ASSERT_EQ(ws.statusLabels().size(), 1);
    EXPECT_EQ(shownTexts(ws), QStringList{"   Gravando"});
    // an image part is not shown under this style
    ws.setStatusBarText(QStringLiteral("#status_ok\tPronto"));
    EXPECT_EQ(shownTexts(ws), QStringList{"Pronto   "});
}

TEST_F(ContainerTest, StatusImagePartsUnderTheFlatTheme) {
    const QByteArray image = pngBytes(30, 16, Qt::blue);
    app.imageRepository()->storeImage(image.constData(), int(image.size()), QStringLiteral("status_ok.png"), 1);
    app.setTheme(QStringLiteral("FLAT"));
    TWorkspace ws;
    ws.resize(400, 300);
    ws.show();
    ws.setStatusBarText(QStringLiteral("#status_ok\tPronto\t#nao_existe"));
    EXPECT_EQ(ws.statusBar()->style(), QApplication::style());  // the plain style
    const auto& l = ws.statusLabels();
    ASSERT_EQ(l.size(), 3);
    // the image: its label shows it, the bar takes its height + 2; an image that does not load
    // leaves its label out
    EXPECT_EQ(l[0]->pixmap().size(), QSize(30, 16));
    EXPECT_EQ(l[0]->alignment(), Qt::AlignCenter);
    EXPECT_EQ(l[0]->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(ws.statusBar()->minimumHeight(), 18);
    EXPECT_EQ(ws.statusBar()->maximumHeight(), 18);
    EXPECT_EQ(shownTexts(ws), (QStringList{"<img>", "Pronto"}));
    // text parts: framed and centred, the flat style sheet
    EXPECT_EQ(l[1]->alignment(), Qt::AlignCenter);
    EXPECT_EQ(l[1]->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(l[1]->styleSheet(), " color:rgb( 0, 0, 0 ); border-style:solid; border-width: 0px; ");
}

// A stand-in for the panel control: class name "TPanel", its object id in the named property.
class TPanel : public QFrame, public TPanelLink {
    Q_OBJECT
public:
    TPanel(QWidget* parent, int id) : QFrame(parent) { setProperty(TWorkspace::PanelIdProperty, id); }
};

TEST_F(ContainerTest, BarPanelsPositionAndSwitches) {
    TWorkspace ws;
    ws.resize(400, 300);
    ws.show();
    auto* other = new TPanel(&ws, 7);
    auto* panel = new TPanel(&ws, 0x10009);  // 16-bit ids: 9
    ws.addBarPanel(5, 40);  // no such panel
    EXPECT_EQ(ws.statusBar()->maximumHeight(), QWIDGETSIZE_MAX);
    ws.addBarPanel(9, 40);
    EXPECT_EQ(panel->parentWidget(), ws.statusBar());
    EXPECT_EQ(other->parentWidget(), &ws);
    EXPECT_EQ(ws.statusBar()->minimumHeight(), 40);
    EXPECT_EQ(ws.statusBar()->maximumHeight(), 40);
    // position 0 leaves the bar at the bottom, 1 moves it to the top
    auto* layout = static_cast<QVBoxLayout*>(ws.layout());
    ws.setBarPosition(0);
    EXPECT_EQ(layout->indexOf(ws.statusBar()), 1);
    ws.setBarPosition(1);
    EXPECT_EQ(layout->indexOf(ws.statusBar()), 0);
    layout->activate();
    EXPECT_EQ(ws.statusBar()->y(), 0);
    // the switches
    ws.setScrollAndStatusBar(false);
    EXPECT_FALSE(ws.statusBar()->isVisible());
    EXPECT_EQ(ws.mdiArea()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    ws.setScrollAndStatusBar(true);
    EXPECT_TRUE(ws.statusBar()->isVisible());
    EXPECT_EQ(ws.mdiArea()->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    ws.setStatusBarVisible(false);
    EXPECT_FALSE(ws.statusBar()->isVisible());
    // the tool bar is taken once
    QWidget bar1, bar2;
    EXPECT_TRUE(ws.setToolbar(&bar1));
    EXPECT_FALSE(ws.setToolbar(&bar2));
    ws.removeToolbar(&bar2);
    EXPECT_EQ(ws.toolbar(), &bar1);
    ws.removeToolbar(&bar1);
    EXPECT_EQ(ws.toolbar(), nullptr);
}

TEST_F(ContainerTest, ReactivationAndTheDialogOwner) {
    QPointer<QMdiArea> area;
    {
        TWorkspace ws;
        ws.resize(400, 300);
        ws.show();
        area = ws.mdiArea();
        QMdiSubWindow* a = area->addSubWindow(new QWidget);
        QMdiSubWindow* b = area->addSubWindow(new QWidget);
        a->show();
        b->show();
        area->setActiveSubWindow(a);
        ws.reactivate();
        EXPECT_EQ(area->activeSubWindow(), b);  // each in creation order: the last stays active
    }
    // the area outlives the workspace until the event loop runs
    ASSERT_FALSE(area.isNull());
    EXPECT_EQ(area->parent(), nullptr);
    QCoreApplication::sendPostedEvents(&app, TDeleteMeLaterEvent::kType);
    EXPECT_TRUE(area.isNull());
}

// A 4GL session whose host is a workspace folder gets its page through the folder.
TEST_F(ContainerTest, FourGLPageJoinsTheWorkspaceFolder) {
    app.setCurrentProgram(QStringLiteral("ZUD_12"));
    registerCoreSubHooks();
    TComponentFactoryHook::set4GLMakers({}, {});
    TWorkspaceFolder folder;
    auto session = std::make_unique<TTerminalMessageHook>(nullptr, nullptr, &folder, "CLI010.4GL", QStringList(), "");
    session->setDefaultCaption(QStringLiteral("Clientes (CLI010)"));
    MESSAGE_ZR_4GLCREATEMAINWINDOW create(1);
    create.newId = 40;
    session->ExecMessage(&create);
    ASSERT_EQ(folder.count(), 1);
    EXPECT_EQ(folder.tabText(0), "Clientes (CLI010)");
    EXPECT_NE(qobject_cast<CTempScroll*>(folder.widget(0)), nullptr);
    EXPECT_EQ(app.tabProgramName(), "Clientes ");
    EXPECT_NE(qobject_cast<TWSCloseBtn*>(folder.tabBar()->tabButton(0, QTabBar::RightSide)), nullptr);
    session.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- folders ----

struct FolderFixture {
    QWidget frame;
    TFolder* folder;
    std::vector<TFolderPage*> pages;
    explicit FolderFixture(int count) {
        frame.resize(400, 300);
        folder = new TFolder(&frame);
        folder->setGeometry(0, 0, 300, 200);
        frame.show();
        for (int i = 0; i < count; ++i) {
            auto* p = new TFolderPage(folder);
            p->setStackIndex(folder->insertPage(p, QString()));
            p->setShownFlag(true);
            p->setCaption(QStringLiteral("P%1").arg(i + 1));
            pages.push_back(p);
        }
        QCoreApplication::sendPostedEvents(folder, TFolderEvent::kType);
    }
    QWidget* current() const { return folder->pageStack()->currentWidget(); }
    void settle() { QCoreApplication::sendPostedEvents(folder, TFolderEvent::kType); }
};

TEST_F(ContainerTest, FolderOptionCountsShownPages) {
    FolderFixture f(2);
    QSignalSpy asks(f.folder, &TFolder::changeFolder);
    // the caption of the second page made its tab current, without asking
    EXPECT_EQ(f.current(), f.pages[1]);
    f.folder->selectByProgram(1);
    f.settle();
    EXPECT_EQ(f.current(), f.pages[0]);
    // the first page hidden: tab number 1 is the second page
    f.folder->setFirstSelectionPending();
    f.pages[0]->customSetVisible(false);
    f.settle();
    ASSERT_EQ(f.folder->tabBar()->count(), 1);
    f.folder->selectByProgram(1);
    f.settle();
    EXPECT_EQ(f.current(), f.pages[1]);
    EXPECT_FALSE(f.pages[0]->isVisible());
    EXPECT_EQ(asks.count(), 0);
}

// Pages beyond the bar's bound are pages without a tab: each caption names its own page's tab,
// and a page without one renames none.
TEST_F(ContainerTest, PagesBeyondTheTabBoundHaveNoTab) {
    FolderFixture f(TFolder::MaxTabs + 2);
    QTabBar* bar = f.folder->tabBar();
    ASSERT_EQ(bar->count(), TFolder::MaxTabs);
    EXPECT_EQ(f.folder->pageStack()->count(), TFolder::MaxTabs + 2);
    EXPECT_EQ(bar->tabText(0), "P1");
    EXPECT_EQ(bar->tabText(TFolder::MaxTabs - 1), QStringLiteral("P%1").arg(TFolder::MaxTabs));
}

TEST_F(ContainerTest, HiddenPagesComeBackAtTheirPlace) {
    FolderFixture f(3);
    f.folder->selectByProgram(3);
    f.settle();
    QTabBar* bar = f.folder->tabBar();
    f.pages[1]->customSetVisible(false);
    EXPECT_EQ(bar->count(), 2);
    EXPECT_EQ(bar->tabText(1), "P3");
    f.pages[0]->customSetVisible(false);
    f.pages[1]->customSetVisible(true);
    f.pages[0]->customSetVisible(true);
    f.settle();
    ASSERT_EQ(bar->count(), 3);
    EXPECT_EQ(bar->tabText(0), "P1");
    EXPECT_EQ(bar->tabText(1), "P2");
    EXPECT_EQ(bar->tabText(2), "P3");
    // the current page stayed, and a user's change still asks the server
    EXPECT_EQ(f.current(), f.pages[2]);
    EXPECT_EQ(bar->currentIndex(), 2);
    QSignalSpy asks(f.folder, &TFolder::changeFolder);
    bar->setCurrentIndex(0);
    ASSERT_EQ(asks.count(), 1);
    EXPECT_EQ(asks.at(0).at(0).toInt(), 1);
    // refused: the bar returns, the page stays
    f.folder->applyChange(1, false);
    EXPECT_EQ(bar->currentIndex(), 2);
    EXPECT_EQ(f.current(), f.pages[2]);
    // a disabled page disables its tab
    f.pages[1]->setEnabled(false);
    EXPECT_FALSE(bar->isTabEnabled(1));
}

// Tabs the user picks while the answer on a change is still out (a click the window held back and
// replayed inside a request of the server's): one change is asked for at a time, the pick asked
// for once the answer has come unless the answer settled it; a refused tab goes back.
TEST_F(ContainerTest, TabsPickedWhileAnAnswerIsOutAreAskedForInTheirTurn) {
    struct Case {
        const char* picks;  // the tabs picked while the change to the second tab waits
        bool consent;       // the answer on that change
        int askedNext;      // the tab number asked for next (0: none)
        int tabAfter;       // the tab bar's tab once the answer is in
        int pageAfter;      // the page shown by then
    } cases[] = {
        {"", true, 0, 1, 1},   {"", false, 0, 0, 0},    // no pick: the answer settles it
        {"2", true, 3, 2, 1},  {"2", false, 3, 2, 0},   // moved on: asked for in its turn
        {"0", true, 1, 0, 1},  {"0", false, 0, 0, 0},   // back to the first: asked only after a consent
        {"21", true, 0, 1, 1}, {"21", false, 0, 0, 0},  // ended on the tab asked for: the answer is the answer
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picks) + (c.consent ? " consent" : " refusal"));
        FolderFixture f(3);
        f.folder->selectByProgram(1);
        f.settle();
        QTabBar* bar = f.folder->tabBar();
        QSignalSpy asks(f.folder, &TFolder::changeFolder);
        bar->setCurrentIndex(1);
        ASSERT_EQ(asks.count(), 1);
        EXPECT_EQ(f.folder->askingFor(), 2);
        for (const char* p = c.picks; *p; ++p) bar->setCurrentIndex(*p - '0');
        EXPECT_EQ(asks.count(), 1);  // nothing asked while the answer is out
        f.folder->applyChange(2, c.consent);
        f.settle();
        ASSERT_EQ(asks.count(), c.askedNext ? 2 : 1);
        if (c.askedNext) EXPECT_EQ(asks.at(1).at(0).toInt(), c.askedNext);
        EXPECT_EQ(f.folder->askingFor(), c.askedNext);
        EXPECT_EQ(bar->currentIndex(), c.tabAfter);
        EXPECT_EQ(f.current(), f.pages[size_t(c.pageAfter)]);
        EXPECT_EQ(f.folder->currentTab(), c.pageAfter);
        if (!c.askedNext) continue;
        // the change asked for in its turn is settled by its own answer
        f.folder->applyChange(c.askedNext, true);
        f.settle();
        EXPECT_EQ(bar->currentIndex(), c.askedNext - 1);
        EXPECT_EQ(f.current(), f.pages[size_t(c.askedNext - 1)]);
        EXPECT_EQ(f.folder->askingFor(), 0);
    }
}

TEST_F(ContainerTest, CaptionMakesItsTabCurrentAndPagesFitTheFolder) {
    FolderFixture f(3);
    f.pages[0]->setCaption(QStringLiteral("Dados"));
    EXPECT_EQ(f.folder->tabBar()->currentIndex(), 0);
    EXPECT_EQ(f.folder->tabBar()->tabText(0), "Dados");
    EXPECT_EQ(f.pages[0]->windowTitle(), "Dados");
    // only the current page shows, whatever asks the others to show
    f.settle();
    f.pages[1]->show();
    EXPECT_FALSE(f.pages[1]->isVisible());
    f.folder->resize(250, 180);
    for (TFolderPage* p : f.pages) EXPECT_EQ(p->size(), QSize(246, 176 - f.folder->tabBar()->height())) << p->windowTitle().toStdString();
    for (TFolderPage* p : f.pages) p->resize(10, 10);
    f.folder->refitPages();  // what the control hook calls after docking
    EXPECT_EQ(f.pages[2]->size(), f.folder->pageSize());
}

// ---- the group box ----

TEST_F(ContainerTest, GroupColoursUnderTheMdiMode) {
    const struct {
        const char* mode;
        const char* parentSheet;
        bool white;
    } cases[] = {{"MDI", "", true}, {"mdi", "", true}, {"OCEAN", "", false}, {"mdi", "QWidget{}", false}};
    for (const auto& c : cases) {
        app.setInterfaceMode(QString::fromLatin1(c.mode));
        QWidget parent;
        parent.setStyleSheet(QString::fromLatin1(c.parentSheet));
        QPalette p = parent.palette();
        p.setColor(parent.backgroundRole(), Qt::gray);
        parent.setPalette(p);
        auto* group = new TGroup(&parent);
        group->setGroupBackground(Qt::yellow);
        EXPECT_EQ(group->palette().color(QPalette::Inactive, group->backgroundRole()), QColor(Qt::yellow)) << c.mode;
        EXPECT_EQ(parent.palette().color(parent.backgroundRole()) == QColor(Qt::white), c.white) << c.mode;
        group->setStoredForeground(Qt::red);
        parent.show();
        EXPECT_EQ(group->mdiTheme(), c.white) << c.mode;
        EXPECT_EQ(group->palette().color(group->foregroundRole()) == QColor(Qt::red), c.white) << c.mode;
        // the colour is applied again at each show
        QPalette q = group->palette();
        q.setColor(group->foregroundRole(), Qt::black);
        group->setPalette(q);
        group->hide();
        group->show();
        EXPECT_EQ(group->palette().color(group->foregroundRole()) == QColor(Qt::red), c.white) << c.mode;
    }
}

// (docking inside the group is shown through the session, FolderSession)
TEST_F(ContainerTest, GroupStaysBelowEarlierSiblings) {
    QWidget parent;
    parent.resize(300, 200);
    auto* earlier = new QWidget(&parent);
    earlier->setGeometry(20, 20, 50, 20);
    auto* group = new TGroup(&parent);
    group->setTitle(QStringLiteral("Endere\u00e7o"));
    group->setGeometry(10, 10, 200, 150);
    parent.show();
    EXPECT_EQ(parent.childAt(30, 30), earlier);
}

}  // namespace

#include "containers_test.moc"
