// The print-file preview on the offscreen platform: pages of the file rendered and grabbed, a file
// replaced on disk shown anew at the next refresh, and an empty preview without a file.
#include "printfile.h"
#include "printtestenv.h"

#include "remote/printing/tpviewer.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// This file's names in a namespace of its own: the unity build compiles it in one unit with
// other tests whose helpers and constants have the same names.
namespace printing_tpviewer_test {

using namespace printfile;

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray pages(int n) {
    QByteArray file = magic();
    for (int i = 0; i < n; ++i) {
        if (i) file += newPage();
        file += box(72, 72, 300, 300, QColor(0, 0, 0), QColor(0, 0, 0));
    }
    return file;
}

// A preview on a PDF printer, and the print file it shows in a folder of its own.
struct Preview {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("print.txt"));
    QPrinter printer{QPrinter::HighResolution};
    std::unique_ptr<TTPViewer> viewer;
    Preview() {
        printer.setOutputFormat(QPrinter::PdfFormat);
        viewer = std::make_unique<TTPViewer>(&printer, nullptr);
        viewer->resize(600, 800);
        viewer->setViewMode(QPrintPreviewWidget::SinglePageView);
        viewer->show();
        QApplication::processEvents();
    }
    ~Preview() { viewer.reset(); }
    // Writes the file; loads it into the preview unless told not to.
    void file(const QByteArray& bytes, bool load = true) {
        write(path, bytes);
        if (load) viewer->loadFile(path);
    }
};

TEST(PrintFilePreview, WithoutAFileShowsNoPageAndNoError) {
    WarningCatcher warnings;
    Preview p;
    p.viewer->updatePreview();
    EXPECT_EQ(p.viewer->pageCount(), 0);
    EXPECT_FALSE(p.viewer->document()->printed);
    EXPECT_TRUE(warnings.texts().isEmpty()) << warnings.texts().join('\n').toStdString();
}

TEST(PrintFilePreview, LoadFileRendersThePages) {
    Preview p;
    p.file(pages(2));
    QApplication::processEvents();
    EXPECT_EQ(p.viewer->pageCount(), 2);
    EXPECT_TRUE(p.viewer->document()->printed);
    p.viewer->fitInView();
    QApplication::processEvents();
    const QImage shot = p.viewer->grab().toImage();
    // The page's black box shows in the grab (the background and the page are light).
    EXPECT_GT(darkPixels(shot, shot.rect(), 40), 1000);
}

TEST(PrintFilePreview, AFileReplacedOnDiskShowsAtTheNextRefresh) {
    Preview p;
    p.file(pages(1));
    EXPECT_EQ(p.viewer->pageCount(), 1);
    p.file(pages(3), false);
    p.viewer->updatePreview();
    EXPECT_EQ(p.viewer->pageCount(), 3);
    p.file(pages(2));  // the same path again renders again
    EXPECT_EQ(p.viewer->pageCount(), 2);
}

TEST(PrintFilePreview, ARejectedFileRendersNothing) {
    WarningCatcher warnings;
    Preview p;
    p.file("ABX9999" + box(1, 1, 9, 9, QColor(0, 0, 0), QColor(0, 0, 0)));
    EXPECT_EQ(p.viewer->pageCount(), 0);
    EXPECT_FALSE(p.viewer->document()->printed);
    EXPECT_TRUE(warnings.texts().contains(QStringLiteral("Invalid Magic Number")));
    p.viewer->loadFile(p.dir.filePath("missing.txt"));
    EXPECT_EQ(p.viewer->pageCount(), 0);
    EXPECT_FALSE(p.viewer->document()->printed);
}

TEST(PrintFilePreview, OffsetIsKeptAndRefreshes) {
    Preview p;
    p.file(pages(1));
    p.file(pages(2), false);
    p.viewer->setOffset(QSize(12, 34));
    EXPECT_EQ(p.viewer->document()->offsetWidth, 12);
    EXPECT_EQ(p.viewer->document()->offsetHeight, 34);
    EXPECT_EQ(p.viewer->pageCount(), 2);
}

} // namespace

namespace {

// The owner of the printer may go before the viewer (deferred deletion): the viewer keeps it.
TEST(PrintFilePreview, AnAdoptedPrinterLivesAsLongAsTheViewer) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("print.txt"));
    write(path, pages(2));
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    auto* viewer = new TTPViewer(printer.get(), nullptr);
    viewer->adoptPrinter(std::move(printer));
    viewer->show();
    viewer->loadFile(path);
    EXPECT_EQ(viewer->pageCount(), 2);
    viewer->deleteLater();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

}  // namespace printing_tpviewer_test
