#pragma once
// Shared by the controls' widget tests: a session hook without connection over a window of its
// own, the hooks made in it as the factory would make them, images stored under a name.
#include "windowstest.h"

#include "remote/app/imagerepository.h"
#include "remote/hooks/controlhook.h"
#include "remote/windows/alignlayout.h"
#include "tests/support/pngbytes.h"
#include "remote/session/terminal_hook.h"


#include <memory>

struct HookHost {
    struct AppFirst {
        AppFirst() { testApp(); }
    } app;  // the application exists before the first widget
    QWidget window;
    std::unique_ptr<TTerminalMessageHook> session;

    HookHost() {
        window.resize(420, 300);
        // the program's align layouts, as the windows' registration installs them
        TObjectHook::setAlignLayoutMaker([](QWidget* container) -> QLayout* { return new TAlignLayout(container, 0); });
        session = std::make_unique<TTerminalMessageHook>(nullptr, nullptr, &window, QStringLiteral("TESTE"),
                                                         QStringList(), QString());
    }
    ~HookHost() {
        session.reset();
        waitFor([] { return false; }, 10);  // the widgets' deferred deletion
    }
    // A control hook under `parent` (the session when null) with its widget in the parent's widget.
    template <class Hook>
    Hook* make(uint16_t id, TObjectHook* parent = nullptr) {
        auto* hook = new Hook(id, parent, session.get());
        hook->setParentWindow(parent ? parent->objectId() : 0);
        return hook;
    }
};

// A w x h image of one colour stored in the process's image repository under the name.
inline void storeImage(const QString& name, int w, int h, QColor colour = Qt::darkCyan) {
    const QByteArray png = pngBytes(w, h, colour);
    imageRepository()->storeImage(png.constData(), int(png.size()), name, 1);
}
