// The SVG view and the drawer on a form made through a real session against the test server: each
// made by its create code through the component factory and set up by the server's messages
// (encoded by the server's own codec); clicks reach the server, decoded byte for byte, only when
// it asked for them; the drawer's files are server paths, saved as real PNG, JPEG and BMP files.
#include "formsession.h"

#include "remote/windows/trackmenu.h"
#include "remote/windows/tsvg.h"
#include "tests/support/wirecodes.h"

#include <QImage>
#include <QMouseEvent>
#include <QProcess>
#include <QScrollArea>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <mutex>

#include <gtest/gtest.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace windows_graphics_session_test {

namespace {

using namespace formsession;
namespace f = ts::f;

constexpr uint16_t kSvg = 501, kSvgBad = 502, kDrawer = 503, kLoaded = 504, kQuiet = 505, kTrack = 506;

std::string svg(int width, int height) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(width) + "' height='" +
           std::to_string(height) + "'><circle cx='5' cy='5' r='4' fill='blue'/></svg>";
}

// "%m %w %h" of a file as ImageMagick reads it.
std::string identify(const QString& path) {
    QProcess p;
    p.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), path});
    if (!p.waitForFinished(20000)) return "identify did not finish";
    return (QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError())).trimmed().toStdString();
}

struct GraphicsSession : ::testing::Test {
    QTemporaryDir dir;
    // The server names files by its own paths: drive C: maps to the root here.
    std::string serverPath(const char* name) { return "C:" + dir.filePath(QString::fromLatin1(name)).toStdString(); }
    Responder responder;
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;
    TWindowHook* hook = nullptr;
    // Packs the server sends with its answer to the drawer's clicks, one per click.
    std::mutex lock;
    std::deque<std::vector<ts::Message>> onClick;

    std::vector<ts::Message> drawerSetup() {
        return {
            {kDrawer, wire::ZR_HASSRVCLICK, {f::Boolean(true)}},
            {kDrawer, wire::ZR_HASSRVMOUSEDOWN, {f::Boolean(true)}},
            {kDrawer, wire::ZR_DRRESIZEIMAGE, {f::Int(120), f::Int(90)}}, // grown: the new part is Qt's fill
            {kDrawer, wire::ZR_DRCLEARIMAGE, {}},
            {kDrawer, wire::ZR_DRSETCOLORS, {f::Color(0x000000FF), f::Color(0x00FF0000)}},
            {kDrawer, wire::ZR_DRSETPENWIDTH, {f::Int(3)}},
            {kDrawer,
             wire::ZR_DRSETFONTTEXT,
             {f::String("DejaVu Sans"), f::Int(30), f::Int(99), f::Boolean(true), f::Boolean(true),
              f::Boolean(false)}},
            {kDrawer, wire::ZR_DRSETTYPE, {f::Int(4)}},
            {kDrawer, wire::ZR_DRSETTYPE, {f::Int(6)}},
            {kDrawer, wire::ZR_DRADDTEXT, {f::Int(5), f::Int(5), f::String("ab|c")}},
            {kDrawer, wire::ZR_DRSAVEIMAGE, {f::String(serverPath("desenho.png")), f::String("png")}},
            {kDrawer, wire::ZR_DRSAVEIMAGE, {f::String(serverPath("desenho.jpg")), f::String("jpg")}},
            {kDrawer, wire::ZR_DRSAVEIMAGE, {f::String(serverPath("desenho.bmp")), f::String("bmp")}},
            {kDrawer, wire::ZR_DRSAVEIMAGE, {f::String(""), f::String("png")}},
            {kDrawer, wire::ZR_DROPENIMAGE, {f::String(serverPath("nao-existe.png"))}}};
    }

    void SetUp() override {
        // A picture on disk for the second drawer to load.
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(QColor(0, 128, 0));
        ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("verde.png"))));
        const auto all = form(
            {control(wire::ZR_CREATESVG, kSvg, 0,
                     {{kSvg, wire::ZR_SETSVGTEXT, {f::String(svg(120, 80))}},
                      {kSvg, wire::ZR_SETSVGTEXT, {f::String(svg(300, 50))}},
                      {kSvg, wire::ZR_HASSRVCLICK, {f::Boolean(true)}},
                      {kSvg, wire::ZR_HASSRVMOUSEDOWN, {f::Boolean(true)}}},
                     60),
             control(wire::ZR_CREATESVG, kSvgBad, 2,
                     {{kSvgBad, wire::ZR_SETSVGTEXT, {f::String("<svg <<< nada")}}}),
             control(wire::ZR_CREATEDRAWER, kDrawer, 3, drawerSetup(), 90),
             control(wire::ZR_CREATEDRAWER, kLoaded, 6,
                     {{kLoaded, wire::ZR_DROPENIMAGE, {f::String(serverPath("VERDE.PNG"))}}}),
             control(wire::ZR_CREATEDRAWER, kQuiet, 7, {{kQuiet, wire::ZR_HASSRVCLICK, {f::Boolean(false)}}}),
             control(
                 wire::ZR_CREATETRACKMENU, kTrack, 8,
                 {{kTrack, wire::ZR_TTRMENUSETHEIGHTBUTTON, {f::Int(30)}},
                  {kTrack, wire::ZR_TTRMENUSETCOLORS, {f::String("#ffffff;#0000ff;#0000ff;#c0c0c0;black")}},
                  {kTrack, wire::ZR_TTRMENUADDBUTTON, {f::String("CLI;Clientes;;")}},
                  {kTrack, wire::ZR_TTRMENUADDBUTTON, {f::String("FOR;Fornecedores;(null);(null)")}},
                  {kTrack, wire::ZR_TTRMENUADDBUTTON, {f::String("curto;x")}}, // too few parts
                  {kTrack, wire::ZR_TTRMENUINSERTBUTTON, {f::String("PRD;Produtos;;;1")}},
                  {kTrack, wire::ZR_TTRMENUADDBUTTON, {f::String("SAI;Saída;;")}},
                  {kTrack, wire::ZR_TTRMENUREMOVEBUTTON, {f::String("SAI")}},
                  {kTrack, wire::ZR_TTRMENUSELECTBUTTON, {f::String("CLI")}}},
                 120)});
        server = std::make_unique<ts::Server>(
            responder.script(all, [this](ts::Session& s, const ts::Message& m, bool& done) {
                if (m.code == wire::ZR_MOUSEDOWN ||
                    m.code == wire::ZR_TRACKMENUCLICKED) { // wait without the commit bit
                    s.sendPack({{m.objectId, wire::ZR_RETURN, {}}});
                    return true;
                }
                if (m.code == wire::ZR_CLICK_2 && m.objectId == kDrawer) {
                    std::vector<ts::Message> pack;
                    {
                        std::lock_guard<std::mutex> g(lock);
                        if (!onClick.empty()) {
                            pack = onClick.front();
                            onClick.pop_front();
                        }
                    }
                    pack.push_back({m.objectId, wire::ZR_RETURN, {}});
                    s.sendPack(pack);
                    return true;
                }
                return answer(s, m, done);
            }));
        server->start();
        client = std::make_unique<SessionClient>(server->port());
        hook = activeForm(*client, [&] { return hookOf<TTrackMenuHook>(*client, kTrack) != nullptr; });
        ASSERT_NE(hook, nullptr) << server->wait(1s).text();
    }
    void TearDown() override {
        if (hook && client && !client->ended()) closeForm(hook, *client, *server);
        client.reset();
    }
    const Transcript& t() const { return responder.transcript; }
    // The x and y of each report of that code from that control.
    std::vector<std::pair<int64_t, int64_t>> points(uint16_t code, uint16_t id) {
        std::vector<std::pair<int64_t, int64_t>> out;
        for (int i = t().find(code, id); i >= 0; i = t().find(code, id, i + 1)) {
            const auto fields = t().fields(i, "Int Int");
            out.emplace_back(fields.at(0).integer, fields.at(1).integer);
        }
        return out;
    }
};

void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST_F(GraphicsSession, TheSvgViewShowsTheLastDocumentAndReportsClicks) {
    TSVGHook* h = hookOf<TSVGHook>(*client, kSvg);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->createCode(), wire::ZR_CREATESVG);
    TSVG* view = h->svg();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentWidget(), hook->widget());
    auto* shown = qobject_cast<QSvgWidget*>(view->scrollArea()->widget());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->renderer()->defaultSize(), QSize(300, 50));
    EXPECT_EQ(view->findChildren<QSvgWidget*>().size(), 1);
    auto* bad = qobject_cast<QSvgWidget*>(hookOf<TSVGHook>(*client, kSvgBad)->svg()->scrollArea()->widget());
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->renderer()->isValid());

    EXPECT_TRUE(waits(hook, [&] { QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(150, 30)); }));
    EXPECT_EQ(t().count(wire::ZR_CLICK, kSvg), 1);
    EXPECT_EQ(t().body(t().find(wire::ZR_CLICK, kSvg)), "");
    EXPECT_TRUE(waits(hook, [&] { QTest::mouseClick(view, Qt::RightButton, {}, QPoint(7, 9)); }));
    EXPECT_EQ(points(wire::ZR_MOUSEDOWN, kSvg), (std::vector<std::pair<int64_t, int64_t>>{{7, 9}}));
    // the view itself, not the scrolled document, takes the press: no click of the unasked view
    QTest::mouseClick(hookOf<TSVGHook>(*client, kSvgBad)->svg(), Qt::LeftButton, {}, QPoint(5, 5));
    pumpFor(100ms);
    EXPECT_EQ(t().count(wire::ZR_CLICK, kSvgBad), 0);
}

TEST_F(GraphicsSession, TheDrawerTakesTheServersSettingsAndFiles) {
    TDrawerHook* h = hookOf<TDrawerHook>(*client, kDrawer);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->createCode(), wire::ZR_CREATEDRAWER);
    TDrawer* d = h->drawer();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->size(), QSize(120, 90));
    EXPECT_EQ(d->penColor(), QColor(255, 0, 0));
    EXPECT_EQ(d->brushColor(), QColor(0, 0, 255));
    EXPECT_EQ(d->penWidth(), 3);
    EXPECT_EQ(d->tool(), TDrawer::Rectangle);  // 6 is not a tool
    EXPECT_EQ(d->textFont().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(d->textFont().pixelSize(), 24);
    EXPECT_TRUE(d->textFont().bold());
    EXPECT_TRUE(d->textFont().italic());
    EXPECT_EQ(d->image().toImage().pixelColor(6, 6), QColor(0, 0, 255));  // the text's box
    // the saved files, read by ImageMagick; the failed save and load left the picture
    EXPECT_EQ(identify(dir.filePath("desenho.png")), "PNG 120 90");
    EXPECT_EQ(identify(dir.filePath("desenho.jpg")), "JPEG 120 90");
    const std::string bmp = identify(dir.filePath("desenho.bmp"));
    EXPECT_TRUE(bmp == "BMP 120 90" || bmp == "BMP3 120 90") << bmp;
    // the file the server named in another case, loaded: the drawer takes its size
    TDrawer* loaded = hookOf<TDrawerHook>(*client, kLoaded)->drawer();
    EXPECT_EQ(loaded->size(), QSize(30, 20));
    EXPECT_EQ(loaded->image().toImage().pixelColor(3, 3), QColor(0, 128, 0));
}

TEST_F(GraphicsSession, DrawerClicksReachTheServerWhenItAskedForThem) {
    TDrawer* d = hookOf<TDrawerHook>(*client, kDrawer)->drawer();
    // the server answers the first click with the red pen without fill, before the drag goes on
    {
        std::lock_guard<std::mutex> g(lock);
        onClick.push_back({{kDrawer, wire::ZR_DRSETCOLORS, {f::Color(0x000000FF), f::Color(0xFFFFFFFF)}}});
    }
    EXPECT_TRUE(waits(hook, [&] { send(d, QEvent::MouseButtonPress, {70, 10}, Qt::LeftButton, Qt::LeftButton); }));
    send(d, QEvent::MouseMove, {111, 61}, Qt::NoButton, Qt::LeftButton);
    send(d, QEvent::MouseButtonRelease, {111, 61}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(points(wire::ZR_CLICK_2, kDrawer), (std::vector<std::pair<int64_t, int64_t>>{{70, 10}}));
    EXPECT_FALSE(d->brushColor().isValid());
    const QImage drawn = d->image().toImage();
    EXPECT_EQ(drawn.pixelColor(70, 30), QColor(255, 0, 0));      // the rectangle's side
    EXPECT_EQ(drawn.pixelColor(90, 30), QColor(255, 255, 255));  // not filled
    EXPECT_EQ(drawn.pixelColor(6, 6), QColor(0, 0, 255));        // the text's box stays

    // the second click's answer undoes the rectangle
    {
        std::lock_guard<std::mutex> g(lock);
        onClick.push_back({{kDrawer, wire::ZR_DRUNDO, {}}});
    }
    EXPECT_TRUE(waits(hook, [&] { send(d, QEvent::MouseButtonPress, {3, 4}, Qt::LeftButton, Qt::LeftButton); }));
    send(d, QEvent::MouseButtonRelease, {3, 4}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(points(wire::ZR_CLICK_2, kDrawer),
              (std::vector<std::pair<int64_t, int64_t>>{{70, 10}, {3, 4}}));
    EXPECT_EQ(d->image().toImage().pixelColor(70, 30), QColor(255, 255, 255));
    EXPECT_EQ(d->image().toImage().pixelColor(6, 6), QColor(0, 0, 255));

    // the right button: a mouse-down report with its point
    EXPECT_TRUE(waits(hook, [&] { send(d, QEvent::MouseButtonPress, {20, 30}, Qt::RightButton, Qt::RightButton); }));
    send(d, QEvent::MouseButtonRelease, {20, 30}, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(points(wire::ZR_MOUSEDOWN, kDrawer), (std::vector<std::pair<int64_t, int64_t>>{{20, 30}}));

    // a drawer whose clicks the server turned off reports none
    TDrawer* quiet = hookOf<TDrawerHook>(*client, kQuiet)->drawer();
    send(quiet, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    send(quiet, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
    pumpFor(100ms);
    EXPECT_EQ(t().count(wire::ZR_CLICK_2, kQuiet), 0);
    EXPECT_EQ(t().count(wire::ZR_CLICK, kQuiet), 0);
}

TEST_F(GraphicsSession, ATrackMenuChoiceSendsTheEntrysIdAndWaits) {
    TTrackMenuHook* h = hookOf<TTrackMenuHook>(*client, kTrack);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->createCode(), wire::ZR_CREATETRACKMENU);
    TTrackMenu* menu = h->menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->parentWidget(), hook->widget());
    ASSERT_EQ(menu->count(), 3);
    EXPECT_EQ(menu->entry(0).id, QStringLiteral("PRD"));
    EXPECT_EQ(menu->entry(1).caption, QStringLiteral("Clientes"));
    EXPECT_EQ(menu->selectedRow(), 1);
    EXPECT_EQ(menu->rowHeight(), 30);
    EXPECT_EQ(menu->color(1), QColor(0, 0, 255));
    // the selection scrolled the second row to the top: y 30 to 59 is the third row; a click on it
    // sends after the release, once, with the wait
    EXPECT_EQ(menu->offset(), 30);
    const unsigned holds = hook->holdsStarted();
    EXPECT_TRUE(waits(hook, [&] {
        send(menu, QEvent::MouseButtonPress, {50, 40}, Qt::LeftButton, Qt::LeftButton);
        send(menu, QEvent::MouseButtonRelease, {50, 40}, Qt::LeftButton, Qt::NoButton);
        // the menu passes the click on by posting it: the send comes a little later
        pumpUntil([&] { return hook->holdsStarted() > holds; });
    }));
    ASSERT_EQ(t().count(wire::ZR_TRACKMENUCLICKED, kTrack), 1);
    EXPECT_EQ(t().body(t().find(wire::ZR_TRACKMENUCLICKED, kTrack)), std::string("FOR\0", 4));
    EXPECT_EQ(sent(t(), wire::ZR_TRACKMENUCLICKED, kTrack, "String").at(0).bytes, "FOR");
    // Enter chooses the selected row
    ASSERT_TRUE(focusOn(menu, hook));
    EXPECT_TRUE(waits(hook, [&] { QTest::keyClick(menu, Qt::Key_Up); QTest::keyClick(menu, Qt::Key_Return); }));
    EXPECT_EQ(sent(t(), wire::ZR_TRACKMENUCLICKED, kTrack, "String").at(1).bytes, "CLI");
}

}  // namespace

}  // namespace windows_graphics_session_test
