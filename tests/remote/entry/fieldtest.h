#pragma once
// Shared by the field and pop-up tests: a window of edit fields bound to values of their own, as
// the hook binds them, with the session's edit-field settings shared between them.
#include "lib_base/datefunc.h"
#include "remote/entry/tget.h"
#include "remote/session/terminal_hook.h"
#include "windowstest.h"

#include <QApplication>
#include <QTest>

#include <memory>
#include <vector>

// Lets the event loop run for a while.
inline void pump(int ms) { waitFor([] { return false; }, ms); }

struct FieldForm {
    struct AppFirst {
        AppFirst() { testApp(); }
    } app;  // the application exists before the first widget
    QWidget window;
    TDateSettings settings;
    std::vector<std::unique_ptr<TValue>> values;
    std::vector<TGet*> fields;

    FieldForm() {
        window.resize(420, 300);
    }

    // A field at the next row, bound to a value set by `init`, with the picture (not loaded yet
    // when `load` is false).
    template <class Init>
    TGet* add(const char* picture, Init init, bool load = true) {
        auto v = std::make_unique<TValue>();
        v->setMaxLength(kGetValueLength);
        init(*v);
        auto* f = new TGet(v.get(), &window);
        f->setFieldSettings(&settings);
        f->setPictureText(QString::fromLatin1(picture), false);
        f->setGeometry(10, 10 + int(fields.size()) * 30, 200, 24);
        values.push_back(std::move(v));
        fields.push_back(f);
        if (load) f->loadValue();
        return f;
    }
    TGet* text(const char* picture, const char* value) { return add(picture, [&](TValue& v) { v.setString(value); }); }
    TGet* number(const char* picture, double value) { return add(picture, [&](TValue& v) { v.setNumeric(value); }); }
    TGet* date(double serial) { return add("", [&](TValue& v) { v.setDate(serial); }); }
    TGet* logical(bool value) { return add("", [&](TValue& v) { v.setBoolean(value ? 1 : 0); }); }

    bool show() {
        window.show();
        window.activateWindow();
        return waitFor([&] { return window.isActiveWindow(); });
    }
    // Gives the field the focus as a Tab would (which selects its whole text).
    bool focus(TGet* f) {
        if (!window.isActiveWindow()) {
            window.activateWindow();
            if (!waitFor([&] { return window.isActiveWindow(); })) return false;
        }
        f->setFocus(Qt::TabFocusReason);
        return waitFor([&] { return f->hasFocus(); });
    }
};
