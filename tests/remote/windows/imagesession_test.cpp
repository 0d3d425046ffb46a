// The image and link controls through a real session against the test server, each made by its
// create code through the component factory: a bitmap's clicks and double clicks, image-button
// clicks (by mouse and by shortcut; none while a clipboard action takes them), the paste action on
// the focused edit field (once per click, and the field sends the single paste), an H-button's
// clicks (mouse, Return), the tool box's group changes (waiting for the server's answer) with the
// server's own selection and removal, and the multi-button's numbers. What the client sends is
// decoded by the test server's codec.
#include "sessiontest.h"

#include "remote/entry/registration.h"
#include "remote/entry/tget.h"
#include "remote/windows/hbutton.h"
#include "remote/windows/menuhooks.h"
#include "remote/windows/multibtn.h"
#include "remote/windows/popupmenu.h"
#include "remote/windows/tbitmap.h"
#include "remote/windows/tbtnbmp.h"
#include "remote/windows/windowhook.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <atomic>

namespace {

namespace f = ts::f;
namespace v = ts::v;

constexpr uint16_t kForm = 100;
constexpr uint16_t kBitmap = 201, kOpen = 210, kPaste = 211, kMenuButton = 212, kField = 220, kLink = 230;
constexpr uint16_t kStyled = 213;
constexpr uint16_t kToolBox = 240, kPageA = 241, kPageB = 242, kMulti = 250, kPopup = 260, kPopupItem = 261;

constexpr uint16_t kCreateForm = 0x002E, kSetStyle = 0x00F1, kSetText = 0x00F2, kShow = 0x00F7;
constexpr uint16_t kFormActivate = 0x8062;
constexpr uint16_t kSetParentWindow = 0x00E9, kSetBounds = 0x00C6, kSetBmpName = 0x00C2;
constexpr uint16_t kHasSrvClick = 0x0085, kHasSrvDblClick = 0x0086, kClick = 0x8021, kDblClick = 0x8052;
constexpr uint16_t kCreateBmp = 0x0025, kCreateBtnBmp = 0x0027, kCreateHButton = 0x036F, kCreateToolBox = 0x037B;
constexpr uint16_t kCreateMultiBtn = 0x03CB, kCreateGet = 0x002F, kSetPicture = 0x00EB, kUpdateClientValue = 0x0135;
constexpr uint16_t kUpdateGetServerValue = 0x0208, kSetDflAction = 0x00D3, kSetProperty = 0x0406;
constexpr uint16_t kTbAddGroup = 0x037C, kTbRemoveGroup = 0x037D, kTbSetCurrent = 0x037E, kTbChange = 0x837F;
constexpr uint16_t kMbAddButton = 0x03CC, kMbSetTitle = 0x03CE, kMbClicked = 0x03D2, kMbSetImage = 0x03CD;
constexpr uint16_t kCreatePopup = 0x0041, kCreatePopupItem = 0x0038, kMenuAddItem = 0x0097, kSetAction = 0x00BD;
constexpr uint16_t kButtonSetPopup = 0x0230, kSetStyle2 = 0x03DE, kNoText = 0x0493;
constexpr int32_t kFormStyle = 0x00CB0000;

using Pack = std::vector<ts::Message>;

void create(Pack& p, uint16_t code, uint16_t id, int x, int y, int w, int h) {
    p.push_back({1, code, {f::HandleC(id), f::HandleC(kForm)}});
    p.push_back({id, kSetParentWindow, {f::HandleC(kForm)}});
    p.push_back({id, kSetBounds, {f::Boolean(false), f::Coords(x), f::Coords(y), f::Coords(w), f::Coords(h)}});
}

Pack imageForm() {
    Pack p{{1, kCreateForm, {f::HandleC(kForm), f::HandleC(1)}},
           {kForm, kSetStyle, {f::Int(kFormStyle)}},
           {kForm, kSetText, {f::String("Imagens")}}};
    create(p, kCreateBmp, kBitmap, 10, 10, 64, 48);
    p.push_back({kBitmap, kSetBmpName, {f::String("information.bmp")}});
    p.push_back({kBitmap, kHasSrvClick, {f::Boolean(true)}});
    p.push_back({kBitmap, kHasSrvDblClick, {f::Boolean(true)}});
    create(p, kCreateBtnBmp, kOpen, 90, 10, 60, 40);
    p.push_back({kOpen, kSetBmpName, {f::String("question.bmp")}});
    p.push_back({kOpen, kSetText, {f::String("&Abrir")}});
    p.push_back({kOpen, kHasSrvClick, {f::Boolean(true)}});
    create(p, kCreateBtnBmp, kPaste, 160, 10, 40, 40);
    p.push_back({kPaste, kSetBmpName, {f::String("warning.bmp")}});
    p.push_back({kPaste, kHasSrvClick, {f::Boolean(true)}});
    // twice: the button must still paste once per click
    p.push_back({kPaste, kSetDflAction, {f::String("PASTE")}});
    p.push_back({kPaste, kSetDflAction, {f::String("PASTE")}});
    p.push_back({kPaste, kSetDflAction, {f::String("paste")}});  // not a name: the action stays
    create(p, kCreatePopup, kPopup, 0, 0, 0, 0);
    create(p, kCreatePopupItem, kPopupItem, 0, 0, 0, 0);
    p.push_back({kPopupItem, kSetText, {f::String("&Copiar")}});
    p.push_back({kPopupItem, kSetAction, {}});
    p.push_back({kPopup, kMenuAddItem, {f::HandleC(kPopupItem)}});
    create(p, kCreateBtnBmp, kMenuButton, 210, 10, 40, 40);
    p.push_back({kMenuButton, kButtonSetPopup, {f::HandleC(kPopup), f::Int(2), f::Boolean(true)}});
    // outside the Windows styles: the tool bar background becomes the transparent border, and a
    // caption needs the caption bit
    create(p, kCreateBtnBmp, kStyled, 260, 180, 48, 40);
    p.push_back({kStyled, kSetStyle2, {f::Int(5)}});
    p.push_back({kStyled, kSetBmpName, {f::String("FUNDOBOTOESTOOLBAR_MDI.BMP")}});
    p.push_back({kStyled, kSetBmpName, {f::String("question.bmp")}});
    p.push_back({kStyled, kSetText, {f::String("Novo")}});
    p.push_back({kStyled, kNoText, {f::Boolean(false)}});
    p.push_back({kStyled, kSetText, {f::String("Outro")}});
    create(p, kCreateGet, kField, 10, 70, 160, 24);
    p.push_back({kField, kSetPicture, {f::String("")}});
    p.push_back({kField, kUpdateClientValue, {f::Value(v::C(std::string(10, ' ')))}});
    create(p, kCreateHButton, kLink, 10, 100, 120, 24);
    p.push_back({kLink, kSetText, {f::String("&Detalhes")}});
    p.push_back({kLink, kHasSrvClick, {f::Boolean(true)}});
    p.push_back({kLink, kSetProperty, {f::String("text_align"), f::Variant(v::N(36.7))}});
    // the tool box: its pages are two H-buttons; the first has the bitmap's picture, the second
    // names a control that is no bitmap
    create(p, kCreateHButton, kPageA, 0, 0, 100, 20);
    p.push_back({kPageA, kSetText, {f::String("A")}});
    create(p, kCreateHButton, kPageB, 0, 0, 100, 20);
    p.push_back({kPageB, kSetText, {f::String("B")}});
    create(p, kCreateToolBox, kToolBox, 260, 10, 200, 160);
    p.push_back({kToolBox, kTbAddGroup, {f::HandleC(kPageA), f::String("Grupo A"), f::HandleC(kBitmap)}});
    p.push_back({kToolBox, kTbAddGroup, {f::HandleC(kPageB), f::String("Grupo B"), f::HandleC(kLink)}});
    p.push_back({kToolBox, kTbAddGroup, {f::HandleC(999), f::String("Nada"), f::HandleC(0)}});  // no such page
    p.push_back({kToolBox, kTbAddGroup, {f::HandleC(kForm), f::String("Janela"), f::HandleC(0)}});  // holds the box
    create(p, kCreateMultiBtn, kMulti, 10, 180, 400, 80);
    p.push_back({kMulti, kMbSetTitle, {f::String("A\xE7\xF5""es"), f::Int(2)}});
    p.push_back({kMulti, kMbSetImage, {f::String("question.bmp")}});  // not this hook's: nothing
    for (const char* caption : {"Incluir", "Alterar", "Excluir"}) p.push_back({kMulti, kMbAddButton, {f::String(caption)}});
    for (uint16_t id : {kBitmap, kOpen, kPaste, kMenuButton, kStyled, kField, kLink, kToolBox, kMulti}) p.push_back({id, kShow, {}});
    p.push_back({kForm, kShow, {}});
    p.push_back({kForm, kFormActivate, {}});
    return p;
}

TWindowHook* formHook(SessionClient& c) { return qobject_cast<TWindowHook*>(c.session->mainHook()); }

// The int field of each message with this code and id, in order.
std::vector<int64_t> numbers(const Transcript& t, uint16_t code, uint16_t id) {
    std::vector<int64_t> out;
    for (int i = t.find(code, id); i >= 0; i = t.find(code, id, i + 1)) out.push_back(t.fields(i, "Int").at(0).integer);
    return out;
}

TEST(ImageSession, ImageAndLinkControlsReportToTheServer) {
    Responder responder;
    std::atomic<bool> answerGroupsLate{false};
    ts::Server server(responder.script(imageForm(), [&](ts::Session& s, const ts::Message& m, bool& done) {
        if (m.code == kMbClicked) {  // waits without the commit bit: answered here
            s.sendPack({{m.objectId, ts::kReturn, {}}});
            return true;
        }
        if (m.code == kTbChange && answerGroupsLate) {
            // the user opened "Grupo B": the server opens "Grupo A" again, drops "Grupo B" and
            // answers only after a while (the window waits)
            answerGroupsLate = false;
            std::this_thread::sleep_for(300ms);
            s.sendPack({{kToolBox, kTbSetCurrent, {f::HandleC(kPageA)}},
                        {kToolBox, kTbRemoveGroup, {f::HandleC(kPageB)}},
                        {kToolBox, kTbRemoveGroup, {f::HandleC(998)}},
                        {m.objectId, ts::kReturn, {}}});
            return true;
        }
        return endFormOnClose(s, m, done, kForm);
    }));
    server.start();
    SessionClient client(server.port());
    registerEntryHooks();
    Transcript& t = responder.transcript;
    ASSERT_TRUE(pumpUntil([&] { return client.ended() || formHook(client) && hookOf<TMultiBtnHook>(client, kMulti) &&
                                       hookOf<TMultiBtnHook>(client, kMulti)->multiButton() &&
                                       formHook(client)->widget()->isVisible(); }))
        << server.wait(1s).text();
    ASSERT_FALSE(client.ended()) << server.wait(1s).text();
    TWindowHook* hook = formHook(client);
    QWidget* window = hook->widget();
    window->activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return window->isActiveWindow() && hook->blockCount() == 0; }));
    auto idle = [&] { return pumpUntil([&] { return hook->blockCount() == 0; }); };

    // ---- the bitmap: its picture, clicks and double clicks ----
    TBitmap* bitmap = hookOf<TBitmapHook>(client, kBitmap)->bitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_FALSE(bitmap->pixmap().isNull());
    EXPECT_FALSE(hookOf<TBitmapHook>(client, kBitmap)->takesFocus());
    QTest::mouseClick(bitmap, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(pumpUntil([&] { return t.count(kClick, kBitmap) == 1; }));
    ASSERT_TRUE(idle());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), bitmap->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bitmap, &dbl);
    ASSERT_TRUE(pumpUntil([&] { return t.count(kDblClick, kBitmap) == 1; }));
    ASSERT_TRUE(idle());

    // ---- the image button: mouse and shortcut clicks ----
    TBtnBmp* open = hookOf<TBtnbmpHook>(client, kOpen)->button();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "&Abrir");
    EXPECT_FALSE(open->icon().isNull());
    EXPECT_EQ(open->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return t.count(kClick, kOpen) == 1; }));
    ASSERT_TRUE(idle());
    QTest::keyClick(window, Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(pumpUntil([&] { return t.count(kClick, kOpen) == 2; }));
    EXPECT_FALSE(open->isDown());
    ASSERT_TRUE(idle());

    // ---- the popup menu of an image button: right-to-left, translucent, no top band ----
    TBtnBmp* menuButton = hookOf<TBtnbmpHook>(client, kMenuButton)->button();
    TMenu* popup = hookOf<TMenuPopupHook>(client, kPopup)->popup();
    ASSERT_TRUE(menuButton && popup);
    EXPECT_EQ(menuButton->menu(), popup);
    EXPECT_EQ(menuButton->layoutDirection(), Qt::RightToLeft);
    EXPECT_TRUE(popup->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(int(popup->windowFlags() & Qt::WindowFlags(0x0A00)), 0x0A00);
    EXPECT_FALSE(popup->property("topFrame").isValid());

    // ---- an image button under another style ----
    TBtnBmp* styled = hookOf<TBtnbmpHook>(client, kStyled)->button();
    ASSERT_NE(styled, nullptr);
    EXPECT_TRUE(styled->flags() & TBtnBmp::HasBackground);
    EXPECT_EQ(styled->backgroundName(), "TRANSPARENTBORDER_MDI.PNG");
    EXPECT_EQ(styled->font().family(), "Arial");
    EXPECT_EQ(styled->font().pointSize(), 7);
    EXPECT_FALSE(styled->icon().isNull());  // not on a tool bar: the plain icon
    EXPECT_EQ(styled->text(), "Novo");

    // ---- paste into the focused field: once per click, no click report ----
    TGet* field = window->findChildren<TGet*>().value(0);
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(pumpUntil([&] { return field->hasFocus() && hook->blockCount() == 0; }));
    field->setCursorPosition(0);
    QApplication::clipboard()->setText(QStringLiteral("XY"));
    TBtnBmp* paste = hookOf<TBtnbmpHook>(client, kPaste)->button();
    EXPECT_EQ(hookOf<TBtnbmpHook>(client, kPaste)->clipboardAction(), TBtnbmpHook::Paste);
    QTest::mouseClick(paste, Qt::LeftButton);
    pumpFor(100ms);
    EXPECT_EQ(field->text().trimmed(), "XY");
    EXPECT_TRUE(field->hasFocus());
    // the field's value goes when it is left: the single paste
    TMultiBtn* multi = hookOf<TMultiBtnHook>(client, kMulti)->multiButton();
    THButton* link = hookOf<THButtonHook>(client, kLink)->button();
    link->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(pumpUntil([&] { return t.count(kUpdateGetServerValue, kField) == 1; }));
    const int sent = t.find(kUpdateGetServerValue, kField);
    EXPECT_EQ(t.fields(sent, "Value").at(0).variant.text, "XY" + std::string(8, ' '));
    EXPECT_EQ(t.count(kClick, kPaste), 0);
    ASSERT_TRUE(idle());

    // ---- the H-button: its alignment, mouse click and one click per Return ----
    EXPECT_EQ(link->textAlign(), 36);
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return t.count(kClick, kLink) == 1; }));
    ASSERT_TRUE(idle());
    ASSERT_TRUE(pumpUntil([&] { return link->hasFocus(); }));
    for (int n = 2; n <= 3; ++n) {
        QTest::keyClick(link, Qt::Key_Return);
        ASSERT_TRUE(pumpUntil([&] { return t.count(kClick, kLink) == n; }));
        ASSERT_TRUE(idle());
    }
    pumpFor(50ms);
    EXPECT_EQ(t.count(kClick, kLink), 3);

    // ---- the tool box: two groups (the second without icon); the user opens "Grupo B" ----
    TToolBox* box = hookOf<TToolBoxHook>(client, kToolBox)->toolBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "Grupo A");
    EXPECT_FALSE(box->itemIcon(0).isNull());
    EXPECT_TRUE(box->itemIcon(1).isNull());
    EXPECT_EQ(box->widget(0), hookOf<THButtonHook>(client, kPageA)->widget());
    // the first group opened as it was added: reported as group 1
    ASSERT_TRUE(pumpUntil([&] { return numbers(t, kTbChange, kToolBox).size() == 1; }));
    EXPECT_EQ(numbers(t, kTbChange, kToolBox), std::vector<int64_t>{1});
    answerGroupsLate = true;
    box->setCurrentIndex(1);  // as a click on the group's title does
    ASSERT_TRUE(pumpUntil([&] { return numbers(t, kTbChange, kToolBox).size() == 2; }));
    EXPECT_GT(hook->blockCount(), 0) << "the window waits for the server";
    ASSERT_TRUE(idle());
    // the server's selection is reported like the user's; the removal leaves one group
    ASSERT_TRUE(pumpUntil([&] { return box->count() == 1; }));
    EXPECT_EQ(box->currentWidget(), hookOf<THButtonHook>(client, kPageA)->widget());
    EXPECT_EQ(numbers(t, kTbChange, kToolBox), (std::vector<int64_t>{1, 2, 1}));

    // ---- the multi-button: the third button sends 3 ----
    ASSERT_EQ(multi->buttonCount(), 3);
    auto buttons = multi->findChildren<customTHButton*>();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(multi->titleLabel()->text(), QString::fromUtf8("A\xC3\xA7\xC3\xB5" "es"));
    EXPECT_TRUE(multi->imageColumn()->isEmpty());
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return numbers(t, kMbClicked, kMulti).size() == 1; }));
    EXPECT_EQ(numbers(t, kMbClicked, kMulti), std::vector<int64_t>{3});
    ASSERT_TRUE(idle());
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return numbers(t, kMbClicked, kMulti).size() == 2; }));
    EXPECT_EQ(numbers(t, kMbClicked, kMulti), (std::vector<int64_t>{3, 1}));
    ASSERT_TRUE(idle());

    window->close();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

}  // namespace
