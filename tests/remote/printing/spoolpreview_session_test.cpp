// The spool preview through a real session against the test server: made by ZR_CREATEPRINTERSPOOL
// through the component factory, its page size, orientation, zoom, text, highlight and case set by
// the server; the page drawn by the scene (pixel probes of an image of it), the report logo asked
// once a text, the buttons' codes decoded by the server's codec.
#include "previewsession.h"

#include "lib_graphicprint/lineprint.h"
#include "remote/printing/spoolpreview.h"
#include "tests/support/wirecodes.h"

#include <QComboBox>
#include <QGraphicsScene>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace formsession;
namespace f = ts::f;

constexpr uint16_t kSpool = 401;

std::string esc(int code, int part) { return std::string{'\x1b', char(code), char(part)}; }
std::string field(const std::string& text) { return esc(2, 1) + text + esc(2, 2); }

// A page: a header naming the logo, a rule, a plain line to highlight, aligned fragments.
// (A sequence's run takes the character after it: a sequence that ends a line is followed by a
// space, or it would take the line's CR.)
std::string samplePage() {
    const std::string crlf = " \r\n";
    return esc(1, 1) + crlf + field(esc(17, 1) + "logo.bmp" + esc(17, 2)) + field("Pagina 1") + crlf +
           field("Velmoran") + field("RELATORIO") + field("Data") + crlf + esc(1, 2) + crlf +  //
           "Pedido ABC e abc" + crlf +                                                         // drawn on line 7
           esc(5, 1) + crlf +                                                                  // line 8
           esc(11, 1) + "Esq" + esc(11, 2) + " " + esc(9, 1) + "Dir" + esc(9, 2) + crlf;      // line 9
}

bool asks(const ts::Message& m) { return (m.code & wire::BIT_COMMIT) != 0; }

struct SpoolSession : PreviewSession {
    void SetUp() override {
        start(form({placed(wire::ZR_CREATEPRINTERSPOOL, kSpool, kForm, kForm, QRect(10, 10, 500, 400),
                           {{kSpool, wire::ZR_PRTSPOOLSETPAGESIZE, {f::String("M"), f::Boolean(false)}},
                            {kSpool, wire::ZR_PRTSPOOLSETPORTRAIT, {f::Boolean(false)}},
                            {kSpool, wire::ZR_PRTSPOOLSETZOOM, {f::Int(6)}},
                            {kSpool, wire::ZR_PRTSPOOLSETZOOM, {f::Int(9)}},
                            {kSpool, wire::ZR_PRTSPOOLSETPAGE, {f::String(samplePage())}}})}),
              {{kSpool, wire::ZR_PRTSPOOLSETTEXTHIGHLIGHT, {f::String("abc")}},
               {kSpool, wire::ZR_PRTSPOOLSETCASESENSITIVE, {f::Boolean(false)}}},
              asks, {wire::ZR_PRTSCROLLBUTONCLICK, wire::ZR_SYNCRLTLOGO},
              [&] { return hookOf<TPrinterSpoolHook>(*client, kSpool) != nullptr; });
    }
    TPrinterSpool* spool() {
        auto* h = hookOf<TPrinterSpoolHook>(*client, kSpool);
        return h ? h->spool() : nullptr;
    }
};

QImage render(TPrinterSpool* s) {
    QImage image(s->scene()->sceneRect().size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter p(&image);
    s->scene()->render(&p, QRectF(QPointF(0, 0), image.size()), s->scene()->sceneRect());
    p.end();
    return image;
}

int count(const QImage& image, QRect r, QRgb colour) {
    int n = 0;
    r &= image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += image.pixel(x, y) == colour;
    return n;
}

TEST_F(SpoolSession, LayoutZoomAndTheTextTaken) {
    TPrinterSpool* s = spool();
    ASSERT_NE(s, nullptr);
    // "M" in landscape, then portrait; "P" ignores the orientation
    EXPECT_EQ(s->pageType(), TPrinterSpool::Medium);
    EXPECT_EQ(s->page()->rect(), QRectF(15, 15, 1176, 946));
    EXPECT_EQ(s->scene()->sceneRect(), QRectF(0, 0, 1206, 976));
    s->setPortrait(true);
    EXPECT_EQ(s->page()->rect(), QRectF(15, 15, 944, 1200));
    s->setPageSize("P", false);
    EXPECT_EQ(s->page()->rect(), QRectF(15, 15, 584, 944));
    EXPECT_EQ(s->scene()->sceneRect(), QRectF(0, 0, 614, 974));
    s->setPageSize("X", true);
    EXPECT_EQ(s->page()->rect(), QRectF(15, 15, 1560, 1200));
    // zoom index 6 from the server (9 changed nothing): 150 %, drawn at 150 %, and the box says so
    EXPECT_EQ(s->zoom(), 150);
    EXPECT_DOUBLE_EQ(s->transform().m11(), 1.5);
    EXPECT_EQ(s->strips()->zoomBox()->currentText(), "150 %");
    // the buttons move the box with them, up to their ends
    for (int i = 0; i < 4; ++i) QTest::mouseClick(s->strips()->zoomInButton(), Qt::LeftButton);
    EXPECT_EQ(s->zoom(), 200);
    EXPECT_DOUBLE_EQ(s->transform().m11(), 2.0);
    EXPECT_EQ(s->strips()->zoomBox()->currentText(), "200 %");
    emit s->strips()->zoomBox()->activated(0);
    EXPECT_EQ(s->zoom(), 25);
    QTest::mouseClick(s->strips()->zoomOutButton(), Qt::LeftButton);
    EXPECT_EQ(s->zoom(), 25);
    EXPECT_DOUBLE_EQ(s->transform().m11(), 0.25);
    // the text: lines at CR LF
    const QStringList& lines = s->page()->lines();
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines.at(4), "Pedido ABC e abc ");
    // the logo asked once for the text, with its name
    std::vector<std::string> logos;
    const auto all = t().messages();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].code == wire::ZR_SYNCRLTLOGO) logos.push_back(t().fields(int(i), "String").at(0).bytes);
    EXPECT_EQ(logos, (std::vector<std::string>{"logo.bmp"}));
}

TEST_F(SpoolSession, TextTakingTable) {
    const QString E(QChar(0x1B));
    const struct {
        QString text;
        QStringList lines;
    } cases[] = {
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\tB\rC\r\n", {"ABC"}},                                 // tab and lone CR dropped
        {E + "\x02\x01\tX", {E + "\x02\x01\tX"}},                 // the tab is the run's fourth
        {"\r\n\r\nZ", {"", "", "Z"}},                             // empty lines kept
        {QString("a") + QChar(0xFF) + "b", {"ab"}},               // 0xFF dropped
        // an ESC in a run's fourth place opens a new run, which ends: the tab after it is dropped
        {E + "\x02\x02" + E + "\x02\x01" "a\tb", {E + "\x02\x02" + E + "\x02\x01" "ab"}},
    };
    TPrinterSpoolPage page(nullptr);
    for (const auto& c : cases) {
        page.setText(c.text);
        EXPECT_EQ(page.lines(), c.lines) << c.text.toStdString();
    }
}

TEST_F(SpoolSession, PageDrawnWithRulesFragmentsAndHighlights) {
    TPrinterSpool* s = spool();
    ASSERT_NE(s, nullptr);
    s->setPageSize("P", true);
    TPrinterSpoolPage* page = s->page();
    const int G = page->lineHeight(), h = G / 2;
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0), blue = qRgb(214, 223, 247);
    QImage image = render(s);
    // the shadow and the page
    EXPECT_EQ(image.pixel(15 + 584 + 2, 15 + 300), QColor(Qt::darkGray).rgb());
    EXPECT_EQ(image.pixel(15 + 300, 15 + 944 - 5), white);
    // header rules: thick at G - h + 20 and 5G - h + 20, the last under line 6
    for (int y : {G - h + 20, 5 * G - h + 20})
        EXPECT_GT(count(image, QRect(15 + 100, 15 + y - 1, 200, 3), black), 300) << y;
    EXPECT_GT(count(image, QRect(15 + 100, 15 + 6 * G - h + 20, 200, 1), black), 150);
    // the plain line (line 7 after the header) highlighted without case: two matches
    const QRect line7(15 + 20, 15 + 7 * G + 20, 400, G);
    EXPECT_GT(count(image, line7, blue), 20);
    // the rule of line 8, the right fragment on line 9 at the right edge
    EXPECT_GT(count(image, QRect(15 + 100, 15 + 8 * G + h + 20, 200, 1), black), 150);
    const QRect right(15 + 584 - 40, 15 + 9 * G + 20, 40, G);
    EXPECT_GT(right.width() * right.height() - count(image, right, white), 5);
    // the right margin is the left one (20): right-aligned text and rules end before it, nothing
    // runs into the page's edge
    const QRect margin(15 + 584 - 20 + 4, 15 + 2, 20 - 6, 944 - 4);
    EXPECT_EQ(count(image, margin, white), margin.width() * margin.height());
    // with case sensitivity only "abc" matches; with another text nothing
    page->setCaseSensitive(true);
    const int withCase = count(render(s), line7, blue);
    EXPECT_GT(withCase, 10);
    EXPECT_LT(withCase, count(image, line7, blue));
    page->setHighlight("xyz");
    EXPECT_EQ(count(render(s), line7, blue), 0);
}

TEST_F(SpoolSession, ButtonsSendTheirCodes) {
    TPrinterSpool* s = spool();
    ASSERT_NE(s, nullptr);
    QPushButton* maximize = s->strips()->button(TPreviewStrips::Maximize);
    EXPECT_EQ(maximize->toolTip(), "Maximizar");
    EXPECT_TRUE(waits(hook, [&] { QTest::mouseClick(maximize, Qt::LeftButton); }));
    EXPECT_EQ(maximize->toolTip(), "Minimizar");
    EXPECT_TRUE(waits(hook, [&] { QTest::mouseClick(s->strips()->button(TPreviewStrips::GoToPage), Qt::LeftButton); }));
    EXPECT_EQ(sentInts(t(), wire::ZR_PRTSCROLLBUTONCLICK, kSpool), (std::vector<int64_t>{1, 4}));
    EXPECT_EQ(s->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(s->viewport()->cursor().hotSpot(), QPoint(1, 1));
}

} // namespace
