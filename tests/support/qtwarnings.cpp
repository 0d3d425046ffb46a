// Linked into every GoogleTest program: a call made by a method, signal or slot name that does not
// exist only makes Qt print a warning and go on. Here the warning fails the running test, so such a
// call cannot hide in a passing suite. So does a widget repainted at once from inside a paint,
// which the toolkit refuses with a warning and leaves unpainted.
#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

namespace {

QtMessageHandler previousHandler = nullptr;

// Qt's own call by name that our code cannot mend: the tray icon's fallback (used where the desktop
// offers no tray of its own, as on the offscreen platform) connects by name to a signal only the
// X11 platform plugin declares. Only this exact line is let through; the same warning about any
// other member still fails the test.
const char* const kQtInternalLines[] = {
    "QObject::connect: No such signal QPlatformNativeInterface::systemTrayWindowChanged(QScreen*)",
};

bool namesMissingMember(const QString& text) {
    for (const char* line : kQtInternalLines)
        if (text == QLatin1String(line)) return false;
    return text.contains(QLatin1String("No such method")) || text.contains(QLatin1String("No such signal")) ||
           text.contains(QLatin1String("No such slot"));
}

bool isRecursiveRepaint(const QString& text) { return text.contains(QLatin1String("Recursive repaint detected")); }

void failOnMissingMember(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && (namesMissingMember(text) || isRecursiveRepaint(text)))
        ADD_FAILURE() << "Qt warning: " << text.toStdString();
    if (previousHandler) previousHandler(type, context, text);
}

struct MissingMemberWatch {
    MissingMemberWatch() { previousHandler = qInstallMessageHandler(&failOnMissingMember); }
} missingMemberWatch;

}  // namespace
