#pragma once
// The demonstration's server and a session client with the control hooks registered. The
// demonstration is made for a desktop screen: with `desktopScreen` the offscreen screen the client
// starts on gets that size.
#include "sessiontest.h"

#include "remote/controls/registration.h"
#include "remote/entry/registration.h"
#include "remote/windows/dialoghook.h"
#include "remote/windows/tdialog.h"
#include "remote/windows/windowhook.h"
#include "tests/server/demo.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

struct DemoSession {
    ts::demo::Options options;
    std::unique_ptr<ts::Server> server;
    std::unique_ptr<SessionClient> client;
    TWindowHook* hook = nullptr;    // the session's main window hook
    TModalDialog* window = nullptr;  // the demonstration's form

    // Waits until the form is shown with no input held back and `ready` holds; false when the
    // session ended first (its end frees the form and its hooks: none of them is read then).
    template <class F>
    bool formShown(F ready) {
        return pumpUntil(
                   [&] {
                       window = nullptr;
                       hook = nullptr;
                       if (!client->session) return true;
                       auto* form = hookOf<TModalDialogHook>(*client, ts::demo::kFormId);
                       window = form ? form->dialog() : nullptr;
                       hook = qobject_cast<TWindowHook*>(client->session->mainHook());
                       return window && window->isVisible() && hook && hook->blockCount() == 0 && ready();
                   },
                   kClientLimit) &&
               client->session;
    }

    explicit DemoSession(bool desktopScreen) {
        ts::Script script;
        // The demonstration waits for its user: a loaded machine may leave the client quiet for many
        // seconds between two messages, and a server that gave up then would end the session (and
        // free the form) under the test.
        script.timeout(std::chrono::seconds(60)).expectHello({}, true).reply(ts::BrokerReply::accept());
        ts::demo::addDemo(script, options);
        server = std::make_unique<ts::Server>(std::move(script),
                                              ts::Server::Options{.acceptWithin = std::chrono::seconds(60)});
        server->start();
        if (!desktopScreen) {
            client = std::make_unique<SessionClient>(server->port());
        } else {
            const std::string screens =
                std::filesystem::temp_directory_path().string() + "/lf-controls-screen-" + std::to_string(::getpid()) + ".json";
            {
                std::ofstream out(screens);
                out << R"({"screens": [{"name": "desktop", "x": 0, "y": 0, "width": 1280, "height": 1280, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
            }
            const char* before = std::getenv("QT_QPA_PLATFORM");
            const std::string platform = before ? before : "";
            ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + screens).c_str(), 1);
            client = std::make_unique<SessionClient>(server->port());
            std::filesystem::remove(screens);
            if (before) ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
            else ::unsetenv("QT_QPA_PLATFORM");
        }
        registerEntryHooks();
        registerControlHooks();
    }
};
