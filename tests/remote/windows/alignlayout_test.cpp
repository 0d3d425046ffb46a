// The align layout: docked widgets fill their container edge by edge in their order of arrival.
#include "windowstest.h"

#include "remote/windows/alignlayout.h"
#include "remote/windows/twindow.h"

#include <QGroupBox>

#include <gtest/gtest.h>

namespace {

class TBar : public QWidget, public TDockedBarLink {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

QWidget* child(QWidget* parent, TAlignLayout* layout, int w, int h, int align) {
    auto* c = new QWidget(parent);
    c->resize(w, h);
    layout->addWidget(c);
    layout->setAlign(c, align);
    return c;
}

TEST(AlignLayoutTest, EdgesInOrderOfArrival) {
    testApp();
    QWidget container;
    auto* layout = new TAlignLayout(&container, 0);
    EXPECT_EQ(container.layout(), layout);
    EXPECT_EQ(layout->objectName(), "talignlaout");
    QWidget* top1 = child(&container, layout, 10, 20, TAlignLayout::AlignTop);
    QWidget* left1 = child(&container, layout, 50, 10, TAlignLayout::AlignLeft);
    QWidget* bottom1 = child(&container, layout, 10, 30, TAlignLayout::AlignBottom);
    QWidget* right1 = child(&container, layout, 40, 10, TAlignLayout::AlignRight);
    QWidget* client = child(&container, layout, 5, 5, TAlignLayout::AlignClient);
    QWidget* top2 = child(&container, layout, 10, 10, TAlignLayout::AlignTop);
    QWidget* bottom2 = child(&container, layout, 10, 15, TAlignLayout::AlignBottom);
    QWidget* left2 = child(&container, layout, 25, 10, TAlignLayout::AlignLeft);
    QWidget* right2 = child(&container, layout, 35, 10, TAlignLayout::AlignRight);
    QWidget* free = child(&container, layout, 33, 44, TAlignLayout::AlignNone);
    free->move(7, 8);
    layout->setGeometry(QRect(0, 0, 400, 300));
    struct Case {
        QWidget* w;
        QRect r;
    } cases[] = {
        {top1, QRect(0, 0, 400, 20)},      {top2, QRect(0, 20, 400, 10)},
        {bottom1, QRect(0, 270, 400, 30)}, {bottom2, QRect(0, 255, 400, 15)},
        {left1, QRect(0, 30, 50, 225)},    {left2, QRect(50, 30, 25, 225)},
        {right1, QRect(360, 30, 40, 225)}, {right2, QRect(325, 30, 35, 225)},
        {client, QRect(75, 30, 250, 225)}, {free, QRect(7, 8, 33, 44)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.w->geometry(), c.r) << (&c - cases);
    EXPECT_EQ(layout->alignOf(client), TAlignLayout::AlignClient);
}

TEST(AlignLayoutTest, ToolBarsFirstThenMenuBarAndGroupBoxMargins) {
    testApp();
    {
        QWidget container;
        auto* layout = new TAlignLayout(&container, 0);
        QWidget* plain = child(&container, layout, 10, 20, TAlignLayout::AlignTop);
        auto* bar = new TBar(&container);
        bar->resize(10, 12);
        layout->addWidget(bar);
        layout->setAlign(bar, TAlignLayout::AlignTop);
        QWidget* client = child(&container, layout, 1, 1, TAlignLayout::AlignClient);
        layout->setGeometry(QRect(0, 0, 200, 100));
        EXPECT_EQ(bar->geometry(), QRect(0, 0, 200, 12));
        EXPECT_EQ(plain->geometry(), QRect(0, 12, 200, 20));
        EXPECT_EQ(client->geometry(), QRect(0, 32, 200, 68));
    }
    {
        QGroupBox box(QStringLiteral("Dados"));
        auto* layout = new TAlignLayout(&box, 0);
        QWidget* client = child(&box, layout, 1, 1, TAlignLayout::AlignClient);
        layout->setGeometry(QRect(0, 0, 200, 100));
        const int title = QFontMetrics(box.font()).height();
        EXPECT_EQ(client->geometry(), QRect(3, title, 200 - 4 - 3, 100 - 6 - title));
    }
    {
        TApplication& app = testApp();
        app.setMainWindow(nullptr);
        TWindow window(nullptr, nullptr, Qt::Window);
        auto* menu = new QWidget(&window);
        menu->resize(200, 22);
        window.setMenuBar(menu);
        auto* layout = new TAlignLayout(&window, 0);
        QWidget* top = child(&window, layout, 1, 10, TAlignLayout::AlignTop);
        layout->setGeometry(QRect(0, 0, 200, 100));
        EXPECT_EQ(top->geometry(), QRect(0, 22, 200, 10));
    }
}

TEST(AlignLayoutTest, ItemsAndSizes) {
    testApp();
    QWidget container;
    auto* layout = new TAlignLayout(&container, -3);
    EXPECT_EQ(layout->spacing(), 0);
    EXPECT_EQ(layout->sizeHint(), QSize(0, 0));
    auto* w = new QWidget(&container);
    w->setMinimumSize(10, 5);
    auto* item = new QWidgetItem(w);
    layout->addItem(item);
    layout->addItem(item);
    EXPECT_EQ(layout->count(), 1);
    EXPECT_EQ(layout->itemAt(1), nullptr);
    EXPECT_EQ(layout->takeAt(1), nullptr);
    EXPECT_EQ(layout->count(), 1);
    EXPECT_EQ(layout->sizeHint(), QSize(100, 70));
    EXPECT_EQ(layout->minimumSize(), QSize(10, 5));
    TAlignLayout spaced(static_cast<QLayout*>(nullptr), 4);
    auto* w2 = new QWidget(&container);
    w2->setMinimumSize(150, 5);
    spaced.addItem(new QWidgetItem(w2));
    EXPECT_EQ(spaced.sizeHint(), QSize(154, 74));
    // a widget without an item is not docked
    QWidget stranger;
    layout->setAlign(&stranger, TAlignLayout::AlignClient);
    EXPECT_EQ(layout->alignOf(&stranger), TAlignLayout::AlignNone);
}

}  // namespace

#include "alignlayout_test.moc"
