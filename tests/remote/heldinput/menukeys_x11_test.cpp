// Keys typed at a form's tree menu while its entries' clicks wait for the server: real X input
// (xdotool) on a private Xvfb of 1280 x 1024 with jwm, the client on the xcb platform, against a
// scripted top-level form whose tree menu has the focus. An entry's mnemonic (Alt+letter) clicks it
// as the key's shortcut check reaches the menu, and the click waits for the server: the rest of that
// key and what is typed after it are held and replayed. Each row's keys go in at once (0 ms apart),
// the server answering at once or later; what reaches the server is each entry clicked once, in the
// order typed, and a plain key (an arrow, Return) acting where it would have acted typed slowly.
#include "ondesktop.h"
#include "pedidos.h"
#include "sessiontest.h"

#include "remote/input/eventbuffer.h"
#include "remote/windows/menuhooks.h"
#include "remote/windows/rmtmenu.h"
#include "remote/windows/windowhook.h"
#include "tests/support/windowsnow.h"
#include "tests/support/wirecodes.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

// The xcb platform's D-Bus connection keeps a buffer the library never frees.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace {

namespace f = ts::f;
using pedidos::kButton;
using pedidos::kForm;

constexpr uint16_t kTree = 150, kAlfa = 151, kBeta = 152, kGama = 153;

// "Pedidos" with a tree menu of three entries with actions ("&Alfa", "&Beta", "&Gama"), and its
// server button ("Gravar") moved right of the menu.
std::vector<ts::Message> menuForm() {
    std::vector<ts::Message> p = pedidos::messages();
    const ts::Message show = p.at(p.size() - 2), activate = p.back();
    p.resize(p.size() - 2);
    p.push_back({kButton,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(220), f::Coords(20), f::Coords(100), f::Coords(30)}});
    const auto create = [&](uint16_t code, uint16_t id) {
        p.push_back({1, code, {f::HandleC(id), f::HandleC(kForm)}});
        p.push_back({id, wire::ZR_SETPARENTWINDOW, {f::HandleC(kForm)}});
    };
    create(wire::ZR_CREATEMENU, kTree);
    p.push_back({kTree, wire::ZR_MENUINIT, {}});
    p.push_back({kTree,
                 wire::ZR_SETBOUNDS,
                 {f::Boolean(false), f::Coords(0), f::Coords(0), f::Coords(180), f::Coords(200)}});
    for (const auto& [id, text] : {std::pair{kAlfa, "&Alfa"}, {kBeta, "&Beta"}, {kGama, "&Gama"}}) {
        create(wire::ZR_CREATEMENUITEM, id);
        p.push_back({id, wire::ZR_SETTEXT, {f::String(text)}});
        p.push_back({id, wire::ZR_SETACTION, {}});
        p.push_back({kTree, wire::ZR_MENUADDITEM, {f::HandleC(id)}});
    }
    p.push_back({kTree, wire::ZR_SHOW, {}});
    p.push_back(show);
    p.push_back(activate);
    return p;
}

// The entries whose actions reached the server (ZR_EXECUTEACTION of the form), in order, before
// message `before` (all of them for -1).
std::vector<int64_t> actions(const Transcript& t, int before = -1) {
    std::vector<int64_t> out;
    for (int i = t.find(wire::ZR_EXECUTEACTION, kForm); i >= 0 && (before < 0 || i < before);
         i = t.find(wire::ZR_EXECUTEACTION, kForm, i + 1))
        out.push_back(t.fields(i, "HandleC").at(0).integer);
    return out;
}

std::string names(const std::vector<int64_t>& ids) {
    std::string out;
    for (int64_t id : ids) out += id == kAlfa ? "Alfa " : id == kBeta ? "Beta " : id == kGama ? "Gama " : "? ";
    return out;
}

// Keys typed at the menu (xdotool's names) and the entries their clicks reach the server for, typed
// slowly. No entry is current at the start: the first arrow key makes the first entry current, and
// Return clicks the current one.
struct KeysRow {
    const char* name;
    std::vector<std::string> keys;
    std::vector<int64_t> clicked;
};

class MenuKeysWhileTheClickWaits : public OnTheDesktop<std::tuple<KeysRow, int>> {};

TEST_P(MenuKeysWhileTheClickWaits, ClickEachEntryOnceInTheOrderTyped) {
    const KeysRow row = std::get<0>(GetParam());
    const int delayMs = std::get<1>(GetParam());
    Responder responder;
    responder.answerDelay = std::chrono::milliseconds(delayMs);
    ts::Server server(responder.script(menuForm(), [&](ts::Session& s, const ts::Message& m, bool& done) {
                          return endFormOnClose(s, m, done, kForm);
                      }),
                      {.acceptWithin = std::chrono::seconds(60)});
    server.start();
    const Transcript& t = responder.transcript;
    {
        SessionClient client(server.port());
        QPointer<QWidget> window;
        QPointer<TWindowHook> hook;
        ASSERT_TRUE(pumpUntil(
                        [&] {
                            if (client.ended()) return true;
                            hook = hookOf<TWindowHook>(client, kForm);
                            window = hook ? hook->widget() : nullptr;
                            auto* menuHook = hookOf<TMenuHook>(client, kTree);
                            return window && window->isVisible() && hook->blockCount() == 0 && menuHook &&
                                   menuHook->menu() && menuHook->menu()->rowCount() > 0;
                        },
                        kClientLimit) &&
                    !client.ended())
            << server.wait(std::chrono::seconds(1)).text();
        TRmtMenu* menu = hookOf<TMenuHook>(client, kTree)->menu();
        QWidget* button = hookOf<TObjectHook>(client, kButton)->widget();
        TEventBuffer* buffer = client.session->inputBuffer();
        ASSERT_TRUE(menu && button && buffer);
        const auto idle = [&] { return hook && hook->blockCount() == 0 && buffer->isEmpty(); };
        // drawn out to the form's size, as a person does (it opens at the size the toolkit gives it)
        ASSERT_TRUE(desktop.place(window, QRect(100, 100, 400, 300))) << windowsNow();
        ASSERT_TRUE(desktop.activate(window)) << windowsNow();
        // the pointer off the menu (over it, it makes the entry under it current), and off the
        // button's middle, where the click at the end moves it
        desktop.moveTo(button, QPoint(4, 4));
        menu->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(pumpUntil([&] { return menu->hasFocus() && idle(); }, kClientLimit)) << windowsNow();
        ASSERT_EQ(menu->currentRow(), -1);
        ASSERT_TRUE(actions(t).empty());

        desktop.keysAt(row.keys, std::chrono::milliseconds(0));
        EXPECT_TRUE(pumpUntil([&] { return actions(t).size() >= row.clicked.size() && idle(); }, kClientLimit))
            << "clicked: " << names(actions(t)) << t.codes() << windowsNow();
        // The server button clicked last: its click comes after whatever the keys set off.
        desktop.click(button);
        ASSERT_TRUE(pumpUntil([&] { return t.find(wire::ZR_CLICK, kButton) >= 0 && idle(); }, kClientLimit))
            << "the button's click never came: " << (client.ended() ? "the session ended; " : "") << t.codes()
            << windowsNow();
        const int click = t.find(wire::ZR_CLICK, kButton);
        EXPECT_EQ(names(actions(t, click)), names(row.clicked));
        EXPECT_EQ(names(actions(t)), names(row.clicked)) << "no entry clicked after the button";
    }
    server.wait(std::chrono::seconds(10));
}

INSTANTIATE_TEST_SUITE_P(
    HeldInput, MenuKeysWhileTheClickWaits,
    ::testing::Combine(
        ::testing::Values(KeysRow{"AltA", {"alt+a"}, {kAlfa}},
                          KeysRow{"AltAThenAltB", {"alt+a", "alt+b"}, {kAlfa, kBeta}},
                          KeysRow{"AltBThenAltA", {"alt+b", "alt+a"}, {kBeta, kAlfa}},
                          KeysRow{"AltAThenAltBTwice", {"alt+a", "alt+b", "alt+b"}, {kAlfa, kBeta, kBeta}},
                          KeysRow{"AltGThenDownReturn", {"alt+g", "Down", "Return"}, {kGama, kAlfa}},
                          KeysRow{"AltAThenDownDownReturn", {"alt+a", "Down", "Down", "Return"}, {kAlfa, kBeta}}),
        ::testing::Values(0, 150, 300)),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + delayName(std::get<1>(info.param)); });

}  // namespace
