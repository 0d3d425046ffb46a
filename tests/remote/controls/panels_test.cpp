// Panels, splitters, docks, the tab strip and the XML viewer as widgets on the offscreen platform:
// a movable panel in an MDI sub-window, the splitter's stretch factors, the docks' number tables,
// the tab strip's bounds and background, and the XML model's lines, laziness and failed loads.
#include "windowstest.h"

#include "remote/controls/docks.h"
#include "remote/controls/panels.h"
#include "remote/controls/tabs.h"
#include "remote/controls/xmlviewer.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

void drag(QWidget* w, QPoint from, QPoint to) {
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), w->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
}

TEST(Panel, MovableInsideAnMdiSubWindowDragsTheSubWindow) {
    testApp();
    QMdiArea area;
    area.resize(600, 400);
    auto* window = new QWidget;
    auto* panel = new TPanel(window);
    panel->setGeometry(0, 0, 100, 20);
    QMdiSubWindow* sub = area.addSubWindow(window);
    sub->setGeometry(10, 10, 200, 150);
    area.show();
    EXPECT_EQ(panel->moveTarget(), sub);
    const QPoint before = sub->pos(), inner = window->pos();
    drag(panel, QPoint(5, 5), QPoint(25, 15));
    EXPECT_EQ(sub->pos(), before) << "not movable";
    panel->setMovable(true);
    drag(panel, QPoint(5, 5), QPoint(25, 15));
    EXPECT_EQ(sub->pos(), before + QPoint(20, 10));
    EXPECT_EQ(window->pos(), inner);
    EXPECT_FALSE(panel->isDragging());
    // a right press reports its place and starts nothing
    QSignalSpy right(panel, &TPanel::rclicked);
    QSignalSpy left(panel, &TPanel::clicked);
    QTest::mousePress(panel, Qt::RightButton, {}, QPoint(7, 8));
    ASSERT_EQ(right.count(), 1);
    EXPECT_EQ(right[0][0].toInt(), 7);
    EXPECT_EQ(right[0][1].toInt(), 8);
    EXPECT_EQ(left.count(), 0);
    EXPECT_FALSE(panel->isDragging());
    QTest::mouseRelease(panel, Qt::RightButton, {}, QPoint(7, 8));
}

TEST(Panel, SizeHintIsItsSize) {
    testApp();
    TPanel panel;
    panel.resize(123, 45);
    panel.setText(QString(200, QLatin1Char('x')));
    EXPECT_EQ(panel.sizeHint(), QSize(123, 45));
}

TEST(Splitter, ResizeModeStretchesOnlyItsOwnWidgetsWithoutStretch) {
    testApp();
    TSplitter s;
    QWidget* a = new QWidget;
    QWidget* b = new QWidget;
    QWidget* c = new QWidget;
    for (QWidget* w : {a, b, c}) s.addWidget(w);
    QSizePolicy p = c->sizePolicy();
    p.setHorizontalStretch(5);
    c->setSizePolicy(p);
    auto* inner = new QWidget(a);  // below the splitter, not one of its widgets
    QWidget stranger;
    struct Case {
        QWidget* child;
        int mode;
        int a, b, c;
    } cases[] = {
        {&stranger, 1, 0, 0, 5},  // not in the splitter: nothing
        {b, 4, 0, 0, 5},          // not a mode: nothing
        {b, 1, 1, 0, 5},
        {b, 2, 1, 1, 5},
        {a, 1, 0, 1, 5},          // a had stretch now: kept by the others' pass, then 0
    };
    for (const Case& k : cases) {
        s.setResizeMode(k.child, k.mode);
        EXPECT_EQ(a->sizePolicy().horizontalStretch(), k.a) << k.mode;
        EXPECT_EQ(b->sizePolicy().horizontalStretch(), k.b) << k.mode;
        EXPECT_EQ(c->sizePolicy().horizontalStretch(), k.c) << k.mode;
    }
    EXPECT_EQ(inner->sizePolicy().horizontalStretch(), 0);
}

TEST(Docks, NumberTables) {
    using H = tWindowDockHook;
    EXPECT_EQ(TMainDockHook::areaOf(1), Qt::LeftDockWidgetArea);
    EXPECT_EQ(TMainDockHook::areaOf(2), Qt::LeftDockWidgetArea);
    EXPECT_EQ(TMainDockHook::areaOf(3), Qt::RightDockWidgetArea);
    EXPECT_EQ(TMainDockHook::areaOf(4), Qt::TopDockWidgetArea);
    EXPECT_EQ(TMainDockHook::areaOf(5), Qt::BottomDockWidgetArea);
    for (int n : {0, 6, -1, 8}) EXPECT_EQ(TMainDockHook::areaOf(n), Qt::NoDockWidgetArea) << n;
    EXPECT_EQ(H::allowedAreasOf(1), Qt::AllDockWidgetAreas);
    EXPECT_EQ(H::allowedAreasOf(5), Qt::BottomDockWidgetArea);
    EXPECT_EQ(H::allowedAreasOf(7), Qt::NoDockWidgetArea);
    const QDockWidget::DockWidgetFeatures none = QDockWidget::NoDockWidgetFeatures;
    const QDockWidget::DockWidgetFeatures all = QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                                                QDockWidget::DockWidgetFloatable;
    struct Case {
        const char* text;
        QDockWidget::DockWidgetFeatures from, to;
    } cases[] = {
        {"1;0;1", none, QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetFloatable},
        {"0;1;0", all, QDockWidget::DockWidgetMovable},
        {"1", none, QDockWidget::DockWidgetClosable},  // the rest stay as they were
        {"", all, all},
        {"1;1;1", none | QDockWidget::DockWidgetVerticalTitleBar, all | QDockWidget::DockWidgetVerticalTitleBar},
    };
    for (const Case& k : cases) EXPECT_EQ(H::featuresOf(QString::fromLatin1(k.text), k.from), k.to) << k.text;
}

TEST(Tabs, ServerChangesAreNotReportedAndPagesAreBounded) {
    testApp();
    QWidget parent;
    QPalette picture = parent.palette();
    QPixmap tile(8, 8);
    tile.fill(Qt::darkCyan);
    picture.setBrush(QPalette::Window, QBrush(tile));
    parent.setPalette(picture);
    TTabs tabs(&parent);
    // the parent's background picture, the tab bar white
    EXPECT_FALSE(tabs.palette().brush(QPalette::Window).texture().isNull());
    QSignalSpy changed(&tabs, &TTabs::changed);
    tabs.setUpdating(true);
    EXPECT_FALSE(tabs.setPrompt(0, "x"));
    EXPECT_FALSE(tabs.setPrompt(TTabs::MaxPages + 1, "x"));
    EXPECT_EQ(tabs.count(), 0);
    EXPECT_TRUE(tabs.setPrompt(TTabs::MaxPages, "Fim"));
    EXPECT_EQ(tabs.count(), TTabs::MaxPages);
    EXPECT_EQ(tabs.tabText(TTabs::MaxPages - 1), "Fim");
    // a full strip takes no tab inserted
    EXPECT_FALSE(tabs.insertPrompt(1));
    EXPECT_EQ(tabs.count(), TTabs::MaxPages);
    EXPECT_EQ(tabs.tabText(0), "-");
    tabs.setOption(3);
    tabs.removePrompt(1);
    tabs.clearPages();
    EXPECT_EQ(tabs.count(), 0);
    tabs.setUpdating(false);
    EXPECT_EQ(changed.count(), 0);
    tabs.setPrompt(2, "B");
    tabs.setCurrentIndex(1);
    ASSERT_EQ(changed.count(), 2);  // the first page made became current, then the user's pick
    EXPECT_EQ(changed[1][0].toInt(), 1);
}

struct XmlFiles {
    std::string dir;
    XmlFiles() {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/lf-xml-XXXXXX";
        dir = ::mkdtemp(tmpl.data()) ? tmpl : std::string("/tmp");
    }
    ~XmlFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    QString write(const std::string& name, const std::string& text) const {
        std::ofstream(dir + "/" + name) << text;
        return QString::fromStdString(dir + "/" + name);
    }
};

TEST(XmlViewer, LinesFlagsAndLazyItems) {
    testApp();
    XmlFiles files;
    QWidget parent;
    TXMLViewer model(&parent);
    ASSERT_NE(model.view(), nullptr);
    EXPECT_EQ(model.view()->parentWidget(), &parent);
    EXPECT_EQ(model.rowCount(), 0);  // nothing loaded
    EXPECT_EQ(model.view()->model(), nullptr);
    const QString path = files.write("a.xml", "<raiz a=\"1\"><um>linha 1\r\nlinha 2\nfim</um><dois/><tres/><?alvo dados?></raiz>");
    ASSERT_TRUE(model.load(path));
    EXPECT_EQ(model.view()->model(), &model);
    EXPECT_EQ(model.itemCount(), 0);
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex root = model.index(0, 0);
    EXPECT_EQ(model.data(root).toString(), "raiz  a='1' ");
    EXPECT_FALSE(model.data(root, Qt::ToolTipRole).isValid());
    EXPECT_EQ(model.rowCount(root), 4);
    EXPECT_EQ(model.itemCount(), 1);  // counting children makes none of them
    const QModelIndex third = model.index(2, 0, root);
    EXPECT_EQ(model.itemCount(), 2);
    EXPECT_EQ(model.index(2, 0, root), third);  // made once, then reused
    EXPECT_EQ(model.itemCount(), 2);
    EXPECT_EQ(model.data(third).toString(), "tres  ");
    EXPECT_EQ(model.parent(third), root);
    EXPECT_FALSE(model.parent(root).isValid());
    EXPECT_EQ(model.data(model.index(0, 0, model.index(0, 0, root))).toString(), "#text linha 1 linha 2 fim ");
    EXPECT_EQ(model.data(model.index(3, 0, root)).toString(), "alvo dados ");
    EXPECT_TRUE(model.hasChildren(root));
    EXPECT_FALSE(model.hasChildren(third));
    for (const QModelIndex& bad : {model.index(4, 0, root), model.index(-1, 0, root), model.index(0, 1, root)})
        EXPECT_FALSE(bad.isValid());
    EXPECT_EQ(model.columnCount(), 1);
    EXPECT_EQ(model.flags(third), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    EXPECT_EQ(model.flags(QModelIndex()), Qt::NoItemFlags);
}

TEST(XmlViewer, FailedLoadsKeepTheTreeShown) {
    testApp();
    XmlFiles files;
    QWidget parent;
    TXMLViewer model(&parent);
    ASSERT_TRUE(model.load(files.write("a.xml", "<raiz><um/></raiz>")));
    const QModelIndex one = model.index(0, 0, model.index(0, 0));
    ASSERT_TRUE(one.isValid());
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    for (const QString& bad : {files.write("b.xml", "<raiz><um></raiz>"), files.write("c.xml", ""),
                               QString::fromStdString(files.dir + "/nenhum.xml"), QString::fromStdString(files.dir)})
        EXPECT_FALSE(model.load(bad)) << bad.toStdString();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(model.data(one).toString(), "um  ");  // the item the view holds is still alive
    ASSERT_TRUE(model.load(files.write("d.xml", "<outra/>")));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "outra  ");
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
}

}  // namespace
