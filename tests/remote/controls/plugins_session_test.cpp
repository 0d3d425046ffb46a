// The control plugins: found in the build's plugin folder, each with its entry; and a session whose
// plugin folder holds none of them, where the server's browser, media player and chart are not
// built, their questions are answered as for a missing object, and the session goes on to end its
// form as usual.
#include "demosession.h"
#include "formsession.h"

#include "remote/controls/chart.h"
#include "remote/controls/controlplugins.h"
#include "remote/controls/registration.h"
#include "tests/support/wirecodes.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace controls_plugins_session_test {

namespace {

using namespace formsession;
namespace f = ts::f;
using controlplugins::Plugin;

constexpr uint16_t kChart = 401, kBrowser = 402, kPlayer = 403;

TEST(ControlPlugins, TheBuildsPluginsLoadWithTheirEntries) {
    const struct {
        Plugin plugin;
        const char* entry;
    } cases[] = {{Plugin::Web, "lf_web_createBrowserHook"},
                 {Plugin::Media, "lf_media_createPlayerHook"},
                 {Plugin::Charts, "lf_charts_draw"}};
    for (const auto& c : cases) EXPECT_NE(controlplugins::entry(c.plugin, c.entry), nullptr) << controlplugins::fileName(c.plugin);
    EXPECT_EQ(controlplugins::entry(Plugin::Charts, "lf_no_such_entry"), nullptr);
    // never the current folder
    for (const QString& folder : controlplugins::searchFolders()) EXPECT_TRUE(QDir::isAbsolutePath(folder)) << folder.toStdString();
}

TEST(ControlPlugins, WithoutThePluginsTheirControlsAreNotBuiltAndTheSessionGoesOn) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    controlplugins::setSearchFolders({empty.path()});
    registerControlHooks();
    const auto at = [](uint16_t code, uint16_t id, int x) {
        return control(code, id, 0,
                       {{id,
                         wire::ZR_SETBOUNDS,
                         {f::Boolean(false), f::Coords(x), f::Coords(10), f::Coords(100), f::Coords(80)}}});
    };
    const auto made =
        form({at(wire::ZR_CREATEGRAPHIC, kChart, 10), at(wire::ZR_CREATEIEXPLORER, kBrowser, 120),
              at(wire::ZR_CREATEMPLAYER, kPlayer, 230)});
    SetupPacks setup;
    setup.split(
        {{kChart, wire::ZR_GRPCREATESERIE, {f::Int(1), f::String("Vendas"), f::Int(0), f::Boolean(false)}},
         {kBrowser, wire::ZR_TIBROWSERNAVIGATE, {f::String("about:blank")}}});
    Responder responder;
    ts::Server server(responder.script(made, [&](ts::Session& s, const ts::Message& m, bool& done) {
        if (setup.react(s, m)) return true;
        return endFormOnClose(s, m, done, kForm);
    }));
    server.start();
    SessionClient client(server.port());
    ASSERT_TRUE(pumpUntil([&] { return client.ended() || setup.done; })) << server.wait(std::chrono::seconds(1)).text();
    ASSERT_FALSE(client.ended()) << server.wait(std::chrono::seconds(1)).text();
    TWindowHook* hook = activeForm(client, [] { return true; });
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hookOf<TChartWinHook>(client, kChart), nullptr);
    for (uint16_t id : {kChart, kBrowser, kPlayer}) EXPECT_EQ(client.session->findObjectHook(id), nullptr) << id;
    // both questions answered, in the order asked
    const Transcript& t = responder.transcript;
    const int chartAnswer = t.find(wire::ZR_RETURN, kChart);
    EXPECT_GE(chartAnswer, 0);
    EXPECT_GT(t.find(wire::ZR_RETURN, kBrowser), chartAnswer);
    closeForm(hook, client, server);
    EXPECT_TRUE(pumpUntil([&] { return client.ended(); }));
}

}  // namespace

}  // namespace controls_plugins_session_test
