// The test programs' watch on Qt's warnings: a call by a method, signal or slot name that does not
// exist fails the running test instead of passing with a line on the console.
#include <QObject>
#include <QtGlobal>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Qt's own lines for a call by a name that does not exist, as its meta-object code writes them. They
// are written here rather than provoked, since the program makes no call by name for Qt to refuse.
struct MissingMemberCase {
    const char* name;
    const char* line;
    const char* warning;
};

TEST(QtWarnings, ACallToAMissingMemberFailsTheTest) {
    const MissingMemberCase cases[] = {
        {"method", "QMetaObject::invokeMethod: No such method QTimer::flushInputBuffer()", "No such method"},
        {"signal", "QObject::connect: No such signal QTimer::noSuchSignal()", "No such signal"},
        {"slot", "QObject::connect: No such slot QTimer::noSuchSlot()", "No such slot"},
    };
    for (const MissingMemberCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NONFATAL_FAILURE(qWarning("%s", c.line), c.warning);
    }
}

TEST(QtWarnings, OnlyTheTrayFallbacksOwnLineIsLetThrough) {
    // Qt's tray fallback on a platform without a tray: its own call by name, not this program's.
    qWarning("QObject::connect: No such signal QPlatformNativeInterface::systemTrayWindowChanged(QScreen*)");
    // The same warning about another member, or a longer line holding it, still fails.
    EXPECT_NONFATAL_FAILURE(qWarning("QObject::connect: No such signal QPlatformNativeInterface::somethingElse(QScreen*)"),
                            "No such signal");
    EXPECT_NONFATAL_FAILURE(
        qWarning("QObject::connect: No such signal QPlatformNativeInterface::systemTrayWindowChanged(QScreen*) and more"),
        "No such signal");
}

TEST(QtWarnings, OtherWarningsPass) {
    QTimer target;
    qWarning("an ordinary warning");
    QObject::connect(&target, &QTimer::timeout, &target, &QTimer::stop);  // checked by the compiler
    SUCCEED();
}

}  // namespace
