// Linked into every GoogleTest program: a call made by a method, signal or slot name that does not
// exist only makes Qt print a warning and go on. Here the warning fails the running test, so such a
// call cannot hide in a passing suite.
#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler previousHandler = nullptr;

bool namesMissingMember(const QString& text) {
    return text.contains(QLatin1String("No such method")) || text.contains(QLatin1String("No such signal")) ||
           text.contains(QLatin1String("No such slot"));
}

void failOnMissingMember(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && namesMissingMember(text)) ADD_FAILURE() << "Qt warning: " << text.toStdString();
    if (previousHandler) previousHandler(type, context, text);
}

struct MissingMemberWatch {
    MissingMemberWatch() { previousHandler = qInstallMessageHandler(&failOnMissingMember); }
} missingMemberWatch;

}  // namespace
