#pragma once
// A 4GL program's client brought onto the private desktop.
#include "fourglsession.h"

#include "tests/server/server.h"
#include "tests/support/desktop.h"

#include <chrono>
#include <string>

// Once the program's main window `id` waits for the person: its top window shown and active on the
// desktop. The main window; nothing otherwise, with the reason in `why`.
inline t4JSMainWindow* mainOnTheDesktop(const Desktop& desktop, FourGLClient& client, uint16_t id, ts::Server& server,
                                        std::string& why) {
    t4JSMainWindow* main = client.waiting(id);
    if (!main) {
        why = "no menu: " + server.wait(std::chrono::seconds(1)).text();
        return nullptr;
    }
    QWidget* top = client.application()->window();
    top->show();
    if (!desktop.activate(top)) {
        why = "the 4GL window could not be activated";
        return nullptr;
    }
    return main;
}
