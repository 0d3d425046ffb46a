#include "platform/printers.h"

#include "platform/files.h"
#include "platform/process.h"
#include "platform/serverpath.h"

#include <QPageSize>
#include <QPrinterInfo>

#include <unistd.h>

namespace platform {

std::vector<std::string> printerQueues() {
    std::vector<std::string> out;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) out.push_back(name.toStdString());
    return out;
}

std::string defaultPrinterQueue() {
    return QPrinterInfo::defaultPrinterName().toStdString();
}

std::string printerQueueName(std::string_view name) {
    if (name.empty()) return defaultPrinterQueue();
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    const QStringList names = QPrinterInfo::availablePrinterNames();
    for (const QString& n : names)
        if (n == wanted) return n.toStdString();
    for (const QString& n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0) return n.toStdString();
    return {};
}

bool hasPrinterQueue(std::string_view name) {
    return !printerQueueName(name).empty();
}

PaperSize defaultPaper(std::string_view queue) {
    PaperSize paper;
    const std::string name = printerQueueName(queue);
    if (name.empty()) return paper;
    const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
    if (info.isNull()) return paper;
    const QPageSize size = info.defaultPageSize();
    if (!size.isValid()) return paper;
    const QSizeF points = size.size(QPageSize::Point);
    paper.valid = true;
    paper.pageSizeId = static_cast<int>(size.id());
    paper.widthPoints = points.width();
    paper.heightPoints = points.height();
    return paper;
}

bool submitPdfJob(std::string_view queue, const std::string& pdfPath, const std::string& title, int copies) {
    const std::string lp = findSystemProgram("lp");
    if (lp.empty() || pdfPath.empty()) return false;
    std::vector<std::string> args;
    if (!queue.empty()) args.insert(args.end(), {"-d", std::string(queue)});
    args.insert(args.end(), {"-n", std::to_string(copies < 1 ? 1 : copies), "-o", "document-format=application/pdf"});
    if (!title.empty()) args.insert(args.end(), {"-t", title});
    args.push_back(pdfPath);
    const ProcessResult r = runProcess(lp, args, 60000);
    return r.finished && r.exitCode == 0;
}

bool isPrinterDevice(std::string_view name) {
    if (deviceName(name).empty()) return false;
    const int fd = openDevice(std::string(name));
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

} // namespace platform
