// 4GL programs through real sessions against the test server: a session whose program ends in
// ".4gl" builds its application and main windows through the component factory; every
// ZR_4GLWAITSUBMIT is answered when the user acts, and the answer is checked byte for byte
// through the server's codec. Input typed while the server works is held and replayed in order.
#include "sessiontest.h"

#include "lib_base/assertion.h"
#include "remote/4gl/application4gl.h"
#include "remote/4gl/display4gl.h"
#include "remote/4gl/help4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/4gl/messagebox4gl.h"
#include "remote/4gl/toolbar4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/app/colorscheme4gl.h"
#include "remote/hooks/sessionstate.h"
#include "remote/windows/workspace.h"
#include "tests/support/pngbytes.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>

#include "fourglsession.h"
#include "tests/support/wirecodes.h"


// Return, a function key, Control keys, Shift+Tab and a toolbar click each answer the request
// with their key names; an empty key and last key take their defaults.
TEST(FourGLSession, EachRequestIsAnsweredWithTheKeyTheUserPressed) {
    Program program({
        {create(kMain),
         {kMain, wire::ZR_4GLSETWINTITLE, {f::String("Clientes"), f::HandleC(0)}},
         registerKey(kMain, "RETURN"),
         registerKey(kMain, "F5"),
         registerKey(kMain, "incluir"),
         wait(kMain)},
        {wait(kMain)},
        {wait(kMain)},
        {wait(kMain)},
        {wait(kMain)},
        {wait(kMain)},
        {wait(kMain)},
    });
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    client.activate();
    EXPECT_EQ(client.application()->windowTitle(), "Clientes");
    EXPECT_EQ(client.session->mainHook(), w->hook());

    const std::vector<std::function<void(t4JSMainWindow*)>> acts = {
        [](t4JSMainWindow* m) { QTest::keyClick(m, Qt::Key_Return); },
        [](t4JSMainWindow* m) { QTest::keyClick(m, Qt::Key_F5); },
        [](t4JSMainWindow* m) { QTest::keyClick(m, Qt::Key_F10, Qt::ControlModifier); },
        [](t4JSMainWindow* m) { QTest::keyClick(m, Qt::Key_Home, Qt::ControlModifier); },
        [](t4JSMainWindow* m) { QTest::keyClick(m, Qt::Key_Backtab, Qt::ShiftModifier); },
        [](t4JSMainWindow* m) {
            t4JSAction* include = m->topManager()->findByName("incluir");
            ASSERT_TRUE(include && include->button() && include->button()->isVisible());
            include->button()->click();
        },
        [](t4JSMainWindow* m) {
            m->setLastKey("F5");
            m->setValue("abc");
            m->setOtherParms("x=1");
            m->setFocusedID(7);
            m->submit();
        },
    };
    for (size_t i = 0; i < acts.size(); ++i) {
        w = client.waiting(kMain);
        ASSERT_NE(w, nullptr) << i;
        acts[i](w);
        ASSERT_TRUE(pumpUntil([&] { return program.answerCount() > i; })) << i;
    }
    expectAnswer(program.answer(0), kMain, "", "RETURN", "RETURN");
    expectAnswer(program.answer(1), kMain, "", "F5", "F5");
    expectAnswer(program.answer(2), kMain, "", "CONTROL-F10", "CONTROL-F10");
    expectAnswer(program.answer(3), kMain, "", "CONTROL-Ho", "CONTROL-Ho");
    expectAnswer(program.answer(4), kMain, "", "SHIFTTAB", "SHIFTTAB");
    expectAnswer(program.answer(5), kMain, "", "INCLUIR", "CLICK");
    const Answer last = program.answer(6);
    EXPECT_EQ(last.key, "RETURN");
    EXPECT_EQ(last.lastKey, "F5");
    EXPECT_EQ(last.value, "abc");
    EXPECT_EQ(last.other, "x=1");
    EXPECT_EQ(last.focused, 7);
    EXPECT_TRUE(last.exact);
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// Keys typed between an answer and the next request are held (busy cursor, nothing reaches the
// field), then replayed in order through the session's input buffer; a held Return performs
// after the typed letters. Closing the application is refused with the error line, once the keys
// held before the close have been carried out.
TEST(FourGLSession, InputTypedWhileTheServerWorksIsReplayedInOrder) {
    Program program({{create(kMain), registerKey(kMain, "RETURN"), wait(kMain)}, {wait(kMain)}, {wait(kMain)}});
    program.gateAt = 1;
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    client.activate();
    // A field stands in for the 4GL input fields, which come with the 4GL forms.
    auto* field = new QLineEdit(w->contentFrame());
    field->show();
    field->setFocus();
    ASSERT_TRUE(pumpUntil([&] { return field->hasFocus(); }));
    QString atSubmit;
    QObject::connect(w, &t4JSMainWindow::submited, [&] { atSubmit = field->text(); });

    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 1; }));
    // The server works: input is held.
    EXPECT_GT(client.application()->holdCount(), 0);
    EXPECT_EQ(client.application()->cursor().shape(), Qt::BusyCursor);
    QTest::keyClicks(field, "ab");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "");
    client.application()->close();
    EXPECT_TRUE(client.application()->isVisible());
    // The close is held behind the keys typed before it: no refusal while the program works.
    EXPECT_EQ(w->errorText(), "");

    program.gateOpen = true;
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 2; }));
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(atSubmit, "ab");
    expectAnswer(program.answer(1), kMain, "", "RETURN", "RETURN");
    ASSERT_NE(client.waiting(kMain), nullptr);
    EXPECT_NE(client.application()->cursor().shape(), Qt::BusyCursor);
    // The held Return's request answered, the held close is carried out: refused, once.
    EXPECT_TRUE(pumpUntil([&] { return w->errorText() == "Cannot be stopped !"; })) << w->errorText().toStdString();
    EXPECT_TRUE(client.application()->isVisible());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// Main windows stack: the second hides the first and is centred; ending it shows the first again
// and makes it the target of input replay; ending the only one is an assertion, and so is closing
// one that is not on top. Colours, bitmaps and the key stack go with the main window.
TEST(FourGLSession, MainWindowsStackAndEnd) {
    const std::string png = pngBytes(16, 16, Qt::red).toStdString();
    Program program({
        {{1, wire::ZR_4GLSETBACKGROUND, {f::Int(0), f::Int(0), f::Int(255)}},
         create(kMain),
         {kMain, wire::ZR_SENDBMPBUFFER, {f::String("new.bmp"), f::Uint(png.size()), f::BinaryBuffer(png)}},
         wait(kMain)},
        {create(kSecond),
         {kSecond, wire::ZR_4GLSETWINTITLE, {f::String("Segunda"), f::HandleC(0)}},
         registerKey(kSecond, "incluir"),
         {kSecond, wire::ZR_4GLKEYSTACKPUSH, {}},
         registerKey(kSecond, "F7"),
         wait(kSecond)},
        {{kSecond, wire::ZR_4GLKEYSTACKPOP, {}}, wait(kSecond)},
        {{1, wire::ZR_4GLENDMAINWINDOW, {f::HandleC(kSecond)}}, wait(kMain)},

    });
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* first = client.waiting(kMain);
    ASSERT_NE(first, nullptr);
    t4JSApplication* app = client.application();
    // Not embedded: the server's background leaves the 4GL colours as they were.
    EXPECT_EQ((*client.app)->colorSet().windowBackground(), QColor(138, 170, 217));
    EXPECT_EQ(first->bitmapCount(), 1);
    t4JSAction* include = first->topManager()->findByName("incluir");
    ASSERT_TRUE(include && include->button());
    EXPECT_FALSE(include->button()->icon().isNull());
    first->submit();

    t4JSMainWindow* second = client.waiting(kSecond);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(app->mainWindows().size(), 2u);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->pos(), QPoint(app->width() / 2 - second->width() / 2 + 2, app->height() / 2 - second->height() / 2));
    EXPECT_EQ(app->windowTitle(), "Segunda");
    EXPECT_EQ(client.session->mainHook(), second->hook());
    // After the push the first context's buttons are hidden.
    EXPECT_EQ(second->actionStack().depth(), 2);
    EXPECT_NE(second->topManager()->findByName("F7"), nullptr);
    second->submit();

    ASSERT_NE(client.waiting(kSecond), nullptr);
    EXPECT_EQ(second->actionStack().depth(), 1);
    // The pop brings back the buttons with the shown flags they had.
    t4JSAction* back = second->topManager()->findByName("incluir");
    ASSERT_TRUE(back && back->button());
    EXPECT_TRUE(back->button()->isVisible());
    EXPECT_FALSE(second->topManager()->findByName("excluir")->button()->isVisible());
    // Closing a main window that is not on top is refused.
    EXPECT_THROW(app->closeMainWindow(first), tAssertException);
    second->submit();

    first = client.waiting(kMain);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(app->mainWindows().size(), 1u);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(client.session->mainHook(), first->hook());
    EXPECT_EQ(client.session->findObjectHook(kSecond), nullptr);
    // The only main window is never closed alone.
    try {
        app->closeCurrentMainWindow();
        ADD_FAILURE() << "closed the only main window";
    } catch (const tAssertException& e) {
        EXPECT_STREQ(e.text(), "No more main windows.");
    }
    EXPECT_EQ(app->mainWindows().size(), 1u);
    EXPECT_EQ(app->currentMainWindow(), first);
    EXPECT_TRUE(first->isVisible());
    first->submit();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// Inside a workspace tab the application sits in a scroll area on a new page with the session's
// caption, the server's background colour applies, and images come from the image repository:
// the toolbar's strip and the "_mdi.png" form of a bitmap in place of the bitmap's own data.
TEST(FourGLSession, TheApplicationOpensInAWorkspaceTab) {
    const std::string blue = pngBytes(24, 20, Qt::blue).toStdString();
    const std::string strip = pngBytes(577, 35, Qt::green).toStdString();
    auto image = [](uint16_t id, const std::string& name, const std::string& data) {
        return ts::Message{id, wire::ZR_SENDBMPBUFFER, {f::String(name), f::Uint(1), f::BinaryBuffer(data)}};
    };
    Program program({{{1, wire::ZR_4GLSETBACKGROUND, {f::Int(0), f::Int(0), f::Int(255)}},
                      image(1, "new_mdi.png", blue),
                      image(1, "pravo10_toolbar.png", strip),
                      create(kMain),
                      image(kMain, "new.bmp", "not an image"),
                      wait(kMain)}});
    program.start();
    std::unique_ptr<QWidget> top;
    TWorkspaceFolder* folder = nullptr;
    {
        FourGLClient client(program.server->port(), [&] {
            top = std::make_unique<QWidget>();
            folder = new TWorkspaceFolder(top.get());
            top->resize(900, 700);
            top->show();
            return folder;
        });
        ASSERT_NE(client.waiting(kMain), nullptr);
        ASSERT_EQ(folder->count(), 1);
        auto* scroll = qobject_cast<QScrollArea*>(folder->widget(0));
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->widget(), client.application());
        EXPECT_EQ(scroll->alignment(), Qt::AlignCenter);
        EXPECT_TRUE((*client.app)->colorSet().embedded);
        EXPECT_EQ((*client.app)->colorSet().windowBackground(), QColor(0, 0, 255));
        EXPECT_EQ(client.current()->palette().color(QPalette::Window), QColor(0, 0, 255));
        t4JSActionManager* manager = client.current()->topManager();
        t4JSAction* include = manager->findByName("incluir");
        ASSERT_TRUE(include && include->button());
        EXPECT_EQ(include->button()->iconSize(), QSize(24, 20));
        EXPECT_TRUE(include->button()->isFlat());
        EXPECT_EQ(manager->toolbar()->pixmap().size(), QSize(577, 35));
        client.current()->submit();
        EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
        EXPECT_TRUE(program.server->wait(5s).ok);
        top.reset();
    }
}


// The main window's messages: menu commands, hidden and shown options, registered keys and key
// labels, the error line, the window origin and the next option; the requests that wait get
// their answers in the server's encoding; the obsolete prompt is refused.
TEST(FourGLSession, MainWindowMessages) {
    auto menuCommand = [](const std::string& caption, const std::string& comment, bool show, const std::string& key) {
        return ts::Message{kMain, wire::ZR_4GLMENUCOMMAND,
                           {f::String(caption), f::String(comment), f::Boolean(show), f::StringList({key}), f::Int(0)}};
    };
    Program program({
        {create(kMain),
         {kMain, wire::ZR_4GLCREATEMENU, {f::String("Menu principal"), f::HandleC(0), f::HandleC(0)}},
         menuCommand("  Incluir ", "inclui um registro", true, "incluir"),
         menuCommand("Sair", "", false, "F8"),
         {kMain, wire::ZR_4GLSETWINERROR, {f::StringList({"Erro ", "grave"}), f::HandleC(0)}},
         {kMain, wire::ZR_4GLREGISTERKEY, {f::String("F9"), f::Boolean(false), f::HandleC(0)}},
         {kMain, wire::ZR_4GLSETKEYLABEL, {f::String("NULL"), f::String("nada")}},
         {kMain, wire::ZR_4GLSETKEYLABEL, {f::String("RETURN"), f::String("Confirma")}},
         {kMain,
          wire::ZR_4GLATRIBUTE,
          {f::Int(0), f::Boolean(false), f::Boolean(false), f::Boolean(false), f::Boolean(false), f::Int(1),
           f::Int(2), f::Int(3), f::Int(40), f::Int(5), f::Int(6), f::Boolean(false), f::Int(0)}},
         {kMain, wire::ZR_4GLNEXTMENU, {f::String("Incluir"), f::HandleC(0)}},
         wait(kMain)},
        {{kMain, wire::ZR_4GLHIDEALLMENU, {f::HandleC(0)}}},
        {{kMain, wire::ZR_4GLSHOWALLMENU, {f::HandleC(0)}}},
        {{kMain, wire::ZR_4GLSHOWMENU, {f::StringList({"Opcao"}), f::HandleC(0)}}},
        {{kMain, wire::ZR_4GLHIDEMENU, {f::StringList({"Incluir"}), f::HandleC(0)}},
         {kMain, wire::ZR_4GLUNREGISTERKEY, {f::String("F9"), f::HandleC(0)}},
         wait(kMain)},
        {{kMain,
          wire::ZR_4GLWINPROMPT,
          {f::Int(1), f::Int(2), f::String("a"), f::String("b"), f::Int(3), f::Int(4)}}},
        {wait(kMain)},
    });
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    t4JSActionManager* top = w->topManager();
    EXPECT_EQ(top->menu()->title(), "Menu principal");
    EXPECT_EQ(top->menu()->startOption(), "Incluir");
    t4JSAction* include = top->findByCaption("Incluir");
    ASSERT_NE(include, nullptr);
    EXPECT_EQ(include->keyName(), "INCLUIR");
    EXPECT_EQ(include->comment(), "inclui um registro");
    EXPECT_FALSE(include->button()->isHidden());
    // "Sair" is an option of the menu column, hidden.
    ASSERT_NE(top->findByCaption("Sair"), nullptr);
    ASSERT_NE(top->findByCaption("Sair")->button(), nullptr);
    EXPECT_TRUE(top->findByCaption("Sair")->button()->isHidden());
    EXPECT_EQ(w->errorText(), "Erro grave");
    ASSERT_NE(top->findByName("F9"), nullptr);
    EXPECT_TRUE(top->findByName("F9")->isPermanent());
    EXPECT_EQ(top->findByCaption("nada"), nullptr);
    ASSERT_NE(top->findByCaption("Confirma"), nullptr);
    EXPECT_EQ(top->findByCaption("Confirma")->keyName(), "RETURN");
    EXPECT_EQ(w->windowOriginY(), 40);
    EXPECT_EQ(w->nextOption(), "Incluir");
    client.activate();
    QTest::keyClick(w, Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 4; }));
    expectAnswer(program.answer(0), kMain, "", "RETURN", "RETURN");
    // ZR_4GLHIDEALLMENU, ZR_4GLSHOWALLMENU and ZR_4GLSHOWMENU answer true.
    for (size_t i = 1; i <= 3; ++i) {
        const std::string body = program.body(i);
        const auto fields = ts::decodeFields(body, ts::parseKinds("Boolean"));
        EXPECT_EQ(fields.at(0).integer, 1) << i;
        EXPECT_EQ(ts::encodeMessage({kMain, wire::ZR_RETURN, fields}).substr(4), body) << i;
    }
    w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(top->findByCaption("Opcao"), nullptr);
    EXPECT_TRUE(top->findByCaption("Opcao")->isPermanent());
    EXPECT_TRUE(include->button()->isHidden());
    EXPECT_FALSE(top->findByName("F9")->isVisible());
    w->submit();
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 6; }));
    ASSERT_NE(client.waiting(kMain), nullptr);
    bool refused = false;
    for (const auto& box : client.boxes.boxes) refused = refused || box.text.contains("Mensagem obsoleta.");
    EXPECT_TRUE(refused);
    client.current()->submit();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// A 4GL MENU: the menu's start option takes the focus among the bars' buttons, Down moves it on
// (from the last to the first), Return submits the focused option's key.
TEST(FourGLSession, MenuModeWalksTheOptionsAndSubmitsTheFocusedOne) {
    auto option = [](const std::string& caption, const std::string& key) {
        return ts::Message{kMain, wire::ZR_4GLMENUCOMMAND,
                           {f::String(caption), f::String(""), f::Boolean(true), f::StringList({key}), f::Int(0)}};
    };
    Program program({{create(kMain),
                      option("Incluir", "incluir"),
                      option("Modificar", "modificar"),
                      option("Excluir", "excluir"),
                      {kMain, wire::ZR_4GLENTERMENU, {f::String("Excluir")}},
                      wait(kMain)},
                     {wait(kMain)}});
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    client.activate();
    EXPECT_TRUE(w->menuMode());
    t4JSFocusManager* focus = w->topManager()->focusManager();
    ASSERT_EQ(focus->buttons().size(), 3u);
    ASSERT_NE(focus->currentButton(), nullptr);
    EXPECT_EQ(focus->currentButton()->action()->caption(), "Excluir");
    QTest::keyClick(focus->currentButton(), Qt::Key_Down);
    EXPECT_EQ(focus->currentButton()->action()->caption(), "Incluir");
    QTest::keyClick(focus->currentButton(), Qt::Key_Down);
    EXPECT_EQ(focus->currentButton()->action()->caption(), "Modificar");
    QTest::keyClick(focus->currentButton(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 1; }));
    expectAnswer(program.answer(0), kMain, "", "MODIFICAR", "MODIFICAR");
    ASSERT_NE(client.waiting(kMain), nullptr);
    EXPECT_FALSE(w->menuMode());
    w->submit();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// ZR_4GLWINBUTTON: the box is sized by its text, the default button has the focus, Escape does not
// close it, the first letter presses a button and its caption is the answer; ZR_4GLWINMESSAGE: a
// standard box whose OK button is named after the hook, answered with an empty string.
TEST(FourGLSession, MessageBoxesAnswerThePressedCaption) {
    Program program({
        {create(kMain),
         {kMain,
          wire::ZR_4GLWINBUTTON,
          {f::String("Pergunta"), f::String("Confirma a exclusao?"), f::String("Nao"),
           f::StringList({"Sim", "Nao"}), f::String("QUESTION"), f::Int(0)}}},
        {{kMain,
          wire::ZR_4GLWINBUTTON,
          {f::String("Aviso"), f::String("linha um\\nlinha dois\\nlinha tres\\nlinha quatro longa"),
           f::String("Ok"), f::StringList({"Ok"}), f::String("other"), f::Int(0)}}},
        {{kMain,
          wire::ZR_4GLWINMESSAGE,
          {f::String("Info"), f::String("Gravado\\ncom sucesso"), f::String("INFO")}}},
        {wait(kMain)},
    });
    program.start();
    struct Seen {
        QString focused, objectName, text, okName, title;
        bool afterEscape = false;
        QSize size, size2;
        int textHeight = 0, textHeight2 = 0;
    } seen;
    FourGLClient client(program.server->port());
    whenShown<t4JSMessageBox>([&](t4JSMessageBox* box) {
        seen.title = box->windowTitle();
        seen.focused = box->focusWidget() ? box->focusWidget()->objectName() : QString();
        seen.objectName = box->objectName();
        seen.size = box->size();
        seen.textHeight = box->textLabel()->height();
        QTest::keyClick(box, Qt::Key_Escape);
        seen.afterEscape = box->isVisible();
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_S);
        // The letter may press its button as a shortcut, which clicks a moment later: the box
        // goes before the next one is looked for.
        (void)QTest::qWaitFor([&] { return !box->isVisible(); }, 2000);
        whenShown<t4JSMessageBox>([&](t4JSMessageBox* second) {
            seen.size2 = second->size();
            seen.textHeight2 = second->textLabel()->height();
            second->button(0)->click();
            whenShown<QMessageBox>([&](QMessageBox* box) {
                seen.text = box->text();
                seen.okName = box->button(QMessageBox::Ok)->objectName();
                box->button(QMessageBox::Ok)->click();
            });
        });
    });
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(program.answerCount(), 3u);
    EXPECT_EQ(seen.title, "Pergunta");
    EXPECT_EQ(seen.objectName, "600");
    EXPECT_EQ(seen.focused, "QPushButton_Nao");
    EXPECT_TRUE(seen.afterEscape);
    // One line of text still reserves three lines; four lines take four.
    EXPECT_EQ(seen.textHeight, 3 * 19);
    EXPECT_EQ(seen.textHeight2, 4 * 19);
    EXPECT_GT(seen.size2.height(), seen.size.height());
    EXPECT_EQ(seen.text, "Gravado\n com sucesso");
    EXPECT_EQ(seen.okName, "msgbox600");
    const std::vector<std::string> expected = {"Sim", "Ok", ""};
    for (size_t i = 0; i < expected.size(); ++i) {
        const std::string body = program.body(i);
        const auto fields = ts::decodeFields(body, ts::parseKinds("String"));
        EXPECT_EQ(fields.at(0).bytes, expected[i]) << i;
        EXPECT_EQ(ts::encodeMessage({kMain, wire::ZR_RETURN, fields}).substr(4), body) << i;
    }
    w->submit();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// A ring menu of 21 options and a hidden "!" one: two pages with the scroller, a long caption
// shortened, the focused option in bold; Down past the 20th turns the page and wraps to the first,
// Up from the first comes back to the last; Return answers the focused option's key.
TEST(FourGLSession, RingMenuPagesAndNavigation) {
    auto option = [](const std::string& caption, const std::string& key) {
        return ts::Message{kMain, wire::ZR_4GLMENUCOMMAND,
                           {f::String(caption), f::String("Faz " + caption), f::Boolean(true), f::StringList({key}), f::Int(0)}};
    };
    // A window for the menu line the comments go to.
    const ts::Message window{1, wire::ZR_4GLCREATEWINDOW, {f::Int(1), f::Int(1), f::Int(10), f::Int(60), f::HandleC(620), f::HandleC(kMain),
                                          f::Boolean(false), f::Boolean(false)}};
    std::vector<ts::Message> first = {
        create(kMain),
        window,
        {kMain, wire::ZR_4GLCREATEMENU, {f::String("Cadastro"), f::HandleC(0), f::HandleC(0)}},
        option("ABCDEFGHIJKLMNOPQ", "k01")};
    for (int i = 2; i <= 20; ++i) first.push_back(option("Opcao " + std::to_string(i), "k" + std::to_string(i)));
    first.push_back(option("Uma opcao bem longa", "k21"));
    first.push_back(option("Oculta", "!"));
    first.push_back({kMain, wire::ZR_4GLENTERMENU, {f::String("Opcao 20")}});
    first.push_back(wait(kMain));
    Program program({first, {wait(kMain)}});
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    client.activate();
    t4JSMenu* menu = w->topManager()->menu();
    EXPECT_EQ(menu->titleLabel()->text(), "Cadastro");
    ASSERT_EQ(menu->buttons().size(), 22u);
    t4JSMenuScroller* scroller = menu->scroller();
    ASSERT_EQ(scroller->pages().size(), 2u);
    EXPECT_EQ(scroller->pages()[0].size(), 20u);
    EXPECT_EQ(scroller->pages()[1].size(), 1u);
    EXPECT_TRUE(scroller->isVisible());
    EXPECT_EQ(scroller->x(), (menu->width() - scroller->width()) / 2);
    EXPECT_EQ(menu->buttons()[0]->text(), "ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(menu->buttons()[20]->text(), "Uma opcao bem l...");
    EXPECT_EQ(menu->buttons()[20]->toolTip(), "Uma opcao bem longa");
    EXPECT_TRUE(menu->buttons()[21]->isHidden());
    EXPECT_EQ(menu->buttons()[1]->pos(), QPoint(t4JSMenu::kOriginX, t4JSMenu::kOriginY + menu->titleLabel()->height() + 19));

    t4JSFocusManager* focus = w->topManager()->focusManager();
    ASSERT_NE(focus->currentButton(), nullptr);
    t4JSActionButton* twentieth = menu->buttons()[19];
    EXPECT_EQ(focus->currentButton(), twentieth);
    ASSERT_TRUE(pumpUntil([&] { return twentieth->hasFocus(); }));
    EXPECT_TRUE(twentieth->font().bold());
    EXPECT_EQ(scroller->currentPage(), 0);
    EXPECT_TRUE(menu->buttons()[20]->isHidden());

    // The focused option's comment is on the current window's menu line; pointing at another
    // option puts that one's there and leaves the focus where it was.
    t4JSWindow* current = w->currentWindow();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->menuLine()->text(), "Faz Opcao 20");
    auto hover = [](QWidget* button) {
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(button, &move);
    };
    hover(menu->buttons()[0]);
    EXPECT_EQ(current->menuLine()->text(), "Faz ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(focus->currentButton(), twentieth);
    EXPECT_TRUE(twentieth->hasFocus());
    // A menu line that is not up stays down.
    current->menuLine()->hide();
    hover(menu->buttons()[2]);
    EXPECT_TRUE(current->menuLine()->isHidden());
    EXPECT_EQ(current->menuLine()->text(), "Faz ABCDEFGHIJKLMNOPQ");
    current->menuLine()->show();

    QTest::keyClick(focus->currentButton(), Qt::Key_Down);
    t4JSActionButton* last = menu->buttons()[20];
    EXPECT_EQ(focus->currentButton(), last);
    EXPECT_EQ(scroller->currentPage(), 1);
    EXPECT_TRUE(last->isVisible());
    EXPECT_TRUE(twentieth->isHidden());
    EXPECT_TRUE(last->font().bold());
    EXPECT_FALSE(twentieth->font().bold());
    QTest::keyClick(focus->currentButton(), Qt::Key_Down);
    EXPECT_EQ(focus->currentButton(), menu->buttons()[0]);
    EXPECT_EQ(scroller->currentPage(), 0);
    QTest::keyClick(focus->currentButton(), Qt::Key_Up);
    EXPECT_EQ(focus->currentButton(), last);
    EXPECT_EQ(scroller->currentPage(), 1);
    // The scroller turns the pages by itself too, after the last the first.
    scroller->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(scroller->currentPage(), 0);
    scroller->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(scroller->currentPage(), 1);

    QTest::keyClick(focus->currentButton(), Qt::Key_Return);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 1; }));
    const Answer a = program.answer(0);
    EXPECT_TRUE(a.exact);
    EXPECT_EQ(a.key, "K21");
    ASSERT_NE(client.waiting(kMain), nullptr);
    w->submit();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// 4GL windows through the component factory: the width rule, the border, overflow that widens the
// content frame with scroll bars and its undoing, reopening by id, the current window, the message
// line cut to 78 characters, lines and boxes, and closing back to the window before.
TEST(FourGLSession, WindowsOpenReopenBecomeCurrentAndClose) {
    constexpr uint16_t kW1 = 610, kW2 = 611, kW3 = 612;
    auto window = [](uint16_t id, int line, int column, int height, int width, bool border) {
        return ts::Message{1,
                           wire::ZR_4GLCREATEWINDOW,
                           {f::Int(line), f::Int(column), f::Int(height), f::Int(width), f::HandleC(id),
                            f::HandleC(kMain), f::Boolean(border), f::Boolean(false)}};
    };
    Program program({
        {create(kMain), window(kW1, 2, 3, 10, 80, true), window(kW2, 1, 1, 5, 81, false),
         window(kW3, 20, 1, 10, 40, false), wait(kMain)},
        {window(kW1, 9, 9, 1, 1, false),
         {kMain, wire::ZR_4GLSETCURRENTWINDOW, {f::HandleC(kW2)}},
         {kW2,
          wire::ZR_4GLSETWINMESSAGE,
          {f::StringList({std::string(60, 'a'), std::string(40, 'b')}), f::HandleC(0)}},
         {kW2, wire::ZR_4GLDRAWLINE, {f::Int(2), f::Int(3), f::Int(-3), f::Int(0)}},
         {kW1, wire::ZR_4GLDRAWBOX, {f::Int(3), f::Int(10), f::Int(8), f::Int(4), f::Int(8)}},
         {kMain, wire::ZR_4GLCLOSEWINDOW, {f::HandleC(kW3)}},
         wait(kMain)},
        {{kMain, wire::ZR_4GLCLOSEWINDOW, {f::HandleC(kW2)}},
         {kMain, wire::ZR_4GLCLOSEWINDOW, {f::HandleC(kW1)}},
         wait(kMain)},
    });
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->windows().size(), 3u);
    auto* hook = qobject_cast<t4JSWindowHook*>(client.session->findObjectHook(kW1));
    ASSERT_NE(hook, nullptr);
    t4JSWindow* w1 = w->findWindow(kW1);
    t4JSWindow* w2 = w->findWindow(kW2);
    ASSERT_TRUE(w1 && w2 && w->findWindow(kW3));
    EXPECT_EQ(hook->window(), w1);
    EXPECT_EQ(w1->parentWidget(), w->contentFrame());
    EXPECT_EQ(w1->objectName(), "610");
    // 80 columns or fewer get two more; bordered: up by the margin, taller by it plus 3.
    EXPECT_EQ(w1->geometry(), QRect(2 * 7, 19 + 7 - 7, 82 * 7, 10 * 19 + 7 + 3));
    EXPECT_EQ(w1->frameStyle(), QFrame::Panel | QFrame::Raised);
    EXPECT_EQ(w2->geometry(), QRect(0, 7, 81 * 7, 5 * 19));
    EXPECT_EQ(w->currentWindow(), w->findWindow(kW3));
    // The window at line 20 does not fit: the content frame grows, the vertical scroll bar shows.
    // Two do not fit: the 82 columns of the bordered one widen it, line 20 makes it taller.
    EXPECT_TRUE(w->verticalScrollShown());
    EXPECT_TRUE(w->horizontalScrollShown());
    EXPECT_TRUE(w1->overflowed());
    EXPECT_EQ(w->contentFrame()->height(), 19 * 19 + 7 + 10 * 19 + 19);
    EXPECT_TRUE(w->findWindow(kW3)->overflowed());
    w->submit();

    ASSERT_NE(client.waiting(kMain), nullptr);
    // Reopened by id: the same window; then made current by ZR_4GLSETCURRENTWINDOW.
    EXPECT_EQ(w->findWindow(kW1), w1);
    EXPECT_EQ(w->windows().size(), 2u);
    EXPECT_EQ(w->findWindow(kW3), nullptr);
    // The overflow of the closed window is undone; the wide one still widens the frame.
    EXPECT_FALSE(w->verticalScrollShown());
    EXPECT_EQ(w->contentFrame()->height(), 508);
    EXPECT_TRUE(w->horizontalScrollShown());
    EXPECT_EQ(w->contentFrame()->width(), 2 * 7 + 82 * 7 + 7);
    // Closing the last window makes the one before it current; SETCURRENTWINDOW made w2 current before.
    EXPECT_EQ(w->currentWindow(), w2);
    EXPECT_EQ(w2->messageLine()->text(), QString(60, 'a') + QString(18, 'b'));
    EXPECT_TRUE(w2->messageLine()->isVisible());
    ASSERT_EQ(w2->shapes().size(), 1u);
    const t4JSDisplayItem line = w2->shapes()[0];
    EXPECT_EQ(line.kind, 3);
    EXPECT_EQ(line.height, 57);
    EXPECT_EQ(QPoint(line.x, line.y), QPoint(7 + 6, 2 * 19 + 8));
    ASSERT_EQ(w1->shapes().size(), 1u);
    const t4JSDisplayItem box = w1->shapes()[0];
    EXPECT_EQ(box.kind, 2);
    EXPECT_EQ(QRect(box.x, box.y, box.width, box.height), QRect(4 * 7 + 7, 7 * 19 + 7 + 7, 9 * 7, 2 * 19));
    EXPECT_EQ(box.colour, QColor(Qt::black));
    // Painted on the window: the box's pen shows where it is.
    const QImage shot = w->grab().toImage();
    const QPoint corner = w1->mapTo(w, QPoint(box.x, box.y + 5));
    EXPECT_EQ(shot.pixelColor(corner), box.colour);
    w->submit();

    ASSERT_NE(client.waiting(kMain), nullptr);
    // w2 closes back to w1; w1 was the first: no current window any more.
    EXPECT_TRUE(w->windows().empty());
    EXPECT_EQ(w->currentWindow(), nullptr);
    w->submit();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// A window's own messages: ZR_4GLSETWINERROR addressed to the window puts the joined pieces on the
// main window's error line (the window hook used to drop it); a code the window hook does not list
// goes on to the object hook, so the generic properties (a hint, hiding) reach the window.
TEST(FourGLSession, WindowErrorsAndGenericPropertiesReachTheWindow) {
    constexpr uint16_t kW = 613;
    Program program({
        {create(kMain),
         {1,
          wire::ZR_4GLCREATEWINDOW,
          {f::Int(2), f::Int(2), f::Int(5), f::Int(20), f::HandleC(kW), f::HandleC(kMain), f::Boolean(false),
           f::Boolean(false)}},
         {kW, wire::ZR_4GLSETWINERROR, {f::StringList({"Valor ", "", "fora da faixa"}), f::HandleC(kW)}},
         {kW, wire::ZR_SETHINT, {f::String("Janela &de clientes")}},
         wait(kMain)},
        {{kW, wire::ZR_4GLSETWINERROR, {f::StringList({"Outro ", "erro"}), f::HandleC(kW)}},
         {kW, wire::ZR_HIDE, {}},
         wait(kMain)},
    });
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    t4JSWindow* window = w->findWindow(kW);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(w->errorText(), "Valor fora da faixa");
    EXPECT_EQ(window->toolTip(), "Janela de clientes");
    EXPECT_TRUE(window->isVisible());
    w->submit();
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 1; }));
    ASSERT_NE(client.waiting(kMain), nullptr);
    EXPECT_EQ(w->errorText(), "Outro erro");
    EXPECT_TRUE(window->isHidden());
    w->submit();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// ZR_4GLSETWINBUF: one text per cell, a rewrite replacing the cell's text and moving to the end of
// the paint order, attribute 1 on the highlight grey; line or column 0, a column past the right
// edge and a line past the bottom write nothing (they used to land outside the grid or in the
// next line). The main window's grab shows the window, its texts and the menu column.
TEST(FourGLSession, DisplayListKeepsOneTextPerCell) {
    constexpr uint16_t kW = 620;
    auto put = [](int line, int column, const std::string& text, int attributes) {
        return ts::Message{
            kW, wire::ZR_4GLSETWINBUF, {f::Int(column), f::Int(line), f::String(text), f::Int(attributes)}};
    };
    Program program({
        {create(kMain),
         {kMain, wire::ZR_4GLCREATEMENU, {f::String("Menu"), f::HandleC(0), f::HandleC(0)}},
         {kMain,
          wire::ZR_4GLMENUCOMMAND,
          {f::String("Gravar"), f::String(""), f::Boolean(true), f::StringList({"g"}), f::Int(0)}},
         {1,
          wire::ZR_4GLCREATEWINDOW,
          {f::Int(3), f::Int(2), f::Int(5), f::Int(20), f::HandleC(kW), f::HandleC(kMain), f::Boolean(true),
           f::Boolean(false)}},
         put(2, 3, "abc", 0),
         put(1, 5, "first", 1),
         put(2, 3, "again", 1),
         put(0, 3, "x", 0),
         put(2, 0, "x", 0),
         put(1, 23, "x", 0),
         put(6, 1, "x", 0),
         put(5, 22, "end", 0),
         wait(kMain)},
    });
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    t4JSWindow* window = w->findWindow(kW);
    ASSERT_NE(window, nullptr);
    const auto& shapes = window->shapes();
    ASSERT_EQ(shapes.size(), 3u);
    EXPECT_EQ(shapes[0].text, "first");
    EXPECT_EQ(shapes[0].background, t4JSColorScheme::highlightColor());
    EXPECT_EQ(shapes[2].text, "end");
    EXPECT_FALSE(shapes[2].background.isValid());
    EXPECT_EQ(shapes[1].text, "again");
    EXPECT_EQ(shapes[1].x, 2 * 7 + 7);
    EXPECT_EQ(shapes[1].background, t4JSColorScheme::highlightColor());
    // Painted: the highlighted text's cell is grey inside the window; the menu column shows the option.
    const QImage shot = w->grab().toImage();
    const QPoint grey = window->mapTo(w, QPoint(shapes[1].x + 1, shapes[1].y + 1));
    EXPECT_EQ(shot.pixelColor(grey), t4JSColorScheme::highlightColor());
    const QPoint form = window->mapTo(w, QPoint(window->width() - 12, window->height() - 12));
    EXPECT_EQ(shot.pixelColor(form), fourGLScheme().formBackground());
    t4JSActionButton* option = w->topManager()->menu()->buttons().at(0);
    ASSERT_TRUE(option->isVisible());
    EXPECT_EQ(option->text(), "Gravar");
    const QRect optionArea(option->mapTo(w, QPoint(0, 0)), option->size());
    EXPECT_TRUE(w->rect().contains(optionArea));
    EXPECT_NE(shot.copy(optionArea).pixelColor(2, 2), fourGLScheme().windowBackground());
    window->clear();
    EXPECT_TRUE(window->shapes().empty());
    w->submit();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// ZR_4GLSHOWHELP: 50 lines take three pages of the help window, which stands in for the main
// window with its two options; the third page ends with the closing sentence, and Return there
// brings the main window back with its request. Every line of every page lies inside the page
// window, which fits the content area (the window used to be too short for the 23rd line); the
// options are laid out under the "HELP" title (they used to lie on top of each other), and the
// program's title stays. After a full last page the closing sentence comes on a page of its own.
TEST(FourGLSession, HelpPagesAndBackToTheProgram) {
    auto numbered = [](int count) {
        std::vector<std::string> lines;
        for (int i = 1; i <= count; ++i) lines.push_back("linha " + std::to_string(i));
        return lines;
    };
    Program program({{create(kMain),
                      {kMain, wire::ZR_4GLSETWINTITLE, {f::String("Cadastro de clientes"), f::HandleC(0)}},
                      {kMain, wire::ZR_4GLSHOWHELP, {f::StringList(numbered(50))}}},
                     {wait(kMain)}});
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    // The answer of ZR_4GLSHOWHELP: false, in the server's encoding.
    const std::string body = program.body(0);
    const auto fields = ts::decodeFields(body, ts::parseKinds("Boolean"));
    EXPECT_EQ(fields.at(0).integer, 0);
    EXPECT_EQ(ts::encodeMessage({kMain, wire::ZR_RETURN, fields}).substr(4), body);
    client.activate();
    // The application also made its wait window, which nothing shows.
    t4JSApplication* app = client.application();
    t4JSWaitWindow* waitWindow = app->waitWindow();
    ASSERT_NE(waitWindow, nullptr);
    EXPECT_EQ(waitWindow->parent(), app);
    EXPECT_TRUE(waitWindow->isHidden());
    EXPECT_EQ(waitWindow->objectName(),
              QStringLiteral("t4JSWaitWindow_%1").arg(app->objectName().isEmpty() ? QStringLiteral("0") : app->objectName()));
    EXPECT_EQ(waitWindow->size(), QSize(150, 30));
    EXPECT_FALSE(waitWindow->windowTitle().isEmpty());
    EXPECT_FALSE(waitWindow->windowTitle().contains(QLatin1String("@BUILD")));
    EXPECT_EQ(waitWindow->label()->text(), "Aguarde....");
    EXPECT_EQ(waitWindow->label()->font(), fourGLScheme().font());
    EXPECT_EQ(waitWindow->palette().color(QPalette::Window), fourGLScheme().windowBackground());
    t4JSHelpWindow* help = app->helpWindow();
    ASSERT_TRUE(help->isVisible());
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(help->menuMode());
    EXPECT_EQ(app->windowTitle(), "Cadastro de clientes");
    t4JSMenu* menu = help->topManager()->menu();
    EXPECT_EQ(menu->title(), "HELP");
    ASSERT_NE(help->topManager()->findByCaption("Screen"), nullptr);
    EXPECT_EQ(help->topManager()->findByCaption("Screen")->comment(), "Display the next page of Help text.");
    EXPECT_EQ(help->topManager()->findByCaption("Resume")->comment(), "Ends this help session.");
    // Both options show, one under the other, below the title and inside the menu column.
    std::vector<QRect> places;
    for (const char* caption : {"Screen", "Resume"}) {
        t4JSActionButton* option = help->topManager()->findByCaption(caption)->button();
        ASSERT_NE(option, nullptr) << caption;
        EXPECT_TRUE(option->isVisible()) << caption;
        EXPECT_EQ(option->text(), caption);
        EXPECT_GE(option->y(), menu->titleLabel()->geometry().bottom()) << caption;
        EXPECT_TRUE(menu->rect().contains(option->geometry())) << caption;
        places.push_back(option->geometry());
    }
    EXPECT_FALSE(places[0].intersects(places[1]));
    EXPECT_TRUE(help->rect().contains(menu->geometry()));
    t4JSWindow* page = help->page();
    ASSERT_NE(page, nullptr);
    // The page window fits the content area: no scroll bar is needed to read a page.
    EXPECT_FALSE(help->verticalScrollShown());
    EXPECT_TRUE(QRect(QPoint(0, 0), help->content()->size()).contains(page->geometry()));
    // A text's drawn part: its line's height less the centring above it.
    const int textHeight = QFontMetrics(fourGLScheme().font()).height();
    auto texts = [&] {
        std::vector<std::string> out;
        for (const t4JSDisplayItem& item : page->shapes()) {
            EXPECT_TRUE(page->rect().contains(QRect(item.x, item.y, item.width, textHeight))) << item.text.toStdString();
            out.push_back(item.text.toStdString());
        }
        return out;
    };
    const std::string closing = "You have reached the end of this help Text. Press RETURN to continue.";
    std::vector<std::string> seen = texts();
    ASSERT_EQ(seen.size(), 23u);
    EXPECT_EQ(seen.front(), "linha 1");
    EXPECT_EQ(seen.back(), "linha 23");
    EXPECT_EQ(page->shapes().front().y, 3 * 19 + (19 - QFontMetrics(fourGLScheme().font()).height()) / 2);
    t4JSFocusManager* focus = help->topManager()->focusManager();
    ASSERT_NE(focus->currentButton(), nullptr);
    EXPECT_EQ(focus->currentButton()->action()->caption(), "Screen");
    QTest::keyClick(focus->currentButton(), Qt::Key_Return);
    seen = texts();
    ASSERT_EQ(seen.size(), 23u);
    EXPECT_EQ(seen.front(), "linha 24");
    EXPECT_EQ(seen.back(), "linha 46");
    ASSERT_NE(focus->currentButton(), nullptr);
    QTest::keyClick(focus->currentButton(), Qt::Key_Return);
    seen = texts();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[3], "linha 50");
    EXPECT_EQ(seen.back(), closing);
    EXPECT_EQ(program.answerCount(), 1u);
    ASSERT_NE(focus->currentButton(), nullptr);
    QTest::keyClick(focus->currentButton(), Qt::Key_Return);
    EXPECT_FALSE(help->isVisible());
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(app->windowTitle(), "Cadastro de clientes");
    // The help's Return answered nothing: the program's request is still open.
    EXPECT_EQ(program.answerCount(), 1u);
    ASSERT_NE(client.waiting(kMain), nullptr);

    // Full last pages: the closing sentence follows on a page of its own; no text at all shows it
    // at once.
    const struct {
        int lines;
        std::vector<std::vector<std::string>> pages;  // first and last text of each page
    } cases[] = {
        {46, {{"linha 1", "linha 23"}, {"linha 24", "linha 46"}, {closing, closing}}},
        {23, {{"linha 1", "linha 23"}, {closing, closing}}},
        {22, {{"linha 1", closing}}},
        {0, {{closing, closing}}},
    };
    for (const auto& c : cases) {
        QStringList lines;
        for (const std::string& l : numbered(c.lines)) lines.append(QString::fromStdString(l));
        help->showHelp(w, lines);
        for (const auto& expected : c.pages) {
            seen = texts();
            ASSERT_FALSE(seen.empty()) << c.lines;
            EXPECT_EQ(seen.front(), expected.front()) << c.lines;
            EXPECT_EQ(seen.back(), expected.back()) << c.lines;
            ASSERT_TRUE(help->isVisible()) << c.lines;
            ASSERT_NE(focus->currentButton(), nullptr);
            QTest::keyClick(focus->currentButton(), Qt::Key_Return);
        }
        EXPECT_FALSE(help->isVisible()) << c.lines;
        EXPECT_TRUE(w->isVisible()) << c.lines;
    }
    EXPECT_EQ(app->windowTitle(), "Cadastro de clientes");
    w->submit();
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

namespace {

// The main window once its first request is answered and the second one is open (null if not).
t4JSMainWindow* secondRequest(Program& program, FourGLClient& client) {
    t4JSMainWindow* w = client.waiting(kMain);
    if (!w) return nullptr;
    w->submit();
    if (!pumpUntil([&] { return program.answerCount() == 1; })) return nullptr;
    return client.waiting(kMain);
}

}  // namespace

// A tabbed window: a page per ZR_4GLSTARTWINDOWTAB, one more line for the tab bar, each page its
// own grid (repeated writes to one cell leave one text, where every write used to add one), save and
// restore of the current page, and turning to a page whose number has a folder key performs it.
TEST(FourGLSession, TabPagesKeepTheirTextsAndFolderKeysAct) {
    constexpr uint16_t kW = 630;
    auto put = [](const std::string& text) {
        return ts::Message{kW, wire::ZR_4GLSETWINBUF, {f::Int(4), f::Int(2), f::String(text), f::Int(0)}};
    };
    Program program({
        {create(kMain), registerKey(kMain, "F8"), wait(kMain)},
        // A message that is answered ends its pack (code 0 starts the next one).
        {{1,
          wire::ZR_4GLCREATEWINDOW,
          {f::Int(1), f::Int(1), f::Int(10), f::Int(60), f::HandleC(kW), f::HandleC(kMain), f::Boolean(false),
           f::Boolean(true)}},
         {kW, wire::ZR_4GLSTARTWINDOWTAB, {f::String("Dados"), f::HandleC(0), f::HandleC(0)}},
         {0, 0, {}},
         put("um"),
         {kW, wire::ZR_4GLSTARTWINDOWTAB, {f::String("Outros"), f::HandleC(0), f::HandleC(0)}},
         {0, 0, {}},
         put("a"),
         put("b"),
         put("c"),
         {kW, wire::ZR_4GLSAVETAB, {}},
         wait(kMain)},
        {{kW, wire::ZR_4GLRESTORETAB, {}}, wait(kMain)},
    });
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = secondRequest(program, client);
    ASSERT_NE(w, nullptr);
    t4JSWindow* window = w->findWindow(kW);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->tabWidget(), nullptr);
    EXPECT_EQ(window->height(), 11 * 19);
    ASSERT_EQ(window->pages().size(), 2u);
    EXPECT_EQ(window->tabWidget()->tabText(1), "Outros");
    ASSERT_EQ(window->pages()[0]->shapes().size(), 1u);
    EXPECT_EQ(window->pages()[0]->shapes()[0].text, "um");
    ASSERT_EQ(window->pages()[1]->shapes().size(), 1u);
    EXPECT_EQ(window->pages()[1]->shapes()[0].text, "c");
    EXPECT_EQ(window->currentPage(), window->pages()[1]);
    // The user turns to page 2 and back to page 1, then the program restores the saved page 2.
    window->tabWidget()->setCurrentIndex(1);
    window->tabWidget()->setCurrentIndex(0);
    EXPECT_EQ(window->currentPage(), window->pages()[0]);
    EXPECT_EQ(program.answerCount(), 1u);
    w->submit();
    ASSERT_NE(client.waiting(kMain), nullptr);
    EXPECT_EQ(window->currentPage(), window->pages()[1]);
    EXPECT_EQ(window->tabWidget()->currentIndex(), 1);
    // Turned to by the user, page 2 performs its folder key: the request is answered with F8.
    client.session->folderKeys()[2] = QStringLiteral("F8");
    window->tabWidget()->setCurrentIndex(0);
    EXPECT_EQ(program.answerCount(), 2u);
    window->tabWidget()->setCurrentIndex(1);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 3; }));
    expectAnswer(program.answer(2), kMain, "", "F8", "F8");
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// A new key stack on a tabbed window defines the folder keys again (pages 1 onwards, up to the
// first page without one), so that turning to a page still performs its key.
TEST(FourGLSession, FolderKeysComeBackAfterANewKeyStack) {
    constexpr uint16_t kW = 631;
    auto folderKey = [](int page, const std::string& key) {
        return ts::Message{1, wire::ZR_4GLSETFOLDERKEY, {f::Int(page), f::String(key)}};
    };
    Program program({
        {create(kMain), wait(kMain)},
        {{1,
          wire::ZR_4GLCREATEWINDOW,
          {f::Int(1), f::Int(1), f::Int(10), f::Int(60), f::HandleC(kW), f::HandleC(kMain), f::Boolean(false),
           f::Boolean(true)}},
         {kW, wire::ZR_4GLSTARTWINDOWTAB, {f::String("Dados"), f::HandleC(0), f::HandleC(0)}},
         {0, 0, {}},
         {kW, wire::ZR_4GLSTARTWINDOWTAB, {f::String("Outros"), f::HandleC(0), f::HandleC(0)}},
         {0, 0, {}},
         folderKey(1, "F8"),
         {0, 0, {}},
         folderKey(2, "F9"),
         {0, 0, {}},
         folderKey(4, "F10"),
         {0, 0, {}},
         {kMain, wire::ZR_4GLKEYSTACKPUSH, {}},
         wait(kMain)},
    });
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = secondRequest(program, client);
    ASSERT_NE(w, nullptr);
    t4JSWindow* window = w->findWindow(kW);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->pages().size(), 2u);
    ASSERT_EQ(w->actionStack().depth(), 2);
    t4JSActionManager* top = w->topManager();
    for (const char* key : {"F8", "F9"}) {
        t4JSAction* action = top->findByName(QLatin1String(key));
        ASSERT_NE(action, nullptr) << key;
        EXPECT_EQ(action->caption(), QLatin1String(key));
        EXPECT_TRUE(action->isPermanent());
    }
    EXPECT_EQ(top->findByName(QStringLiteral("F10")), nullptr);
    ASSERT_EQ(window->tabWidget()->currentIndex(), 0);
    window->tabWidget()->setCurrentIndex(1);
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 2; }));
    expectAnswer(program.answer(1), kMain, "", "F9", "F9");
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
}

// ZR_4GLENDMAINWINDOW on the only main window fails (ERR0026, "No more main windows."): that
// handler ends and the failure is shown, but the messages behind it in the same pack still run -
// the title, the request the server then waits for, and a question whose answer is its real one
// (ZR_4GLHIDEALLMENU answers true, not its default false) - and the next pack runs too.
TEST(FourGLSession, AFailingHandlerLeavesTheRestOfItsPackAndTheNextPacksRunning) {
    const ts::Message endMain{1, wire::ZR_4GLENDMAINWINDOW, {f::HandleC(kMain)}};
    auto title = [](const std::string& text) {
        return ts::Message{kMain, wire::ZR_4GLSETWINTITLE, {f::String(text), f::HandleC(0)}};
    };
    Program program({
        {create(kMain), wait(kMain)},
        {endMain, title("Depois"), wait(kMain)},
        {endMain, title("Fim"), {kMain, wire::ZR_4GLHIDEALLMENU, {f::HandleC(0)}}},
    });
    program.start();
    FourGLClient client(program.server->port());
    t4JSMainWindow* w = client.waiting(kMain);
    ASSERT_NE(w, nullptr);
    w->submit();

    // The request behind the failing message is open: the session did not stall on it.
    w = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 1 && client.waiting(kMain); }));
    w = client.current();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(client.application()->windowTitle(), "Depois");
    EXPECT_EQ(client.application()->mainWindows().size(), 1u);
    w->submit();

    ASSERT_TRUE(pumpUntil([&] { return program.answerCount() == 3; }));
    expectAnswer(program.answer(0), kMain, "", "RETURN", "RETURN");
    expectAnswer(program.answer(1), kMain, "", "RETURN", "RETURN");
    const std::string body = program.body(2);
    const auto fields = ts::decodeFields(body, ts::parseKinds("Boolean"));
    EXPECT_EQ(fields.at(0).integer, 1) << "the question was answered with its defaults";
    EXPECT_EQ(ts::encodeMessage({kMain, wire::ZR_RETURN, fields}).substr(4), body);
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
    EXPECT_TRUE(program.server->wait(5s).ok);
    int failures = 0;
    for (const auto& box : client.boxes.boxes)
        failures += box.text.startsWith("ERR0026: ZR_4GLENDMAINWINDOW\nNo more main windows.") ? 1 : 0;
    EXPECT_EQ(failures, 2);
}
