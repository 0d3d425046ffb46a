// The OLE container through a real session against the test server: made by ZR_CREATEOLECONTAINER
// through the component factory on a form, pictures opened by their last suffix in any case (one
// with two dots among them) shown and answered true, an unreadable picture, documents and a name
// without a dot answered false, the verb and in-place messages changing nothing, and a double click
// reported once asked. Answers are decoded by the server's own codec.
#include "peripherysession.h"

#include "remote/controls/olecontainer.h"
#include "remote/controls/registration.h"
#include "tests/support/wirecodes.h"

#include <QImage>
#include <QLabel>
#include <QTest>

#include <fstream>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_ole_session_test {

namespace {

namespace f = ts::f;
using namespace formsession;
using periphery::Pack;

constexpr uint16_t kOle = 240;

ts::Message open(const std::string& path) {
    return {kOle, wire::ZR_OLEOPENFROMFILE, {f::String(path), f::Boolean(true), f::Boolean(false)}};
}

TEST(OleContainerSession, PicturesShownByTheirLastSuffixDocumentsAnsweredFalse) {
    PERIPHERY_NEEDS_DISPLAY();
    periphery::TempDir files;
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(files / "foto.PNG"), "PNG"));
    QImage blue(20, 10, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString(files / "foto.antiga.jpg"), "JPG"));
    ASSERT_TRUE(red.save(QString::fromStdString(files / "icone.Bmp"), "BMP"));
    std::ofstream(files / "quebrada.jpeg") << "not a picture at all";
    std::ofstream(files / "contrato.docx") << "PK document";
    std::ofstream(files / "LEIAME") << "text";

    struct Step {
        Pack pack;
        bool answer;
        QSize shown;  // the label's picture afterwards; empty: the label hidden
    };
    const std::vector<Step> steps = {
        {{open(files / "foto.PNG")}, true, {40, 30}},
        {{open(files / "foto.antiga.jpg")}, true, {20, 10}}, // two dots: the last suffix decides
        {{open(files / "quebrada.jpeg")}, false, {20, 10}},  // unreadable: nothing new shown
        {{open(files / "sumiu.png")}, false, {20, 10}},      // missing
        {{open(files / "contrato.docx")}, false, {}},        // a document hides the picture
        {{open(files / "LEIAME")}, false, {}},
        {{{kOle, wire::ZR_OLEDOVERDDEFAULT, {}},
          {kOle, wire::ZR_OLEALLOWINPLACE, {f::Boolean(true)}},
          {kOle, wire::ZR_HASSRVDBLCLICK, {f::Boolean(true)}},
          open(files / "icone.Bmp")},
         true,
         {40, 30}},
    };
    std::vector<Pack> packs;
    for (const Step& s : steps) packs.push_back(s.pack);
    periphery::SteppedServer server(
        form({control(wire::ZR_CREATEOLECONTAINER, kOle, 0, {}, 200), periphery::nextButton()}), packs, kOle);
    SessionClient client(server.port());
    registerControlHooks();
    TWindowHook* hook = activeForm(client, [&] {
        auto* h = hookOf<TOleContainerHook>(client, kOle);
        return h && h->container();
    });
    ASSERT_NE(hook, nullptr);
    TOleContainer* ole = hookOf<TOleContainerHook>(client, kOle)->container();
    EXPECT_EQ(ole->frameStyle(), QFrame::Panel | QFrame::Plain);
    EXPECT_EQ(ole->palette().color(ole->backgroundRole()), ole->palette().color(QPalette::Button));
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(server.reached(int(i) + 1)) << server.server.wait(1s).text();
        const std::vector<int64_t> sent = periphery::answers(server.transcript(), kOle, "Boolean");
        ASSERT_EQ(sent.size(), i + 1);
        EXPECT_EQ(sent.back() != 0, steps[i].answer);
        QLabel* label = ole->pictureLabel();
        if (steps[i].shown.isEmpty()) {
            EXPECT_TRUE(!label || !label->isVisible());
        } else {
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->isVisible());
            EXPECT_EQ(label->pixmap().size(), steps[i].shown);
        }
        if (i + 1 < steps.size()) server.next(client);
    }
    ASSERT_TRUE(settled(hook));
    // the double click goes to the server once it asked for it
    QTest::mouseDClick(ole, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(pumpUntil([&] { return server.transcript().count(wire::ZR_DBLCLICK, kOle) == 1; }));
    closeForm(hook, client, server.server);
}

} // namespace

}  // namespace controls_ole_session_test
