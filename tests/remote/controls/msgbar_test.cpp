// The message bar on hooks in hand: its default prompt, the prompt's colour by the interface mode,
// the order of its items, the icon's sizes (one label and one style however many icons), the
// items' heights before and after an icon, the item's minimum width, the clock that changes
// nothing. (Docking at the bottom of a form: the session test.)
#include "statustest.h"

#include "remote/controls/msgbar.h"
#include "remote/messages/all_messages.h"

#include <QLayout>

#include <gtest/gtest.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_msgbar_test {

namespace {

void prompt(TObjectHook* h, const char* text) {
    MESSAGE_ZR_SETMESSAGEBARPROMPT m(h->objectId());
    m.text = text;
    h->ExecMessage(&m);
}
void defaultPrompt(TObjectHook* h, const char* text) {
    MESSAGE_ZR_SETMESSAGEBARPROMPTDEF m(h->objectId());
    m.defaultText = text;
    h->ExecMessage(&m);
}

struct BarHost : HookHost {
    TMessageBarHook* hook = make<TMessageBarHook>(2);
    TMsgBar* bar = hook->bar();
    TMessageBarItemHook* item(uint16_t id, const char* text) {
        auto* i = new TMessageBarItemHook(id, hook, session.get());
        i->setParentWindow(2);
        prompt(i, text);
        i->show();
        return i;
    }
    // The texts of the panes the status bar shows, left to right.
    QStringList shown() const {
        std::vector<std::pair<int, QString>> panes;
        for (QLabel* l : bar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (l != bar->iconLabel() && l->isVisible()) panes.push_back({l->x(), l->text()});
        std::sort(panes.begin(), panes.end());
        QStringList out;
        for (auto& p : panes) out << p.second;
        return out;
    }
};

TEST(MessageBar, NewBarAndItsFirstItems) {
    BarHost h;
    ASSERT_NE(h.bar, nullptr);
    EXPECT_FALSE(h.hook->takesFocus());
    EXPECT_EQ(h.bar->minimumHeight(), 28);
    EXPECT_EQ(h.bar->maximumHeight(), 28);
    EXPECT_EQ(h.bar->font().family(), QStringLiteral("Helvetica"));
    EXPECT_EQ(h.bar->font().pointSize(), 8);
    EXPECT_TRUE(h.bar->autoFillBackground());
    EXPECT_TRUE(h.bar->messageItem()->text().isEmpty());
    EXPECT_EQ(h.bar->messageItem()->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    auto* a = h.item(3, "A");
    EXPECT_EQ(a->item()->maximumHeight(), 20);
    EXPECT_EQ(a->item()->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(a->item()->alignment(), Qt::AlignCenter);
}

TEST(MessageBar, DefaultPromptStandsForAnEmptyOne) {
    BarHost h;
    struct Step {
        const char* def;  // null: no change of the default
        const char* text;
        const char* shown;
    } steps[] = {{nullptr, "", ""},          {nullptr, "Gravando", "Gravando"}, {"Pronto", "Gravando", "Gravando"},
                 {nullptr, "", "Pronto"},    {"Livre", "", "Livre"}};
    for (const Step& s : steps) {
        const QString before = h.bar->messageItem()->text();
        if (s.def) {
            defaultPrompt(h.hook, s.def);
            EXPECT_EQ(h.bar->messageItem()->text(), before) << "the default alone changes nothing";
        }
        prompt(h.hook, s.text);
        EXPECT_EQ(h.bar->messageItem()->text(), QString::fromUtf8(s.shown)) << s.text;
    }
}

TEST(MessageBar, PromptColourFollowsTheInterfaceMode) {
    BarHost h;
    for (auto [mode, sheet] : {std::pair{"MDI", " color:rgb( 116, 116, 116 ); "}, {"mdi", " color:rgb( 116, 116, 116 ); "},
                               {"OCEAN", " color:rgb( 0, 0, 0 ); "}, {"", " color:rgb( 0, 0, 0 ); "}}) {
        testApp().setInterfaceMode(QString::fromLatin1(mode));
        prompt(h.hook, "x");
        EXPECT_EQ(h.bar->messageItem()->styleSheet(), QString::fromLatin1(sheet)) << mode;
        TMsgItem item(nullptr);
        EXPECT_EQ(item.styleSheet(), QString::fromLatin1(sheet)) << mode;
    }
    testApp().setInterfaceMode(QString());
}

TEST(MessageBar, ItemsStandNewestFirstAfterTheMessage) {
    BarHost h;
    h.hook->widget()->parentWidget()->show();
    prompt(h.hook, "Mensagem");
    h.item(3, "A");
    h.item(4, "B");
    h.item(5, "C");
    h.bar->resize(400, 28);
    const QStringList expected{"Mensagem", "C", "B", "A"};
    waitFor([&] { return h.shown() == expected; }, 1000);
    EXPECT_EQ(h.shown(), expected);
}

// Panes made while the bar shows wait out of it until the server pauses (or sends the bar another
// message), then stand in the same order as panes made at once.
TEST(MessageBar, ItemsMadeWhileTheBarShowsArePlacedOnceTheyPause) {
    BarHost h;
    h.hook->widget()->parentWidget()->show();
    h.bar->resize(400, 28);
    ASSERT_TRUE(waitFor([&] { return h.bar->isVisible(); }, 5000));
    prompt(h.hook, "Mensagem");
    h.item(3, "A");
    h.item(4, "B");
    EXPECT_TRUE(h.bar->holdingItems());
    EXPECT_FALSE(h.bar->updatesEnabled());
    EXPECT_EQ(h.bar->items().size(), 2);
    ASSERT_TRUE(waitFor([&] { return !h.bar->holdingItems(); }, 5000));
    EXPECT_TRUE(h.bar->updatesEnabled());
    waitFor([&] { return h.shown() == QStringList{"Mensagem", "B", "A"}; }, 1000);
    EXPECT_EQ(h.shown(), (QStringList{"Mensagem", "B", "A"}));
    // a message to the bar places the waiting pane first
    h.item(5, "C");
    EXPECT_TRUE(h.bar->holdingItems());
    prompt(h.hook, "Outra");
    EXPECT_FALSE(h.bar->holdingItems());
    waitFor([&] { return h.shown() == QStringList{"Outra", "C", "B", "A"}; }, 1000);
    EXPECT_EQ(h.shown(), (QStringList{"Outra", "C", "B", "A"}));
}

TEST(MessageBar, IconSizesTheBarAndLaterItemsOnceLabelAndStyle) {
    BarHost h;
    storeImage(QStringLiteral("icone32"), 32, 32);
    storeImage(QStringLiteral("icone40"), 40, 40);
    auto* before = h.item(3, "A");
    h.hook->setBitmap(QStringLiteral("nenhum"));  // unknown: the label is there, nothing else changes
    QLabel* label = h.bar->iconLabel();
    ASSERT_NE(label, nullptr);
    QStyle* style = h.bar->style();
    EXPECT_EQ(h.bar->maximumHeight(), 28);
    h.hook->setBitmap(QStringLiteral("icone32"));
    EXPECT_EQ(h.bar->iconLabel(), label);
    EXPECT_EQ(h.bar->style(), style);
    EXPECT_EQ(h.bar->minimumHeight(), 34);
    EXPECT_EQ(h.bar->maximumHeight(), 34);
    EXPECT_EQ(h.bar->messageItem()->minimumHeight(), 29);
    EXPECT_EQ(h.bar->messageItem()->maximumHeight(), 29);
    EXPECT_EQ(label->pixmap().size(), QSize(32, 32));
    EXPECT_FALSE(h.bar->isSizeGripEnabled());
    EXPECT_EQ(before->item()->maximumHeight(), 20);
    h.bar->resize(h.bar->width(), 34);
    auto* after = h.item(4, "B");
    EXPECT_EQ(after->item()->frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(after->item()->frameShadow(), QFrame::Plain);
    EXPECT_EQ(after->item()->minimumHeight(), 29);
    EXPECT_EQ(after->item()->maximumHeight(), 29);
    // a second icon: the same label and style, no pile of labels
    h.hook->setBitmap(QStringLiteral("icone40"));
    EXPECT_EQ(h.bar->iconLabel(), label);
    EXPECT_EQ(h.bar->style(), style);
    EXPECT_EQ(h.bar->findChildren<QLabel*>().size(), 4);  // message, icon, A, B
    EXPECT_EQ(h.bar->maximumHeight(), 42);
}

TEST(MessageBar, ItemSizeImageAndClockOnTheScreen) {
    BarHost h;
    storeImage(QStringLiteral("ponto"), 16, 16);
    auto* item = h.item(3, "A");
    MESSAGE_ZR_SETMESSAGEBARSIZE size(3);
    size.width = 120;
    item->ExecMessage(&size);
    EXPECT_EQ(item->item()->minimumWidth(), 120);
    item->setBitmap(QStringLiteral("ponto"));
    EXPECT_EQ(item->item()->pixmap().size(), QSize(16, 16));
    EXPECT_EQ(item->item()->margin(), 0);
    item->item()->setMargin(3);
    item->setBitmap(QStringLiteral("nenhum"));
    EXPECT_EQ(item->item()->margin(), 3);
    // the clock: the bar looks the same before and after
    h.window.show();
    const QImage before = h.bar->grab().toImage();
    MESSAGE_ZR_SETMESSAGEBARCLOCK clock(2);
    clock.showClock = true;
    h.hook->ExecMessage(&clock);
    EXPECT_EQ(h.bar->grab().toImage(), before);
}

}  // namespace

}  // namespace controls_msgbar_test
