// 4GL key names, actions and their managers, and the toolbar, on a main window built without a
// session (the session tests drive the same through the server).
#include "windowstest.h"

#include "lib_base/assertion.h"
#include "remote/4gl/application4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/4gl/toolbar4gl.h"
#include "remote/input/eventbuffer.h"
#include "tests/support/pngbytes.h"

#include <gtest/gtest.h>

namespace {

struct MainWindowFixture : ::testing::Test {
    TApplication& application = testApp();
    TEventBuffer buffer;
    std::unique_ptr<t4JSApplication> app = std::make_unique<t4JSApplication>(nullptr, &buffer, 1);
    std::unique_ptr<t4JSMainWindow> window = std::make_unique<t4JSMainWindow>(app.get(), 600, nullptr);
    t4JSActionManager* top() { return window->topManager(); }
    bool buttonShown(const char* key) {
        t4JSAction* a = top()->findByName(key);
        return a && a->button() && !a->button()->isHidden();
    }
};

}  // namespace

TEST(FourGLKeys, KeyNamesBecomeShortcuts) {
    using L = QList<QKeySequence>;
    const struct {
        const char* name;
        L shortcuts;
    } cases[] = {
        {"A", L{QKeySequence("Shift+A"), QKeySequence("A")}},
        {"z", L{QKeySequence("Shift+Z"), QKeySequence("Z")}},
        {"ESC", L{QKeySequence(Qt::Key_Escape)}},
        {"escape", L{QKeySequence(Qt::Key_Escape)}},
        {"RETURN", L{QKeySequence(Qt::Key_Return)}},
        {"ENTER", L{QKeySequence(Qt::Key_Enter)}},
        {"up", L{QKeySequence(Qt::Key_Up)}},
        {"F5", L{QKeySequence(Qt::Key_F5)}},
        {"F12", L{QKeySequence(Qt::Key_F12)}},
        {"CONTROL-W", L{QKeySequence(Qt::CTRL | Qt::Key_W)}},
        {"control-x", L{QKeySequence(Qt::CTRL | Qt::Key_X)}},
        {"CONTROL-C", L{QKeySequence(QKeyCombination::fromCombined(0x01000064))}},
        {"NEXTPAGE", L{}},
        {"", L{}},
    };
    for (const auto& c : cases) EXPECT_EQ(shortcutsOfKeyName(QString::fromLatin1(c.name)), c.shortcuts) << c.name;
}

TEST(FourGLKeys, ControlKeyNamesKeepFunctionKeysWhole) {
    const std::pair<int, const char*> cases[] = {{Qt::Key_X, "CONTROL-X"},     {Qt::Key_F1, "CONTROL-F1"},
                                                 {Qt::Key_F10, "CONTROL-F10"}, {Qt::Key_F12, "CONTROL-F12"},
                                                 {Qt::Key_Home, "CONTROL-Ho"}, {Qt::Key_Insert, "CONTROL-In"}};
    for (const auto& c : cases) EXPECT_EQ(t4JSApplication::controlKeyName(c.first), QLatin1String(c.second));
}

TEST_F(MainWindowFixture, StandardActionsHaveTheirBitmapsAndSeparators) {
    t4JSToolbar* bar = top()->toolbar();
    EXPECT_EQ(bar->buttons().size(), 17u);
    EXPECT_EQ(bar->separatorCount(), 5);
    EXPECT_EQ(bar->nextX(), 17 * 32 + 5 * 5);
    EXPECT_EQ(top()->findByName("incluir")->bitmapName(), "new.bmp");
    EXPECT_EQ(top()->findByName("sobre")->bitmapName(), "about.bmp");
    for (t4JSToolbarButton* b : bar->buttons()) EXPECT_TRUE(b->isHidden());
    // The navigation actions have no button.
    EXPECT_EQ(top()->findByName("ESC")->button(), nullptr);
    EXPECT_TRUE(top()->findByName("ESC")->shortcuts().contains(QKeySequence(Qt::Key_Escape)));
    // A non-permanent action never gets a toolbar button: it is an option of the menu column.
    window->registerAction("Gravar", "F9", "", "save.bmp", false);
    EXPECT_EQ(qobject_cast<t4JSToolbarButton*>(top()->findByName("F9")->button()), nullptr);
    EXPECT_NE(qobject_cast<t4JSMenuButton*>(top()->findByName("F9")->button()), nullptr);
    EXPECT_EQ(bar->buttons().size(), 17u);
    EXPECT_THROW(top()->findByName("incluir")->attachButton(bar->buttons().back()), tAssertException);
}

TEST_F(MainWindowFixture, DefineHideShowAndRemove) {
    window->registerAction("Gravar", "F5", "grava", "", false);
    t4JSAction* save = top()->findByName("F5");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->caption(), "Gravar");
    // The caption moves to another key: the action with that key steps aside.
    window->registerAction("Outro", "F6", "", "", false);
    window->registerAction("Gravar", "F6", "", "", false);
    EXPECT_EQ(top()->findByCaption("Gravar"), save);
    EXPECT_EQ(save->keyName(), "F6");
    EXPECT_FALSE(top()->findByCaption("Outro")->isVisible());
    // A caption hidden before it exists is hidden as soon as it is registered.
    top()->hideAction("Incluir depois");
    EXPECT_TRUE(window->hiddenCaptions().contains("Incluir depois"));
    window->registerAction("Incluir", "incluir", "", "", false);
    EXPECT_TRUE(buttonShown("incluir"));
    top()->hideAction("Incluir");
    EXPECT_FALSE(buttonShown("incluir"));
    top()->showAction("Incluir");
    EXPECT_TRUE(buttonShown("incluir"));
    top()->removeAction("incluir");
    EXPECT_FALSE(buttonShown("incluir"));
    EXPECT_FALSE(top()->findByName("incluir")->isVisible());
}

TEST_F(MainWindowFixture, PushAndPopKeepTheShownFlags) {
    window->registerAction("Incluir", "incluir", "", "", false);
    window->registerAction("Fim", "fim", "", "", false);
    top()->hideAction("Fim");
    t4JSActionManager* base = top();
    window->actionStack().push();
    EXPECT_NE(top(), base);
    EXPECT_TRUE(base->findByName("incluir")->button()->isHidden());
    window->registerAction("Excluir", "excluir", "", "", false);
    EXPECT_TRUE(buttonShown("excluir"));
    window->actionStack().pop();
    EXPECT_EQ(top(), base);
    EXPECT_TRUE(buttonShown("incluir"));
    EXPECT_FALSE(buttonShown("fim"));
    EXPECT_FALSE(buttonShown("excluir"));
    // The base context stays.
    window->actionStack().pop();
    EXPECT_EQ(top(), base);
}

TEST_F(MainWindowFixture, ToolbarIconsFromServerBitmaps) {
    const QByteArray png = pngBytes(16, 16, Qt::red);
    t4JSAction* include = top()->findByName("incluir");
    t4JSAction* change = top()->findByName("modificar");
    EXPECT_TRUE(include->button()->icon().isNull());
    // A fallback name does not reach a button that is already waiting for its own bitmap ...
    window->addBitmap("du4vo_tlb_new.png", png.constData(), png.size());
    EXPECT_TRUE(include->button()->icon().isNull());
    // ... its own name does, when it arrives later.
    window->addBitmap("NEW.BMP", png.constData(), png.size());
    EXPECT_FALSE(include->button()->icon().isNull());
    EXPECT_EQ(include->button()->iconSize(), QSize(16, 16));
    EXPECT_TRUE(change->button()->icon().isNull());
    // A name already known keeps its first image.
    window->addBitmap("new.bmp", nullptr, 0);
    EXPECT_EQ(window->bitmapCount(), 2);
    EXPECT_TRUE(window->findBitmap("New.bmp")->hasImage());
    EXPECT_EQ(window->findBitmap("pen.bmp"), nullptr);
    // A manager built afterwards finds the fallback name at once.
    window->actionStack().push();
    EXPECT_FALSE(top()->findByName("incluir")->button()->icon().isNull());
}

// Without an image a toolbar button shows its caption (it used to be a blank square with the
// caption only as tool tip), as wide as the caption while it shows. Hidden buttons keep their
// 30-pixel places while the strip has room; the captions of the ring menu's standard options need
// more, so hidden buttons without an image give their places up (and separators with nothing
// before them); with every caption shown the captions are shortened to fit. The image, when it
// comes, takes the caption's place and the button is a 30 x 30 square again.
TEST_F(MainWindowFixture, ToolbarButtonsWithoutImagesShowTheirCaptions) {
    t4JSToolbar* bar = top()->toolbar();
    const int allSlots = 17 * 32 + 5 * 5;
    auto button = [&](const char* key) { return qobject_cast<t4JSToolbarButton*>(top()->findByName(key)->button()); };
    t4JSToolbarButton* include = button("incluir");
    t4JSToolbarButton* query = button("consultar");
    t4JSToolbarButton* quit = button("fim");
    ASSERT_TRUE(include && query && quit);
    // One short caption: the places of the images' layout still hold.
    window->registerAction("", "OK", "", "", false);
    EXPECT_EQ(button("OK")->text(), "OK");
    EXPECT_EQ(button("OK")->x(), 11 * 32 + 3 * 5);
    top()->hideAction("OK");
    for (const char* key : {"incluir", "consultar", "fim"}) window->registerAction("", key, "", "", false);
    for (t4JSToolbarButton* b : {include, query, quit}) {
        const QString caption = b->action()->caption();
        EXPECT_FALSE(b->isHidden()) << caption.toStdString();
        EXPECT_EQ(b->text(), caption);
        EXPECT_EQ(b->toolTip(), caption);
        EXPECT_GT(b->width(), b->fontMetrics().horizontalAdvance(caption)) << caption.toStdString();
        EXPECT_EQ(b->height(), 30);
        EXPECT_TRUE(bar->rect().contains(b->geometry())) << caption.toStdString();
    }
    // Side by side in their order, the separator after "Fim" behind them, the other separators
    // (nothing shows before them) out of the way.
    EXPECT_EQ(include->pos(), QPoint(0, 2));
    EXPECT_EQ(query->x(), include->width() + 2);
    EXPECT_EQ(quit->x(), query->x() + query->width() + 2);
    EXPECT_EQ(bar->nextX(), quit->x() + quit->width() + 2 + 5);
    // The caption is drawn: the button's face holds pixels of the text colour.
    const QImage face = include->grab().toImage();
    int dark = 0;
    for (int y = 8; y < 22; ++y)
        for (int x = 4; x < face.width() - 4; ++x) dark += face.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(dark, 10);

    const QByteArray png = pngBytes(16, 16, Qt::red);
    window->addBitmap("new.bmp", png.constData(), png.size());
    EXPECT_EQ(include->size(), QSize(30, 30));
    EXPECT_TRUE(include->text().isEmpty());
    EXPECT_EQ(include->toolTip(), "Incluir");
    EXPECT_FALSE(include->icon().isNull());
    EXPECT_EQ(query->x(), 32);
    // Hidden again, the captions give their room back: every place as with images.
    top()->hideAction("Consultar");
    top()->hideAction("Fim");
    EXPECT_EQ(query->width(), 30);
    EXPECT_EQ(query->x(), 3 * 32);
    EXPECT_EQ(bar->nextX(), allSlots);
    // A new caption shows on a button that has no image.
    top()->showAction("Consultar");
    query->action()->setCaption("Pesquisar");
    EXPECT_EQ(query->text(), "Pesquisar");
    EXPECT_EQ(query->x(), 32);
    // Every standard action at once: the captions are shortened to fit the strip, none is pushed
    // past its end, and each keeps its whole caption as tool tip.
    for (t4JSToolbarButton* b : bar->buttons()) window->registerAction("", b->action()->keyName(), "", "", false);
    EXPECT_LE(bar->nextX(), bar->width() + 2);
    int shortened = 0;
    for (t4JSToolbarButton* b : bar->buttons()) {
        const QString caption = b->action()->caption();
        EXPECT_FALSE(b->isHidden()) << caption.toStdString();
        EXPECT_TRUE(bar->rect().contains(b->geometry())) << caption.toStdString();
        EXPECT_EQ(b->toolTip(), caption);
        if (b->hasImage()) continue;
        shortened += b->text() != caption;
        EXPECT_TRUE(b->text() == caption || b->text().endsWith(QChar(0x2026))) << b->text().toStdString();
    }
    EXPECT_GT(shortened, 0);
}

// Menu navigation over the bars' buttons: the start option takes the focus, Down on the last
// goes to the first, Up on the first to the last, Return executes the current one.
TEST_F(MainWindowFixture, FocusManagerWalksTheButtonsCyclically) {
    for (const char* key : {"incluir", "modificar", "excluir"}) window->registerAction("", key, "", "", false);
    t4JSFocusManager* focus = top()->focusManager();
    focus->enterMenu("Modificar");
    ASSERT_EQ(focus->buttons().size(), 3u);
    EXPECT_EQ(focus->currentButton(), top()->findByName("modificar")->button());
    t4JSAction* down = top()->findByKey(QKeySequence(Qt::Key_Down));
    t4JSAction* up = top()->findByKey(QKeySequence(Qt::Key_Up));
    ASSERT_TRUE(down && up);
    EXPECT_TRUE(down->isVisible());
    EXPECT_TRUE(focus->handleKey(down));
    EXPECT_EQ(focus->currentButton(), top()->findByName("excluir")->button());
    EXPECT_TRUE(focus->handleKey(down));
    EXPECT_EQ(focus->currentButton(), top()->findByName("incluir")->button());
    EXPECT_TRUE(focus->handleKey(up));
    EXPECT_EQ(focus->currentButton(), top()->findByName("excluir")->button());
    EXPECT_TRUE(focus->handleKey(top()->findByName("ESC")));
    EXPECT_FALSE(focus->handleKey(top()->findByName("incluir")));
    // Without an open request the execution only clears the reply.
    focus->executeCurrent();
    EXPECT_EQ(window->key(), "");
    focus->reset();
    EXPECT_EQ(focus->currentButton(), nullptr);
    EXPECT_TRUE(focus->buttons().empty());
}

// A replayed shortcut (event 2009) runs the current main window's action with that key; the
// application answers whether one is bound.
TEST_F(MainWindowFixture, ReplayedShortcutsRunTheTopManagersAction) {
    app->pushMainWindow(window.get());
    window->registerAction("Gravar", "F5", "", "", false);
    EXPECT_TRUE(app->hasActionFor(QKeySequence(Qt::Key_F5)));
    EXPECT_FALSE(app->hasActionFor(QKeySequence(Qt::Key_F4)));
    // The standard Escape action is hidden until the program registers it: Escape is no action's.
    EXPECT_FALSE(app->hasActionFor(QKeySequence(Qt::Key_Escape)));
    int triggered = 0;
    QObject::connect(top()->findByName("F5"), &QAction::triggered, [&] { ++triggered; });
    TFlush4GLAccelEvent replay{QKeySequence(Qt::Key_F5)};
    EXPECT_TRUE(QCoreApplication::sendEvent(app.get(), &replay));
    EXPECT_EQ(triggered, 1);
}

namespace {

struct ActivationCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        count += e->type() == QEvent::WindowActivate;
        return false;
    }
};

}  // namespace

// The 4GL filter sees every event of the process but lets other windows have their activation.
TEST_F(MainWindowFixture, OtherWindowsStillSeeTheirActivation) {
    QWidget other;
    ActivationCounter counter;
    other.installEventFilter(&counter);
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&other, &activate);
    EXPECT_EQ(counter.count, 1);
}
