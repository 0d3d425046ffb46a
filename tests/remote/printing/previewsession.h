#pragma once
// The print previews' session fixture: a form with the previews made through the component
// factory, their set-up sent in packs inside the form's first state report (each question ends its
// pack), and the reports the previews wait on (buttons, clicks, mouse presses, logo requests)
// answered at once.
#include "formsession.h"

#include "remote/printing/registration.h"
#include "tests/support/wirecodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

struct PreviewSession : ::testing::Test {
    Responder responder;
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;
    TWindowHook* hook = nullptr;
    formsession::SetupPacks setup;

    // Runs the form `made`, then `setupMessages`; `asks` tells which of them the client answers.
    template <class Ready>
    void start(const std::vector<ts::Message>& made, const std::vector<ts::Message>& setupMessages,
               std::function<bool(const ts::Message&)> asks, const std::vector<uint16_t>& answered, Ready ready) {
        registerPrintingHooks();
        setup.asks = std::move(asks);
        setup.split(setupMessages);
        server = std::make_unique<ts::Server>(
            responder.script(made, [this, answered](ts::Session& s, const ts::Message& m, bool& done) {
                if (setup.react(s, m)) return true;
                if (std::find(answered.begin(), answered.end(), m.code) != answered.end()) {
                    s.sendPack({{m.objectId, wire::ZR_RETURN, {}}});
                    return true;
                }
                return formsession::answer(s, m, done);
            }));
        server->start();
        client = std::make_unique<SessionClient>(server->port());
        if (!pumpUntil([&] { return client->ended() || setup.done; }) || client->ended())
            FAIL() << "set-up not done: " << server->wait(1s).text();
        hook = formsession::activeForm(*client, ready);
        ASSERT_NE(hook, nullptr) << server->wait(1s).text();
        ASSERT_TRUE(pumpUntil([&] { return setup.done && hook->blockCount() == 0; })) << server->wait(1s).text();
    }
    void TearDown() override {
        if (hook && client && !client->ended()) formsession::closeForm(hook, *client, *server);
        client.reset();
    }
    const Transcript& t() const { return responder.transcript; }
};
