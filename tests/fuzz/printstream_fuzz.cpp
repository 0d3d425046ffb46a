// Random print files through the printer control stream interpreter on a small image: every file
// either runs or stops with its warning; nothing reads outside the file's bytes, whatever lengths,
// numbers and images it holds.
//
// Input: the bytes after the magic "ABX0102" (given by the harness, so that the commands are reached).
#include "remote/printing/printstream.h"

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>

namespace {
void quiet(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

// Fontconfig keeps memory it never frees while the toolkit matches fonts (any input that draws
// may be the first to need a face): not the interpreter's leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
    qInstallMessageHandler(&quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::white);
    ParserExt parser(&image);
    parser.setData(QByteArray("ABX0102") + QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (parser.Start()) parser.Run();
    return 0;
}
