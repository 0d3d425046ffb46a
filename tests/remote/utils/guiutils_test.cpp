#include "remote/utils/guiutils.h"

#include "lib_base/appseam.h"
#include "lib_base/stringlist.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPageSize>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

QApplication& app() {
    static int argc = 1;
    static char name[] = "test_remote_utils";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

TEST(PrinterPaper, WindowsCodesOfPageSizes) {
    struct Case {
        QPageSize::PageSizeId id;
        int code;
    } cases[] = {
        {QPageSize::Letter, 1},     {QPageSize::Tabloid, 3},   {QPageSize::Ledger, 4},   {QPageSize::Legal, 5},
        {QPageSize::ExecutiveStandard, 7},  {QPageSize::A3, 8},        {QPageSize::A4, 9},       {QPageSize::A5, 11},
        {QPageSize::JisB4, 12},     {QPageSize::JisB5, 13},    {QPageSize::B4, 42},      {QPageSize::Envelope10, 20},
        {QPageSize::EnvelopeDL, 27}, {QPageSize::EnvelopeC5, 28}, {QPageSize::A2, 66},   {QPageSize::A6, 70},
    };
    for (const Case& c : cases) EXPECT_EQ(windowsPaperCode(QPageSize(c.id)), c.code) << c.id;
    EXPECT_EQ(windowsPaperCode(QPageSize()), 0);
    // A size of the Windows table given in millimetres is found as that paper.
    EXPECT_EQ(windowsPaperCode(QPageSize(QSizeF(210, 297), QPageSize::Millimeter)), 9);
}

TEST(PrinterPaper, NoPrinter) {
    app();
    EXPECT_EQ(getPrinterPaperSize(QStringLiteral("lf-no-such-printer")), 0);
    EXPECT_EQ(getPrinterPaperSize(QString(300, QLatin1Char('p'))), 0);
}

TEST(GuiUtils, ColourStyleAndCopy) {
    app();
    EXPECT_EQ(colorToRgb(QColor(0x12, 0x34, 0x56)), 0x123456);
    EXPECT_EQ(colorToRgb(QColor(255, 255, 255)), 16777215);

    QWidget w;
    std::unique_ptr<QStyle> windows(QStyleFactory::create(QStringLiteral("Windows")));
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_TRUE(windows && fusion);
    w.setStyle(windows.get());
    EXPECT_TRUE(isWindowsStyle(&w));
    w.setStyle(fusion.get());
    EXPECT_FALSE(isWindowsStyle(&w));
    w.setStyle(nullptr);
    EXPECT_FALSE(isWindowsStyle(nullptr));

    char tmpl[] = "/tmp/lf-utils-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    QString dir = QString::fromLocal8Bit(tmpl);
    QFile f(dir + "/a.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("abc");
    f.close();
    EXPECT_TRUE(copyFile(dir + "/a.txt", dir + "/b.txt"));
    EXPECT_FALSE(copyFile(dir + "/missing.txt", dir + "/c.txt"));
    EXPECT_FALSE(copyFile(dir + "/a.txt", dir + "/b.txt")); // the target exists
    QDir(dir).removeRecursively();
}

TEST(GuiUtils, ChildNamesUseTheChildsOwnIndex) {
    app();
    QWidget top;
    auto* first = new QWidget(&top);     // child 0
    auto* timer = new QTimer(&top);      // child 1, not a widget
    auto* second = new QLabel(&top);     // child 2
    auto* g0 = new QWidget(second);      // grandchild 0
    auto* g1 = new QLabel(second);       // grandchild 1
    auto* gg = new QWidget(g1);          // great-grandchild 0
    nameChildWidgets(QStringLiteral("form"), &top);
    EXPECT_EQ(first->objectName(), "form_child_0");
    EXPECT_EQ(first->accessibleName(), "form_child_0");
    EXPECT_EQ(timer->objectName(), "form_child_1");
    EXPECT_EQ(second->objectName(), "form_child_2");
    EXPECT_EQ(g0->objectName(), "form_child_0_child_0");
    EXPECT_EQ(g1->objectName(), "form_child_1_child_1");
    EXPECT_EQ(g1->accessibleName(), "form_child_1_child_1");
    EXPECT_EQ(gg->objectName(), "form_child_0_child_0_child_0");
    EXPECT_TRUE(top.objectName().isEmpty());
}

TEST(GuiUtils, QtListToStringList) {
    tStringList target;
    target.Add("old");
    qStringListToTStringList(QStringList(), target);
    ASSERT_EQ(target.Count(), 1);
    EXPECT_STREQ(target.Get(0), "old");

    setThreadCodePage(CodePageWestern);
    qStringListToTStringList(QStringList{QStringLiteral("a"), QString::fromUtf8("ação"), QString()}, target);
    ASSERT_EQ(target.Count(), 3);
    EXPECT_STREQ(target.Get(0), "a");
    EXPECT_STREQ(target.Get(1), "a\xe7\xe3o");
    EXPECT_STREQ(target.Get(2), "");
}

} // namespace
