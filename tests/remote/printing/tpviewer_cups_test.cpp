// Printing from the print-file preview to a PDF queue of a private CUPS spooler: the job holds the
// pages the preview shows (count, size, the words where they stand, the bar code still readable).
// A program of its own: the spooler is started before the first printer is made.
#include "printfile.h"
#include "printtestenv.h"

#include "remote/printing/tpviewer.h"
#include "tests/support/cups.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace printfile;

namespace {

constexpr const char* kQueue = "lfprintfile";

const cupstest::Word* findWord(const std::vector<cupstest::Word>& words, int page, const std::string& text) {
    for (const cupstest::Word& w : words)
        if (w.page == page && w.text == text) return &w;
    return nullptr;
}

TEST(PrintFilePreviewCups, PrintingFromThePreviewGivesTheSamePages) {
    cupstest::Spooler& spooler = cupstest::spooler({{kQueue, "A4"}});
    if (!spooler.ready()) LF_UNAVAILABLE(spooler.failure());
    QTemporaryDir dir;
    const QString path = dir.filePath("print.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(magic() + margins(100, 100, 100) + font(14, false, true, false, 1) + text(72, 72, QColor(0, 0, 0), "Primeira") +
                box(72, 100, 200, 50, QColor(255, 0, 0), QColor(0, 0, 0)) + newPage() +
                font(14, false, false, false, 3) + text(144, 144, QColor(0, 0, 0), "Segunda pagina") +
                font(60, false, false, false, 50) + text(72, 300, QColor(0, 0, 0), code128B("CUPS-1")));
    }

    // The same file through the same renderer on a PDF printer: the pages the preview shows.
    const std::string shown = dir.filePath("shown.pdf").toStdString();
    {
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(QString::fromStdString(shown));
        ZidavAzadizi document;
        document.path = path;
        document.printDocument(&pdf);
        ASSERT_TRUE(document.printed);
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(QString::fromLatin1(kQueue));
    ASSERT_TRUE(printer.isValid());
    TTPViewer viewer(&printer, nullptr);
    viewer.loadFile(path);
    EXPECT_EQ(viewer.pageCount(), 2);
    viewer.print();
    EXPECT_TRUE(viewer.document()->printed);

    const std::string printed = spooler.takeOutput(kQueue);
    ASSERT_FALSE(printed.empty()) << spooler.log();
    auto info = cupstest::info(printed), expected = cupstest::info(shown);
    EXPECT_EQ(info["Pages"], "2");
    EXPECT_EQ(info["Page size"].substr(0, 20), expected["Page size"].substr(0, 20));
    const auto words = cupstest::words(printed), shownWords = cupstest::words(shown);
    for (const auto& [page, text] : std::vector<std::pair<int, std::string>>{{1, "Primeira"}, {2, "Segunda"}, {2, "pagina"}}) {
        SCOPED_TRACE(text);
        const cupstest::Word* a = findWord(words, page, text);
        const cupstest::Word* b = findWord(shownWords, page, text);
        ASSERT_TRUE(a && b);
        EXPECT_NEAR(a->xMin, b->xMin, 1);
        EXPECT_NEAR(a->yMin, b->yMin, 1);
    }
    const std::string png = cupstest::renderPage(printed, 2, 300);
    ASSERT_FALSE(png.empty());
    const std::string scratch = dir.filePath("zbar.txt").toStdString();
    std::string code = output({"zbarimg", "-q", "--raw", png}, scratch);
    while (!code.empty() && code.back() == '\n') code.pop_back();
    EXPECT_EQ(code, "CUPS-1");
}

} // namespace
