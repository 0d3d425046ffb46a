#pragma once
// The report printer's page interpreter: a page block is a series of lines ended by a line feed,
// each line TAB-separated fields whose first is a two-letter command ("SY" text, "FT" font, "BP"
// page break, "DL" line, "PN" pen, "BR" brush, "RT" rectangle, "FR" filled box, "EL" ellipse,
// "RR" rounded rectangle, "AR" arc, "IM" image). Coordinates are device pixels of the painter's
// device. The painter's font, pen and brush carry from line to line and from page to page.
#include <QImage>

#include <cstdint>
#include <functional>
#include <vector>

class QPainter;

// What one report keeps across its pages.
struct TReportPageState {
    // Cleared by the report's first "BP", which therefore ejects no empty page.
    bool firstPage = true;
    // The images sent for the report, numbered from 0; one that did not decode is a null image.
    std::vector<QImage> images;

    // Decodes image file bytes (format from the data) and appends the image, a null one when the
    // bytes do not decode, so that the numbers of the later images stay the server's.
    void addImage(const uint8_t* data, int length);
};

// Interprets the block's complete lines on the painter; bytes after the last line feed are
// ignored. Lines are text of the thread's code page. `newPage` ends the device's page and starts
// another (every "BP" but the report's first); without it a "BP" only clears the first-page flag.
void interpretReportBlock(QPainter& painter, TReportPageState& state, const uint8_t* data, int length,
                          const std::function<void()>& newPage = {});

// One line (without its line feed) as above.
void interpretReportLine(QPainter& painter, TReportPageState& state, const char* line, int length,
                         const std::function<void()>& newPage = {});
