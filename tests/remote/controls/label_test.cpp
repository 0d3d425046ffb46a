// The label: transparent at first (plain text, no background, under the controls it overlaps and
// over the labels and bitmaps), rich text once opaque, and the label's own message codes.
#include "controlstest.h"

#include "remote/controls/tsay.h"
#include "remote/messages/all_messages.h"
#include "remote/utils/accessible.h"
#include "remote/windows/tbitmap.h"
#include "remote/windows/tbutton.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using SayHook = HookUnderTest<TSayHook>;

int stackIndex(QWidget* w) { return int(w->parentWidget()->children().indexOf(w)); }

TEST(Label, TransparentLabelGoesUnderOverlappingControlsButOverLabelsAndBitmaps) {
    testApp();
    QWidget form;
    form.resize(300, 200);
    const QRect spot(10, 10, 120, 24);
    auto* olderLabel = new TSay(&form);
    olderLabel->setGeometry(spot);
    auto* bitmap = new TBitmap(&form);
    bitmap->setGeometry(spot.translated(4, 4));
    auto* button = new TButton(&form);
    button->setGeometry(spot.translated(20, 0));
    auto* apart = new TButton(&form);
    apart->setGeometry(200, 150, 60, 24);
    SayHook hook;
    auto* label = static_cast<TSay*>(hook.build(&form));
    label->setGeometry(spot);
    hook.setText(QStringLiteral("Nome:"));

    EXPECT_TRUE(label->isTransparent());
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_FALSE(label->autoFillBackground());
    EXPECT_TRUE(label->wordWrap());
    EXPECT_LT(stackIndex(label), stackIndex(button));
    EXPECT_GT(stackIndex(label), stackIndex(olderLabel));
    EXPECT_GT(stackIndex(label), stackIndex(bitmap));
    // a control it does not overlap is not a reason to move: the label went only under the button
    EXPECT_EQ(stackIndex(label) + 1, stackIndex(button));
    EXPECT_GT(stackIndex(apart), stackIndex(button));
    // a control made after it and stacked lower than the button takes the label under it at the
    // next text (the lowest of the controls it overlaps); one deleted is forgotten
    auto* later = new TButton(&form);
    later->setGeometry(spot.translated(40, 0));
    later->stackUnder(olderLabel);
    hook.setText(QStringLiteral("Nome completo:"));
    EXPECT_EQ(stackIndex(label) + 1, stackIndex(later));
    delete later;
    hook.setText(QStringLiteral("Nome:"));
    EXPECT_LT(stackIndex(label), stackIndex(button));

    // a label without a parent is left alone
    TSay alone(nullptr);
    alone.setText(QStringLiteral("x"));
    alone.applyTransparency();
    EXPECT_EQ(alone.textFormat(), Qt::PlainText);
}

TEST(Label, MarkupIsRichTextOnlyOnceOpaque) {
    testApp();
    QWidget form;
    SayHook hook;
    auto* label = static_cast<TSay*>(hook.build(&form));
    label->setWordWrap(false);
    hook.setText(QStringLiteral("<b>negrito</b>"));
    const int plainWidth = label->sizeHint().width();  // the tags are shown

    MESSAGE_ZR_SETTRANSPARENT opaque(7);
    opaque.transparent = false;
    hook.ExecMessage(&opaque);
    EXPECT_FALSE(label->isTransparent());
    EXPECT_EQ(label->textFormat(), Qt::AutoText);
    EXPECT_TRUE(label->autoFillBackground());
    EXPECT_LT(label->sizeHint().width(), plainWidth);  // the tags are markup now

    MESSAGE_ZR_SETTRANSPARENT transparent(7);
    transparent.transparent = true;
    hook.ExecMessage(&transparent);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->sizeHint().width(), plainWidth);
}

TEST(Label, AlignmentAndWordWrapCodes) {
    testApp();
    QWidget form;
    SayHook hook;
    auto* label = static_cast<TSay*>(hook.build(&form));
    const Qt::Alignment before = Qt::AlignRight | Qt::AlignBottom;
    struct Case {
        int32_t code;
        Qt::Alignment expected;
    } cases[] = {
        {0, Qt::AlignLeft},
        {1, Qt::AlignRight},
        {2, Qt::Alignment(0x84)},
        {5, before},   // unknown: the alignment stays
        {-1, before},
    };
    for (const Case& c : cases) {
        label->setAlignment(before);
        label->setWordWrap(false);
        MESSAGE_ZR_SETALIGNMENT m(7);
        m.alignment = c.code;
        hook.ExecMessage(&m);
        EXPECT_EQ(label->alignment(), c.expected) << c.code;
        EXPECT_TRUE(label->wordWrap()) << c.code;  // switched on in every case
    }
    for (bool on : {false, true, false}) {
        MESSAGE_ZR_SETWORDWRAP m(7);
        m.wordWrap = on;
        hook.ExecMessage(&m);
        EXPECT_EQ(label->wordWrap(), on);
    }
}

TEST(Label, ColourCodesUnlessAStyleSheetRules) {
    testApp();
    QWidget form;
    SayHook hook;
    auto* label = static_cast<TSay*>(hook.build(&form));
    auto setColour = [&](int32_t which, uint32_t colour) {
        MESSAGE_ZR_SETCOLOR m(7);
        m.which = which;
        m.color = colour;
        hook.ExecMessage(&m);
    };
    const QColor initialBackground = label->backgroundColor();
    EXPECT_EQ(initialBackground, label->palette().color(QPalette::Window));
    EXPECT_FALSE(label->foregroundColor().isValid());

    setColour(2, 0x000000FF);  // background, red (0xAABBGGRR)
    setColour(1, 0x00FF0000);  // foreground, blue
    EXPECT_EQ(label->backgroundColor(), QColor(255, 0, 0));
    EXPECT_EQ(label->foregroundColor(), QColor(0, 0, 255));
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        EXPECT_EQ(label->palette().color(group, label->backgroundRole()), QColor(255, 0, 0));
        EXPECT_EQ(label->palette().color(group, label->foregroundRole()), QColor(0, 0, 255));
    }

    label->setStyleSheet(QStringLiteral("QLabel { color: green; }"));
    setColour(2, 0x0000FF00);
    setColour(1, 0x000000FF);
    EXPECT_EQ(label->backgroundColor(), QColor(255, 0, 0));
    EXPECT_EQ(label->foregroundColor(), QColor(0, 0, 255));
}

TEST(Label, MouseSignals) {
    testApp();
    QWidget form;
    form.resize(200, 100);
    SayHook hook;
    auto* label = static_cast<TSay*>(hook.build(&form));
    label->setGeometry(10, 10, 100, 30);
    form.show();
    QSignalSpy clicked(label, &TSay::clicked), right(label, &TSay::rclicked), doubled(label, &TSay::dlbclicked);
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 6));
    QTest::mouseClick(label, Qt::RightButton, {}, QPoint(7, 8));
    QTest::mouseDClick(label, Qt::LeftButton, {}, QPoint(5, 6));
    QTest::mouseDClick(label, Qt::RightButton, {}, QPoint(5, 6));
    EXPECT_EQ(doubled.count(), 1);
    ASSERT_GE(right.count(), 1);
    EXPECT_EQ(right.first().at(0).toInt(), 7);
    EXPECT_EQ(right.first().at(1).toInt(), 8);
    EXPECT_GE(clicked.count(), 1);
}

TEST(Label, AccessibleTextsAreTheLabelsText) {
    testApp();
    installAccessibleFactory();
    registerSayHooks();
    QWidget form;
    auto* label = new TSay(&form);
    label->setText(QStringLiteral("Total:"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(label);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::StaticText);
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("Total:"));
    EXPECT_EQ(a->text(QAccessible::Help), QStringLiteral("Total:"));
}

}  // namespace
