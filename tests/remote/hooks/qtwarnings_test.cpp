// The test programs' watch on Qt's warnings: a call by a method, signal or slot name that does not
// exist fails the running test instead of passing with a line on the console.
#include <QObject>
#include <QTimer>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>

namespace {

struct MissingMemberCase {
    const char* name;
    std::function<void(QObject&)> call;
    const char* warning;
};

TEST(QtWarnings, ACallToAMissingMemberFailsTheTest) {
    const MissingMemberCase cases[] = {
        {"method", [](QObject& o) { QMetaObject::invokeMethod(&o, "flushInputBuffer"); }, "No such method"},
        {"signal", [](QObject& o) { QObject::connect(&o, "2noSuchSignal()", &o, SLOT(deleteLater())); },
         "No such signal"},
        {"slot", [](QObject& o) { QObject::connect(&o, SIGNAL(destroyed()), &o, "1noSuchSlot()"); },
         "No such slot"},
    };
    for (const MissingMemberCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTimer target;
        EXPECT_NONFATAL_FAILURE(c.call(target), c.warning);
    }
}

TEST(QtWarnings, OtherWarningsPass) {
    QTimer target;
    qWarning("an ordinary warning");
    QObject::connect(&target, &QTimer::timeout, &target, &QTimer::stop);  // checked by the compiler
    SUCCEED();
}

}  // namespace
