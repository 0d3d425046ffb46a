// The page view through a real session against the test server: made by ZR_CREATEPAGEVIEW through
// the component factory, given its fonts, images, page size, page stream, zoom and highlight by the
// server; the highlight counts it answers, its navigation and maximize clicks, its left and right
// clicks and its focus report decoded by the server's codec; the page drawn on its widget.
#include "previewsession.h"

#include "remote/printing/pageview.h"
#include "tests/support/pagestream.h"
#include "tests/support/wirecodes.h"

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace formsession;
namespace f = ts::f;
using pagestream::Stream;

constexpr uint16_t kView = 401, kOther = 402;

// Three pages; the highlighted word only on the second, twice; an image on the first.
std::string threePages() {
    return Stream()
        .pageStart()
        .font(0)
        .text(40, 40, "Pedido 7")
        .image(0, 200, 40, 96, 96)
        .pageStart()
        .text(400, 40, "banana")
        .pageStart()
        .text(600, 40, "fim")
        .bytes();
}

std::vector<ts::Message> viewSetup() {
    return {{kView, wire::ZR_HASSRVCLICK, {f::Boolean(true)}},
            {kView, wire::ZR_HASSRVMOUSEDOWN, {f::Boolean(true)}},
            {kView, wire::ZR_PAGEVIEWPAGESIZE, {f::Coords(1632), f::Coords(2112)}},
            {kView, wire::ZR_PAGEVIEWFONTS, {f::BinaryBuffer(pagestream::fontRecord("DejaVu Sans", 24))}},
            {kView, wire::ZR_PAGEVIEWBMPS, {f::BinaryBuffer(pagestream::imageRecord("critical.bmp"))}},
            {kView, wire::ZR_PAGEVIEWPRINT, {f::BinaryBuffer(threePages())}},
            {kView, wire::ZR_PAGEVIEWZOOM, {f::Int(110)}},
            {kView, wire::ZR_SETHIGHLIGHT, {f::String("ana")}},
            {kView, wire::ZR_GETNUMHIGHLIGHTS, {}}};
}

bool asks(const ts::Message& m) { return (m.code & wire::BIT_COMMIT) || m.code == wire::ZR_GETNUMHIGHLIGHTS; }

struct PageViewSession : PreviewSession {
    void SetUp() override {
        start(form({placed(wire::ZR_CREATEPAGEVIEW, kView, kForm, kForm, QRect(10, 10, 500, 400)),
                    placed(wire::ZR_CREATEPAGEVIEW, kOther, kForm, kForm, QRect(520, 10, 200, 200))}),
              viewSetup(), asks, {wire::ZR_PRTSCROLLBUTONCLICK, wire::ZR_CLICK, wire::ZR_MOUSEDOWN},
              [&] { return hookOf<TPageViewHook>(*client, kView) != nullptr; });
    }
    TPageView* view() {
        auto* h = hookOf<TPageViewHook>(*client, kView);
        return h ? h->view() : nullptr;
    }
};

int countColour(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == colour;
    return n;
}

TEST_F(PageViewSession, ServerSetsUpThePageAndAsksForTheCounts) {
    TPageView* v = view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::string(v->metaObject()->className()), "TPageView");
    TPageViewShape* shape = v->shape();
    // 192 units an inch at the screen's dpi, then the server's 110 %
    const int dpiX = shape->logicalDpiX(), dpiY = shape->logicalDpiY();
    EXPECT_EQ(shape->pageSize(), QSize(1632 * dpiX / 192, 2112 * dpiY / 192));
    EXPECT_EQ(shape->size(), QSize(1632 * dpiX / 192 * 110 / 100, 2112 * dpiY / 192 * 110 / 100));
    EXPECT_EQ(shape->zoom(), 110);
    EXPECT_EQ(v->zoomBox()->currentText(), "125 %");
    EXPECT_EQ(v->highlight(), "ana");
    // the counts, one decimal string a page: the last of the set-up's answers (the page messages
    // are answered empty)
    int answer = -1;
    for (int i = t().find(wire::ZR_RETURN, kView); i >= 0; i = t().find(wire::ZR_RETURN, kView, i + 1))
        answer = i;
    ASSERT_GE(answer, 0);
    EXPECT_EQ(t().fields(answer, "StringArray").at(0), f::StringArray({"0", "2", "0"}));
    // the page: white, outlined, its texts and image in ink, the matches on yellow
    const QImage page = shape->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(page.pixel(page.width() / 2, page.height() - 10), qRgb(255, 255, 255));
    EXPECT_EQ(page.pixel(0, page.height() / 2), qRgb(0, 0, 0));
    EXPECT_GT(countColour(page, qRgb(255, 255, 0)), 30);
    int red = 0;  // the image of the table: the built-in "critical.bmp"
    for (int y = 0; y < page.height() / 4; ++y)
        for (int x = 0; x < page.width() / 4; ++x) red += qRed(page.pixel(x, y)) > 150 && qGreen(page.pixel(x, y)) < 90;
    EXPECT_GT(red, 50);
    EXPECT_GT(page.width() * page.height() - countColour(page, qRgb(255, 255, 255)) - countColour(page, qRgb(255, 255, 0)),
              200);
    // the layout: scroll bars always, grey around the page, the magnifier over it
    EXPECT_EQ(v->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(v->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(v->viewport()->cursor().hotSpot(), QPoint(1, 1));
    EXPECT_EQ(v->viewport()->cursor().bitmap().size(), QSize(16, 16));
}

TEST_F(PageViewSession, ZoomControlsStayWithinTheirLimitsAndTellTheServerNothing) {
    TPageView* v = view();
    ASSERT_NE(v, nullptr);
    TPageViewShape* shape = v->shape();
    const QSize full = shape->pageSize();
    const int before = int(t().messages().size());
    const struct {
        const char* action;
        int zoom;
        const char* item;
    } steps[] = {{"in", 135, "150 %"}, {"box 7", 200, "200 %"}, {"in", 200, "200 %"}, {"box 0", 25, "25 %"},
                 {"out", 25, "25 %"},  {"in", 50, "50 %"},      {"out", 25, "25 %"}};
    // 110 first: 110 + 25
    for (const auto& s : steps) {
        SCOPED_TRACE(s.action);
        const std::string a = s.action;
        if (a == "in") QTest::mouseClick(v->zoomInButton(), Qt::LeftButton);
        else if (a == "out") QTest::mouseClick(v->zoomOutButton(), Qt::LeftButton);
        else emit v->zoomBox()->activated(a.back() - '0');
        EXPECT_EQ(shape->zoom(), s.zoom);
        EXPECT_EQ(v->zoomBox()->currentText(), s.item);
        EXPECT_EQ(shape->size(), QSize(full.width() * s.zoom / 100, full.height() * s.zoom / 100));
    }
    // below 25 % the box shows no item
    v->setZoom(10);
    EXPECT_EQ(v->zoomBox()->currentIndex(), -1);
    EXPECT_TRUE(settled(hook));
    EXPECT_EQ(int(t().messages().size()), before);
    EXPECT_EQ(v->zoomInButton()->toolTip(), "Ampliar (+)");
    EXPECT_EQ(v->zoomOutButton()->toolTip(), "Reduzir (-)");
    EXPECT_EQ(v->zoomInButton()->focusPolicy(), Qt::NoFocus);
}

TEST_F(PageViewSession, ButtonsSendTheirCodesAndMaximizeToggles) {
    TPageView* v = view();
    ASSERT_NE(v, nullptr);
    QPushButton* maximize = v->button(TPageView::Maximize);
    ASSERT_NE(maximize, nullptr);
    EXPECT_EQ(maximize->toolTip(), "Maximizar");
    EXPECT_EQ(maximize->property("image").toString(), "spoolmaximize.bmp");
    EXPECT_FALSE(maximize->icon().isNull());
    EXPECT_EQ(maximize->size(), QSize(17, 17));
    EXPECT_TRUE(waits(hook, [&] { QTest::mouseClick(maximize, Qt::LeftButton); }));
    EXPECT_TRUE(v->isMaximized());
    EXPECT_EQ(maximize->toolTip(), "Minimizar");
    EXPECT_EQ(maximize->property("image").toString(), "spoolminimize.bmp");
    const struct {
        TPageView::Button button;
        const char* tip;
    } pages[] = {{TPageView::NextPage, "Próxima página"}, {TPageView::PreviousPage, "Página anterior"},
                 {TPageView::GoToPage, "Ir para página"}};
    for (const auto& p : pages) {
        EXPECT_EQ(v->button(p.button)->toolTip(), QString::fromUtf8(p.tip));
        EXPECT_TRUE(waits(hook, [&] { QTest::mouseClick(v->button(p.button), Qt::LeftButton); })) << p.tip;
    }
    EXPECT_TRUE(waits(hook, [&] { QTest::mouseClick(maximize, Qt::LeftButton); }));
    EXPECT_FALSE(v->isMaximized());
    EXPECT_EQ(maximize->toolTip(), "Maximizar");
    EXPECT_EQ(sentInts(t(), wire::ZR_PRTSCROLLBUTONCLICK, kView), (std::vector<int64_t>{1, 2, 3, 4, 1}));
}

TEST_F(PageViewSession, ClicksAndFocusAreReported) {
    TPageView* v = view();
    ASSERT_NE(v, nullptr);
    QWidget* page = v->shape();
    EXPECT_TRUE(waits(hook, [&] { QTest::mousePress(page, Qt::LeftButton, {}, QPoint(20, 20)); }));
    QTest::mouseRelease(page, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(settled(hook));
    EXPECT_EQ(t().count(wire::ZR_CLICK, kView), 1);
    QSignalSpy right(v, &TPageView::rclicked);
    QTest::mousePress(page, Qt::RightButton, {}, QPoint(30, 40));
    QTest::mouseRelease(page, Qt::RightButton, {}, QPoint(30, 40));
    ASSERT_TRUE(
        pumpUntil([&] { return t().count(wire::ZR_MOUSEDOWN, kView) == 1 && hook->blockCount() == 0; }));
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(t().fields(t().find(wire::ZR_MOUSEDOWN, kView), "Int Int"),
              (std::vector<ts::Field>{f::Int(right.at(0).at(0).toInt()), f::Int(right.at(0).at(1).toInt())}));
    // the focus moves by the keyboard from the other view to this one and back: both reported, the
    // window tells the server
    TPageView* other = hookOf<TPageViewHook>(*client, kOther)->view();
    ASSERT_TRUE(focusOn(other, hook));
    QSignalSpy focus(v, &TPageView::onFocusChanged);
    const int before = t().count(wire::ZR_FOCUSCHANGED, kForm);
    ASSERT_TRUE(focusOn(v, hook));
    ASSERT_TRUE(pumpUntil(
        [&] { return t().count(wire::ZR_FOCUSCHANGED, kForm) > before && hook->blockCount() == 0; }));
    int last = -1;
    for (int i = t().find(wire::ZR_FOCUSCHANGED, kForm); i >= 0;
         i = t().find(wire::ZR_FOCUSCHANGED, kForm, i + 1))
        last = i;
    const auto fields = t().fields(last, "HandleC HandleC Char");
    EXPECT_EQ(fields.at(0), f::HandleC(kOther));
    EXPECT_EQ(fields.at(1), f::HandleC(kView));
    ASSERT_TRUE(focusOn(other, hook));
    ASSERT_EQ(focus.count(), 2);
    EXPECT_EQ(focus.at(0).at(0).value<zrboolean>(), true);
    EXPECT_EQ(focus.at(0).at(1).value<TFocusEventReason>(), FocusTab);
    EXPECT_EQ(focus.at(1).at(0).value<zrboolean>(), false);
}

} // namespace
