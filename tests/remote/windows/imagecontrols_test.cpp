// The image and link controls as widgets: the bitmap's stretch, auto-size and server-size rules,
// blank and transparent pictures and its stacking; the image button's tool bar look on a "TBar"
// panel (hover frame, silhouette), its background picture and shortcut and its accessibility; the
// H-button's own painting and keys; the tool box's background; the multi-button's grid, column,
// fonts and image column. Rendered pictures are compared pixel by pixel.
#include "windowstest.h"

#include "platform/serverpath.h"
#include "tests/support/qtpump.h"
#include "remote/app/imagerepository.h"
#include "remote/app/styles.h"
#include "remote/hooks/ensurevisible.h"
#include "remote/hooks/widget_links.h"
#include "remote/messages/all_messages.h"
#include "remote/utils/accessible.h"
#include "remote/utils/guiutils.h"
#include "remote/windows/hbutton.h"
#include "remote/windows/multibtn.h"
#include "remote/windows/tbitmap.h"
#include "remote/windows/tbtnbmp.h"

#include <QAccessibleInterface>
#include <QGridLayout>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcutEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

// The tool bar panel comes later; a frame of that class name stands in for it.
class TBar : public QFrame, public TDockedBarLink {
    Q_OBJECT
public:
    explicit TBar(QWidget* parent = nullptr) : QFrame(parent) {}
};

namespace {

const QColor kTopLeft(200, 0, 0), kBottomRight(0, 0, 200), kOther(0, 160, 0);

// A 10 x 10 picture: red top-left quarter, blue bottom-right quarter, green elsewhere, saved as a
// file the bitmap loads by its (server) path.
struct Picture {
    QTemporaryDir dir;
    QString path;
    Picture() {
        QImage image(10, 10, QImage::Format_RGB32);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                image.setPixelColor(x, y, x < 5 && y < 5 ? kTopLeft : x >= 5 && y >= 5 ? kBottomRight : kOther);
        path = dir.path() + "/quadrants.png";
        image.save(path);
    }
};

QImage render(QWidget* w) { return w->grab().toImage(); }

struct BitmapTest : ::testing::Test {
    TApplication& app = testApp();
    std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
    Picture picture;
    TBitmap* bitmap = new TBitmap(form.get());
    void SetUp() override {
        form->resize(300, 200);
        bitmap->setFrameStyle(0);
    }
};

TEST_F(BitmapTest, StretchScalesTheImageOverTheControl) {
    bitmap->setGeometry(0, 0, 100, 50);
    ASSERT_TRUE(bitmap->loadImage(picture.path));
    EXPECT_EQ(bitmap->size(), QSize(100, 50)) << "loading does not size";
    QImage plain = render(bitmap);
    EXPECT_EQ(plain.pixelColor(2, 2), kTopLeft);
    EXPECT_EQ(plain.pixelColor(7, 7), kBottomRight);
    bitmap->setStretch(true);
    QImage stretched = render(bitmap);
    EXPECT_DOUBLE_EQ(bitmap->scaleMatrix().m11(), 10.0);
    EXPECT_DOUBLE_EQ(bitmap->scaleMatrix().m22(), 5.0);
    EXPECT_EQ(stretched.pixelColor(20, 10), kTopLeft);
    EXPECT_EQ(stretched.pixelColor(75, 40), kBottomRight);
    EXPECT_EQ(stretched.pixelColor(75, 10), kOther);
}

TEST_F(BitmapTest, AFileNamedByTheServersPath) {
    // a drive letter of the drive table, the name in another case
    platform::DriveTable drives;
    drives.set("x", picture.dir.path().toStdString());
    platform::setDriveTable(drives);
    const bool loaded = bitmap->loadImage("X:\\QUADRANTS.PNG");
    platform::setDriveTable({});
    ASSERT_TRUE(loaded);
    EXPECT_EQ(bitmap->pixmap().size(), QSize(10, 10));
    // a device is never read
    EXPECT_FALSE(bitmap->loadImage("lpt1"));
}

TEST_F(BitmapTest, AutoSizeAndTheSizeTheServerGave) {
    bitmap->setGeometry(0, 0, 100, 50);
    ASSERT_TRUE(bitmap->loadImage(picture.path));
    EXPECT_EQ(bitmap->serverSize(), QSize(-1, -1));
    struct Step {
        const char* what;
        std::function<void()> act;
        QSize size, serverSize;
    } steps[] = {
        {"auto-size on: the image's size", [&] { bitmap->setAutoSize(true); }, {10, 10}, {-1, -1}},
        {"off, never placed: the image's size", [&] { bitmap->setAutoSize(false); }, {10, 10}, {-1, -1}},
        {"placed by the layout", [&] { bitmap->setBitmapGeometry({5, 5, 80, 40}); }, {80, 40}, {80, 40}},
        {"auto-size on", [&] { bitmap->setAutoSize(true); }, {10, 10}, {80, 40}},
        {"placed while auto-sized", [&] { bitmap->setBitmapGeometry({5, 5, 70, 30}); }, {10, 10}, {70, 30}},
        {"off: the server's size again", [&] { bitmap->setAutoSize(false); }, {70, 30}, {70, 30}},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(bitmap->size(), s.size) << s.what;
        EXPECT_EQ(bitmap->serverSize(), s.serverSize) << s.what;
    }
}

TEST_F(BitmapTest, BlankAndTransparentAsTheEdgeCasesSay) {
    // blank without an image: nothing; the empty control shows the base colour
    bitmap->setGeometry(0, 0, 40, 30);
    bitmap->makeBlank();
    EXPECT_TRUE(bitmap->pixmap().isNull());
    EXPECT_EQ(render(bitmap).pixelColor(20, 15), bitmap->palette().color(QPalette::Base));
    // transparent before the first image: remembered, no effect, not applied by a later load
    bitmap->setTransparent(true);
    EXPECT_TRUE(bitmap->flags() & TBitmap::Transparent);
    EXPECT_FALSE(bitmap->autoFillBackground());
    ASSERT_TRUE(bitmap->loadImage(picture.path));
    EXPECT_FALSE(bitmap->autoFillBackground());
    EXPECT_EQ(bitmap->size(), QSize(40, 30));
    // a change of transparency with an image, auto-size off and never placed: the image's size
    bitmap->setTransparent(false);
    EXPECT_EQ(bitmap->size(), QSize(10, 10));
    EXPECT_TRUE(bitmap->autoFillBackground());
    // blank with an image: a white picture of the control's size
    bitmap->resize(60, 20);
    bitmap->makeBlank();
    EXPECT_EQ(bitmap->pixmap().size(), QSize(60, 20));
    const QImage blank = render(bitmap);
    for (QPoint p : {QPoint(0, 0), QPoint(30, 10), QPoint(59, 19)}) EXPECT_EQ(blank.pixelColor(p), QColor(Qt::white));
    // a name nothing loads leaves the top-left pixel
    ASSERT_TRUE(bitmap->loadImage(picture.path));
    EXPECT_FALSE(bitmap->loadImage("nao-existe.bmp"));
    ASSERT_EQ(bitmap->pixmap().size(), QSize(1, 1));
    EXPECT_EQ(bitmap->pixmap().toImage().pixelColor(0, 0), kTopLeft);
}

TEST_F(BitmapTest, NewBitmapsLieUnderTheControlsMadeAfterThePreviousOne) {
    delete bitmap;
    auto* a = new QLabel("a", form.get());
    auto* first = new TBitmap(form.get());
    first->stackBelowControls();
    auto* b = new QLabel("b", form.get());
    auto* c = new QLabel("c", form.get());
    auto* second = new TBitmap(form.get());
    second->stackBelowControls();
    QList<QWidget*> order;
    for (QObject* o : form->children())
        if (o->isWidgetType()) order << static_cast<QWidget*>(o);
    // the first went under everything before it; the second lies above the first and under the
    // controls that came after the first
    EXPECT_EQ(order, (QList<QWidget*>{first, second, a, b, c}));
}

TEST_F(BitmapTest, LeftPressClicksAnyDoubleClickReports) {
    QSignalSpy clicks(bitmap, &TBitmap::clicked), doubles(bitmap, &TBitmap::dlbclicked);
    bitmap->setGeometry(0, 0, 40, 40);
    form->show();
    QTest::mousePress(bitmap, Qt::RightButton, {}, QPoint(5, 5));
    QTest::mousePress(bitmap, Qt::LeftButton, {}, QPoint(5, 5));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), bitmap->mapToGlobal(QPointF(5, 5)), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(bitmap, &dbl);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(doubles.count(), 1);
}

// ---- the image button ----

struct BtnBmpTest : ::testing::Test {
    TApplication& app = testApp();
    std::unique_ptr<TBar> bar = std::make_unique<TBar>();
    TBtnBmp* button = nullptr;
    void SetUp() override {
        app.setTheme("WINDOWS");
        bar->resize(200, 60);
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, QColor(60, 60, 60));
        bar->setPalette(p);
        bar->setAutoFillBackground(true);
    }
    void TearDown() override {
        QCursor::setPos(-500, -500);
        bar.reset();
        app.setTheme("WINDOWS");
    }
    void make(QStyle* style, int height = 40) {
        button = new TBtnBmp(bar.get());
        if (style) button->setStyle(style);
        button->setGeometry(10, 5, 48, height);
        button->show();
    }
    // The colour at a point of the panel as it shows.
    QColor at(QPoint p) { return render(bar.get()).pixelColor(button->geometry().topLeft() + p); }
};

TEST_F(BtnBmpTest, ToolbarLookOutsideTheWindowsStylesAndUnderFlat) {
    struct Case {
        const char* look;
        bool flat;
    } cases[] = {{"Plastique", false}, {"FLAT", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.look);
        app.setTheme(c.flat ? "FLAT" : "WINDOWS");
        std::unique_ptr<QStyle> plastique(c.flat ? nullptr : new TPlastiqueStyle());
        make(plastique.get());
        bar->show();
        ASSERT_TRUE(button->paintsToolbarLook());
        button->setImage("question.bmp");
        ASSERT_FALSE(button->image().isNull());
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_FALSE(button->silhouette().isNull());
        EXPECT_EQ(button->imageX(), (48 - button->image().width()) / 2);
        EXPECT_EQ(button->iconSize(), button->image().size());
        const QColor panel = at(QPoint(0, 20));
        EXPECT_EQ(panel, QColor(60, 60, 60)) << "no frame, no base painting";
        // the cursor over the button: the white rounded frame
        QCursor::setPos(button->mapToGlobal(QPoint(24, 20)));
        EXPECT_EQ(at(QPoint(0, 20)), QColor(Qt::white));
        // hover: one move sets it (without mouse tracking only while a button is held); it ends
        // on the first tick after the cursor left
        QMouseEvent move(QEvent::MouseMove, QPointF(24, 20), button->mapToGlobal(QPointF(24, 20)), Qt::NoButton,
                         c.flat ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        EXPECT_EQ(button->hasMouseTracking(), c.flat);
        QApplication::sendEvent(button, &move);
        EXPECT_TRUE(button->flags() & TBtnBmp::Hovered);
        EventCount ticks(QEvent::Timer);  // the hover timer's ticks
        button->installEventFilter(&ticks);
        EXPECT_TRUE(waitFor([&] { return ticks.count >= 2; }));
        button->removeEventFilter(&ticks);
        EXPECT_TRUE(button->flags() & TBtnBmp::Hovered) << "still inside";
        QCursor::setPos(-500, -500);
        EXPECT_TRUE(waitFor([&] { return !(button->flags() & TBtnBmp::Hovered); }, 1000));
        EXPECT_EQ(at(QPoint(0, 20)), panel);
        // disabled: the silhouette, black where the image is not its border colour
        const QPoint inside(button->imageX() + button->image().width() / 2, 2 + button->image().height() / 2);
        const QColor enabledInk = at(inside);
        button->setEnabled(false);
        EXPECT_EQ(at(inside), QColor(Qt::black));
        EXPECT_NE(enabledInk, QColor(Qt::black));
        delete button;
    }
}

TEST_F(BtnBmpTest, ToolbarLookUnderFlatOnlyOnATBar) {
    app.setTheme("FLAT");
    make(nullptr);
    EXPECT_TRUE(isWindowsStyle(button));
    EXPECT_TRUE(button->hasMouseTracking());
    EXPECT_TRUE(button->paintsToolbarLook());
    QWidget plain;
    TBtnBmp elsewhere(&plain);
    EXPECT_FALSE(elsewhere.paintsToolbarLook());
    app.setTheme("WINDOWS");
    TBtnBmp windows(bar.get());
    EXPECT_FALSE(windows.paintsToolbarLook());
    EXPECT_FALSE(windows.hasMouseTracking());
}

TEST_F(BtnBmpTest, BackgroundPictureOnlyOnButtonsTallerThan28) {
    std::unique_ptr<QStyle> plastique(new TPlastiqueStyle());
    for (int height : {28, 29}) {
        make(plastique.get(), height);
        button->setBackgroundImage("TRANSPARENTBORDER_MDI.PNG");
        EXPECT_EQ(bool(button->flags() & TBtnBmp::HasBackground), height == 29) << height;
        EXPECT_EQ(button->backgroundName().isEmpty(), height == 28) << height;
        delete button;
    }
    // on a tool bar outside the Windows styles the image is centred on the background (3 pixels
    // higher) and painted by the button, not as its icon
    make(plastique.get(), 40);
    button->setBackgroundImage("FUNDOBOTOESTOOLBAR_MDI.BMP");
    EXPECT_EQ(button->font().family(), "Arial");
    EXPECT_EQ(button->font().pointSize(), 7);
    button->setImage("question.bmp");
    QPixmap background;
    ASSERT_TRUE(imageRepository()->loadPixmap(&background, "FUNDOBOTOESTOOLBAR_MDI.BMP"));
    EXPECT_EQ(button->image().size(), background.size());
    EXPECT_TRUE(button->icon().isNull());
    // a missing name changes nothing more
    const QSize before = button->image().size();
    button->setImage("nao-existe");
    EXPECT_EQ(button->iconSize(), before);
}

TEST_F(BtnBmpTest, ShortcutClicksWithoutPressing) {
    make(nullptr);
    button->setText("&Abrir");
    QSignalSpy clicks(button, &QAbstractButton::clicked), presses(button, &QAbstractButton::pressed);
    QShortcutEvent shortcut(QKeySequence(Qt::ALT | Qt::Key_A), 0, false);
    EXPECT_TRUE(QApplication::sendEvent(button, &shortcut));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(presses.count(), 0);
    EXPECT_FALSE(button->isDown());
}

TEST_F(BtnBmpTest, TextureOfTheParentAndAccessibility) {
    QWidget textured;
    QPalette p = textured.palette();
    QPixmap tile(8, 8);
    tile.fill(QColor(10, 120, 10));
    p.setBrush(QPalette::Window, QBrush(tile));
    textured.setPalette(p);
    TBtnBmp onTexture(&textured);
    EXPECT_FALSE(onTexture.texture().isNull());
    EXPECT_TRUE(onTexture.testAttribute(Qt::WA_NoSystemBackground));
    make(nullptr);
    EXPECT_TRUE(button->texture().isNull());
    EXPECT_EQ(button->palette().color(button->backgroundRole()), QColor(Qt::white));

    button->setObjectName("_TBtnBmp_3");
    button->setText("Salvar");
    struct Watch : QObject {
        int asked = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            asked += e->type() == TScrollBoxEnsureVisibleEvent::kType;
            return false;
        }
    } watch;
    button->installEventFilter(&watch);
    registerBtnBmpAccessible();
    QAccessibleInterface* a = accessibleFactory("TBtnBmp", button);
    ASSERT_NE(a, nullptr);
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(a);  // the toolkit deletes it
    EXPECT_EQ(a->role(), QAccessible::PushButton);
    EXPECT_EQ(a->text(QAccessible::Name), "_TBtnBmp_3");
    a->rect();
    EXPECT_EQ(watch.asked, 1);
    QAccessible::deleteAccessibleInterface(id);
}

// ---- the image button's hook ----

}  // namespace

// A line and a multi-line field as the button's clipboard action reaches them (the edit field and
// the memo of the entry library, a later layer, implement the same interface).
class ClipboardLine : public QLineEdit, public TClipboardFieldLink {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    void copyToClipboard() override { copy(); }
    void cutToClipboard() override { cut(); }
    void pasteFromClipboard() override { paste(); }
};

class ClipboardMemo : public QPlainTextEdit, public TClipboardFieldLink {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
    void copyToClipboard() override { copy(); }
    void cutToClipboard() override { cut(); }
    void pasteFromClipboard() override { paste(); }
};

namespace {

// The hook without a session: its button made as ZR_SETPARENTWINDOW makes it, then put on a form.
struct BtnBmpHookUnderTest : TBtnbmpHook {
    BtnBmpHookUnderTest() : TBtnbmpHook(7, nullptr, nullptr) {}
    TBtnBmp* build(QWidget* parent) {
        m_widget = createWidget();
        m_widget->setParent(parent);
        setWidget(m_widget.data());
        return button();
    }
};

TEST(BtnBmpHook, ClipboardActionsOnTheFocusedFieldOncePerClick) {
    TApplication& app = testApp();
    QWidget form;
    auto* field = new ClipboardLine(&form);
    auto* memo = new ClipboardMemo(&form);
    auto* other = new QLineEdit(&form);
    BtnBmpHookUnderTest hook;
    TBtnBmp* button = hook.build(&form);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(waitFor([&] { return form.isActiveWindow(); }));
    QClipboard* clipboard = QApplication::clipboard();
    auto focus = [&](QWidget* w) {
        w->setFocus(Qt::OtherFocusReason);
        return waitFor([&] { return QApplication::focusWidget() == w; });
    };

    // every valid name twice: still one action per click
    hook.setDflAction("PASTE");
    hook.setDflAction("PASTE");
    hook.setDflAction("Paste");  // not a name: the action stays
    EXPECT_EQ(hook.clipboardAction(), TBtnbmpHook::Paste);
    clipboard->setText("ab");
    ASSERT_TRUE(focus(field));
    button->click();
    EXPECT_EQ(field->text(), "ab");
    ASSERT_TRUE(focus(memo));
    button->click();
    EXPECT_EQ(memo->toPlainText(), "ab");
    // another focused widget: nothing
    ASSERT_TRUE(focus(other));
    button->click();
    EXPECT_EQ(other->text(), "");

    hook.setDflAction("COPY");
    hook.setDflAction("COPY");
    ASSERT_TRUE(focus(field));
    field->setText("copiado");
    field->selectAll();
    clipboard->clear();
    button->click();
    EXPECT_EQ(clipboard->text(), "copiado");
    EXPECT_EQ(field->text(), "copiado");

    hook.setDflAction("CUT");
    ASSERT_TRUE(focus(memo));
    memo->setPlainText("cortado");
    memo->selectAll();
    button->click();
    EXPECT_EQ(clipboard->text(), "cortado");
    EXPECT_EQ(memo->toPlainText(), "");
    (void)app;
}

TEST(BtnBmpHook, CaptionAndPictureRules) {
    TApplication& app = testApp();
    QWidget form;
    std::unique_ptr<QStyle> windows(new TWindowsBaseStyle()), plastique(new TPlastiqueStyle());
    struct Case {
        const char* what;
        QStyle* style;
        bool flat, toolbarItem, captionBit;
        bool captionSet;
    } cases[] = {
        {"Windows style", windows.get(), false, false, true, true},
        {"Windows style, no caption bit", windows.get(), false, false, false, true},
        {"Windows style, tool bar item", windows.get(), false, true, true, false},
        {"FLAT, tool bar item", nullptr, true, true, true, true},
        {"other style", plastique.get(), false, false, true, true},
        {"other style, no caption bit", plastique.get(), false, false, false, false},
    };
    for (const Case& c : cases) {
        app.setTheme(c.flat ? "FLAT" : "WINDOWS");
        BtnBmpHookUnderTest hook;
        TBtnBmp* button = hook.build(&form);
        if (c.style) button->setStyle(c.style);
        hook.setToolbarItem(c.toolbarItem);
        if (!c.captionBit) {
            MESSAGE_ZR_TBTNBMPSETNOTEXT m(7);
            m.noText = false;
            hook.ExecMessage(&m);
        }
        hook.setText("Salvar");
        EXPECT_EQ(button->text() == "Salvar", c.captionSet) << c.what;
    }
    app.setTheme("WINDOWS");

    // the tool bar background: outside the Windows styles the transparent border; on a tool bar
    // item in the interface mode "MDI" (exactly) the picture itself; else an ordinary image
    struct Picture {
        const char* what;
        QStyle* style;
        bool toolbarItem;
        const char* mode;
        const char* background;  // null: loaded as the image
    } pictures[] = {
        {"other style", plastique.get(), false, "", "TRANSPARENTBORDER_MDI.PNG"},
        {"MDI tool bar item", windows.get(), true, "MDI", "FUNDOBOTOESTOOLBAR_MDI.BMP"},
        {"mdi in lower case", windows.get(), true, "mdi", nullptr},
        {"not a tool bar item", windows.get(), false, "MDI", nullptr},
    };
    for (const Picture& p : pictures) {
        app.setInterfaceMode(p.mode);
        BtnBmpHookUnderTest hook;
        TBtnBmp* button = hook.build(&form);
        button->setStyle(p.style);
        button->resize(48, 40);
        hook.setToolbarItem(p.toolbarItem);
        hook.setBitmap("FUNDOBOTOESTOOLBAR_MDI.BMP");
        EXPECT_EQ(button->backgroundName(), QString(p.background ? p.background : "")) << p.what;
        EXPECT_EQ(button->image().isNull(), p.background != nullptr) << p.what;
    }
    app.setInterfaceMode(QString());
}

// ---- the H-button and the tool box ----

TEST(HButton, UnderlineOwnPaintingAndReturn) {
    testApp();
    QWidget form;
    form.resize(200, 100);
    THButton* link = new THButton(&form);
    link->setGeometry(0, 0, 120, 30);
    link->setText("Ver mais");
    form.show();
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(link, &enter);
    EXPECT_TRUE(link->font().underline());
    QApplication::sendEvent(link, &leave);
    EXPECT_FALSE(link->font().underline());
    // its own painting: the caption where the alignment puts it, no bevel
    QPushButton base("Ver mais", &form);
    base.setFlat(true);
    base.setPalette(link->palette());
    base.setGeometry(0, 40, 120, 30);
    link->setTextAlign(Qt::AlignLeft | Qt::AlignTop);
    EXPECT_NE(render(link), render(&base));
    // disabled: the push button's own painting (the alignment no longer counts)
    link->setEnabled(false);
    base.setEnabled(false);
    EXPECT_EQ(render(link), render(&base));
    link->setEnabled(true);
    // Return clicks at every press, held keys included
    QSignalSpy clicks(link, &QAbstractButton::clicked), presses(link, &QAbstractButton::pressed);
    for (bool repeat : {false, true, true}) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString("\r"), repeat);
        QApplication::sendEvent(link, &key);
    }
    QKeyEvent enterKey(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::sendEvent(link, &enterKey);
    EXPECT_EQ(clicks.count(), 4);
    EXPECT_EQ(presses.count(), 0);
}

TEST(HButton, FocusReportsOfTheHButtonAndTheToolBox) {
    testApp();
    QWidget form;
    auto* link = new THButton(&form);
    auto* box = new TToolBox(&form);
    box->setFocusPolicy(Qt::StrongFocus);
    auto* other = new QLineEdit(&form);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(waitFor([&] { return form.isActiveWindow(); }));
    other->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitFor([&] { return other->hasFocus(); }));
    QSignalSpy linkReports(link, &THButton::onFocusChanged), boxReports(box, &TToolBox::onFocusChanged);
    struct Step {
        QWidget* to;
        Qt::FocusReason why;
    } steps[] = {{link, Qt::TabFocusReason}, {other, Qt::OtherFocusReason}, {box, Qt::MouseFocusReason},
                 {other, Qt::PopupFocusReason}, {box, Qt::OtherFocusReason}, {link, Qt::BacktabFocusReason}};
    for (const Step& s : steps) {
        s.to->setFocus(s.why);
        ASSERT_TRUE(waitFor([&] { return s.to->hasFocus(); }));
    }
    auto reports = [](QSignalSpy& spy) {
        std::vector<std::pair<bool, int>> out;
        for (const QList<QVariant>& r : spy) out.emplace_back(r.at(0).toBool(), r.at(1).toInt());
        return out;
    };
    // gains for the mouse and the keyboard only; losses also for "other" (not for a popup)
    using Reports = std::vector<std::pair<bool, int>>;
    EXPECT_EQ(reports(linkReports), (Reports{{true, 1}, {false, 7}, {true, 2}}));
    EXPECT_EQ(reports(boxReports), (Reports{{true, 0}, {false, 2}}));
}

TEST(ToolBox, WhiteUnlessTheParentIsBlack) {
    testApp();
    struct Case {
        QColor window;
        bool white;
    } cases[] = {{QColor(220, 220, 220), true}, {QColor(0, 0, 0), false}, {QColor(0, 0, 0, 128), true}};
    for (const Case& c : cases) {
        QWidget parent;
        QPalette p = parent.palette();
        p.setColor(QPalette::Window, c.window);
        parent.setPalette(p);
        TToolBox box(&parent);
        EXPECT_EQ(box.autoFillBackground(), c.white) << c.window.name(QColor::HexArgb).toStdString();
        if (c.white) EXPECT_EQ(box.palette().color(box.backgroundRole()), QColor(Qt::white));
    }
}

// ---- the multi-button ----

struct MultiBtnTest : ::testing::Test {
    TApplication& app = testApp();
    QWidget form;
    TMultiBtn* multi = new TMultiBtn(&form);

    // (row, column) of each button and separator of the grid, in grid order.
    void positions(std::vector<std::pair<int, int>>& buttons, std::vector<std::pair<int, int>>& separators) {
        QGridLayout* grid = multi->buttonGrid();
        for (int i = 0; i < grid->count(); ++i) {
            int row, column, rows, columns;
            grid->getItemPosition(i, &row, &column, &rows, &columns);
            QWidget* w = grid->itemAt(i)->widget();
            (qobject_cast<customTHButton*>(w) ? buttons : separators).emplace_back(row, column);
        }
    }
};

using Cells = std::vector<std::pair<int, int>>;

TEST_F(MultiBtnTest, GridPositionsAndSeparatorsForTwoColumns) {
    multi->setTitle("Op\xC3\xA7\xC3\xB5" "es", 2);
    QSignalSpy numbers(multi, &TMultiBtn::sendId2Hook);
    std::vector<customTHButton*> added;
    for (const char* c : {"Um", "Dois", "Tres", "Quatro", "Cinco"}) added.push_back(multi->addButton(c));
    Cells buttons, separators;
    positions(buttons, separators);
    EXPECT_EQ(buttons, (Cells{{0, 1}, {0, 3}, {1, 1}, {1, 3}, {2, 1}}));
    EXPECT_EQ(separators, (Cells{{0, 2}, {1, 2}}));
    for (QLabel* l : multi->findChildren<QLabel*>())
        if (l != multi->titleLabel() && l->frameStyle() == 0x25) EXPECT_EQ(l->frameShape(), QFrame::VLine);
    // the height follows the last row; each button is as wide as its caption and 30
    const QFontMetrics bf(multi->buttonFont()), tf(multi->titleFont());
    EXPECT_EQ(multi->maximumHeight(), 2 * bf.height() + 2 * tf.height() + 30);
    EXPECT_EQ(added[3]->width(), bf.horizontalAdvance("Quatro") + 30);
    // the title with its line
    EXPECT_EQ(multi->titleColumn()->count(), 3);  // stretch, title, line
    // the number, whatever the position
    added[2]->click();
    EXPECT_EQ(numbers.count(), 1);
    EXPECT_EQ(numbers.at(0).at(0).toInt(), 3);
}

TEST_F(MultiBtnTest, ButtonsBeforeTheTitleAndTheVerticalColumn) {
    multi->addButton("A");
    multi->addButton("B");
    Cells buttons, separators;
    positions(buttons, separators);
    EXPECT_EQ(buttons, (Cells{{0, 1}, {1, 1}})) << "one per row";
    EXPECT_TRUE(separators.empty());
    EXPECT_EQ(multi->titleLabel(), nullptr);
    // vertical from now on: only the following buttons go to the column
    multi->setOrientation(1);
    customTHButton* c = multi->addButton("C");
    EXPECT_EQ(multi->buttonColumn()->indexOf(c), 0);
    EXPECT_EQ(multi->buttonGrid()->count(), 2);
    // a count the server gives as 0 lays one per row too
    multi->setOrientation(0);
    multi->setTitle("T", 0);
    multi->setShowLine(false);
    multi->addButton("D");
    buttons.clear();
    separators.clear();
    positions(buttons, separators);
    EXPECT_EQ(buttons.back(), (std::pair<int, int>{2, 1}));
}

TEST_F(MultiBtnTest, FontsLineAndImageColumn) {
    multi->setShowLine(false);
    multi->setTitle("Titulo", 3);
    EXPECT_EQ(multi->titleColumn()->count(), 2) << "no line";
    customTHButton* before = multi->addButton("Antes");
    const QFont original = before->font();
    multi->setFonts("DejaVu Serif", 14, "DejaVu Sans Mono", 9);
    EXPECT_EQ(multi->titleLabel()->font().pointSize(), 14);
    EXPECT_EQ(multi->titleLabel()->font().family(), "DejaVu Serif");
    EXPECT_EQ(before->font(), original) << "buttons already added keep theirs";
    customTHButton* after = multi->addButton("Depois");
    EXPECT_EQ(after->font().pointSize(), 9);
    EXPECT_EQ(after->font().family(), "DejaVu Sans Mono");
    // the image column: a known picture 50 wide, an unknown one adds nothing
    multi->setImage("nao-existe");
    EXPECT_EQ(multi->imageColumn()->count(), 0);
    multi->setImage("question.bmp");
    ASSERT_EQ(multi->imageColumn()->count(), 1);
    auto* label = qobject_cast<QLabel*>(multi->imageColumn()->itemAt(0)->widget());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->maximumWidth(), 50);
    EXPECT_FALSE(label->pixmap().isNull());
}

TEST_F(MultiBtnTest, ButtonsAddedWhileShownAreLaidOutOnceTheAddsPause) {
    multi->setTitle("T", 1);
    multi->addButton("Primeiro");
    const QFontMetrics bf(multi->buttonFont()), tf(multi->titleFont());
    const int oneRow = 2 * tf.height() + 30;
    EXPECT_EQ(multi->maximumHeight(), oneRow) << "hidden: at once";
    form.resize(400, 600);
    form.show();
    ASSERT_TRUE(pumpUntil([&] { return multi->isVisible(); }));
    std::vector<customTHButton*> added;
    for (int i = 0; i < 3; ++i) added.push_back(multi->addButton(QString("Bot%1").arg(i)));
    // shown: the adds wait, not painted, at the height they found
    EXPECT_TRUE(multi->holdingAdds());
    EXPECT_FALSE(multi->updatesEnabled());
    EXPECT_EQ(multi->maximumHeight(), oneRow);
    ASSERT_TRUE(pumpUntil([&] { return !multi->holdingAdds(); }));
    EXPECT_TRUE(multi->updatesEnabled());
    EXPECT_EQ(multi->maximumHeight(), 3 * bf.height() + oneRow) << "the last row's height";
    ASSERT_TRUE(pumpUntil([&] { return added.back()->isVisible(); }));
    for (size_t i = 1; i < added.size(); ++i) EXPECT_GT(added[i]->y(), added[i - 1]->y()) << "one a row";
    // another message first takes the adds held
    multi->addButton("Outro");
    EXPECT_TRUE(multi->holdingAdds());
    multi->settle();
    EXPECT_FALSE(multi->holdingAdds());
    EXPECT_EQ(multi->maximumHeight(), 4 * bf.height() + oneRow);
}

}  // namespace

#include "imagecontrols_test.moc"
