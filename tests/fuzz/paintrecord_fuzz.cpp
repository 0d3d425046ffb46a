// Random shape records, gradient, font, polygon and panel command texts, as the server could send
// them to the paint panel: every text reads into a shape or into nothing, never a crash, and the
// shape built answers hit tests.
//
// Input: the text (UTF-8, as the session hands it over after decoding).
#include "remote/controls/paintshape.h"

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>

namespace {

// Text widths need the font database. The application lives to the end of the process: taken
// down among the static destructors it would leave the font caches behind.
QGuiApplication* application() {
    static int argc = 1;
    static char name[] = "fuzz_paintrecord";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return app;
}

}  // namespace

// Font look-ups leave fontconfig's pattern caches behind when the process ends without taking the
// application down: nothing the client can act on.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libfreetype.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    application();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TPaintRecord record;
    record.parse(text);
    PaintBuildContext context;
    if (std::unique_ptr<TPaintShape> shape = buildPaintShape(record, context)) {
        (void)shape->contains(QPointF(1, 1));
        shape->moveBy(3.5, -2);
        if (shape->pen.widthF() < 0) std::abort();
    }
    const QGradient g = paintGradient(text);
    for (const QGradientStop& stop : g.stops())
        if (stop.first < 0 || stop.first > 1) std::abort();
    (void)paintFont(text);
    (void)paintCommand(text);
    (void)polygonPath(text).contains(QPointF(0, 0));
    const QColor c = paintColor(text);
    if (c.isValid() && (c.alpha() < 0 || c.alpha() > 255)) std::abort();
    return 0;
}
