#pragma once
// The printers of this machine: the CUPS queues (through the toolkit's print support, which asks
// the spooler that CUPS_SERVER or the client configuration names) and the printer devices of the
// drive table ("lpt1".."lpt9", "prn"; "com1".."com9" are ports the same probe answers for).
// Queue names are CUPS queue names; an empty name means the default queue.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The queues, in the spooler's order.
std::vector<std::string> printerQueues();
// The default queue; empty when there is none.
std::string defaultPrinterQueue();
// Whether a queue of this name exists (CUPS queue names do not depend on case). An empty name asks
// for the default queue.
bool hasPrinterQueue(std::string_view name);
// The queue's own spelling of a name (empty: the default queue); empty when there is no such queue.
std::string printerQueueName(std::string_view name);

// A queue's default paper: the toolkit's page size id (QPageSize::PageSizeId) and the size in
// points. `valid` is false when the queue cannot be asked.
struct PaperSize {
    bool valid = false;
    int pageSizeId = 0;
    double widthPoints = 0;
    double heightPoints = 0;
};
PaperSize defaultPaper(std::string_view queue);

// Hands a PDF document to a queue (empty: the default one) through the spooler's lp, as a job
// called `title` in `copies` copies; true once the spooler has taken the job (bounded in time).
bool submitPdfJob(std::string_view queue, const std::string& pdfPath, const std::string& title, int copies);

// Whether the server's device name ("LPT1", "prn:", "com2") names a device of the drive table that
// opens for writing. Nothing is created, truncated or written; any other name answers false. The
// failure's Windows number is left in lastError (platform/files.h).
bool isPrinterDevice(std::string_view name);

} // namespace platform
