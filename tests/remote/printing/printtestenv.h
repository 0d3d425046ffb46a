#pragma once
// What the print-file tests share: one application for the program (fonts and widgets need it),
// a private runtime folder, and a catcher of the toolkit's warning output.
#include "tests/platform/tmpdir.h"
#include "tests/support/pngbytes.h"
#include "tests/support/unavailable.h"

#include <QApplication>
#include <QMutex>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

// Collects the warnings written while it lives (any thread); other messages pass on.
class WarningCatcher {
public:
    WarningCatcher() {
        current() = this;
        m_previous = qInstallMessageHandler(&WarningCatcher::handler);
    }
    ~WarningCatcher() {
        qInstallMessageHandler(m_previous);
        current() = nullptr;
    }
    QStringList texts() const {
        QMutexLocker lock(&m_lock);
        return m_texts;
    }

private:
    static WarningCatcher*& current() {
        static WarningCatcher* c = nullptr;
        return c;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        WarningCatcher* c = current();
        if (text.contains(QLatin1String("propagateSizeHints"))) return;  // the offscreen platform's own note
        // The platform's own notes on fonts and printers are not the stream's.
        if (c && type == QtWarningMsg && !context.category) {
            QMutexLocker lock(&c->m_lock);
            c->m_texts << text;
            return;
        }
        if (c && type == QtWarningMsg && context.category && QLatin1String(context.category) == QLatin1String("default")) {
            QMutexLocker lock(&c->m_lock);
            c->m_texts << text;
            return;
        }
        if (c && c->m_previous) c->m_previous(type, context, text);
    }
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_lock;
    QStringList m_texts;
};

namespace printtest {
// The application is made once, before the first test, and deleted after the last.
struct AppEnvironment : ::testing::Environment {
    std::unique_ptr<QApplication> app;
    int argc = 1;
    char name[16] = "printfile_test";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<ScratchDir> runtime;   // $XDG_RUNTIME_DIR, removed after the last test
    void SetUp() override {
        runtime = std::make_unique<ScratchDir>();
        if (!runtime->path.empty()) ::setenv("XDG_RUNTIME_DIR", runtime->path.c_str(), 1);
        app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        app.reset();
        runtime.reset();
    }
};
inline ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);
} // namespace printtest
