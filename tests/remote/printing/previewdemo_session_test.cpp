// The demonstration's print previews through a real session against the test server: the button
// "Visualizar..." on the folder's first page makes the server open a dialog whose spool preview and
// page view come through the component factory, filled with the sample report page and the sample
// graphic page; the dialog's close ends it and answers the click.
#include "demosession.h"

#include "remote/printing/pageview.h"
#include "remote/printing/registration.h"
#include "remote/printing/spoolpreview.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace d = ts::demo;

TEST(PreviewDemo, TheButtonOpensBothPreviewsFilled) {
    registerPrintingHooks();
    DemoSession demo(false);
    SessionClient& client = *demo.client;
    auto button = [&] {
        auto* h = qobject_cast<TObjectHook*>(client.session->findObjectHook(d::kPreviewButton));
        return h ? qobject_cast<QAbstractButton*>(h->widget()) : nullptr;
    };
    ASSERT_TRUE(demo.formShown([&] { return button() != nullptr; })) << demo.server->wait(1s).text();
    EXPECT_EQ(button()->text(), QStringLiteral("Visualizar..."));
    button()->click();
    // both made by the factory from their codes; the page view's set-up arrives pack by pack
    TPrinterSpool* spool = nullptr;
    TPageView* view = nullptr;
    TModalDialogHook* dialog = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        auto* s = hookOf<TPrinterSpoolHook>(client, d::kPreviewSpool);
        auto* v = hookOf<TPageViewHook>(client, d::kPreviewPage);
        dialog = hookOf<TModalDialogHook>(client, d::kPreviewForm);
        spool = s ? s->spool() : nullptr;
        view = v ? v->view() : nullptr;
        return spool && view && dialog && dialog->dialog()->isVisible() && view->shape()->zoom() == 50 &&
               dialog->blockCount() == 0;
    })) << demo.server->wait(1s).text();
    EXPECT_EQ(std::string(spool->metaObject()->className()), "TPrinterSpool");
    EXPECT_EQ(std::string(view->metaObject()->className()), "TPageView");
    EXPECT_TRUE(spool->isVisible() && view->isVisible());
    EXPECT_TRUE(dialog->dialog()->isAncestorOf(spool));
    EXPECT_TRUE(dialog->dialog()->isAncestorOf(view));
    // the report page's rows taken as lines, portrait "P"
    const QStringList& lines = spool->page()->lines();
    for (const char* row : d::kPreviewReportRows) EXPECT_TRUE(lines.contains(QString::fromLatin1(row))) << row;
    EXPECT_EQ(spool->page()->rect(), QRectF(15, 15, 584, 944));
    // the graphic page: letter size at the screen's dpi, half size, drawn with ink on white
    TPageViewShape* shape = view->shape();
    EXPECT_EQ(shape->pageSize(), QSize(1632 * shape->logicalDpiX() / 192, 2112 * shape->logicalDpiY() / 192));
    const QImage page = shape->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int ink = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) ink += page.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_GT(ink, 300);
    // "Nota de pedidos": the table's rules lie between its rows. A rule is a pixel row with an
    // unbroken dark run of 40 % of the page's width (the page's own border left out); the pixel
    // rows just above and below each rule hold no text ink.
    const int left = 2, right = page.width() - 3;
    auto darkIn = [&](int y, int* run) {
        int n = 0, current = 0;
        *run = 0;
        for (int x = left; x <= right; ++x) {
            const bool dark = qGray(page.pixel(x, y)) < 128;
            n += dark;
            current = dark ? current + 1 : 0;
            *run = std::max(*run, current);
        }
        return n;
    };
    std::vector<int> rules;
    for (int y = 2; y < page.height() - 2; ++y) {
        int run = 0;
        darkIn(y, &run);
        if (run > page.width() * 4 / 10) rules.push_back(y);
    }
    ASSERT_GE(rules.size(), std::size(d::kPreviewReportRows) + 1);  // the frame's top and bottom, the rules between
    for (int y : rules) {
        int run = 0;
        if (std::find(rules.begin(), rules.end(), y - 1) == rules.end())
            EXPECT_LE(darkIn(y - 1, &run), 2) << "text ink just above the rule at " << y;  // the frame's sides
        if (std::find(rules.begin(), rules.end(), y + 1) == rules.end())
            EXPECT_LE(darkIn(y + 1, &run), 2) << "text ink just below the rule at " << y;
    }
    // the close request ends the dialog; its end answers the click
    dialog->dialog()->close();
    ASSERT_TRUE(pumpUntil([&] { return client.ended() || !hookOf<TModalDialogHook>(client, d::kPreviewForm); }));
    ASSERT_FALSE(client.ended()) << demo.server->wait(1s).text();
    ASSERT_TRUE(pumpUntil([&] { return demo.hook->blockCount() == 0; }));
    // The form takes input again once the dialog has gone from the application's dialog stack,
    // which comes after its hook has gone: a close before that is the blocked form's, refused.
    ASSERT_TRUE(pumpUntil([&] { return !application()->isWidgetBlocked(demo.window); }));
    demo.window->close();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    ts::Result r = demo.server->wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

}  // namespace
