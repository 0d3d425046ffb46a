// Edit fields through a real session against the test server: ZR_CREATEGET builds the hook and its
// field through the component factory; the values the fields send are decoded by the test
// server's own codec and compared byte for byte (a password scrambled by the server's own
// rotation); the server's values are shown without an echo; F3 waits for its answer; the hook's
// own codes; the "ZUD_12" container.
#include "entrysession.h"

#include "lib_base/logging.h"
#include "remote/controls/registration.h"
#include "remote/entry/gethook.h"
#include "remote/entry/registration.h"
#include "remote/entry/tget.h"
#include "remote/entry/tlistbox.h"
#include "remote/windows/tcheckbox.h"
#include "remote/windows/tcombobox.h"
#include "remote/windows/twindow.h"
#include "remote/windows/windowhook.h"
#include "tests/server/demo.h"
#include "tests/support/wirecodes.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace entry_session_test {

namespace {

using namespace entrysession;
namespace v = ts::v;

constexpr uint16_t kChar = 201, kDate = 202, kNumber = 203, kLogical = 204, kPassword = 205;

// The server's side of the password scramble, written from the schedule text: on the wire byte i
// is the clear byte rotated right by amount i % 7 of "3157246", whichever way it travels.
std::string wire(const std::string& in) {
    static const int amounts[7] = {3, 1, 5, 7, 2, 4, 6};
    std::string out = in;
    for (size_t i = 0; i < in.size(); ++i) {
        const unsigned b = static_cast<unsigned char>(in[i]);
        const unsigned a = unsigned(amounts[i % 7]);
        out[i] = char(((b >> a) | (b << (8 - a))) & 0xFF);
    }
    return out;
}

std::vector<ts::Message> field(uint16_t id, int row, const char* picture, ts::Variant value,
                               std::vector<ts::Message> before = {}) {
    std::vector<ts::Message> m{
        {1, wire::ZR_CREATEGET, {f::HandleC(id), f::HandleC(kForm)}},
        {id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}},
        {id,
         wire::ZR_SETBOUNDS,
         {f::Boolean(false), f::Coords(20), f::Coords(20 + row * 30), f::Coords(160), f::Coords(24)}},
        {id, wire::ZR_SETPICTURE, {f::String(picture)}}};
    m.insert(m.end(), before.begin(), before.end());
    m.push_back({id, wire::ZR_UPDATECLIENTVALUE, {f::Value(std::move(value))}});
    m.push_back({id, wire::ZR_SHOW, {}});
    return m;
}

// Null when there is none, or once the session ended.
TGetHook* getHook(SessionClient& c, uint16_t id) { return hookOf<TGetHook>(c, id); }

// The form once its `fields` fields exist, it is active and holds no input back; null when the
// session ended first (its end frees the form: nothing of it is read then).
TWindowHook* activeForm(SessionClient& c, int fields) {
    return formsession::activeForm(c, [&] {
        return formHook(c)->widget()->findChildren<TGet*>().size() == qsizetype(fields);
    });
}

// The waits below end early, false, when the session ended (its end frees the field and the form).
bool focusField(TGet* field, TWindowHook* hook) { return formsession::focusOn(field, hook); }

// Leaves the field with Tab and waits until the window holds no input back.
bool tabOut(TGet* field, TWindowHook* hook) {
    QPointer<TGet> alive(field);
    QPointer<TWindowHook> form(hook);
    if (!alive || !form) return false;
    QTest::keyClick(field, Qt::Key_Tab);
    return pumpUntil([&] { return !alive || !form || (!alive->hasFocus() && form->blockCount() == 0); }, kClientLimit) &&
           alive && form;
}

TEST(EntrySession, FourTypesAndAPasswordTravelThroughTheCodec) {
    registerEntryHooks();
    Responder responder;
    std::atomic<int> charValues{0};
    ts::Server server(responder.script(
        form({field(kChar, 0, "@! XXXXXXXX", v::C("abc     ")),
              field(kDate, 1, "", v::D(serial(2024, 3, 15))), field(kNumber, 2, "@Z 999.99", v::N(0)),
              field(kLogical, 3, "", v::L(true)),
              field(kPassword, 4, "", v::C(wire("segredo ")),
                    {{kPassword, wire::ZR_SETPASSWORD, {f::Boolean(true)}}})}),
        [&](ts::Session& s, const ts::Message& m, bool& done) {
            // the first typed value of the character field gets a new value from the server (which
            // the client reads in its next exchange)
            if (m.code == wire::ZR_UPDATEGETSERVERVALUE && m.objectId == kChar && ++charValues == 1)
                s.sendPack({{kChar, wire::ZR_UPDATECLIENTVALUE, {f::Value(v::C("novo    "))}}});
            return endOnClose(s, m, done);
        }));
    server.start();
    SessionClient client(server.port());
    client.app->app->clientLog()->Open(true);  // the client log with its protocol trace
    Transcript& t = responder.transcript;
    TWindowHook* hook = activeForm(client, 5);
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    TGetHook* charHook = getHook(client, kChar);
    ASSERT_NE(charHook, nullptr);
    EXPECT_EQ(charHook->createCode(), wire::ZR_CREATEGET);
    TGet* chr = charHook->field();
    TGet* date = getHook(client, kDate)->field();
    TGet* number = getHook(client, kNumber)->field();
    TGet* logical = getHook(client, kLogical)->field();
    TGet* password = getHook(client, kPassword)->field();
    ASSERT_TRUE(chr && date && number && logical && password);
    EXPECT_EQ(hook->widget(), chr->parentWidget());

    // the values shown; the blank-when-zero number went back blank at once, nothing else echoed
    EXPECT_EQ(chr->text(), QStringLiteral("ABC     "));
    EXPECT_EQ(date->text(), QStringLiteral("03/15/2024"));
    EXPECT_TRUE(number->text().trimmed().isEmpty() || number->text().trimmed() == QStringLiteral("."))
        << number->text().toStdString();
    EXPECT_EQ(logical->text(), QStringLiteral("T"));
    EXPECT_EQ(QString::fromLatin1(getHook(client, kPassword)->serverValue().asString()), QStringLiteral("segredo "));
    EXPECT_FALSE(password->text().contains(QLatin1Char('s')));
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_UPDATEGETSERVERVALUE, kNumber) == 1; }));
    EXPECT_EQ(sentValues(t, kNumber), std::vector<ts::Variant>{v::C("")});
    for (uint16_t id : {kChar, kDate, kLogical, kPassword})
        EXPECT_EQ(t.count(wire::ZR_UPDATEGETSERVERVALUE, id), 0) << id;

    // typed values leave on focus-out
    ASSERT_TRUE(focusField(chr, hook));
    QTest::keyClick(chr, Qt::Key_Home);
    QTest::keyClicks(chr, QStringLiteral("xy"));
    ASSERT_TRUE(tabOut(chr, hook));
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_UPDATEGETSERVERVALUE, kChar) == 1; }));
    EXPECT_EQ(sentValues(t, kChar), std::vector<ts::Variant>{v::C("XYC     ")});
    // the server's new value: shown, not echoed
    ASSERT_TRUE(pumpUntil([&] { return chr->text() == QStringLiteral("NOVO    "); })) << chr->text().toStdString();
    pumpFor(100ms);
    EXPECT_EQ(t.count(wire::ZR_UPDATEGETSERVERVALUE, kChar), 1);

    ASSERT_TRUE(focusField(date, hook));
    QTest::keyClick(date, Qt::Key_Home);
    QTest::keyClicks(date, QStringLiteral("1231202"));
    QTest::keyClicks(date, QStringLiteral("4"));  // fills the picture: the focus moves on (no Tab)
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_UPDATEGETSERVERVALUE, kDate) == 1; }))
        << date->text().toStdString();
    EXPECT_EQ(sentValues(t, kDate), std::vector<ts::Variant>{v::D(serial(2024, 12, 31))});

    ASSERT_TRUE(focusField(number, hook));
    QTest::keyClicks(number, QStringLiteral("7"));
    ASSERT_TRUE(tabOut(number, hook));
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_UPDATEGETSERVERVALUE, kNumber) == 2; }));
    EXPECT_EQ(sentValues(t, kNumber).back(), v::N(7));
    // emptied again: a blank number travels as an empty text, not 0
    ASSERT_TRUE(focusField(number, hook));
    QTest::keyClick(number, Qt::Key_Delete);
    ASSERT_TRUE(tabOut(number, hook));
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_UPDATEGETSERVERVALUE, kNumber) == 3; }));
    EXPECT_EQ(sentValues(t, kNumber).back(), v::C(""));

    ASSERT_TRUE(focusField(logical, hook));
    QTest::keyClicks(logical, QStringLiteral("n"));
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_UPDATEGETSERVERVALUE, kLogical) == 1; }));
    EXPECT_EQ(sentValues(t, kLogical), std::vector<ts::Variant>{v::L(false)});

    // the password goes scrambled
    ASSERT_TRUE(focusField(password, hook));
    QTest::keyClick(password, Qt::Key_End);
    QTest::keyClicks(password, QStringLiteral("!"));
    ASSERT_TRUE(tabOut(password, hook));
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_UPDATEGETSERVERVALUE, kPassword) == 1; }));
    EXPECT_EQ(sentValues(t, kPassword), std::vector<ts::Variant>{v::C(wire("segredo!"))});

    // focus-out without a change sends nothing
    ASSERT_TRUE(focusField(chr, hook));
    ASSERT_TRUE(tabOut(chr, hook));
    pumpFor(100ms);
    EXPECT_EQ(t.count(wire::ZR_UPDATEGETSERVERVALUE, kChar), 1);

    closeForm(hook, client, server);
    // the trace names the messages; the password, clear or scrambled, is nowhere in the log
    const std::string log = readAll(client.env.privateDir() + "dorazuvurizazuv.iru");
    EXPECT_NE(log.find("SND (ZR_UPDATEGETSERVERVALUE)"), std::string::npos) << log;
    for (const std::string& secret : {std::string("segredo"), wire("segredo!"), wire("segredo ")})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST(EntrySession, F3WaitsForItsAnswerAndSendsTheValueFirst) {
    registerEntryHooks();
    Responder responder;
    std::atomic<int> f3s{0};
    std::atomic<bool> exitDirAnswered{false};
    ts::Server server(responder.script(
        form({field(kChar, 0, "XXXX", v::C("ab  "), {{kChar, wire::ZR_HASF3, {f::Boolean(true)}}})}),
        [&](ts::Session& s, const ts::Message& m, bool& done) {
            if (m.code == wire::ZR_F3PRESSED && m.objectId == kChar) {
                // the server asks the field something inside the exchange, then answers
                if (++f3s == 1) {
                    s.sendPack({{kChar, wire::ZR_GETEXITDIR, {}}});
                    return true;
                }
                return false;
            }
            if (m.code == wire::ZR_RETURN && m.objectId == kChar && f3s == 1 && !exitDirAnswered) {
                exitDirAnswered = true;
                s.sendPack({{kChar, wire::ZR_RETURN, {}}});  // the F3 answer
                return true;
            }
            return endOnClose(s, m, done);
        }));
    server.start();
    SessionClient client(server.port());
    Transcript& t = responder.transcript;
    TWindowHook* hook = activeForm(client, 1);
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    TGetHook* gh = getHook(client, kChar);
    TGet* chr = gh->field();
    // the lookup gives the field its side button
    ASSERT_NE(chr->buttonGet(), nullptr);
    EXPECT_EQ(chr->buttonGet()->kind(), TButtonGet::Custom);
    ASSERT_TRUE(focusField(chr, hook));
    QTest::keyClick(chr, Qt::Key_Home);
    QTest::keyClicks(chr, QStringLiteral("z"));
    QTest::keyClick(chr, Qt::Key_F3);
    gh->doF3();  // a second request before the answer is dropped
    ASSERT_TRUE(pumpUntil([&] { return exitDirAnswered && !gh->f3Busy() && hook->blockCount() == 0; }));
    EXPECT_EQ(t.count(wire::ZR_F3PRESSED, kChar), 1);
    const int value = t.find(wire::ZR_UPDATEGETSERVERVALUE, kChar);
    const int f3 = t.find(wire::ZR_F3PRESSED, kChar);
    ASSERT_GE(value, 0);
    EXPECT_LT(value, f3);
    EXPECT_EQ(t.fields(value, "Value").at(0).variant, v::C("zb  "));
    // ZR_GETEXITDIR is answered 0
    const int exitDir = t.find(wire::ZR_RETURN, kChar, f3);
    ASSERT_GE(exitDir, 0);
    EXPECT_EQ(t.fields(exitDir, "Int"), std::vector<ts::Field>{f::Int(0)});
    // answered: the next F3 goes out (the value unchanged is not sent again)
    gh->doF3();
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_F3PRESSED, kChar) == 2 && !gh->f3Busy(); }));
    EXPECT_EQ(t.count(wire::ZR_UPDATEGETSERVERVALUE, kChar), 1);

    closeForm(hook, client, server);
}

TEST(EntrySession, TheHooksOwnCodes) {
    registerEntryHooks();
    Responder responder;
    std::atomic<bool> inserted{false};
    ts::Server server(responder.script(
        form({field(kChar, 0, "XXXXXX", v::C("abc   "),
                    {{kChar, wire::ZR_SETALIGNMENT, {f::Int(1)}},
                     {kChar, wire::ZR_TGETSETPLACEHOLDERTEXT, {f::String("Nome")}}}),
              field(kDate, 1, "", v::D(serial(2024, 1, 2)),
                    {{kDate, wire::ZR_TGETSETCONTENTALIGN, {f::Int(0)}}}),
              field(kNumber, 2, "999.99", v::N(1.5),
                    {{kNumber, wire::ZR_SETREADONLY, {f::Boolean(true)}},
                     {kNumber, wire::ZR_GETHASBUTTON, {f::Boolean(true)}}}),
              field(kLogical, 3, "", v::L(false), {{kLogical, wire::ZR_GETNOBUTTON, {f::Boolean(true)}}})}),
        [&](ts::Session& s, const ts::Message& m, bool& done) {
            if (m.code == wire::ZR_FOCUSCHANGED && !inserted.exchange(true)) {
                // inside the exchange: the server types into the field and makes it send at once
                s.sendPack({{kChar, wire::ZR_GETINSERT, {f::String("qw")}},
                            {kChar, wire::ZR_GETALLWAYUPDATESERVER, {f::Boolean(true)}},
                            {kDate, wire::ZR_TGETSETCONTENTALIGN, {f::Int(0)}},
                            {kDate, wire::ZR_TGETSETCONTENTALIGN, {f::Int(2)}}});
                return false;
            }
            return endOnClose(s, m, done);
        }));
    server.start();
    SessionClient client(server.port());
    Transcript& t = responder.transcript;
    TWindowHook* hook = activeForm(client, 4);
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    TGet* chr = getHook(client, kChar)->field();
    TGet* date = getHook(client, kDate)->field();
    TGet* number = getHook(client, kNumber)->field();
    TGet* logical = getHook(client, kLogical)->field();
    // the value load sets the type's alignment; ZR_SETALIGNMENT came before the value
    EXPECT_EQ(int(chr->alignment()), 8);
    EXPECT_EQ(int(date->alignment()), 4);
    EXPECT_EQ(chr->placeholder(), QStringLiteral("Nome"));
    // a read-only field takes no button request; "no button" leaves the logical field without one
    EXPECT_FALSE(number->state() & TCustomGet::HasTypedButton);
    EXPECT_TRUE(logical->buttonGet() == nullptr || !logical->buttonGet()->isVisible());

    // moving from one field to the next gives the server an exchange to speak in; the value its
    // request makes the field send leaves with the client's next exchange
    ASSERT_TRUE(focusField(chr, hook));
    ASSERT_TRUE(tabOut(chr, hook));
    ASSERT_TRUE(pumpUntil([&] { return chr->text() == QStringLiteral("qw    "); }));
    ASSERT_TRUE(tabOut(date, hook));
    ASSERT_TRUE(pumpUntil([&] { return t.count(wire::ZR_UPDATEGETSERVERVALUE, kChar) == 1; }));
    EXPECT_EQ(sentValues(t, kChar), std::vector<ts::Variant>{v::C("qw    ")});
    EXPECT_EQ(chr->text(), QStringLiteral("qw    "));
    EXPECT_EQ(int(date->alignment()), 0x84);  // 2 is not a content alignment

    closeForm(hook, client, server);
}

TEST(EntrySession, Zud12PutsTheFieldInAContainer) {
    registerEntryHooks();
    Responder responder;
    ts::Server server(responder.script(
        form({field(kDate, 0, "", v::D(serial(2024, 1, 2)),
                    {{kDate, wire::ZR_GETHASBUTTON, {f::Boolean(true)}}})},
             {}),
        [&](ts::Session& s, const ts::Message& m, bool& done) { return endOnClose(s, m, done); }));
    server.start();
    SessionClient client(server.port());
    client.app->app->setCurrentProgram(QStringLiteral("ZUD_12"));
    TWindowHook* hook = activeForm(client, 1);
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    TGetHook* gh = getHook(client, kDate);
    ASSERT_NE(gh->getContainer(), nullptr);
    EXPECT_EQ(gh->widget(), gh->getContainer());
    EXPECT_EQ(gh->field()->parentWidget(), gh->getContainer());
    TButtonGet* b = gh->field()->buttonGet();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->kind(), TButtonGet::Calendar);
    // the container holds field and button side by side
    EXPECT_EQ(gh->getContainer()->width(), gh->field()->width() + b->width());
    EXPECT_EQ(b->x(), gh->field()->x() + gh->field()->width());
    // the container passes its focus to the field
    gh->field()->clearFocus();
    gh->getContainer()->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(pumpUntil([&] { return gh->field()->hasFocus(); }));
    client.app->app->setCurrentProgram(QString());
    closeForm(hook, client, server);
}

// The server's date and look requests before the form: the session's date format and the
// program text reach a field made afterwards (its date in that format, inside the "ZUD_12"
// container).
TEST(EntrySession, TheSessionsDateAndLookRequestsReachANewField) {
    registerEntryHooks();
    Responder responder;
    ts::Server server(responder.script(
        form({field(kDate, 0, "", v::D(serial(2024, 1, 2)))},
             {{1, wire::ZR_SETDATEFORMAT, {f::String("dd/mm/yy")}},
              {1, wire::ZR_SETVERSIONLIB, {f::String("ZUD_12")}}}),
        [&](ts::Session& s, const ts::Message& m, bool& done) { return endOnClose(s, m, done); }));
    server.start();
    SessionClient client(server.port());
    TWindowHook* hook = activeForm(client, 1);
    ASSERT_NE(hook, nullptr) << server.wait(1s).text();
    EXPECT_EQ(client.app->app->currentProgram(), QStringLiteral("ZUD_12"));
    TGetHook* gh = getHook(client, kDate);
    ASSERT_NE(gh, nullptr);
    EXPECT_NE(gh->getContainer(), nullptr);
    EXPECT_EQ(gh->field()->text(), QStringLiteral("02/01/2024"));
    client.app->app->setCurrentProgram(QString());
    closeForm(hook, client, server);
}

// The demonstration form's edit fields, check box, combo box and list box: the value each sends
// comes back in the title.
TEST(EntrySession, DemoEchoesFieldValuesAndChoicesInTheTitle) {
    registerEntryHooks();
    registerControlHooks();  // the demonstration holds controls of the controls library too
    ts::demo::Options options;
    ts::Server server(demoScript(options), {.acceptWithin = std::chrono::seconds(60)});
    server.start();
    SessionClient client(server.port());
    // null once the session ended (its end frees them)
    QPointer<QWidget> window;
    ASSERT_TRUE(pumpUntil(
        [&] {
            auto* form = hookOf<TWindowHook>(client, ts::demo::kFormId);
            window = form ? form->widget() : nullptr;
            return client.ended() || (window && window->isVisible() && window->findChildren<TGet*>().size() == 4);
        },
        kClientLimit) && !client.ended())
        << server.wait(1s).text();
    QPointer<TWindowHook> hook = formHook(client);
    ASSERT_TRUE(hook);
    window->activateWindow();
    ASSERT_TRUE(pumpUntil([&] { return !window || !hook || (window->isActiveWindow() && hook->blockCount() == 0); },
                          kClientLimit) &&
                window && hook);
    // the window's title once it reads `title` (false when the session ended first)
    auto titleReads = [&](const std::string& title) {
        return pumpUntil([&] { return !window || window->windowTitle() == QString::fromLatin1(title.c_str()); },
                         kClientLimit) &&
               window;
    };
    auto titleNow = [&] { return window ? window->windowTitle().toStdString() : "(the session ended)"; };
    ASSERT_TRUE(getHook(client, ts::demo::kNameField) && getHook(client, ts::demo::kAmountField));
    QPointer<TGet> name = getHook(client, ts::demo::kNameField)->field();
    QPointer<TGet> amount = getHook(client, ts::demo::kAmountField)->field();
    // docked at the top of the fields' column, below the first button, across the column
    QPointer<QWidget> column = name->parentWidget();
    ASSERT_TRUE(column);
    EXPECT_TRUE(pumpUntil(
        [&] {
            return !window || !name || !column ||
                   (window->width() > 200 && name->width() == ts::demo::kFieldsWidth &&
                    column->width() == ts::demo::kFieldsWidth);
        },
        kClientLimit))
        << (window && name ? std::to_string(name->width()) + " in " + std::to_string(window->width()) : "");
    ASSERT_TRUE(window && name && column) << "the session ended";
    EXPECT_EQ(amount->text().trimmed(), QStringLiteral("1.234,50"));

    ASSERT_TRUE(focusField(name, hook));
    QTest::keyClicks(name, QStringLiteral("maria"));
    ASSERT_TRUE(tabOut(name, hook));
    const std::string named = ts::demo::titleAfterEdit(options, ts::demo::kNameField, v::C("MARIA" + std::string(15, ' ')));
    EXPECT_TRUE(titleReads(named)) << titleNow();

    // numbers take their digits from the right in insert mode
    ASSERT_TRUE(focusField(amount, hook));
    QTest::keyClick(amount, Qt::Key_Insert);
    QTest::keyClicks(amount, QStringLiteral("42"));
    ASSERT_TRUE(tabOut(amount, hook));
    const std::string amounted = ts::demo::titleAfterEdit(options, ts::demo::kAmountField, v::N(42));
    EXPECT_EQ(amounted, options.title + " - Valor: 42,00");  // the comma the field shows
    EXPECT_TRUE(titleReads(amounted)) << titleNow();
    ASSERT_TRUE(window && amount) << "the session ended";
    EXPECT_EQ(amount->text().trimmed(), QStringLiteral("42,00"));

    // the date is typed day first, as the demonstration's language writes it, and comes back so
    ASSERT_TRUE(getHook(client, ts::demo::kDateField));
    QPointer<TGet> date = getHook(client, ts::demo::kDateField)->field();
    EXPECT_EQ(date->text(), QStringLiteral("01/01/2024"));
    ASSERT_TRUE(focusField(date, hook));
    QTest::keyClick(date, Qt::Key_Home);
    QTest::keyClicks(date, QStringLiteral("31122025"));  // fills the picture: the focus moves on
    const std::string dated = ts::demo::titleAfterEdit(options, ts::demo::kDateField, v::D(serial(2025, 12, 31)));
    EXPECT_EQ(dated, options.title + " - Data: 31/12/2025");
    EXPECT_TRUE(titleReads(dated)) << titleNow();
    ASSERT_TRUE(window) << "the session ended";

    // the choices below the fields
    auto* checkHook = hookOf<TCheckBoxHook>(client, ts::demo::kCheckBox);
    auto* comboHook = hookOf<TComboBoxHook>(client, ts::demo::kComboBox);
    auto* listHook = hookOf<TListBoxHook>(client, ts::demo::kListBox);
    ASSERT_TRUE(checkHook && comboHook && listHook) << "the session ended, or a choice is missing";
    QPointer<TCheckBox> check = checkHook->checkBox();
    QPointer<TComboBox> combo = comboHook->comboBox();
    QPointer<TListBox> list = listHook->list();
    ASSERT_TRUE(check && combo && list);
    EXPECT_EQ(combo->displayText(), QStringLiteral("Norte"));
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(check->width(), column->width());  // docked at the top of the column
    auto titled = [&](uint16_t id, ts::Variant value) { return titleReads(ts::demo::titleAfterEdit(options, id, value)); };
    ASSERT_TRUE(formsession::focusOn(check, hook));
    QTest::keyClick(check, Qt::Key_Space);
    EXPECT_TRUE(titled(ts::demo::kCheckBox, v::L(true))) << titleNow();
    ASSERT_TRUE(window) << "the session ended";
    ASSERT_TRUE(formsession::focusOn(combo, hook));
    QTest::keyClick(combo, Qt::Key_Right);
    EXPECT_TRUE(titled(ts::demo::kComboBox, v::N(1))) << titleNow();
    ASSERT_TRUE(window) << "the session ended";
    EXPECT_EQ(ts::demo::titleAfterEdit(options, ts::demo::kComboBox, v::N(1)), options.title + " - Regi\xE3o: Sul");
    ASSERT_TRUE(formsession::settled(hook) && list);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    EXPECT_TRUE(titled(ts::demo::kListBox, v::N(3))) << titleNow();

    closeForm(hook, client, server);
}

}  // namespace

}  // namespace entry_session_test
