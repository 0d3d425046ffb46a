// Menus on their own: the tree menu's rows and strips, scrolling, keys, collapse and expand rules,
// painting (as images, under a Windows-kind style and another), the "ZUD_12" elision, the popup
// menu and its font values, and the accessibility tree read through QAccessible.
#include "windowstest.h"
#include "tests/support/qtpump.h"

#include "remote/app/imagerepository.h"
#include "remote/app/styles.h"
#include "remote/utils/accessible.h"
#include "remote/windows/menuaccessible.h"
#include "remote/windows/popupmenu.h"
#include "remote/windows/rmtmenu.h"

#include <QAccessible>
#include <QBuffer>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

namespace {

QImage shot(QWidget* w) { return w->grab().toImage(); }

// A menu of the given size with entries owned by the test (as their hooks would own them).
struct TreeMenu {
    std::unique_ptr<QStyle> style;
    std::unique_ptr<TRmtMenu> menu;
    std::vector<std::unique_ptr<TRmtMenuItem>> items;

    explicit TreeMenu(int height, QStyle* ownStyle = nullptr) : style(ownStyle) {
        testApp();
        menu = std::make_unique<TRmtMenu>();
        if (style) menu->setStyle(style.get());
        menu->resize(205, height);
    }
    ~TreeMenu() {
        items.clear();
        menu.reset();
    }
    TRmtMenuItem* make(const QString& text) {
        items.push_back(std::make_unique<TRmtMenuItem>());
        items.back()->setText(text);
        return items.back().get();
    }
    TRmtMenuItem* top(const QString& text) {
        TRmtMenuItem* i = make(text);
        menu->addItem(i);
        return i;
    }
    TRmtMenuItem* child(TRmtMenuItem* parent, const QString& text) {
        TRmtMenuItem* i = make(text);
        parent->addChild(i);
        return i;
    }
    QStringList rows() const {
        QStringList out;
        for (int r = 0; r < menu->rowCount(); ++r)
            if (TRmtMenuItem* i = menu->rowItem(r)) out << i->text();
        return out;
    }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(menu.get(), k, m); }
    void clickRow(int row) { QTest::mouseClick(menu.get(), Qt::LeftButton, {}, menu->rowRect(row).center()); }
    void wheel(int delta) {
        QWheelEvent e(QPointF(20, 20), QPointF(menu->mapToGlobal(QPoint(20, 20))), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(menu.get(), &e);
    }
};

TEST(TreeMenu, RowsAndStripsFollowTheHeight) {
    TreeMenu t(0);
    t.menu->show();  // a hidden widget gets its resize events only when shown
    struct Case {
        int height, rows;
    } cases[] = {{5, 0}, {30, 1}, {100, 4}, {210, 9}, {100, 4}, {61, 2}};
    for (const Case& c : cases) {
        t.menu->resize(205, c.height);
        ASSERT_EQ(t.menu->rowCount(), c.rows) << c.height;
        for (int r = 0; r < c.rows; ++r)
            EXPECT_EQ(t.menu->rowRect(r), QRect(0, 20 * r + 10, 205, 20)) << c.height << " row " << r;
    }
    EXPECT_EQ(t.menu->minimumWidth(), TRmtMenu::MinimumWidth);
    EXPECT_EQ(t.menu->focusPolicy(), Qt::StrongFocus);
    EXPECT_TRUE(t.menu->hasMouseTracking());
}

TEST(TreeMenu, WheelKeysAndStripsScrollOnlyWhereThereIsMore) {
    TreeMenu t(100);  // four rows
    for (int i = 0; i < 6; ++i) t.top(QStringLiteral("E%1").arg(i));
    struct Step {
        const char* what;
        std::function<void()> act;
        int first;
        bool up, down;
    } steps[] = {
        {"start", [] {}, 0, false, true},
        {"wheel away at the top", [&] { t.wheel(120); }, 0, false, true},
        {"wheel towards the user", [&] { t.wheel(-120); }, 1, true, true},
        {"down strip", [&] { QTest::mouseClick(t.menu.get(), Qt::LeftButton, {}, QPoint(50, 95)); }, 2, true, false},
        {"wheel at the end", [&] { t.wheel(-120); }, 2, true, false},
        {"up strip", [&] { QTest::mouseClick(t.menu.get(), Qt::LeftButton, {}, QPoint(50, 5)); }, 1, true, true},
        {"Down makes the first row current", [&] { t.key(Qt::Key_Down); }, 1, true, true},
        {"Down to the last row", [&] { for (int i = 0; i < 3; ++i) t.key(Qt::Key_Down); }, 1, true, true},
        {"Down on the last row scrolls", [&] { t.key(Qt::Key_Down); }, 2, true, false},
        {"Down at the end stays", [&] { t.key(Qt::Key_Down); }, 2, true, false},
        {"Up to the top row", [&] { for (int i = 0; i < 3; ++i) t.key(Qt::Key_Up); }, 2, true, false},
        {"Up on the top row scrolls", [&] { t.key(Qt::Key_Up); }, 1, true, true},
        {"Up again", [&] { t.key(Qt::Key_Up); }, 0, false, true},
        {"Up at the top stays", [&] { t.key(Qt::Key_Up); }, 0, false, true},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(t.menu->firstVisibleRow(), s.first) << s.what;
        EXPECT_EQ(t.menu->upStripEnabled(), s.up) << s.what;
        EXPECT_EQ(t.menu->downStripEnabled(), s.down) << s.what;
    }
    EXPECT_EQ(t.menu->currentRow(), 0);
    EXPECT_EQ(t.rows(), (QStringList{"E0", "E1", "E2", "E3"}));
}

TEST(TreeMenu, NeighbourRowWithoutEntryIsNotEntered) {
    TreeMenu t(100);
    t.top("A");
    t.top("B");
    t.key(Qt::Key_Down);
    t.key(Qt::Key_Down);
    t.key(Qt::Key_Down);
    EXPECT_EQ(t.menu->currentRow(), 1);
}

TEST(TreeMenu, ClickRulesOfTopLevelEntriesAndSiblings) {
    TreeMenu t(300);
    TRmtMenuItem* a = t.top("A");
    TRmtMenuItem* a1 = t.child(a, "A1");
    t.child(a1, "A1x");
    TRmtMenuItem* a2 = t.child(a, "A2");
    t.child(a2, "A2x");
    TRmtMenuItem* b = t.top("B");
    t.child(b, "B1");
    QSignalSpy clicks(a, &TRmtMenuItem::clicked);
    struct Step {
        const char* what;
        std::function<void()> act;
        QStringList rows;
    } steps[] = {
        {"collapsed at first", [] {}, {"A", "B"}},
        {"a collapsed top entry expands", [&] { t.clickRow(0); }, {"A", "A1", "A2", "B"}},
        {"expanding a child", [&] { t.clickRow(1); }, {"A", "A1", "A1x", "A2", "B"}},
        {"expanding its sibling collapses the first", [&] { t.clickRow(3); }, {"A", "A1", "A2", "A2x", "B"}},
        {"another top entry collapses the others", [&] { t.clickRow(4); }, {"A", "B", "B1"}},
        {"an expanded top entry collapses everything", [&] { t.clickRow(1); }, {"A", "B"}},
        {"Right expands the current entry", [&] { t.menu->setCurrentRow(0); t.key(Qt::Key_Right); }, {"A", "A1", "A2", "B"}},
        {"Left collapses it", [&] { t.key(Qt::Key_Left); }, {"A", "B"}},
        {"+ expands", [&] { t.key(Qt::Key_Plus); }, {"A", "A1", "A2", "B"}},
        {"- collapses", [&] { t.key(Qt::Key_Minus); }, {"A", "B"}},
        {"Enter clicks", [&] { t.key(Qt::Key_Return); }, {"A", "A1", "A2", "B"}},
        {"collapsing collapses the descendants", [&] { a1->setCollapsed(false); a->setCollapsed(true); a->setCollapsed(false); t.menu->refresh(); },
         {"A", "A1", "A2", "B"}},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(t.rows(), s.rows) << s.what;
    }
    EXPECT_EQ(clicks.count(), 2);  // the first click and Enter
    // a disabled entry neither clicks nor changes
    a->setItemEnabled(false);
    t.clickRow(0);
    t.menu->setCurrentRow(0);
    t.key(Qt::Key_Left);
    EXPECT_EQ(clicks.count(), 2);
    EXPECT_EQ(t.rows(), (QStringList{"A", "A1", "A2", "B"}));
}

TEST(TreeMenu, SubEntriesShowAtTheNextRefillAndTopEntriesAtOnce) {
    TreeMenu t(200);
    TRmtMenuItem* a = t.top("A");
    a->setCollapsed(false);
    t.child(a, "A1");
    EXPECT_EQ(t.rows(), QStringList{"A"});
    t.top("B");  // shown at once, and the refill shows A1 too
    EXPECT_EQ(t.rows(), (QStringList{"A", "A1", "B"}));
    // an entry that goes away leaves its menu without a trace
    t.items.erase(t.items.begin());
    EXPECT_EQ(t.rows(), QStringList{"B"});
}

TEST(TreeMenu, BackgroundPictureFillsAndLimitsTheWidth) {
    TreeMenu t(100);
    t.menu->setBackgroundPixmap(QPixmap());
    EXPECT_FALSE(t.menu->autoFillBackground());
    QPixmap picture(150, 300);
    picture.fill(Qt::darkGreen);
    t.menu->setMinimumWidth(100);
    t.menu->setBackgroundPixmap(picture);
    EXPECT_TRUE(t.menu->autoFillBackground());
    EXPECT_EQ(t.menu->maximumWidth(), 150);
    EXPECT_EQ(shot(t.menu.get()).pixelColor(50, 50), QColor(Qt::darkGreen));
}

TEST(TreeMenu, AltLetterClicksTheFirstVisibleMatch) {
    TreeMenu t(100);
    for (int i = 0; i < 5; ++i) t.top(QStringLiteral("Item &%1").arg(QChar('a' + (i % 2))));  // a b a b a
    t.menu->setFirstVisibleRow(1);
    t.menu->fillRows();
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (auto& i : t.items) spies.push_back(std::make_unique<QSignalSpy>(i.get(), &TRmtMenuItem::clicked));
    t.menu->show();
    t.menu->activateWindow();
    t.menu->setFocus();
    ASSERT_TRUE(waitFor([&] { return t.menu->hasFocus(); }));
    QTest::keyClick(t.menu.get(), Qt::Key_A, Qt::AltModifier);
    std::vector<int> counts;
    for (auto& s : spies) counts.push_back(int(s->count()));
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 1, 0, 0}));  // the first "&a" among the visible rows
    QTest::keyClick(t.menu.get(), Qt::Key_Z, Qt::AltModifier);
    EXPECT_EQ(spies[2]->count(), 1);
}

TEST(TreeMenu, ClearSelectionReportsEverySelectedEntry) {
    TreeMenu t(100);
    TRmtMenuItem* a = t.top("A");
    TRmtMenuItem* a1 = t.child(a, "A1");
    TRmtMenuItem* b = t.top("B");
    QSignalSpy sa(a, &TRmtMenuItem::selected), sa1(a1, &TRmtMenuItem::selected), sb(b, &TRmtMenuItem::selected);
    a1->setSelected(true);
    b->setSelected(true);
    a->clearSelection();
    EXPECT_FALSE(a1->isSelected() || b->isSelected());
    EXPECT_EQ(sa.count(), 0);
    ASSERT_EQ(sa1.count(), 2);
    EXPECT_EQ(sa1.at(1).at(0).toBool(), false);
    EXPECT_EQ(sb.count(), 2);
}

// ---- painting ----

// A plain picture, or one framed in white (a heuristic mask takes the frame away, not the inside).
QByteArray pngOf(const QColor& colour, QSize size, bool framed) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(framed ? QColor(Qt::white) : colour);
    if (framed) {
        QPainter p(&image);
        p.fillRect(QRect(QPoint(1, 1), size - QSize(2, 2)), colour);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void storePicture(const QString& name, const QColor& colour, QSize size = QSize(8, 8), bool framed = false) {
    const QByteArray png = pngOf(colour, size, framed);
    testApp().imageRepository()->storeImage(png.constData(), int(png.size()), name, 0);
}

TEST(TreeMenuPainting, WindowsKindStyleHighlightsInBlueAndDrawsItsOwnArrows) {
    TreeMenu t(100, new TQWindowsStyle);
    ASSERT_TRUE(t.menu->windowsLook());
    TRmtMenuItem* a = t.top("&Cadastros");
    t.child(a, "Clientes");
    TRmtMenuItem* b = t.top("Desligado");
    b->setItemEnabled(false);
    for (int i = 0; i < 4; ++i) t.top(QStringLiteral("E%1").arg(i));
    t.menu->setCurrentRow(0);
    QImage img = shot(t.menu.get());
    const QColor blue(0, 0, 166);
    // the highlighted row is blue from level x indent on; the others are not
    EXPECT_EQ(img.pixelColor(195, 12), blue);
    EXPECT_EQ(img.pixelColor(200, 28), blue);
    EXPECT_NE(img.pixelColor(195, 32), blue);
    // the expander: the white right arrow on the blue row, centred in a 20 x 20 square at x 0
    EXPECT_EQ(img.pixelColor(10, 20), QColor(Qt::white));
    // white text on blue, blue text elsewhere, grey for the disabled entry
    auto has = [&](const QRect& r, const QColor& c) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (img.pixelColor(x, y) == c) return true;
        return false;
    };
    EXPECT_TRUE(has(QRect(20, 12, 100, 16), Qt::white));
    // Text is antialiased: whether a stroke covers whole pixels depends on the installed face, so the
    // blue text is found by its hue rather than by one exact pixel value.
    auto hasBlueText = [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor p = img.pixelColor(x, y);
                if (p.blue() - p.red() >= 80 && p.blue() - p.green() >= 80) return true;
            }
        return false;
    };
    EXPECT_TRUE(hasBlueText(QRect(20, 52, 100, 16)));
    EXPECT_TRUE(has(QRect(20, 32, 100, 16), QColor(Qt::gray)));
    // the down strip shows its arrow (there is more below); the up strip is blank
    EXPECT_TRUE(has(QRect(0, 90, 205, 10), blue));
    EXPECT_FALSE(has(QRect(0, 0, 205, 10), blue));
    // a highlighted strip is filled blue
    t.menu->setCurrentRow(-3);
    img = shot(t.menu.get());
    EXPECT_EQ(img.pixelColor(2, 95), blue);
}

TEST(TreeMenuPainting, OtherStylesUseTheServersPicturesColoursAndIcons) {
    storePicture("menu_row", QColor(10, 200, 10));
    storePicture("menu_hover", QColor(200, 10, 10));
    storePicture("menu_selected", QColor(10, 10, 200));
    storePicture("menu_icon", QColor(250, 250, 0), QSize(12, 12));
    storePicture("menu_collapsed", QColor(0, 250, 250), QSize(8, 8), true);
    storePicture("menu_strip", QColor(250, 0, 250), QSize(8, 8), true);
    TreeMenu t(100, QStyleFactory::create("Fusion"));
    ASSERT_FALSE(t.menu->windowsLook());
    EXPECT_EQ(t.menu->font().family(), "FW Tessival");
    t.menu->setColors(QColor(255, 255, 255), QColor(30, 30, 30));
    t.menu->setStripPictures("menu_strip", "menu_strip", "menu_strip", "menu_strip");
    TRmtMenuItem* rows[5];
    for (int i = 0; i < 5; ++i) {
        rows[i] = t.top(QStringLiteral("E%1").arg(i));
        rows[i]->setObjectName("menu_row");
        rows[i]->hoverPicture = "menu_hover";
        rows[i]->textColor = QColor(1, 2, 3);
        rows[i]->hoverTextColor = QColor(4, 5, 6);
    }
    rows[1]->selectedPicture = "menu_selected";
    rows[1]->setImage("menu_icon", 1);
    rows[1]->setSelected(true);
    rows[2]->setImage("menu_icon", 0);
    rows[2]->setSelected(true);
    rows[3]->collapsedPicture = "menu_collapsed";
    t.child(rows[3], "filho");
    t.menu->setCurrentRow(0);
    t.menu->refresh();
    const QImage img = shot(t.menu.get());
    EXPECT_EQ(img.pixelColor(150, 12), QColor(200, 10, 10));   // hover picture on the current row
    EXPECT_EQ(img.pixelColor(150, 32), QColor(10, 10, 200));   // selected-row picture
    EXPECT_EQ(img.pixelColor(200, 36), QColor(250, 250, 0));   // its icon at the right edge
    EXPECT_EQ(img.pixelColor(180, 36), QColor(10, 10, 200));
    EXPECT_EQ(img.pixelColor(2, 56), QColor(250, 250, 0));     // icon at the left, no selected picture
    EXPECT_EQ(img.pixelColor(150, 72), QColor(10, 200, 10));   // normal-row picture
    EXPECT_EQ(img.pixelColor(3, 72), QColor(0, 250, 250));     // expander picture at x 1
    EXPECT_EQ(img.pixelColor(1, 70), QColor(10, 200, 10));    // its masked frame lets the row show
    EXPECT_EQ(img.pixelColor(95, 95), QColor(250, 0, 250));    // the enabled down strip's picture
    EXPECT_EQ(rows[1]->iconWidth, 12);
}

TEST(TreeMenuPainting, Zud12ElidesLongTextsAndShowsThemInTheToolTip) {
    TApplication& app = testApp();
    app.setCurrentProgram("ZUD_12");
    {
        TreeMenu t(60, new TQWindowsStyle);
        TRmtMenuItem* longOne = t.top("Um texto muito comprido que nao cabe na largura do menu lateral");
        TRmtMenuItem* shortOne = t.top("Curto");
        t.menu->show();
        shot(t.menu.get());
        EXPECT_EQ(shortOne->elision, 0);
        EXPECT_EQ(longOne->elision, 1);
        EXPECT_EQ(longOne->fullText, "Um texto muito comprido que nao cabe na largura do menu lateral");
        EXPECT_TRUE(longOne->text().endsWith(QChar(0x2026)));
        // the same row under the pointer twice shows the full text
        QTest::mouseMove(t.menu.get(), QPoint(50, 15));
        QTest::mouseMove(t.menu.get(), QPoint(52, 16));
        EXPECT_TRUE(waitFor([&] { return QToolTip::text() == longOne->fullText; }, 1000)) << QToolTip::text().toStdString();
        // level 0 text starts at one indent of 15
        EXPECT_EQ(TRmtMenu::indentStep(), 15);
    }
    app.setCurrentProgram(QString());
    QToolTip::hideText();
}

// ---- popup menus ----

TEST(PopupMenu, LookEntriesAndFontValues) {
    testApp();
    TMenu menu;
    EXPECT_EQ(menu.palette().color(QPalette::Active, menu.backgroundRole()), QColor(Qt::white));
    EXPECT_EQ(menu.cursor().shape(), Qt::PointingHandCursor);
    TMenuItem empty(&menu, 1), named(&menu, 2);
    menu.addItemAction(&empty);
    EXPECT_TRUE(menu.actions().isEmpty());
    named.setText("&Abrir");
    named.data().picture = QPixmap(8, 8);
    named.data().picture.fill(Qt::red);
    menu.addItemAction(&named);
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(named.data().menu, &menu);
    EXPECT_FALSE(named.icon().isNull());
    QSignalSpy chosen(&named, &TMenuItem::menuItemClick);
    named.trigger();
    EXPECT_EQ(chosen.count(), 1);

    struct Case {
        const char* value;
        QChar separator;
        bool ok;
        int points;
        QFont::Weight weight;
        bool italic;
    } cases[] = {
        {"Arial,12,1,2", ',', true, 12, QFont::Bold, true},
        {"Arial,12,0,0", ',', true, 12, QFont::Light, false},
        {"Arial;11;1;2", ';', true, 11, QFont::Bold, false},  // italic only for exactly 1 here
        {"Arial;11;2;1", ';', true, 11, QFont::Light, true},
        {"Arial,12", ',', false, 0, QFont::Normal, false},
        {"", ';', false, 0, QFont::Normal, false},
    };
    for (const Case& c : cases) {
        QFont font;
        font.setPointSize(7);
        auto italic = c.separator == ',' ? +[](const QString& s) { return s.toInt() != 0; }
                                         : +[](const QString& s) { return s.toInt() == 1; };
        EXPECT_EQ(menuFontFromValue(c.value, c.separator, italic, font), c.ok) << c.value;
        if (!c.ok) {
            EXPECT_EQ(font.pointSize(), 7) << c.value;
            continue;
        }
        EXPECT_EQ(font.pointSize(), c.points) << c.value;
        EXPECT_EQ(font.weight(), c.weight) << c.value;
        EXPECT_EQ(font.italic(), c.italic) << c.value;
    }
}

// ---- accessibility ----

TEST(MenuAccessibility, TreeMenuAndPopupsReadThroughQAccessible) {
    testApp();
    installAccessibleFactory();
    registerMenuAccessibility();
    {
        TreeMenu t(100);
        TRmtMenuItem* a = t.top("&Cadastros");
        t.child(a, "Clientes");
        TRmtMenuItem* b = t.top("&Relat\u00f3rios");
        b->accessibleName = "Relatorios do &mes";
        t.menu->show();
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(t.menu.get());
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->role(), QAccessible::Tree);
        ASSERT_EQ(tree->childCount(), 2);
        EXPECT_EQ(tree->child(0)->role(), QAccessible::TreeItem);
        EXPECT_EQ(tree->child(0)->text(QAccessible::Name), "Cadastros");
        EXPECT_EQ(tree->child(1)->text(QAccessible::Name), "Relatorios do mes");
        EXPECT_EQ(tree->child(0)->rect(), QRect(t.menu->mapToGlobal(QPoint(0, 10)), QSize(205, 20)));
        EXPECT_EQ(tree->indexOfChild(tree->child(1)), 1);
        EXPECT_EQ(tree->child(0)->parent(), tree);
        a->setCollapsed(false);
        t.menu->refresh();
        EXPECT_EQ(tree->childCount(), 3);
        EXPECT_EQ(tree->child(1)->text(QAccessible::Name), "Clientes");
    }
    {
        QMenuBar bar;
        auto* file = new TMenu(&bar);
        file->setTitle("&Arquivo");
        bar.addMenu(file);
        TMenuItem open(file, 1);
        open.setText("&Abrir");
        open.setObjectName("Abrir arquivo");
        file->addItemAction(&open);
        auto* sub = new TMenu(file);
        sub->menuAction()->setText("&Exportar");
        sub->setAccessibleName("Exportar para");
        file->addMenu(sub);
        TMenuItem pdf(sub, 2);
        pdf.setText("&PDF");
        sub->addItemAction(&pdf);

        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(file);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
        EXPECT_EQ(menu->text(QAccessible::Name), "Arquivo");
        ASSERT_EQ(menu->childCount(), 2);
        QAccessibleInterface* openItem = menu->child(0);
        EXPECT_EQ(openItem->role(), QAccessible::MenuItem);
        EXPECT_EQ(openItem->text(QAccessible::Name), "Abrir arquivo");
        EXPECT_EQ(openItem->childCount(), 0);
        QAccessibleInterface* exportItem = menu->child(1);
        EXPECT_EQ(exportItem->text(QAccessible::Name), "Exportar");
        EXPECT_TRUE(exportItem->state().hasPopup);
        ASSERT_EQ(exportItem->childCount(), 1);
        QAccessibleInterface* subMenu = exportItem->child(0);
        ASSERT_NE(subMenu, nullptr);
        EXPECT_EQ(subMenu->object(), sub);
        EXPECT_EQ(subMenu->text(QAccessible::Name), "Exportar para");
        EXPECT_EQ(subMenu->text(QAccessible::Value), "Exportar para");
        EXPECT_EQ(subMenu->child(0)->text(QAccessible::Name), "PDF");
        // up again: the submenu's parent is the entry that opens it, whose parent is the menu
        EXPECT_EQ(subMenu->parent(), exportItem);
        EXPECT_EQ(exportItem->parent(), menu);
        EXPECT_EQ(menu->parent()->object(), file->menuAction());
        EXPECT_EQ(menu->indexOfChild(exportItem), 1);
        // pressing an entry chooses it
        QSignalSpy chosen(&pdf, &TMenuItem::menuItemClick);
        QAccessibleActionInterface* press = subMenu->child(0)->actionInterface();
        ASSERT_NE(press, nullptr);
        press->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(chosen.count(), 1);
    }
}

// Menus added to a shown bar are placed and painted once the adds pause, each at its title's
// width, side by side; hidden, at once.
TEST(MenuBar, MenusAddedWhileShownArePlacedOnceTheAddsPause) {
    testApp();
    QWidget window;
    window.resize(600, 200);
    auto* bar = new TMenuBar(&window);
    QAction* first = bar->addMenu(QStringLiteral("Arquivo"))->menuAction();
    EXPECT_FALSE(bar->holdingMenus()) << "hidden: at once";
    window.show();
    ASSERT_TRUE(pumpUntil([&] { return bar->isVisible(); }));
    std::vector<QAction*> added{first};
    for (const char* title : {"Editar", "Relat\xC3\xB3rios", "Ajuda"})
        added.push_back(bar->addMenu(QString::fromUtf8(title))->menuAction());
    EXPECT_TRUE(bar->holdingMenus());
    EXPECT_FALSE(bar->updatesEnabled());
    EXPECT_TRUE(bar->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return !bar->holdingMenus(); }));
    EXPECT_TRUE(bar->updatesEnabled());
    const QFontMetrics metrics(bar->font());
    for (size_t i = 1; i < added.size(); ++i) {
        const QRect r = bar->actionGeometry(added[i]);
        EXPECT_GT(r.x(), bar->actionGeometry(added[i - 1]).x()) << i;
        EXPECT_GE(r.width(), metrics.horizontalAdvance(added[i]->text())) << i;
    }
    EXPECT_EQ(bar->actionAt(bar->actionGeometry(added.back()).center()), added.back());
}

}  // namespace
