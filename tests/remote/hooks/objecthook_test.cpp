// The object hook's common property messages against live widgets on the offscreen platform.
#include "hooktest.h"

#include "remote/app/imagerepository.h"
#include "remote/app/styles.h"
#include "remote/hooks/objecthook.h"

#include <QDir>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using ObjectHookTest = HookTest;

TEST_F(ObjectHookTest, FontSizesBecomePixelSizes) {
    TestControlHook* h = makeControl();
    QWidget* w = h->widget();
    struct Case {
        int size;
        int pixels;   // 0: the font stays as it was
    };
    for (const Case& c : {Case{10, 8}, Case{12, 9}, Case{-11, 11}, Case{0, 0}, Case{1, 0}}) {
        w->setFont(QFont("DejaVu Sans", 20));
        const QFont before = w->font();
        MESSAGE_ZR_SETFONT m(5);
        m.fontName = "DejaVu Sans Mono";
        m.size = static_cast<int16_t>(c.size);
        m.bold = true;
        m.underline = true;
        exec(m);
        if (c.pixels == 0) {
            EXPECT_EQ(w->font(), before) << c.size;
            continue;
        }
        EXPECT_EQ(w->font().pixelSize(), c.pixels) << c.size;
        EXPECT_EQ(w->font().family(), "DejaVu Sans Mono");
        EXPECT_EQ(w->font().weight(), QFont::Bold);
        EXPECT_TRUE(w->font().underline());
        EXPECT_FALSE(w->font().italic());
    }
    // A width asks for a stretch: the average character width of the sample against it.
    MESSAGE_ZR_SETFONT wide(5);
    wide.fontName = "DejaVu Sans Mono";
    wide.size = 20;
    wide.averageWidth = 30;
    exec(wide);
    EXPECT_GT(w->font().stretch(), 100);
}

TEST_F(ObjectHookTest, ColoursInTheWireLayout) {
    TestControlHook* h = makeControl();
    QWidget* w = h->widget();
    auto background = [&] { return w->palette().color(QPalette::Active, w->backgroundRole()); };
    auto setColor = [&](int which, uint32_t colour) {
        MESSAGE_ZR_SETCOLOR m(5);
        m.which = which;
        m.color = colour;
        exec(m);
    };
    setColor(2, 255);
    EXPECT_EQ(background(), QColor(255, 0, 0));
    EXPECT_EQ(w->palette().color(QPalette::Disabled, w->backgroundRole()), QColor(255, 0, 0));
    setColor(2, 0x80FF0000);
    EXPECT_EQ(background(), QColor(0, 0, 255, 128));
    setColor(2, 0x0000FF00);
    EXPECT_EQ(background(), QColor(0, 255, 0));
    setColor(1, 0x00123456);
    EXPECT_EQ(w->palette().color(w->foregroundRole()), QColor(0x56, 0x34, 0x12));
    // The default colour is the parent's colour of the same role.
    QWidget* window = w->parentWidget();
    QPalette p = window->palette();
    p.setColor(QPalette::Window, QColor(1, 2, 3));
    p.setColor(QPalette::WindowText, QColor(4, 5, 6));
    p.setColor(QPalette::Base, QColor(7, 8, 9));
    window->setPalette(p);
    setColor(2, 0x20000000);
    EXPECT_EQ(background(), QColor(1, 2, 3));
    setColor(1, 0x20000000);
    EXPECT_EQ(w->palette().color(w->foregroundRole()), QColor(4, 5, 6));
    setColor(2, 0x80000005);
    EXPECT_EQ(background(), QColor(7, 8, 9));
    // Only exactly 0x20000000 is special: another value with that top byte carries an alpha.
    setColor(2, 0x200000FF);
    EXPECT_EQ(background(), QColor(255, 0, 0, 0x20));
}

TEST_F(ObjectHookTest, CursorsTextHintAndVisibility) {
    TestControlHook* h = makeControl();
    QWidget* w = h->widget();
    struct Case {
        const char* name;
        Qt::CursorShape shape;
    };
    const Case cases[] = {{"CRHANDPOINT", Qt::PointingHandCursor}, {"CRHOURGLASS", Qt::WaitCursor},
                          {"CRCROSS", Qt::CrossCursor},          {"crcross", Qt::CrossCursor},   // unchanged
                          {"CRSQLWAIT", Qt::WaitCursor},         {"DEFAULT", Qt::ArrowCursor},
                          {"CRDEFAULT", Qt::ArrowCursor},        {"CRARROW", Qt::ArrowCursor}};
    for (const Case& c : cases) {
        if (std::string(c.name) == "crcross") w->setCursor(Qt::CrossCursor);
        MESSAGE_ZR_SETCURSORTYPE m(5);
        m.cursorName = c.name;
        exec(m);
        EXPECT_EQ(w->cursor().shape(), c.shape) << c.name;
    }
    MESSAGE_ZR_SETTEXT text(5);
    text.text = "T\xEDtulo";   // cp1252
    exec(text);
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Título"));
    MESSAGE_ZR_SETHINT hint(5);
    hint.hint = "&Salvar && sair";
    exec(hint);
    EXPECT_EQ(w->toolTip(), "Salvar  sair");

    QWidget* window = w->parentWidget();
    EXPECT_TRUE(w->isVisibleTo(window));
    MESSAGE_ZR_HIDE hide(5);
    exec(hide);
    EXPECT_FALSE(w->isVisibleTo(window));
    MESSAGE_ZR_SHOW show(5);
    exec(show);
    EXPECT_TRUE(w->isVisibleTo(window));
    MESSAGE_ZR_SETENABLED off(5);
    exec(off);
    EXPECT_FALSE(w->isEnabled());
}

TEST_F(ObjectHookTest, StyleSheetsByDictionaryKeyAndImageReference) {
    TestControlHook* h = makeControl();
    QWidget* w = h->widget();
    TImageRepository& images = *app->imageRepository();
    images.cssDictionaryAdd("Botao", "QPushButton { color: red; }");
    MESSAGE_ZR_SETCSS byKey(5);
    byKey.styleSheet = "#BOTAO";
    exec(byKey);
    EXPECT_EQ(w->styleSheet(), "QPushButton { color: red; }");
    // An unknown key gives an empty text: the style sheet stays.
    byKey.styleSheet = "#none";
    exec(byKey);
    EXPECT_EQ(w->styleSheet(), "QPushButton { color: red; }");
    MESSAGE_ZR_SETCSS byImage(5);
    byImage.styleSheet = "QPushButton { image: url(ruz:seta.png); }";
    exec(byImage);
    EXPECT_EQ(w->styleSheet(),
              "QPushButton { image: url(\"" + QDir(images.tempDir()).absolutePath() + "/seta.png\"); }");
}

TEST_F(ObjectHookTest, AlignModesInTheWindowLayout) {
    TestControlHook* h = makeControl();
    QWidget* w = h->widget();
    auto* window = static_cast<TestWindowHook*>(hook(2));
    struct Case {
        int server;
        int internal;
        Qt::Alignment alignment;
    };
    const Case cases[] = {{1, 3, Qt::AlignLeft},   {2, 4, Qt::AlignRight}, {3, 1, Qt::AlignTop},
                          {4, 2, Qt::AlignBottom}, {5, 5, Qt::AlignCenter}, {7, 0, Qt::Alignment()},
                          {0, 0, Qt::Alignment()}};
    for (const Case& c : cases) {
        MESSAGE_ZR_SETALIGN m(5);
        m.align = c.server;
        exec(m);
        EXPECT_EQ(h->alignMode(), c.internal) << c.server;
        QLayout* layout = window->alignLayout();
        ASSERT_NE(layout, nullptr);
        const int at = layout->indexOf(w);
        ASSERT_GE(at, 0);
        EXPECT_EQ(layout->itemAt(at)->alignment(), c.alignment) << c.server;
    }
    // Every mode other than 0 registered the control with its window.
    EXPECT_EQ(window->registered.size(), 5u);
    EXPECT_EQ(TControlHook::alignModeFromServer(-1), 0);
}

TEST_F(ObjectHookTest, CompanionLabelAboveAndBeside) {
    TestControlHook* h = makeControl();
    QWidget* w = h->widget();
    MESSAGE_ZR_SETLABEL above(5);
    above.label = "Name;1;dummy;0;0;0;0;255";
    exec(above);
    tLabel* label = h->companionLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Name");
    EXPECT_EQ(label->parentWidget(), w->parentWidget());
    EXPECT_EQ(label->palette().color(label->foregroundRole()), QColor(255, 0, 0));
    EXPECT_TRUE(label->isVisibleTo(w->parentWidget()));
    setBounds(5, 10, 20, 100, 20);
    EXPECT_EQ(label->pos(), QPoint(10, 20));
    EXPECT_EQ(w->pos(), QPoint(10, 20 + label->height()));

    // A second label replaces the first; beside the widget, centred on its height.
    MESSAGE_ZR_SETLABEL left(5);
    left.label = "Nome;0;DejaVu Sans;10;1;1;0;0";
    exec(left);
    label = h->companionLabel();
    EXPECT_TRUE(label->font().italic());
    EXPECT_EQ(label->font().weight(), QFont::Bold);
    label->resize(40, 14);
    w->resize(100, 20);
    setBounds(5, 10, 20, 100, 20);
    EXPECT_EQ(label->pos(), QPoint(10, 20 + (20 - 14) / 2));
    EXPECT_EQ(w->pos(), QPoint(10 + 40 + 2, 20));
    MESSAGE_ZR_QUERYCOORS q(5);
    exec(q);
    EXPECT_EQ(q.x, 10);
    EXPECT_EQ(q.y, 23);
    EXPECT_EQ(q.width, 142);
    EXPECT_EQ(q.height, 20);
    // ZR_SETTEXT reaches the label too.
    MESSAGE_ZR_SETTEXT text(5);
    text.text = "Outro";
    exec(text);
    EXPECT_EQ(label->text(), "Outro");
    // Fewer than eight fields: the rest count as defaults.
    MESSAGE_ZR_SETLABEL shortText(5);
    shortText.label = "Curto";
    exec(shortText);
    EXPECT_EQ(h->companionLabel()->text(), "Curto");
}

TEST_F(ObjectHookTest, GeometryQueries) {
    TestControlHook* h = makeControl();
    MESSAGE_ZR_GETCLIENTRECT rect(5);
    exec(rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 20);
    EXPECT_EQ(rect.width, 100);
    EXPECT_EQ(rect.height, 30);
    MESSAGE_ZR_GETCLIENTWIDTH width(5);
    exec(width);
    EXPECT_EQ(width.width, 100);
    MESSAGE_ZR_GETCLIENTHEIGHT height(5);
    exec(height);
    EXPECT_EQ(height.height, 30);
    MESSAGE_ZR_QUERYCOORS q(5);
    exec(q);
    EXPECT_EQ(q.x, 10);
    EXPECT_EQ(q.width, 100);
    EXPECT_EQ(q.clientHeight, 30);
    EXPECT_EQ(h->clientRect(), QRect(0, 0, 100, 30));
}

TEST_F(ObjectHookTest, GeometryQueriesWithoutWidgetAnswerZeros) {
    create<MESSAGE_ZR_CREATEFORM>(2, 0);
    create<MESSAGE_ZR_CREATEPUSHBUTTON>(6, 2);   // no ZR_SETPARENTWINDOW: no widget
    TObjectHook* h = hook(6);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->widget(), nullptr);
    MESSAGE_ZR_GETCLIENTRECT rect(6);
    rect.left = rect.top = rect.width = rect.height = 9;
    exec(rect);
    EXPECT_EQ(rect.left + rect.top + rect.width + rect.height, 0);
    MESSAGE_ZR_GETCLIENTWIDTH width(6);
    exec(width);
    MESSAGE_ZR_GETCLIENTHEIGHT height(6);
    exec(height);
    EXPECT_EQ(width.width + height.height, 0);
    MESSAGE_ZR_QUERYCOORS q(6);
    exec(q);
    EXPECT_EQ(q.x + q.y + q.width + q.height + q.clientWidth + q.clientHeight, 0);
    MESSAGE_ZR_GETWHANDLE handle(6);
    exec(handle);
    EXPECT_EQ(handle.windowHandle, 0u);
    MESSAGE_ZR_SAVEASBMP save(6);
    save.path = (env.dir + "/none.bmp").c_str();
    exec(save);
    EXPECT_FALSE(save.saved);
    EXPECT_EQ(h->clientRect(), QRect(QPoint(0, 0), QPoint(-1, -1)));
    // Property messages without widget change nothing and do not fail.
    MESSAGE_ZR_SETCOLOR colour(6);
    colour.which = 2;
    exec(colour);
    MESSAGE_ZR_SETLABEL label(6);
    label.label = "x;1;dummy;0;0;0;0;0";
    exec(label);
    EXPECT_EQ(h->companionLabel(), nullptr);
}

TEST_F(ObjectHookTest, SaveAsBmpWritesABmpFile) {
    makeControl();
    MESSAGE_ZR_SAVEASBMP save(5);
    const std::string path = env.dir + "/shot.bmp";
    save.path = path.c_str();
    exec(save);
    ASSERT_TRUE(save.saved);
    QProcess identify;
    identify.start("identify", {"-format", "%m %w %h", QString::fromStdString(path)});
    ASSERT_TRUE(identify.waitForFinished(20000));
    EXPECT_EQ(identify.exitCode(), 0);
    const QString out = QString::fromUtf8(identify.readAllStandardOutput()).trimmed();
    EXPECT_TRUE(out.startsWith("BMP")) << out.toStdString();   // "BMP" or "BMP3"
    EXPECT_TRUE(out.endsWith(" 100 30")) << out.toStdString();
}

TEST_F(ObjectHookTest, PropertyAndMethodCallsNobodyHandlesAreLogged) {
    app->clientLog()->Open(true);
    makeControl();
    MESSAGE_ZR_SETPROPERTY property(5);
    property.property = "wordWrap";
    exec(property);
    MESSAGE_ZR_METHODCALL call(5);
    call.method = 42;
    exec(call);
    app->clientLog()->Close();
    const std::string log = readAll(app->clientLog()->FilePath());
    EXPECT_NE(log.find("TObjectHook::setProperty(wordWrap) doesn't exists."), std::string::npos);
    EXPECT_NE(log.find("TObjectHook::methodCall(42) doesn't exists."), std::string::npos);
}

TEST_F(ObjectHookTest, PopupMenuAndStyles) {
    TestControlHook* h = makeControl();
    makeControl(2, 7);
    MESSAGE_ZR_SETPOPUP popup(5);
    popup.menuId = 7;
    exec(popup);
    EXPECT_EQ(h->popupMenu(), hook(7)->widget());
    popup.menuId = 99;   // unknown: unchanged
    exec(popup);
    EXPECT_EQ(h->popupMenu(), hook(7)->widget());
    popup.menuId = 0;
    exec(popup);
    EXPECT_EQ(h->popupMenu(), nullptr);
    MESSAGE_ZR_SETSTYLE2 style(5);
    style.style = 4;
    exec(style);
    EXPECT_NE(dynamic_cast<TQCDEStyle*>(h->widget()->style()), nullptr);
    MESSAGE_ZR_ACCESSIBLENAME name(5);
    name.name = "botaoOk";
    exec(name);
    EXPECT_EQ(h->widget()->objectName(), "botaoOk");
    EXPECT_EQ(h->widget()->accessibleName(), "botaoOk");
}

// The hook of a widget or of a widget inside it, as the walk of the session's hooks finds it.
TObjectHook* walkForWidget(const TMessageHook* hook, const QObject* widget) {
    for (const auto& entry : hook->childHooks()) {
        TMessageHook* child = entry.second;
        if (!child) continue;
        if (child->isObjectHook())
            if (QObject* o = static_cast<TObjectHook*>(child)->object())
                for (const QObject* up = o; up; up = up->parent())
                    if (up == widget) return static_cast<TObjectHook*>(child);
        if (TObjectHook* found = walkForWidget(child, widget)) return found;
    }
    return nullptr;
}

// Windows with controls, one control nested in another's widget, controls freed, a widget gone
// before its hook, a widget without hook, a second session: the links answer as the walk does.
TEST_F(ObjectHookTest, TheHookOfAWidgetAsTheWalkFindsIt) {
    for (uint16_t w : {2, 3}) {
        create<MESSAGE_ZR_CREATEFORM>(w, 0);
        for (int i = 0; i < 6; ++i) makeControl(w, uint16_t(w * 100 + i));
    }
    // A control made inside another control's widget: both hang below the session.
    TestControlHook* outer = static_cast<TestControlHook*>(hook(201));
    auto* inner = new TestControlHook(250, static_cast<TObjectHook*>(hook(2)), session.get());
    auto* innerWidget = new QPushButton(outer->widget());
    inner->setWidget(innerWidget);  // its object, not a control widget of its own
    auto* stray = new QPushButton(hook(3)->widget());  // no hook of its own
    TTerminalMessageHook other(nullptr, nullptr, &host, "OTHER", QStringList(), "");
    auto* foreign = new TestWindowHook(2, nullptr, &other);  // another session's window
    delete hook(304);
    delete static_cast<TestControlHook*>(hook(305))->widget();  // the widget goes, the hook stays
    QCoreApplication::sendPostedEvents();

    std::vector<const QObject*> widgets{stray, innerWidget, outer->widget(), hook(2)->widget(),
                                        hook(3)->widget(), foreign->widget(), &host};
    for (uint16_t id : {200, 202, 203, 300, 301, 302, 303, 305})
        if (TObjectHook* h = hook(id); h && h->widget()) widgets.push_back(h->widget());
    for (const QObject* w : widgets)
        EXPECT_EQ(findHookByWidget(session.get(), w), walkForWidget(session.get(), w))
            << (w->objectName().isEmpty() ? w->metaObject()->className() : qPrintable(w->objectName()));
    EXPECT_EQ(findHookByWidget(session.get(), innerWidget), inner);
    EXPECT_EQ(findHookByWidget(session.get(), outer->widget()), outer);  // the first of the two in the walk
    EXPECT_EQ(findHookByWidget(session.get(), stray), nullptr);
    EXPECT_EQ(findHookByWidget(session.get(), foreign->widget()), nullptr);
    EXPECT_EQ(findHookByWidget(&other, foreign->widget()), foreign);
    delete foreign;
}

} // namespace
