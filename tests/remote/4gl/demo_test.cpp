// The demonstration's 4GL screen end to end: the test server's demo serves a client whose program
// ends in ".4gl" its 4GL screen; the user picks "Incluir" on the toolbar, types into every field
// (a picture, upper case, a type 'T' note that opens the expanded input, an amount), sees the
// values on the message line, shows them again with "Consultar" and ends with "Fim".
#include "fourglsession.h"

#include "remote/4gl/array4gl.h"
#include "remote/4gl/fields4gl.h"
#include "remote/4gl/textinput4gl.h"
#include "remote/4gl/toolbar4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/app/colorscheme4gl.h"
#include "tests/server/demo.h"

namespace {

namespace demo = ts::demo;

t4JSInputText* demoField(FourGLClient& client, uint16_t id) {
    auto* hook = qobject_cast<t4JSInputHook*>(client.session->findObjectHook(id));
    return hook ? dynamic_cast<t4JSInputText*>(hook->field()) : nullptr;
}

void clickTool(t4JSMainWindow* w, const QString& caption) {
    for (t4JSToolbarButton* b : w->topManager()->toolbar()->buttons())
        if (b->action() && b->action()->caption() == caption) {
            b->click();
            return;
        }
    ADD_FAILURE() << "no toolbar button " << caption.toStdString();
}

// The demonstration's server, started.
std::unique_ptr<ts::Server> demoServer(const demo::Options& options) {
    ts::Script script;
    // the demonstration waits for its user: a quiet client on a loaded machine is no reason to end
    script.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
    demo::addDemo(script, options);
    auto server =
        std::make_unique<ts::Server>(std::move(script), ts::Server::Options{.acceptWithin = std::chrono::seconds(60)});
    server->start();
    return server;
}

} // namespace

TEST(FourGLDemo, TheFourGLScreenTakesAClientAndShowsItAgain) {
    demo::Options options;
    const std::unique_ptr<ts::Server> server = demoServer(options);
    FourGLClient client(server->port(), {}, QStringLiteral("DEMO.4gl"));
    t4JSMainWindow* w = client.waiting(demo::kFourGLMain);
    ASSERT_NE(w, nullptr);
    client.activate();
    EXPECT_EQ(client.application()->windowTitle(), QString::fromLatin1(options.title + " - 4GL"));

    // The screen: the window with its form of four text fields, the ring menu and the toolbar.
    t4JSWindow* win = w->findWindow(demo::kFourGLWindow);
    ASSERT_NE(win, nullptr);
    ASSERT_NE(win->currentForm(), nullptr);
    EXPECT_EQ(win->currentForm()->name(), demo::kFourGLFormName);
    // The text fields, then the check box, the radio group and the orders' array lines.
    EXPECT_EQ(win->currentForm()->inputs().size(),
              std::size(demo::kFourGLFields) + 2 + 2 * demo::kFourGLOrderLines);
    t4JSInputText* cep = demoField(client, demo::kFourGLPostalCode);
    t4JSInputText* nome = demoField(client, demo::kFourGLName);
    t4JSInputText* obs = demoField(client, demo::kFourGLNote);
    t4JSInputText* valor = demoField(client, demo::kFourGLAmount);
    ASSERT_TRUE(cep && nome && obs && valor);
    for (t4JSInputText* t : {cep, nome, obs, valor})
        EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(cep->picture(), "#####-###");
    EXPECT_EQ(obs->type(), 'T');
    EXPECT_EQ(valor->type(), 'N');
    bool label = false;
    for (const t4JSDisplayItem& item : win->shapes())
        label |= item.text == "CEP.......:            ";
    EXPECT_TRUE(label) << "the form line with its brackets blanked";
    EXPECT_TRUE(w->menuMode());
    EXPECT_EQ(w->topManager()->menu()->titleLabel()->text(), "Clientes");
    // Every option shows by its name: a standard caption on the toolbar (the demonstration sends
    // no images, so the caption is the button's text), any other in the menu column.
    for (const demo::MenuOption4GL& option : demo::kFourGLMenu) {
        t4JSAction* action = w->topManager()->findByCaption(QString::fromLatin1(option.caption));
        ASSERT_NE(action, nullptr) << option.caption;
        t4JSActionButton* b = action->button();
        ASSERT_NE(b, nullptr) << option.caption;
        EXPECT_TRUE(b->isVisible()) << option.caption;
        EXPECT_EQ(b->text(), QString::fromLatin1(option.caption));
        const bool standard = !option.column;
        EXPECT_EQ(qobject_cast<t4JSToolbarButton*>(b) != nullptr, standard) << option.caption;
        EXPECT_EQ(qobject_cast<t4JSMenuButton*>(b) != nullptr, !standard) << option.caption;
    }

    // "Incluir" asks for the fields in turn.
    clickTool(w, "Incluir");
    std::map<uint16_t, std::string> typed;
    auto enter = [&](t4JSInputText* t, const char* keys, const std::string& expected) {
        ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && t->hasFocus(); }, kClientLimit))
            << t->name().toStdString();
        QTest::keyClicks(t, keys);
        EXPECT_EQ(t->text().toStdString(), expected);
        typed[t->id()] = expected;
        QTest::keyClick(t, Qt::Key_Return);
    };
    enter(cep, "12345678", "12345-678");
    enter(nome, "maria silva", "MARIA SILVA");
    // The note fills at its twentieth character: typing goes on in the expanded input.
    ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && obs->hasFocus(); }, kClientLimit));
    QTest::keyClicks(obs, "cliente desde o ano");
    EXPECT_TRUE(win->expandedInput()->isHidden());
    QTest::keyClicks(obs, " ");
    ASSERT_TRUE(win->expandedInput()->isVisible());
    QTest::keyClicks(win->expandedInput(), "dois mil");
    typed[obs->id()] = "cliente desde o ano dois mil";
    QTest::keyClick(win->expandedInput(), Qt::Key_Return);
    enter(valor, "1234", "1234");
    EXPECT_EQ(valor->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    // Back in the menu: the values on the message line.
    const QString message = QString::fromLatin1(demo::fourGLMessageAfterInput(typed));
    ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && w->menuMode(); }, kClientLimit));
    EXPECT_EQ(win->messageLine()->text(), message.left(78));
    EXPECT_TRUE(win->expandedInput()->isHidden());

    // "Consultar" shows them in the fields again.
    for (t4JSInputText* t : {cep, nome, valor})
        t->clear();
    clickTool(w, "Consultar");
    ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && cep->text() == "12345-678"; }, kClientLimit));
    EXPECT_EQ(nome->text(), "MARIA SILVA");
    EXPECT_EQ(valor->text(), "1234");
    EXPECT_EQ(win->messageLine()->text(), message.left(78));

    // "Limpar", an option of the menu column, empties the message line.
    auto* clean = qobject_cast<t4JSMenuButton*>(w->topManager()->findByCaption("Limpar")->button());
    ASSERT_NE(clean, nullptr);
    clean->click();
    ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && win->messageLine()->text().isEmpty(); }, kClientLimit));

    clickTool(w, "Fim");
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, kClientLimit));
    const ts::Result r = server->wait(kClientLimit);
    EXPECT_TRUE(r.ok) << r.text();
}

// The screen's check box (checked), radio group (the second option) and the orders' display array:
// three lines of the eight orders, the scroll bar active; a click on its lower arrow scrolls one
// order down, pages go three orders on and back, and the top line is the current row.
TEST(FourGLDemo, TheOrdersScrollAndTheChoicesShowTheirValues) {
    demo::Options options;
    const std::unique_ptr<ts::Server> server = demoServer(options);
    FourGLClient client(server->port(), {}, QStringLiteral("DEMO.4gl"));
    t4JSMainWindow* w = client.waiting(demo::kFourGLMain);
    ASSERT_NE(w, nullptr);
    client.activate();
    auto fieldOf = [&](uint16_t id) -> t4JSInputAbs* {
        auto* hook = qobject_cast<t4JSInputHook*>(client.session->findObjectHook(id));
        return hook ? hook->field() : nullptr;
    };
    auto* urgent = dynamic_cast<t4JSInputCheck*>(fieldOf(demo::kFourGLUrgent));
    auto* kind = dynamic_cast<t4JSInputRadio*>(fieldOf(demo::kFourGLKind));
    ASSERT_TRUE(urgent && kind);
    EXPECT_TRUE(urgent->isChecked());
    EXPECT_EQ(kind->value(), "J");
    ASSERT_EQ(kind->list()->items().size(), 2u);
    EXPECT_EQ(kind->list()->item(1)->text(), QString::fromLatin1("Pessoa jur\xED"
                                                                 "dica"));
    EXPECT_TRUE(kind->list()->isVisible());

    auto* orders =
        qobject_cast<t4JSDisplayArrayHook*>(client.session->findObjectHook(demo::kFourGLOrders4GL));
    ASSERT_TRUE(orders && orders->array());
    t4JSDisplayArray* array = orders->array();
    ASSERT_EQ(array->lines().size(), size_t(demo::kFourGLOrderLines));
    auto shown = [&](int line) { return array->lines()[size_t(line)].fields().at(0)->value().toStdString(); };
    EXPECT_EQ(shown(0), demo::kFourGLOrders[0][0]);
    EXPECT_EQ(shown(2), demo::kFourGLOrders[2][0]);
    EXPECT_EQ(array->lines()[0].fields().at(1)->value().toStdString(), demo::kFourGLOrders[0][1]);
    EXPECT_EQ(array->lines()[0].fields().at(0)->fieldWidget()->palette().color(QPalette::Base),
              t4JSColorScheme::currentRowColor());
    t4JSScrollBar* bar = array->scrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isActive());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->maximum(), demo::kFourGLOrderRows);

    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(8, bar->height() - 4));
    ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && shown(0) == demo::kFourGLOrders[1][0]; }, kClientLimit));
    EXPECT_EQ(bar->value(), 2);
    EXPECT_TRUE(w->menuMode());
    // Two pages down reach the last orders; a page up goes three back.
    const int last = demo::kFourGLOrderRows - demo::kFourGLOrderLines;
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_TRUE(pumpUntil([&] { return w->hasPendingRequest() && shown(0) == demo::kFourGLOrders[4][0]; }, kClientLimit));
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    ASSERT_TRUE(
        pumpUntil([&] { return w->hasPendingRequest() && shown(0) == demo::kFourGLOrders[last][0]; }, kClientLimit));
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    ASSERT_TRUE(
        pumpUntil([&] { return w->hasPendingRequest() && shown(0) == demo::kFourGLOrders[last - 3][0]; }, kClientLimit));

    clickTool(w, "Fim");
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }, kClientLimit));
    const ts::Result r = server->wait(kClientLimit);
    EXPECT_TRUE(r.ok) << r.text();
}
