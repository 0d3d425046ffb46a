// The print-file viewer as a control of a form made through a real session against the test
// server: each viewer made by its create code through the component factory and driven only by
// method calls (a variant list each, encoded by the server's own codec), with missing and extra
// arguments; and a viewer freed while its widget's deletion is still to come.
#include "formsession.h"
#include "printfile.h"

#include "lib_base/variant.h"
#include "remote/printing/registration.h"
#include "remote/printing/tpviewer.h"
#include "remote/printing/tpviewerhook.h"
#include "tests/support/wirecodes.h"

#include <QFile>
#include <QGraphicsView>
#include <QPointer>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace formsession;
namespace f = ts::f;
namespace v = ts::v;

ts::Message call(uint16_t id, int method, std::vector<ts::Variant> arguments) {
    return {id, wire::ZR_METHODCALL, {f::Int(method), f::VariantList(std::move(arguments))}};
}

// Three pages of black boxes, the way the server writes a print file.
QByteArray threePages() {
    using namespace printfile;
    QByteArray file = magic();
    for (int i = 0; i < 3; ++i) {
        if (i) file += newPage();
        file += box(72, 72, 300, 300, QColor(0, 0, 0), QColor(0, 0, 0));
    }
    return file;
}

// One viewer per case, each told the method calls of its row after the file is loaded.
struct Case {
    const char* what;
    std::vector<ts::Message> (*calls)(uint16_t id);
    QPrintPreviewWidget::ViewMode view;
    QPrintPreviewWidget::ZoomMode zoom;
    int page;          // 0: whatever the toolkit makes of the mode
    double zoomRatio;  // zoom factor against the reference viewer (custom zoom, nothing more)
};

constexpr uint16_t kFirstViewer = 401, kFreed = 420;

struct TPViewerSession : ::testing::Test {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("RELAT.TXT"));
    Responder responder;
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;
    TWindowHook* hook = nullptr;

    void start(std::vector<std::vector<ts::Message>> controls, std::function<bool()> ready,
               const std::string& moreIni = std::string()) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(threePages());
        file.close();
        registerPrintingHooks();
        server = std::make_unique<ts::Server>(
            responder.script(form(std::move(controls)), [](ts::Session& s, const ts::Message& m, bool& done) {
                return answer(s, m, done);
            }));
        server->start();
        client = std::make_unique<SessionClient>(server->port(), moreIni);
        hook = activeForm(*client, ready);
        ASSERT_NE(hook, nullptr) << server->wait(1s).text();
    }
    void TearDown() override {
        if (hook && client && !client->ended()) closeForm(hook, *client, *server);
        client.reset();
    }
    TTPViewerHook* viewerHook(uint16_t id) { return hookOf<TTPViewerHook>(*client, id); }
    ts::Message load(uint16_t id) { return call(id, 0, {v::C(path.toStdString())}); }
};

TEST_F(TPViewerSession, MethodCallsDriveTheViewerWithMissingAndExtraArguments) {
    const std::vector<Case> cases = {
        {"reference: custom zoom", [](uint16_t id) { return std::vector<ts::Message>{call(id, 2, {v::N(0)})}; }, 
         QPrintPreviewWidget::SinglePageView, QPrintPreviewWidget::CustomZoom, 1, 1.0},
        {"view mode truncated: 1.9 is facing pages", [](uint16_t id) { return std::vector<ts::Message>{call(id, 1, {v::N(1.9)})}; },
          QPrintPreviewWidget::FacingPagesView, QPrintPreviewWidget::FitInView, 0, 0},
        // (the toolkit's all-pages mode takes a custom zoom of its own)
        {"all pages, extra argument ignored", [](uint16_t id) { return std::vector<ts::Message>{call(id, 1, {v::N(2), v::C("x")})}; },
          QPrintPreviewWidget::AllPagesView, QPrintPreviewWidget::CustomZoom, 0, 0},
        {"zoom mode fit to width", [](uint16_t id) { return std::vector<ts::Message>{call(id, 2, {v::N(1)})}; }, 
         QPrintPreviewWidget::SinglePageView, QPrintPreviewWidget::FitToWidth, 1, 0},
        {"current page", [](uint16_t id) { return std::vector<ts::Message>{call(id, 3, {v::N(2.7)})}; }, 
         QPrintPreviewWidget::SinglePageView, QPrintPreviewWidget::FitInView, 2, 0},
        {"missing arguments do nothing",
         [](uint16_t id) { return std::vector<ts::Message>{call(id, 1, {}), call(id, 2, {}), call(id, 3, {})}; }, 
         QPrintPreviewWidget::SinglePageView, QPrintPreviewWidget::FitInView, 1, 0},
        {"zoom in with one argument: by 1.1",
         [](uint16_t id) { return std::vector<ts::Message>{call(id, 2, {v::N(0)}), call(id, 4, {v::N(3)})}; }, 
         QPrintPreviewWidget::SinglePageView, QPrintPreviewWidget::CustomZoom, 1, 1.1},
        {"zoom in with two: by the first",
         [](uint16_t id) { return std::vector<ts::Message>{call(id, 2, {v::N(0)}), call(id, 4, {v::N(3), v::U()})}; },
          QPrintPreviewWidget::SinglePageView, QPrintPreviewWidget::CustomZoom, 1, 3.0},
        {"zoom out without arguments: by 1.1",
         [](uint16_t id) { return std::vector<ts::Message>{call(id, 2, {v::N(0)}), call(id, 5, {})}; }, 
         QPrintPreviewWidget::SinglePageView, QPrintPreviewWidget::CustomZoom, 1, 1 / 1.1},
        {"zoom out with two: by the first",
         [](uint16_t id) { return std::vector<ts::Message>{call(id, 2, {v::N(0)}), call(id, 5, {v::N(2), v::N(9)})}; },
          QPrintPreviewWidget::SinglePageView, QPrintPreviewWidget::CustomZoom, 1, 0.5},
    };
    std::vector<std::vector<ts::Message>> controls;
    for (size_t i = 0; i < cases.size(); ++i) {
        const uint16_t id = uint16_t(kFirstViewer + i);
        std::vector<ts::Message> setup{
            {id,
             wire::ZR_SETBOUNDS,
             {f::Boolean(false), f::Coords(10), f::Coords(10), f::Coords(300), f::Coords(400)}},
            load(id)};
        const auto more = cases[i].calls(id);
        setup.insert(setup.end(), more.begin(), more.end());
        controls.push_back(placed(wire::ZR_CREATETPVIEWER, id, kForm, kForm, QRect(10, 10, 300, 400), setup));
    }
    // Without a file: method 0 without argument, and with a number instead of a text.
    const uint16_t kEmpty = uint16_t(kFirstViewer + cases.size());
    controls.push_back(placed(wire::ZR_CREATETPVIEWER, kEmpty, kForm, kForm, QRect(10, 10, 300, 400),
                              {call(kEmpty, 0, {}), call(kEmpty, 0, {v::N(1)}), call(kEmpty, 7, {v::C("x")})}));
    start(controls, [&] { return viewerHook(kEmpty) && viewerHook(kEmpty)->viewer(); });
    ASSERT_TRUE(pumpUntil([&] { return viewerHook(kFirstViewer)->viewer()->pageCount() == 3; }));
    QApplication::processEvents();

    const double reference = viewerHook(kFirstViewer)->viewer()->zoomFactor();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        TTPViewerHook* h = viewerHook(uint16_t(kFirstViewer + i));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->createCode(), wire::ZR_CREATETPVIEWER);
        TTPViewer* viewer = h->viewer();
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->parentWidget(), hook->widget());
        EXPECT_EQ(viewer->document()->path, path);
        EXPECT_EQ(viewer->pageCount(), 3);
        EXPECT_EQ(viewer->viewMode(), cases[i].view);
        EXPECT_EQ(viewer->zoomMode(), cases[i].zoom);
        if (cases[i].page) EXPECT_EQ(viewer->currentPage(), cases[i].page);
        if (cases[i].zoomRatio > 0) EXPECT_NEAR(viewer->zoomFactor() / reference, cases[i].zoomRatio, 1e-6);
    }
    // Shown, every viewer comes to rest: facing pages fitted to the width or into the view used to
    // lay their pages out again and again (a scroll bar coming and going changed the width they
    // were fitted to), thousands of times a second, for as long as they showed.
    {
        struct Resizes : QObject {
            int count = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                count += e->type() == QEvent::Resize;
                return false;
            }
        };
        std::vector<std::unique_ptr<Resizes>> resizes;
        for (size_t i = 0; i < cases.size(); ++i) {
            auto* view = viewerHook(uint16_t(kFirstViewer + i))->viewer()->findChild<QGraphicsView*>();
            ASSERT_NE(view, nullptr);
            resizes.push_back(std::make_unique<Resizes>());
            view->viewport()->installEventFilter(resizes.back().get());
        }
        pumpUntil([] { return false; }, std::chrono::milliseconds(300));
        for (size_t i = 0; i < cases.size(); ++i) EXPECT_LE(resizes[i]->count, 2) << cases[i].what;
    }
    TTPViewer* empty = viewerHook(kEmpty)->viewer();
    EXPECT_TRUE(empty->document()->path.isEmpty());
    EXPECT_EQ(empty->pageCount(), 0);

    // What each number answers: known numbers true even without arguments, others false.
    tVariantList none;
    for (int method = 0; method <= 5; ++method) EXPECT_TRUE(viewerHook(kEmpty)->methodCall(method, none)) << method;
    EXPECT_FALSE(viewerHook(kEmpty)->methodCall(7, none));
    EXPECT_FALSE(viewerHook(kEmpty)->methodCall(-1, none));
}

TEST_F(TPViewerSession, AViewerFreedBeforeItsWidgetIsDeletedDrawsOnALivePrinter) {
    // One viewer freed by the server right after its file was loaded (its widget's deletion comes
    // later, deferred), one whose hook the test frees and whose widget then still renders a refresh.
    const uint16_t kKept = kFreed + 1;
    start({placed(wire::ZR_CREATETPVIEWER, kFreed, kForm, kForm, QRect(10, 10, 300, 400),
                  {load(kFreed), {kFreed, wire::ZR_FREE, {}}}),
           placed(wire::ZR_CREATETPVIEWER, kKept, kForm, kForm, QRect(10, 10, 300, 400), {load(kKept)})},
          [&] { return viewerHook(kKept) && viewerHook(kKept)->viewer(); });
    EXPECT_EQ(client->session->findObjectHook(kFreed), nullptr);
    QPointer<TTPViewer> viewer = viewerHook(kKept)->viewer();
    ASSERT_TRUE(pumpUntil([&] { return viewer->pageCount() == 3; }));
    delete viewerHook(kKept);
    ASSERT_FALSE(viewer.isNull());  // its deletion is deferred
    viewer->updatePreview();        // renders on the printer the hook made
    EXPECT_EQ(viewer->pageCount(), 3);
    EXPECT_TRUE(pumpUntil([&] { return viewer.isNull(); }));
}

// The server names its print file the Windows way: the viewer finds it through the drive table
// like every other file the server names (the case of the name need not match).
TEST_F(TPViewerSession, AWindowsPathOpensTheMappedFile) {
    const uint16_t kDrive = kFreed + 2, kCase = kFreed + 3, kMissing = kFreed + 4;
    start(
        {placed(wire::ZR_CREATETPVIEWER, kDrive, kForm, kForm, QRect(10, 10, 300, 400),
                {call(kDrive, 0, {v::C("C:\\RELAT.TXT")})}),
         placed(wire::ZR_CREATETPVIEWER, kCase, kForm, kForm, QRect(10, 10, 300, 400),
                {call(kCase, 0, {v::C("c:/relat.txt")})}),
         placed(wire::ZR_CREATETPVIEWER, kMissing, kForm, kForm, QRect(10, 10, 300, 400),
                {call(kMissing, 0, {v::C("C:\\falta\\RELAT.TXT")})})},
        [&] { return viewerHook(kMissing) && viewerHook(kMissing)->viewer(); },
        "[drives]\nc=" + dir.path().toStdString() + "\n");
    EXPECT_TRUE(pumpUntil([&] { return viewerHook(kDrive)->viewer()->pageCount() == 3; }));
    EXPECT_TRUE(pumpUntil([&] { return viewerHook(kCase)->viewer()->pageCount() == 3; }));
    EXPECT_EQ(viewerHook(kDrive)->viewer()->document()->path, QStringLiteral("C:\\RELAT.TXT"));
    EXPECT_TRUE(viewerHook(kDrive)->viewer()->document()->printed);
    EXPECT_EQ(viewerHook(kMissing)->viewer()->pageCount(), 0);
    EXPECT_FALSE(viewerHook(kMissing)->viewer()->document()->printed);
}

}  // namespace
