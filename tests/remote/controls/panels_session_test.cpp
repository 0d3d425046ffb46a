// Panels, the style-sheet panel, the splitter, the main dock with its window docks, the tab strip
// and the XML viewer on a form made through a real session against the test server: every one made
// by its create code through the component factory and set up by the server's messages (ids that
// name nothing and widgets of the wrong kind among them); what the client sends back (the XML
// loads' answers, tab changes, dock floating, docking and closing) decoded by the server's codec.
#include "demosession.h"
#include "formsession.h"

#include "remote/controls/docks.h"
#include "remote/controls/panels.h"
#include "remote/controls/registration.h"
#include "remote/controls/tabs.h"
#include "remote/controls/xmlviewer.h"
#include "remote/entry/registration.h"
#include "lib_base/logging.h"
#include "remote/windows/folder.h"
#include "remote/windows/workspace.h"
#include "tests/support/wirecodes.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_panels_session_test {

namespace {

namespace f = ts::f;
namespace v = ts::v;
using namespace formsession;

constexpr uint16_t kSplitter = 401, kLeft = 402, kRight = 403, kStyled = 404, kMain = 405, kDockA = 406;
constexpr uint16_t kDockB = 407, kDockC = 408, kCentral = 409, kDockContent = 410, kTabs = 411, kXml = 412;
constexpr uint16_t kHandle = 413, kPlain = 414, kLoose = 415, kUnknown = 999;

// A control made under the form, inside it.
std::vector<ts::Message> placed(uint16_t code, uint16_t id, QRect r, std::vector<ts::Message> setup = {}) {
    return formsession::placed(code, id, kForm, kForm, r, std::move(setup));
}

ts::Message text(uint16_t id, uint16_t code, const std::string& s) { return {id, code, {f::String(s)}}; }

std::vector<ts::Message> panelsForm() {
    return form({
        placed(wire::ZR_CREATESPLITTER, kSplitter, QRect(10, 10, 300, 150)),
        placed(wire::ZR_CREATEPANEL, kLeft, QRect(0, 0, 80, 40),
               {text(kLeft, wire::ZR_SETTEXT, "Esquerda"),
                {kLeft, wire::ZR_SETALIGNMENT, {f::Int(2)}},
                {kLeft, wire::ZR_SETRAISED, {}},
                {kLeft, wire::ZR_SETCOLOR, {f::Int(2), f::Color(0x00203040)}},
                {kLeft, wire::ZR_SETCOLOR, {f::Int(1), f::Color(0x000000FF)}}}),
        placed(wire::ZR_CREATEPANEL, kRight, QRect(0, 0, 80, 40),
               {text(kRight, wire::ZR_SETTEXT, "Direita"),
                {kRight, wire::ZR_SETALIGNMENT, {f::Int(1)}},
                {kRight, wire::ZR_SETALIGNMENT, {f::Int(3)}},
                {kRight, wire::ZR_SETLOWERED, {}}}),
        placed(wire::ZR_CREATEPANELCSS, kStyled, QRect(0, 0, 80, 40),
               {text(kStyled, wire::ZR_SETCSS, "TPanelCss { background-color: #102030; }")}),
        // the splitter's children: moved first and last (an unknown id does nothing)
        {{kSplitter, wire::ZR_SP_MOVTOLAST, {f::HandleC(kLeft)}},
         {kSplitter, wire::ZR_SP_MOVTOLAST, {f::HandleC(kRight)}},
         {kSplitter, wire::ZR_SP_MOVTOLAST, {f::HandleC(kStyled)}},
         {kSplitter, wire::ZR_SP_MOVTOFIRST, {f::HandleC(kStyled)}},
         {kSplitter, wire::ZR_SP_MOVTOLAST, {f::HandleC(kLeft)}},
         {kSplitter, wire::ZR_SP_MOVTOLAST, {f::HandleC(kUnknown)}},
         {kSplitter, wire::ZR_SP_SETORIENT, {f::Int(1)}},
         {kSplitter, wire::ZR_SP_SETCHILDCOLLAPSE, {f::Boolean(false)}},
         {kSplitter, wire::ZR_SP_SETCOLLAPSE, {f::HandleC(kRight), f::Boolean(true)}},
         {kSplitter, wire::ZR_SP_SETCOLLAPSE, {f::HandleC(kUnknown), f::Boolean(true)}},
         {kSplitter, wire::ZR_SP_SETOPAQUERESIZE, {f::Boolean(false)}},
         {kSplitter, wire::ZR_SP_SETRESIZEMODE, {f::HandleC(kRight), f::Int(1)}},
         {kSplitter, wire::ZR_SP_SETRESIZEMODE, {f::HandleC(kLeft), f::Int(7)}}},
        // a movable panel on the form, one whose colours the server never sets
        placed(wire::ZR_CREATEPANEL, kHandle, QRect(10, 170, 100, 20),
               {{kHandle, wire::ZR_SETPROPERTY, {f::String("set_movable"), f::Variant(v::L(true))}}}),
        placed(wire::ZR_CREATEPANEL, kPlain, QRect(120, 170, 100, 20),
               {{kPlain, wire::ZR_HASSRVCLICK, {f::Boolean(true)}}}),
        // the main dock: a central panel, three docks on the left and right, two stacked as tabs
        placed(wire::ZR_CREATEMAINDOCK, kMain, QRect(320, 10, 420, 300)),
        placed(wire::ZR_CREATEPANEL, kCentral, QRect(0, 0, 50, 50),
               {text(kCentral, wire::ZR_SETTEXT, "Centro")}),
        placed(wire::ZR_CREATEWINDOWDOCK, kDockA, QRect(0, 0, 100, 100),
               {{kDockA, wire::ZR_WNDOCKPROP, {f::String("Clientes"), f::Boolean(false), f::Int(1)}}}),
        placed(wire::ZR_CREATEWINDOWDOCK, kDockB, QRect(0, 0, 100, 100),
               {{kDockB, wire::ZR_WNDOCKPROP, {f::String("Pedidos"), f::Boolean(false), f::Int(3)}}}),
        placed(wire::ZR_CREATEWINDOWDOCK, kDockC, QRect(0, 0, 100, 100),
               {{kDockC, wire::ZR_WNDOCKPROP, {f::String("Notas"), f::Boolean(false), f::Int(2)}},
                {kDockC, wire::ZR_WNDOCKPROP, {f::String("Notas"), f::Boolean(false), f::Int(7)}}}),
        placed(wire::ZR_CREATEPANELCSS, kDockContent, QRect(0, 0, 60, 60)),
        // floated by the server: reported like the user's floating
        placed(wire::ZR_CREATEWINDOWDOCK, kLoose, QRect(0, 0, 100, 100),
               {{kLoose, wire::ZR_WNDOCKPROP, {f::String("Solta"), f::Boolean(true), f::Int(4)}}}),
        {{kMain, wire::ZR_TMDOCKSETCENTRAL, {f::HandleC(kCentral)}},
         {kMain, wire::ZR_TMDOCKSETCENTRAL, {f::HandleC(kUnknown)}},
         {kDockA, wire::ZR_TWDOCKADD, {f::HandleC(kDockContent)}},
         {kDockA, wire::ZR_TWDOCKADD, {f::HandleC(kDockA)}},
         {kDockB, wire::ZR_TWDOCKSETFEATURES, {f::String("1;0;1")}},
         {kDockC, wire::ZR_TWDOCKSETFEATURES, {f::String("0")}},
         text(kMain, wire::ZR_TMDOCKADDDOCK, "406;1"),
         text(kMain, wire::ZR_TMDOCKADDDOCK, "407; 3"),
         text(kMain, wire::ZR_TMDOCKADDDOCK, "408;5"),
         // nothing for an unknown id, a widget that is no dock, an area outside 1 to 5, no area
         text(kMain, wire::ZR_TMDOCKADDDOCK, "999;1"),
         text(kMain, wire::ZR_TMDOCKADDDOCK, "409;2"),
         text(kMain, wire::ZR_TMDOCKADDDOCK, "406;9"),
         text(kMain, wire::ZR_TMDOCKADDDOCK, "406"),
         text(kMain, wire::ZR_TMDOCKADDDOCK, "x;1"),
         text(kMain, wire::ZR_TMDOCKTABDOCK, "407;408"),
         text(kMain, wire::ZR_TMDOCKTABDOCK, "406;999"),
         text(kMain, wire::ZR_TMDOCKTABDOCK, "409;406"),
         {kMain, wire::ZR_TMDOCKSETTABVERTICAL, {f::Boolean(true)}}},
        // the tab strip: none of these is reported back
        placed(wire::ZR_CREATETAB, kTabs, QRect(10, 320, 300, 60),
               {text(kTabs, wire::ZR_SETTEXT, "Abas"),
                {kTabs, wire::ZR_TABSETPROMPT, {f::Int(3), f::String("Clientes")}},
                {kTabs, wire::ZR_TABSETPROMPT, {f::Int(1), f::String("Pedidos")}},
                {kTabs, wire::ZR_TABINSERTPROMPT, {f::Int(2)}},
                {kTabs, wire::ZR_TABREMOVEPROMPT, {f::Int(3)}},
                {kTabs, wire::ZR_TABREMOVEPROMPT, {f::Int(9)}},
                {kTabs, wire::ZR_TABSETPROMPT, {f::Int(0), f::String("Nada")}},
                {kTabs, wire::ZR_TABSETPROMPT, {f::Int(-4), f::String("Nada")}},
                {kTabs, wire::ZR_TABSETPROMPT, {f::Int(1000000000), f::String("Demais")}},
                {kTabs, wire::ZR_TABSETOPTION, {f::Int(2)}}}),
        placed(wire::ZR_CREATEXMLVIEWER, kXml, QRect(320, 320, 420, 200)),
    });
}

struct Files {
    std::string dir;
    Files() {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/lf-panels-XXXXXX";
        dir = ::mkdtemp(tmpl.data()) ? tmpl : std::string("/tmp");
        std::ofstream(dir + "/pedido.xml") << "<?xml version=\"1.0\"?>\n<pedido numero=\"7\" cliente=\"ACME\">"
                                              "<item>Parafuso\ncom porca</item><item/><!-- nota --></pedido>";
        std::ofstream(dir + "/quebrado.xml") << "<pedido><item></pedido>";
    }
    ~Files() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// The server: the XML loads follow the form, one pack each (the answer ends the pack); the tab
// changes and dock reports get the standard answer.
struct Server {
    Files files;
    Responder responder;
    bool loading = false;  // server thread only
    std::unique_ptr<ts::Server> server;
    Server() {
        // Inside the exchange of the form's first focus report, one load at a time (each answer
        // ends its pack); the report's answer after the last.
        server = std::make_unique<ts::Server>(responder.script(panelsForm(), [this](ts::Session& s, const ts::Message& m, bool& done) {
            if (m.code == wire::ZR_TWINHASFOCUS && m.objectId == kForm && !loading) {
                loading = true;
                s.sendPack({{kXml, wire::ZR_XMLVIEWERSET, {f::String(files.dir + "/pedido.xml")}}});
                return true;
            }
            if (m.code == wire::ZR_RETURN && m.objectId == kXml) {
                const int n = responder.transcript.count(wire::ZR_RETURN, kXml);
                if (n < 3)
                    s.sendPack({{kXml,
                                 wire::ZR_XMLVIEWERSET,
                                 {f::String(files.dir + (n == 1 ? "/nenhum.xml" : "/quebrado.xml"))}}});
                else s.sendPack({{kForm, wire::ZR_RETURN, {}}});
                return true;
            }
            // the dock reports wait for their answer though their codes carry no commit bit
            if (m.code == wire::ZR_WNDDOCKCHANGE || m.code == wire::ZR_WNDDOCKEND) {
                s.sendPack({{m.objectId, wire::ZR_RETURN, {}}});
                return true;
            }
            // a click on the plain panel brings a property no panel knows
            if (m.code == wire::ZR_CLICK && m.objectId == kPlain) {
                s.sendPack({{kHandle, wire::ZR_SETPROPERTY, {f::String("SET_OUTRO"), f::Variant(v::L(true))}},
                            {kPlain, wire::ZR_RETURN, {}}});
                return true;
            }
            return answer(s, m, done);
        }));
        server->start();
    }
};

struct Client {
    Server server;
    SessionClient client{server.server->port()};
    QPointer<TWindowHook> hook;  // null when the form did not come, or once the session ended
    Client() {
        (*client.app)->clientLog()->Open(true);
        registerEntryHooks();
        registerControlHooks();
        hook =
            activeForm(client, [&] { return server.responder.transcript.count(wire::ZR_RETURN, kXml) == 3; });
    }
    template <class W>
    W* widgetOf(uint16_t id) {
        auto* h = hookOf<TObjectHook>(client, id);
        return h ? qobject_cast<W*>(h->widget()) : nullptr;
    }
    const Transcript& transcript() const { return server.responder.transcript; }
};

QColor roleColor(const QWidget* w, QPalette::ColorRole role) { return w->palette().color(QPalette::Active, role); }

TEST(PanelsSession, PanelsAndTheSplitter) {
    Client c;
    ASSERT_NE(c.hook, nullptr) << c.server.server->wait(1s).text();
    auto* splitter = c.widgetOf<TSplitter>(kSplitter);
    auto* left = c.widgetOf<TPanel>(kLeft);
    auto* right = c.widgetOf<TPanel>(kRight);
    auto* styled = c.widgetOf<TPanelCss>(kStyled);
    ASSERT_TRUE(splitter && left && right && styled);
    // made first, moved last: styled, right, left
    ASSERT_EQ(splitter->count(), 3);
    EXPECT_EQ(splitter->widget(0), styled);
    EXPECT_EQ(splitter->widget(1), right);
    EXPECT_EQ(splitter->widget(2), left);
    EXPECT_EQ(splitter->orientation(), Qt::Vertical);
    EXPECT_FALSE(splitter->childrenCollapsible());
    EXPECT_TRUE(splitter->isCollapsible(1));
    EXPECT_FALSE(splitter->opaqueResize());
    // mode 1 on the right panel: it keeps its size, the others grow (mode 7 changed nothing)
    EXPECT_EQ(right->sizePolicy().verticalStretch(), 0);
    EXPECT_EQ(left->sizePolicy().verticalStretch(), 1);
    EXPECT_EQ(styled->sizePolicy().verticalStretch(), 1);
    // the panels: text, alignment (3 left it), frames, colours, their ids for the workspace
    EXPECT_EQ(left->text(), "Esquerda");
    EXPECT_EQ(left->alignment(), Qt::AlignCenter);
    EXPECT_EQ(right->alignment(), Qt::AlignRight);
    EXPECT_EQ(left->frameStyle(), QFrame::Panel | QFrame::Raised);
    EXPECT_EQ(right->frameStyle(), QFrame::Panel | QFrame::Sunken);
    EXPECT_EQ(left->property(TWorkspace::PanelIdProperty).toInt(), kLeft);
    EXPECT_EQ(std::string(left->metaObject()->className()), "TPanel");
    EXPECT_EQ(roleColor(left, left->backgroundRole()), QColor(0x40, 0x30, 0x20));
    EXPECT_EQ(roleColor(left, left->foregroundRole()), QColor(0xFF, 0, 0));
    EXPECT_FALSE(left->focusPolicy() & Qt::TabFocus);
    // the style-sheet panel: a styled frame with the server's sheet
    EXPECT_EQ(styled->frameStyle(), int(QFrame::StyledPanel));
    EXPECT_EQ(styled->styleSheet(), "TPanelCss { background-color: #102030; }");
    // colours survive a hide and show; the panel never coloured keeps its white
    auto* plain = c.widgetOf<TPanel>(kPlain);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(roleColor(plain, plain->backgroundRole()), QColor(Qt::white));
    for (TPanel* p : {left, plain}) {
        p->hide();
        QPalette grey = p->palette();
        grey.setColor(p->backgroundRole(), Qt::gray);
        grey.setColor(p->foregroundRole(), Qt::gray);
        p->setPalette(grey);
        p->show();
    }
    EXPECT_EQ(roleColor(left, left->backgroundRole()), QColor(0x40, 0x30, 0x20));
    EXPECT_EQ(roleColor(left, left->foregroundRole()), QColor(0xFF, 0, 0));
    EXPECT_EQ(roleColor(plain, plain->backgroundRole()), QColor(Qt::gray));
    closeForm(c.hook, c.client, *c.server.server);
}

TEST(PanelsSession, MovablePanelDragsItsWindowAndOtherPropertiesAreTraced) {
    Client c;
    ASSERT_NE(c.hook, nullptr);
    auto* handle = c.widgetOf<TPanel>(kHandle);
    auto* plain = c.widgetOf<TPanel>(kPlain);
    ASSERT_TRUE(handle && plain);
    EXPECT_TRUE(handle->isMovable());  // the name is compared without regard to case
    EXPECT_FALSE(plain->isMovable());
    QWidget* window = handle->moveTarget();
    ASSERT_EQ(window, c.hook->widget());
    const QPoint before = window->pos();
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(10, 5));
    QMouseEvent move(QEvent::MouseMove, QPointF(40, 25), handle->mapToGlobal(QPointF(40, 25)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &move);
    EXPECT_EQ(window->pos(), before + QPoint(30, 20));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(40, 25));
    EXPECT_FALSE(handle->isDragging());
    // a panel that is not movable stays put; its press is the click the server asked for
    const QPoint now = window->pos();
    EXPECT_TRUE(waits(c.hook, [&] { QTest::mousePress(plain, Qt::LeftButton, {}, QPoint(10, 5)); }));
    QMouseEvent move2(QEvent::MouseMove, QPointF(40, 25), plain->mapToGlobal(QPointF(40, 25)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(plain, &move2);
    QTest::mouseRelease(plain, Qt::LeftButton, {}, QPoint(40, 25));
    EXPECT_EQ(window->pos(), now);
    EXPECT_EQ(c.transcript().count(wire::ZR_CLICK, kPlain), 1);
    EXPECT_EQ(c.transcript().count(wire::ZR_CLICK, kHandle), 0);
    closeForm(c.hook, c.client, *c.server.server);
    (*c.client.app)->clientLog()->Close();
    const std::string log = readAll((*c.client.app)->clientLog()->FilePath());
    EXPECT_NE(log.find("TObjectHook::setProperty(SET_OUTRO) doesn't exists."), std::string::npos) << log;
    EXPECT_EQ(log.find("TObjectHook::setProperty(set_movable)"), std::string::npos);
}

TEST(PanelsSession, MainDockWithItsDocks) {
    Client c;
    ASSERT_NE(c.hook, nullptr);
    auto* main = c.widgetOf<TMainDock>(kMain);
    auto* a = c.widgetOf<tWindowDock>(kDockA);
    auto* b = c.widgetOf<tWindowDock>(kDockB);
    auto* d = c.widgetOf<tWindowDock>(kDockC);
    ASSERT_TRUE(main && a && b && d);
    EXPECT_FALSE(main->isWindow());
    EXPECT_EQ(main->parentWidget(), c.hook->widget());
    EXPECT_EQ(main->centralWidget(), c.widgetOf<TPanel>(kCentral));
    EXPECT_EQ(a->widget(), c.widgetOf<TPanelCss>(kDockContent));
    EXPECT_EQ(main->dockWidgetArea(a), Qt::LeftDockWidgetArea);
    EXPECT_EQ(main->dockWidgetArea(b), Qt::RightDockWidgetArea);
    // stacked onto the second: in its area, as its tab
    EXPECT_EQ(main->dockWidgetArea(d), Qt::RightDockWidgetArea);
    EXPECT_EQ(main->tabifiedDockWidgets(b), QList<QDockWidget*>{d});
    EXPECT_TRUE(main->dockOptions() & QMainWindow::VerticalTabs);
    EXPECT_EQ(a->windowTitle(), "Clientes");
    EXPECT_EQ(a->allowedAreas(), Qt::AllDockWidgetAreas);
    EXPECT_EQ(b->allowedAreas(), Qt::RightDockWidgetArea);
    EXPECT_EQ(d->allowedAreas(), Qt::LeftDockWidgetArea);  // 7 kept the areas of 2
    EXPECT_EQ(b->features(), QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable);
    // "0": closable off, the rest as they were
    EXPECT_EQ(d->features(), QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    for (auto* dock : {a, b, d}) EXPECT_FALSE(dock->isFloating());
    auto* loose = c.widgetOf<tWindowDock>(kLoose);
    ASSERT_NE(loose, nullptr);
    EXPECT_TRUE(loose->isFloating());
    EXPECT_EQ(loose->allowedAreas(), Qt::TopDockWidgetArea);
    const Transcript& t = c.transcript();
    ASSERT_EQ(t.count(wire::ZR_WNDDOCKCHANGE, kLoose), 1);
    EXPECT_EQ(t.fields(t.find(wire::ZR_WNDDOCKCHANGE, kLoose), "Boolean"),
              (std::vector<ts::Field>{f::Boolean(true)}));
    closeForm(c.hook, c.client, *c.server.server);
}

// The user floats a dock (a double click on its title), docks it again and closes it: each change
// reported with its wait, the end while the dock is still shown.
TEST(PanelsSession, FloatingDockingAndClosingAreReported) {
    Client c;
    ASSERT_NE(c.hook, nullptr);
    auto* a = c.widgetOf<tWindowDock>(kDockA);
    ASSERT_NE(a, nullptr);
    auto title = [&] {
        return QPoint(a->width() / 2, a->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, a) / 2 + 2);
    };
    EXPECT_TRUE(waits(c.hook, [&] { QTest::mouseDClick(a, Qt::LeftButton, {}, title()); }));
    EXPECT_TRUE(a->isFloating());
    // floating, its title bar is the window system's: the dock's own float button docks it again
    auto* fl = a->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_floatbutton"));
    ASSERT_NE(fl, nullptr);
    EXPECT_TRUE(waits(c.hook, [&] { fl->click(); }));
    EXPECT_FALSE(a->isFloating());
    bool shownAtEnd = false;
    QObject::connect(a, &tWindowDock::wnd_end_signal, a, [&] { shownAtEnd = a->isVisible(); });
    auto* close = a->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(waits(c.hook, [&] { close->click(); }));
    EXPECT_TRUE(shownAtEnd);
    EXPECT_FALSE(a->isVisible());
    const Transcript& t = c.transcript();
    const int first = t.find(wire::ZR_WNDDOCKCHANGE, kDockA);
    ASSERT_GE(first, 0);
    const int second = t.find(wire::ZR_WNDDOCKCHANGE, kDockA, first + 1);
    ASSERT_GT(second, first);
    EXPECT_EQ(t.fields(first, "Boolean"), (std::vector<ts::Field>{f::Boolean(true)}));
    EXPECT_EQ(t.fields(second, "Boolean"), (std::vector<ts::Field>{f::Boolean(false)}));
    const int end = t.find(wire::ZR_WNDDOCKEND, kDockA);
    ASSERT_GT(end, second);
    EXPECT_TRUE(t.fields(end, "").empty());
    EXPECT_EQ(t.count(wire::ZR_WNDDOCKCHANGE, kDockA), 2);
    closeForm(c.hook, c.client, *c.server.server);
}

TEST(PanelsSession, TabStripReportsOnlyTheUsersChanges) {
    Client c;
    ASSERT_NE(c.hook, nullptr);
    auto* tabs = c.widgetOf<TTabs>(kTabs);
    ASSERT_NE(tabs, nullptr);
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
    EXPECT_EQ(titles, (QStringList{"Pedidos", "-", "Clientes"}));
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::South);
    EXPECT_EQ(tabs->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(tabs->tabBar()->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(tabs->tabBar()->autoFillBackground());
    EXPECT_EQ(tabs->tabBar()->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(tabs->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(c.transcript().count(wire::ZR_TABCHANGEOPTION, kTabs), 0);
    QTabBar* bar = tabs->tabBar();
    EXPECT_TRUE(waits(c.hook, [&] { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center()); }));
    EXPECT_TRUE(waits(c.hook, [&] { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center()); }));
    EXPECT_EQ(sentInts(c.transcript(), wire::ZR_TABCHANGEOPTION, kTabs), (std::vector<int64_t>{1, 3}));
    closeForm(c.hook, c.client, *c.server.server);
}

TEST(PanelsSession, XmlViewerLoadsAndKeepsItsTreeOnFailures) {
    Client c;
    ASSERT_NE(c.hook, nullptr);
    const Transcript& t = c.transcript();
    std::vector<ts::Field> answers;
    for (int i = t.find(wire::ZR_RETURN, kXml); i >= 0; i = t.find(wire::ZR_RETURN, kXml, i + 1))
        answers.push_back(t.fields(i, "Boolean").at(0));
    EXPECT_EQ(answers, (std::vector<ts::Field>{f::Boolean(true), f::Boolean(false), f::Boolean(false)}));
    auto* view = c.widgetOf<QTreeView>(kXml);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    QAbstractItemModel* model = view->model();
    ASSERT_NE(model, nullptr);
    // the first file's tree is still shown: the declaration and the root element
    ASSERT_EQ(model->rowCount(), 2);
    const QModelIndex root = model->index(1, 0);
    // the attributes in the document's own order of them
    const std::string line = model->data(root).toString().toStdString();
    EXPECT_TRUE(line == "pedido  numero='7' cliente='ACME' " || line == "pedido  cliente='ACME' numero='7' ") << line;
    ASSERT_EQ(model->rowCount(root), 3);
    EXPECT_EQ(model->data(model->index(0, 0, model->index(0, 0, root))).toString(), "#text Parafuso com porca ");
    EXPECT_EQ(model->data(model->index(2, 0, root)).toString(), "#comment  nota  ");
    EXPECT_EQ(model->flags(root), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    closeForm(c.hook, c.client, *c.server.server);
}

// The demonstration's fourth page: the splitter of two panels, the main dock with its two window
// docks and the tab strip, whose change the server answers.
TEST(PanelsSession, DemoPanelsPage) {
    namespace d = ts::demo;
    DemoSession demo(false);
    ASSERT_TRUE(demo.formShown([] { return true; })) << demo.server->wait(1s).text();
    SessionClient& client = *demo.client;
    QPointer<TWindowHook> main = demo.hook;  // null once the session ended
    QWidget* window = main->widget();
    QPointer<TFolder> folder = window->findChild<TFolder*>();
    ASSERT_NE(folder, nullptr);
    QTabBar* pages = folder->tabBar();
    ASSERT_EQ(pages->count(), 4);
    EXPECT_EQ(pages->tabText(3), QString::fromUtf8("Painéis"));
    ASSERT_TRUE(settled(main));
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(3).center());
    ASSERT_TRUE(pumpUntil([&] { return !main || !folder || (folder->currentTab() == 3 && main->blockCount() == 0); },
                          kClientLimit) &&
                main && folder);
    auto widgetOf = [&](uint16_t id) {
        auto* h = hookOf<TObjectHook>(client, id);
        return h ? h->widget() : nullptr;
    };
    auto* splitter = qobject_cast<TSplitter*>(widgetOf(d::kPanelsSplitter));
    ASSERT_NE(splitter, nullptr);
    EXPECT_TRUE(splitter->isVisible());
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_EQ(splitter->widget(0), widgetOf(d::kPanelsLeft));
    EXPECT_EQ(qobject_cast<TPanel*>(splitter->widget(1))->text(), "Direita");
    auto* dock = qobject_cast<TMainDock*>(widgetOf(d::kPanelsMainDock));
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isVisible());
    EXPECT_EQ(dock->centralWidget(), widgetOf(d::kPanelsCentral));
    auto* left = qobject_cast<QDockWidget*>(widgetOf(d::kPanelsDocks[0]));
    auto* right = qobject_cast<QDockWidget*>(widgetOf(d::kPanelsDocks[1]));
    ASSERT_TRUE(left && right);
    EXPECT_EQ(dock->dockWidgetArea(left), Qt::LeftDockWidgetArea);
    EXPECT_EQ(dock->dockWidgetArea(right), Qt::RightDockWidgetArea);
    EXPECT_EQ(left->widget(), widgetOf(d::kPanelsDockContents[0]));
    EXPECT_TRUE(left->isVisible() && right->isVisible());
    auto* tabs = qobject_cast<TTabs*>(widgetOf(d::kPanelsTabs));
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->isVisible());
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(1), "Pedidos");
    // the user's tab and a floated dock: each waits for the server's answer
    EXPECT_TRUE(waits(main, [&] { QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center()); }));
    EXPECT_TRUE(waits(main, [&] { right->setFloating(true); }));
    EXPECT_TRUE(waits(main, [&] { right->setFloating(false); }));
    closeForm(main, client, *demo.server);
}

}  // namespace

}  // namespace controls_panels_session_test
