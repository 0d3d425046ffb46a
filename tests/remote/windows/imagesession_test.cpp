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
#include "tests/support/wirecodes.h"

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

constexpr int32_t kFormStyle = 0x00CB0000;

using Pack = std::vector<ts::Message>;

void create(Pack& p, uint16_t code, uint16_t id, int x, int y, int w, int h) {
    p.push_back({1, code, {f::HandleC(id), f::HandleC(kForm)}});
    p.push_back({id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}});
    p.push_back({id,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(x), f::Coords(y), f::Coords(w), f::Coords(h)}});
}

Pack imageForm() {
    Pack p{{1, wire::ZR_CREATEFORM, {f::HandleC(kForm), f::HandleC(1)}},
           {kForm, wire::ZR_SETSTYLE, {f::Int(kFormStyle)}},
           {kForm, wire::ZR_SETTEXT, {f::String("Imagens")}}};
    create(p, wire::ZR_CREATEBMP, kBitmap, 10, 10, 64, 48);
    p.push_back({kBitmap, wire::ZR_SETBMPNAME, {f::String("information.bmp")}});
    p.push_back({kBitmap, wire::ZR_HASSRVCLICK, {f::Boolean(true)}});
    p.push_back({kBitmap, wire::ZR_HASSRVDBLCLICK, {f::Boolean(true)}});
    create(p, wire::ZR_CREATEBTNBMP, kOpen, 90, 10, 60, 40);
    p.push_back({kOpen, wire::ZR_SETBMPNAME, {f::String("question.bmp")}});
    p.push_back({kOpen, wire::ZR_SETTEXT, {f::String("&Abrir")}});
    p.push_back({kOpen, wire::ZR_HASSRVCLICK, {f::Boolean(true)}});
    create(p, wire::ZR_CREATEBTNBMP, kPaste, 160, 10, 40, 40);
    p.push_back({kPaste, wire::ZR_SETBMPNAME, {f::String("warning.bmp")}});
    p.push_back({kPaste, wire::ZR_HASSRVCLICK, {f::Boolean(true)}});
    // twice: the button must still paste once per click
    p.push_back({kPaste, wire::ZR_SETDFLACTION, {f::String("PASTE")}});
    p.push_back({kPaste, wire::ZR_SETDFLACTION, {f::String("PASTE")}});
    p.push_back({kPaste, wire::ZR_SETDFLACTION, {f::String("paste")}});  // not a name: the action stays
    create(p, wire::ZR_CREATEPOPUPMENU, kPopup, 0, 0, 0, 0);
    create(p, wire::ZR_CREATEMENUITEMPOPUP, kPopupItem, 0, 0, 0, 0);
    p.push_back({kPopupItem, wire::ZR_SETTEXT, {f::String("&Copiar")}});
    p.push_back({kPopupItem, wire::ZR_SETACTION, {}});
    p.push_back({kPopup, wire::ZR_MENUADDITEM, {f::HandleC(kPopupItem)}});
    create(p, wire::ZR_CREATEBTNBMP, kMenuButton, 210, 10, 40, 40);
    p.push_back(
        {kMenuButton, wire::ZR_BUTTONSETPOPUPMENU, {f::HandleC(kPopup), f::Int(2), f::Boolean(true)}});
    // outside the Windows styles: the tool bar background becomes the transparent border, and a
    // caption needs the caption bit
    create(p, wire::ZR_CREATEBTNBMP, kStyled, 260, 180, 48, 40);
    p.push_back({kStyled, wire::ZR_SETSTYLE2, {f::Int(5)}});
    p.push_back({kStyled, wire::ZR_SETBMPNAME, {f::String("FUNDOBOTOESTOOLBAR_MDI.BMP")}});
    p.push_back({kStyled, wire::ZR_SETBMPNAME, {f::String("question.bmp")}});
    p.push_back({kStyled, wire::ZR_SETTEXT, {f::String("Novo")}});
    p.push_back({kStyled, wire::ZR_TBTNBMPSETNOTEXT, {f::Boolean(false)}});
    p.push_back({kStyled, wire::ZR_SETTEXT, {f::String("Outro")}});
    create(p, wire::ZR_CREATEGET, kField, 10, 70, 160, 24);
    p.push_back({kField, wire::ZR_SETPICTURE, {f::String("")}});
    p.push_back({kField, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::C(std::string(10, ' ')))}});
    create(p, wire::ZR_CREATEHBUTTON, kLink, 10, 100, 120, 24);
    p.push_back({kLink, wire::ZR_SETTEXT, {f::String("&Detalhes")}});
    p.push_back({kLink, wire::ZR_HASSRVCLICK, {f::Boolean(true)}});
    p.push_back({kLink, wire::ZR_SETPROPERTY, {f::String("text_align"), f::Variant(v::N(36.7))}});
    // the tool box: its pages are two H-buttons; the first has the bitmap's picture, the second
    // names a control that is no bitmap
    create(p, wire::ZR_CREATEHBUTTON, kPageA, 0, 0, 100, 20);
    p.push_back({kPageA, wire::ZR_SETTEXT, {f::String("A")}});
    create(p, wire::ZR_CREATEHBUTTON, kPageB, 0, 0, 100, 20);
    p.push_back({kPageB, wire::ZR_SETTEXT, {f::String("B")}});
    create(p, wire::ZR_CREATETOOLBOX, kToolBox, 260, 10, 200, 160);
    p.push_back(
        {kToolBox, wire::ZR_TB_ADDGROUP, {f::HandleC(kPageA), f::String("Grupo A"), f::HandleC(kBitmap)}});
    p.push_back(
        {kToolBox, wire::ZR_TB_ADDGROUP, {f::HandleC(kPageB), f::String("Grupo B"), f::HandleC(kLink)}});
    p.push_back({kToolBox,
                 wire::ZR_TB_ADDGROUP,
                 {f::HandleC(999), f::String("Nada"), f::HandleC(0)}}); // no such page
    p.push_back({kToolBox,
                 wire::ZR_TB_ADDGROUP,
                 {f::HandleC(kForm), f::String("Janela"), f::HandleC(0)}}); // holds the box
    create(p, wire::ZR_CREATEMULTIBTN, kMulti, 10, 180, 400, 80);
    p.push_back({kMulti, wire::ZR_MB_SETTITLE, {f::String("A\xE7\xF5""es"), f::Int(2)}});
    p.push_back({kMulti, wire::ZR_MB_SETIMAGE, {f::String("question.bmp")}});  // not this hook's: nothing
    for (const char* caption : {"Incluir", "Alterar", "Excluir"})
        p.push_back({kMulti, wire::ZR_MB_ADDBUTTON, {f::String(caption)}});
    for (uint16_t id : {kBitmap, kOpen, kPaste, kMenuButton, kStyled, kField, kLink, kToolBox, kMulti})
        p.push_back({id, wire::ZR_SHOW, {}});
    p.push_back({kForm, wire::ZR_SHOW, {}});
    p.push_back({kForm, wire::ZR_FORMACTIVATE, {}});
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
        if (m.code == wire::ZR_MULTIBTNCLICKED) {  // waits without the commit bit: answered here
            s.sendPack({{m.objectId, wire::ZR_RETURN, {}}});
            return true;
        }
        if (m.code == wire::ZR_TOOLBOXCHANGEGROUP && answerGroupsLate) {
            // the user opened "Grupo B": the server opens "Grupo A" again, drops "Grupo B" and
            // answers only after a while (the window waits)
            answerGroupsLate = false;
            std::this_thread::sleep_for(300ms);
            s.sendPack({{kToolBox, wire::ZR_TB_SETCURRENTGROUP, {f::HandleC(kPageA)}},
                        {kToolBox, wire::ZR_TB_REMOVEGROUP, {f::HandleC(kPageB)}},
                        {kToolBox, wire::ZR_TB_REMOVEGROUP, {f::HandleC(998)}},
                        {m.objectId, wire::ZR_RETURN, {}}});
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
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_CLICK, kBitmap) == 1; }));
    ASSERT_TRUE(idle());
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), bitmap->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bitmap, &dbl);
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_DBLCLICK, kBitmap) == 1; }));
    ASSERT_TRUE(idle());

    // ---- the image button: mouse and shortcut clicks ----
    TBtnBmp* open = hookOf<TBtnbmpHook>(client, kOpen)->button();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->text(), "&Abrir");
    EXPECT_FALSE(open->icon().isNull());
    EXPECT_EQ(open->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_CLICK, kOpen) == 1; }));
    ASSERT_TRUE(idle());
    QTest::keyClick(window, Qt::Key_A, Qt::AltModifier);
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_CLICK, kOpen) == 2; }));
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
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_UPDATEGETSERVERVALUE, kField) == 1; }));
    const int sent = t.find(wire::ZR_UPDATEGETSERVERVALUE, kField);
    EXPECT_EQ(t.fields(sent, "Value").at(0).variant.text, "XY" + std::string(8, ' '));
    EXPECT_EQ(t.count(wire::ZR_CLICK, kPaste), 0);
    ASSERT_TRUE(idle());

    // ---- the H-button: its alignment, mouse click and one click per Return ----
    EXPECT_EQ(link->textAlign(), 36);
    QTest::mouseClick(link, Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_CLICK, kLink) == 1; }));
    ASSERT_TRUE(idle());
    ASSERT_TRUE(pumpUntil([&] { return link->hasFocus(); }));
    for (int n = 2; n <= 3; ++n) {
        QTest::keyClick(link, Qt::Key_Return);
        ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_CLICK, kLink) == n; }));
        ASSERT_TRUE(idle());
    }
    pumpFor(50ms);
    EXPECT_EQ(t.count(wire::ZR_CLICK, kLink), 3);

    // ---- the tool box: two groups (the second without icon); the user opens "Grupo B" ----
    TToolBox* box = hookOf<TToolBoxHook>(client, kToolBox)->toolBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "Grupo A");
    EXPECT_FALSE(box->itemIcon(0).isNull());
    EXPECT_TRUE(box->itemIcon(1).isNull());
    EXPECT_EQ(box->widget(0), hookOf<THButtonHook>(client, kPageA)->widget());
    // the first group opened as it was added: reported as group 1
    ASSERT_TRUE(pumpUntil([&] { return numbers(t, wire::ZR_TOOLBOXCHANGEGROUP, kToolBox).size() == 1; }));
    EXPECT_EQ(numbers(t, wire::ZR_TOOLBOXCHANGEGROUP, kToolBox), std::vector<int64_t>{1});
    answerGroupsLate = true;
    box->setCurrentIndex(1);  // as a click on the group's title does
    ASSERT_TRUE(pumpUntil([&] { return numbers(t, wire::ZR_TOOLBOXCHANGEGROUP, kToolBox).size() == 2; }));
    EXPECT_GT(hook->blockCount(), 0) << "the window waits for the server";
    ASSERT_TRUE(idle());
    // the server's selection is reported like the user's; the removal leaves one group
    ASSERT_TRUE(pumpUntil([&] { return box->count() == 1; }));
    EXPECT_EQ(box->currentWidget(), hookOf<THButtonHook>(client, kPageA)->widget());
    EXPECT_EQ(numbers(t, wire::ZR_TOOLBOXCHANGEGROUP, kToolBox), (std::vector<int64_t>{1, 2, 1}));

    // ---- the multi-button: the third button sends 3 ----
    ASSERT_EQ(multi->buttonCount(), 3);
    auto buttons = multi->findChildren<customTHButton*>();
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(multi->titleLabel()->text(), QString::fromUtf8("A\xC3\xA7\xC3\xB5" "es"));
    EXPECT_TRUE(multi->imageColumn()->isEmpty());
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return numbers(t, wire::ZR_MULTIBTNCLICKED, kMulti).size() == 1; }));
    EXPECT_EQ(numbers(t, wire::ZR_MULTIBTNCLICKED, kMulti), std::vector<int64_t>{3});
    ASSERT_TRUE(idle());
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    ASSERT_TRUE(pumpUntil([&] { return numbers(t, wire::ZR_MULTIBTNCLICKED, kMulti).size() == 2; }));
    EXPECT_EQ(numbers(t, wire::ZR_MULTIBTNCLICKED, kMulti), (std::vector<int64_t>{3, 1}));
    ASSERT_TRUE(idle());

    window->close();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    ts::Result r = server.wait(10s);
    EXPECT_TRUE(r.ok) << r.text();
}

}  // namespace
