// The message box, the critical dialog, the wait dialog, the help balloon and the help dialog as
// widgets: the text wrap, the box flags, buttons and answers, the details button, the balloon's
// placement and switch, the help dialog's F1 and its screen-reader text.
#include "robot.h"
#include "windowstest.h"

#include "remote/app/commandline.h"
#include "remote/app/imagerepository.h"
#include "remote/hooks/messageboxopen.h"
#include "remote/app/splash.h"
#include "remote/messages/all_messages.h"
#include "remote/app/userboxes.h"
#include "remote/windows/helpdialogs.h"
#include "remote/windows/messagebox.h"
#include "remote/windows/waitdialogs.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct BoxesTest : ::testing::Test {
    TApplication& app = testApp();
    void SetUp() override { app.setMainWindow(nullptr); }
    void TearDown() override { app.setMainWindow(nullptr); }
};

TEST(MessageText, Wrap) {
    const QString a(60, QLatin1Char('a')), b(39, QLatin1Char('b')), c(80, QLatin1Char('c'));
    struct Row {
        QString text, wrapped;
    } rows[] = {
        // a line of 100 characters with a blank at 60 breaks there; without blanks after 80
        {a + QLatin1Char(' ') + b, a + QLatin1String("\r\n") + b},
        {c + QString(20, QLatin1Char('d')), c + QLatin1String("\r\n") + QString(20, QLatin1Char('d'))},
        // a CR alone gets its LF; CR LF stays; a lone LF does not start a line
        {QStringLiteral("um\rdois"), QStringLiteral("um\r\ndois")},
        {QStringLiteral("um\r\ndois"), QStringLiteral("um\r\ndois")},
        {QString(50, QLatin1Char('e')) + QLatin1Char('\n') + QString(50, QLatin1Char('f')),
         QString(50, QLatin1Char('e')) + QLatin1Char('\n') + QString(29, QLatin1Char('f')) + QLatin1String("\r\n") +
             QString(21, QLatin1Char('f'))},
        // a blank of the line before is no place to break the next
        // (a line after an inserted LF counts from that LF)
        {QStringLiteral("x y\r") + QString(90, QLatin1Char('g')),
         QStringLiteral("x y\r\n") + QString(79, QLatin1Char('g')) + QLatin1String("\r\n") + QString(11, QLatin1Char('g'))},
        {QString(), QString()},
    };
    for (const Row& r : rows) EXPECT_EQ(wrapMessageText(r.text), r.wrapped) << r.text.toStdString();
    // no line of a long text is left longer than 80
    QString words;
    for (int i = 0; i < 60; ++i) words += QStringLiteral("palavra%1 ").arg(i);
    for (const QString& line : wrapMessageText(words).split(QStringLiteral("\r\n"))) EXPECT_LE(line.size(), 80);
    // only the lines asked for are made, the text ending with the last of them
    EXPECT_EQ(wrapMessageText(QStringLiteral("um\rdois\rtr\u00eas"), 2), QStringLiteral("um\r\ndois"));
    EXPECT_EQ(wrapMessageText(words, 3), wrapMessageText(words).split(QStringLiteral("\r\n")).mid(0, 3).join(QStringLiteral("\r\n")));
}

TEST_F(BoxesTest, FlagsGiveButtonsOrderFocusAndIcon) {
    struct Row {
        int32_t flags;
        const char* first;
        const char* second;
        int icon;
    } rows[] = {
        {0x24, "&Sim", "&Não", TMessageBox::Question}, {0x124, "&Não", "&Sim", TMessageBox::Question},
        {0x2, "&Ok", nullptr, 0},                      {0x3, "&Ok", "&Cancelar", 0},
        {0x5, "&Sim", "&Não", 0},                      {0x0, "&Ok", nullptr, 0},
        {0x40, "&Ok", nullptr, TMessageBox::Information}, {0x30, "&Ok", nullptr, TMessageBox::Warning},
        {0x10, "&Ok", nullptr, TMessageBox::Critical},  {0x71, "&Ok", "&Cancelar", TMessageBox::Information},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.flags);
        int b1 = -1, b2 = -1, icon = -1;
        TMessageBoxHook::buttonsForFlags(r.flags, b1, b2, icon);
        EXPECT_EQ(icon, r.icon);
        auto* box = new TMessageBox(QStringLiteral("Texto"), QStringLiteral("T"), icon, b1, b2, nullptr);
        ASSERT_NE(box->firstButton(), nullptr);
        EXPECT_EQ(box->firstButton()->text(), QString::fromUtf8(r.first));
        EXPECT_EQ(box->secondButton() ? box->secondButton()->text() : QString(), QString::fromUtf8(r.second));
        EXPECT_EQ(box->iconLabel() != nullptr, r.icon != 0);
        if (box->iconLabel()) EXPECT_FALSE(box->iconLabel()->pixmap().isNull());
        EXPECT_EQ(box->focusWidget(), box->firstButton());
        EXPECT_EQ(box->firstButton()->cursor().shape(), Qt::PointingHandCursor);
        // the buttons follow the line, right-aligned after a stretch
        box->show();
        QAbstractButton* last = box->secondButton() ? box->secondButton() : box->firstButton();
        EXPECT_EQ(last->geometry().right(), box->width() - 1 - box->contentsMargins().right() - 10);
        if (box->secondButton()) EXPECT_GT(box->secondButton()->x(), box->firstButton()->x());
        delete box;
    }
}

// The title bar is the window manager's, which cuts a title longer than the box in its middle:
// the box grows to its title (a short one leaves it to its contents), never wider than the screen.
TEST_F(BoxesTest, TheBoxIsWideEnoughForItsTitle) {
    struct Row {
        const char* name;
        QString title;
    } rows[] = {{"short", QStringLiteral("T")},
                {"the demonstration's", QString::fromUtf8("lumenfront - demonstração")},
                {"the client's own", criticalDialogTitle()},
                {"huge", QString(20000, QLatin1Char('x'))}};
    auto* plain = new TMessageBox(QStringLiteral("Deseja fechar o formulário?"), QString(), TMessageBox::Question,
                                  TMessageBox::Yes, TMessageBox::No, nullptr);
    const int contents = plain->width();
    delete plain;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        auto* box = new TMessageBox(QStringLiteral("Deseja fechar o formulário?"), r.title, TMessageBox::Question,
                                    TMessageBox::Yes, TMessageBox::No, nullptr);
        box->show();
        const int screen = box->screen()->availableGeometry().width();
        EXPECT_EQ(box->width(), std::max(contents, std::min(TMessageBox::titleWidth(r.title), screen)));
        EXPECT_LE(box->width(), screen);
        if (r.title.size() > 1) EXPECT_GT(box->width(), contents);
        delete box;
    }
}

TEST_F(BoxesTest, CaptionsGoThroughTheirTranslationContext) {
    ASSERT_NE(app.imageRepository(), nullptr);
    app.imageRepository()->setLanguage('3');
    EXPECT_EQ(TMessageBox::caption(TMessageBox::Yes), QStringLiteral("&Yes"));
    EXPECT_EQ(TMessageBox::caption(TMessageBox::Details), QStringLiteral("&Details"));
    app.imageRepository()->setLanguage('2');
    EXPECT_EQ(TMessageBox::caption(TMessageBox::Retry), QStringLiteral("&Reintentar"));
    app.imageRepository()->setLanguage('1');
    EXPECT_EQ(TMessageBox::caption(TMessageBox::No), QStringLiteral("&Não"));
}

TEST_F(BoxesTest, AnswersForEveryWayOfClosing) {
    // the answer codes of the button kinds; anything else (the close button, Escape) answers 2
    const std::pair<int, int> codes[] = {{1, 1}, {2, 2}, {3, 6}, {4, 7}, {5, 2}, {0, 2}, {-1, 2}};
    for (auto [result, code] : codes) EXPECT_EQ(TMessageBox::answerCode(result), code) << result;
    struct Row {
        const char* how;
        int expected;  // the result given to the close
    } rows[] = {{"first", TMessageBox::Yes}, {"second", TMessageBox::No}, {"close", 0}, {"escape", 0}, {"enter", TMessageBox::Yes}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.how);
        auto* box = new TMessageBox(QStringLiteral("?"), QStringLiteral("T"), 4, TMessageBox::Yes, TMessageBox::No, nullptr);
        int closedWith = -2;
        QObject::connect(box, &TDialog::queryCloseDialog, box, [&](int result, bool&, bool&) { closedWith = result; });
        QPointer<TMessageBox> guard(box);
        Robot robot;
        robot.then([&] {
            if (!box->isVisible()) return false;
            const std::string how = r.how;
            if (how == "first") QTest::mouseClick(box->firstButton(), Qt::LeftButton);
            else if (how == "second") QTest::mouseClick(box->secondButton(), Qt::LeftButton);
            else if (how == "close") box->close();
            else if (how == "escape") QTest::keyClick(box, Qt::Key_Escape);
            else QTest::keyClick(box->firstButton(), Qt::Key_Return);
            return true;
        });
        box->showDialog();
        EXPECT_EQ(closedWith, r.expected);
        EXPECT_TRUE(robot.finished());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());  // deleted after its loop
    }
}

// A box whose window goes while it is open (its parent is deleted under it) still answers, as if
// closed, and takes its marks away; the box's loop ends without touching the gone box.
TEST_F(BoxesTest, ABoxThatGoesWithItsWindowStillAnswers) {
    auto* window = new QWidget;
    app.setMainWindow(window);
    TMessageBoxHook hook(1, nullptr);
    MESSAGE_ZR_MESSAGEBOX message(1);
    message.text = "Continuar?";
    message.style = 0x4;
    std::atomic<uint8_t> running{1};
    message.runningFlag = &running;
    bool wasOpen = false;
    Robot robot;
    robot.then([&] {
        if (hook.openBoxes().empty() || !hook.openBoxes()[0]->isVisible()) return false;
        wasOpen = messageBoxOpen && QApplication::overrideCursor();
        delete window;
        return true;
    });
    hook.ExecMessage(&message);
    EXPECT_TRUE(robot.finished());
    EXPECT_TRUE(wasOpen);
    EXPECT_EQ(message.button, 2);
    EXPECT_TRUE(hook.openBoxes().empty());
    EXPECT_FALSE(messageBoxOpen);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BoxesTest, TheDetailsButtonShowsTheWholeText) {
    const QString text = QStringLiteral("Falhou a gravação\rERR0025: linha 12 do programa");
    TMessageBox box(text, QStringLiteral("T"), TMessageBox::Critical, TMessageBox::Ok, TMessageBox::Details, nullptr);
    EXPECT_EQ(box.textLabel()->text(), QStringLiteral("Falhou a gravação"));
    EXPECT_EQ(box.secondButton()->text(), QStringLiteral("&Detalhes"));
    box.show();
    int closes = 0;
    QObject::connect(&box, &TDialog::queryCloseDialog, &box, [&](int, bool&, bool&) { ++closes; });
    QTest::mouseClick(box.secondButton(), Qt::LeftButton);
    EXPECT_EQ(box.textLabel()->text(), wrapMessageText(text));
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(box.buttonResult(), -1);
}

TEST_F(BoxesTest, TheCriticalDialogIsTheMessageBox) {
    installMessageBoxShower();
    QString title, text;
    bool critical = false;
    Robot robot;
    robot.then([&] {
        auto boxes = Robot::shown<TMessageBox>();
        if (boxes.empty()) return false;
        title = boxes[0]->windowTitle();
        text = boxes[0]->textLabel()->text();
        critical = boxes[0]->iconLabel() != nullptr;
        QTest::mouseClick(boxes[0]->secondButton(), Qt::LeftButton);
        return true;
    });
    EXPECT_EQ(showCriticalDialog(nullptr, QStringLiteral("Sem conexão"), TMessageBox::Yes, TMessageBox::No), TMessageBox::No);
    EXPECT_EQ(title, criticalDialogTitle());
    EXPECT_EQ(text, QStringLiteral("Sem conexão"));
    EXPECT_TRUE(critical);
    // closed without a button: -1
    Robot closer;
    closer.then([&] {
        auto boxes = Robot::shown<TMessageBox>();
        if (boxes.empty()) return false;
        boxes[0]->close();
        return true;
    });
    EXPECT_EQ(showCriticalDialog(nullptr, QStringLiteral("x")), -1);
    setDefaultBoxShower({});
}

// The command line's help ("-?"): the program's own box, each option beside its text.
TEST_F(BoxesTest, TheHelpBoxShowsEachOptionBesideItsText) {
    installMessageBoxShower();
    QString heading;
    std::vector<std::pair<QString, QString>> texts;
    std::vector<std::pair<QRect, QRect>> places;  // in the box
    Robot robot;
    robot.then([&] {
        auto boxes = Robot::shown<TMessageBox>();
        if (boxes.empty()) return false;
        TMessageBox* box = boxes[0];
        heading = box->textLabel()->text();
        for (const auto& [option, about] : box->optionRows()) {
            texts.emplace_back(option->text(), about->text());
            places.emplace_back(QRect(option->mapTo(box, QPoint(0, 0)), option->size()),
                                QRect(about->mapTo(box, QPoint(0, 0)), about->size()));
            EXPECT_TRUE(option->isVisible() && about->isVisible());
            EXPECT_TRUE(box->rect().contains(places.back().first) && box->rect().contains(places.back().second));
        }
        QTest::mouseClick(box->firstButton(), Qt::LeftButton);
        return true;
    });
    showOptionsBox(QStringLiteral("Parâmetros"), commandLineHelpText());
    setDefaultBoxShower({});
    EXPECT_EQ(heading, QStringLiteral("Opções:"));
    const std::pair<const char*, const char*> expected[] = {
        {"-A", "Passagem de parâmetro para o programa"}, {"-C", "Conexão"}, {"-E", "Ambiente no Servidor"},
        {"-M", "Permite multiplas instâncias"}, {"-P", "Programa inicial"}, {"-Z", "Endereço do Servidor"},
        {"-AC", "Módulo de acessibilidade ativo"}, {"-?", "Help"}};
    ASSERT_EQ(texts.size(), 13u);
    for (const auto& [option, about] : expected)
        EXPECT_NE(std::find(texts.begin(), texts.end(), std::pair(QString::fromUtf8(option), QString::fromUtf8(about))), texts.end())
            << option;
    for (size_t i = 0; i < places.size(); ++i) {
        const auto& [option, about] = places[i];
        SCOPED_TRACE(texts[i].first.toStdString());
        // the same row: each label's middle lies within the other's height, the option first
        EXPECT_TRUE(about.top() <= option.center().y() && option.center().y() <= about.bottom());
        EXPECT_TRUE(option.top() <= about.center().y() && about.center().y() <= option.bottom());
        EXPECT_LT(option.right(), about.left());
        // two columns: every option starts where the first does, every text where the first text does,
        // and each row lies below the one before
        EXPECT_EQ(option.left(), places[0].first.left());
        EXPECT_EQ(about.left(), places[0].second.left());
        if (i > 0) EXPECT_GT(about.top(), places[i - 1].second.bottom() - 1);
    }
}

TEST_F(BoxesTest, WaitDialogPaintsItsTextOverTheWatermark) {
    TMsgRunDlg dialog(nullptr, QStringLiteral("T"), QStringLiteral("Processando\tlote"), 7);
    QPixmap mark(400, 100);
    mark.fill(QColor(250, 250, 250));
    dialog.setWatermark(mark);
    dialog.showCentered();
    EXPECT_EQ(dialog.pos(), centredOnDesktop(QSize(400, 100)));
    QImage shot = dialog.grab().toImage();
    ASSERT_EQ(shot.size(), QSize(400, 100));
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(250, 250, 250));
    bool text = false;
    for (int x = 0; x < 400 && !text; ++x)
        for (int y = 30; y < 70 && !text; ++y) text = shot.pixelColor(x, y).blue() > shot.pixelColor(x, y).red() + 60;
    EXPECT_TRUE(text) << "no dark blue text in the middle";
}

TEST(HelpBaloon, PlacementInTheOrderOfThePlaces) {
    const QSize b(235, 170);
    struct Row {
        const char* where;
        QRect anchor;
        QSize desktop;
        QPoint expected;
    } rows[] = {
        {"below", {100, 100, 80, 20}, {1024, 768}, {100, 119}},
        {"above (bottom of the screen)", {100, 700, 80, 20}, {1024, 768}, {100, 530}},
        {"right at its top (no room above or below)", {10, 100, 80, 500}, {1024, 650}, {324, 100}},
        // "strictly inside": a balloon touching the desktop's edge does not fit
        {"right at its bottom", {0, 0, 80, 120}, {1024, 768}, {314, 119}},
        {"left at its bottom", {900, 20, 80, 120}, {1024, 400}, {665, 139}},
        {"above and left", {900, 300, 80, 100}, {1024, 420}, {665, 130}},
        {"centred when nothing fits", {0, 0, 320, 240}, {320, 240}, {160 - 117, 120 - 85}},
        {"centred on a small screen", {10, 10, 10, 10}, {200, 150}, {100 - 117, 75 - 85}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(THelpBaloon::placementPoint(r.anchor, b, r.desktop), r.expected) << r.where;
}

TEST_F(BoxesTest, BalloonSwitchAndF1) {
    QWidget anchor;
    anchor.setGeometry(50, 50, 100, 20);
    anchor.show();
    auto* balloon = new THelpBaloon(&anchor);
    EXPECT_EQ(balloon->size(), QSize(235, 170));
    EXPECT_EQ(balloon->palette().color(QPalette::Window), QColor(255, 255, 187));
    balloon->setContents(QStringLiteral("Código"), {QStringLiteral("Informe o código.")}, {});
    EXPECT_FALSE(balloon->switchButton()->isEnabled());  // no validation lines
    EXPECT_EQ(balloon->titleLabel()->text(), QStringLiteral("<b>Código</b>"));
    EXPECT_EQ(balloon->textView()->toPlainText(), QStringLiteral("Informe o código.\n"));
    balloon->setContents(QStringLiteral("Código"), {QStringLiteral("Informe o código.")},
                         {QStringLiteral("Entre 1 e 99."), QStringLiteral("Obrigatório.")});
    ASSERT_TRUE(balloon->switchButton()->isEnabled());
    EXPECT_EQ(balloon->switchButton()->text(), QStringLiteral("Validação"));
    balloon->switchButton()->click();
    EXPECT_FALSE(balloon->helpShown());
    EXPECT_EQ(balloon->switchButton()->text(), QStringLiteral("Ajuda"));
    EXPECT_EQ(balloon->titleLabel()->text(), QStringLiteral("<b>Validação:</b>"));
    EXPECT_EQ(balloon->textView()->toPlainText(), QStringLiteral("Entre 1 e 99.\nObrigatório.\n"));
    balloon->switchButton()->click();
    EXPECT_TRUE(balloon->helpShown());
    EXPECT_EQ(balloon->titleLabel()->text(), QStringLiteral("<b>Ajuda:</b>"));
    EXPECT_EQ(balloon->textView()->toPlainText(), QStringLiteral("Informe o código.\n"));
    // shown modally at its place; F1 closes it and asks for help
    QSignalSpy help(balloon, &THelpBaloon::f1pressed);
    QPoint shownAt;
    Robot robot;
    robot.then([&] {
        if (!balloon->isVisible()) return false;
        shownAt = balloon->pos();
        QTest::keyClick(balloon, Qt::Key_F1);
        return true;
    });
    balloon->showHelp(QStringLiteral("Código"), {QStringLiteral("Informe o código.")}, {});
    EXPECT_TRUE(robot.finished());
    EXPECT_EQ(help.count(), 1);
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_EQ(shownAt, balloon->placementPoint());
    delete balloon;
}

TEST_F(BoxesTest, HelpDialogF1StaysOpenAndTheScreenReaderText) {
    THelpDialog dialog(nullptr);
    dialog.setContents(QStringLiteral("Ajuda"), {QStringLiteral("Um"), QString(), QStringLiteral("Dois")}, {QString()});
    EXPECT_EQ(dialog.problemText(), QStringLiteral("Um\nDois"));
    EXPECT_EQ(dialog.solutionText(), QString());
    EXPECT_EQ(dialog.closeButton()->text(), QStringLiteral("&Ok"));
    dialog.show();
    QSignalSpy help(&dialog, &THelpDialog::f1pressed);
    QTest::keyClick(&dialog, Qt::Key_F1);
    QTest::keyClick(dialog.closeButton(), Qt::Key_F1);
    EXPECT_EQ(help.count(), 2);
    EXPECT_TRUE(dialog.isVisible());
    const QString none = QStringLiteral("não há informação cadastrada! ");
    EXPECT_EQ(helpScreenReaderText(QStringLiteral("Falta o cliente."), QString()),
              QStringLiteral("problema: \r\nFalta o cliente.\r\nsolução: \r\n") + none + QStringLiteral("\r\npressione ENTER... "));
    EXPECT_EQ(helpScreenReaderText(QString(), QStringLiteral("Cadastre.")),
              QStringLiteral("problema: \r\n") + none + QStringLiteral("\r\nsolução: \r\nCadastre.\r\npressione ENTER... "));
    // the close button closes it
    QTest::mouseClick(dialog.closeButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
