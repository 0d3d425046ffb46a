#pragma once
// TGraphicPrint: draws the graphic page stream (lib_graphicprint/graphicstream.h) with the toolkit's
// painter, on a printer it opens (or the open line-printer job's), on a paint device it is given
// (an image), or for the page view on a widget at a zoom with a highlighted text. It also measures
// texts and single characters in the printer's own fonts, so that the server breaks lines as they
// will print.
//
// TGraphicPrintBase is the interface the hook and the page view hold; its operations do nothing,
// fail (open) or answer 0.
#include "lib_graphicprint/graphicstream.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class QFont;
class QPageSize;
class QPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

class TGraphicPrintBase {
public:
    virtual ~TGraphicPrintBase() = default;
    virtual void setPageStream(const uint8_t*, uint32_t) {}
    virtual void setFonts(const uint8_t*, uint32_t) {}
    virtual void setBitmaps(const uint8_t*, uint32_t) {}
    // Opens the named queue, or draws on `sharedPrinter` with `sharedPainter` (the line printer's
    // job) when given.
    virtual bool open(const QString&, bool, QPrinter*, QPainter*, int) { return false; }
    virtual void endDocument() {}
    virtual int textWidth(const QString&, const graphicstream::sFont&) { return 0; }
    virtual int textHeight(const QString&, const graphicstream::sFont&) { return 0; }
    virtual void fontWidths(const graphicstream::sFont&, std::vector<int>&) {}
};

class TGraphicPrint : public TGraphicPrintBase {
public:
    // The eight page values INIT answers, in their order.
    enum Metric { DpiX, DpiY, HeightPixels, WidthPixels, HeightMM, WidthMM, OffsetX, OffsetY, MetricCount };

    // For a printer opened later (open), or drawn on `device` (not owned) in printer units.
    explicit TGraphicPrint(QPaintDevice* device = nullptr);
    // Page-view mode: metrics from the widget, units mapped by screen dpi and zoom.
    static std::unique_ptr<TGraphicPrint> forPageView(QWidget* page);
    ~TGraphicPrint() override;

    void setPageStream(const uint8_t* data, uint32_t length) override;
    void setFonts(const uint8_t* data, uint32_t length) override;
    void setBitmaps(const uint8_t* data, uint32_t length) override;
    bool open(const QString& printerName, bool portrait, QPrinter* sharedPrinter, QPainter* sharedPainter,
              int paperCode) override;
    void endDocument() override;
    int textWidth(const QString& text, const graphicstream::sFont& font) override;
    int textHeight(const QString& text, const graphicstream::sFont& font) override;
    void fontWidths(const graphicstream::sFont& font, std::vector<int>& widths) override;

    // Draws the stored stream: with `painter` (page view) on it, else on the device with the
    // renderer's own painter (begun when not active). False when there is nothing to draw on or
    // the painter cannot begin; an empty stream is an assertion.
    bool playPageStream(QPainter* painter = nullptr);

    const std::array<int, MetricCount>& metrics() const { return m_metrics; }
    void setReport(bool report) { m_report = report; }
    void setPrintFontFactor(double factor) { m_printFontFactor = factor; }
    int zoom() const { return m_zoom; }
    void setZoom(int zoom) { m_zoom = zoom; }
    void setHighlight(const QString& text) { m_highlight = text; }
    // One count per page of the highlight text; the previous list while the text is empty.
    const std::vector<int>& highlightCounts();
    // Page starts that ejected a page (on a printer: new pages) since creation.
    int ejects() const { return m_ejects; }
    bool external() const { return m_external; }
    QPrinter* printer() const { return m_printer; }

    // The page size of a Windows paper code; false for a code that leaves the paper alone.
    static bool paperSizeFor(int code, QPageSize* size);

private:
    void readMetrics(QPaintDevice* device, int resolution);
    int mapX(int v) const;
    int mapY(int v) const;
    QPaintDevice* measuringDevice() const;
    QFont logicalFont(const graphicstream::sFont& font, QPaintDevice* device) const;
    void selectFont(QPainter& p, int number);
    void drawText(QPainter& p, const graphicstream::Record& r);
    void drawImage(QPainter& p, const graphicstream::Record& r);
    void pageStart(QPainter& p);

    std::array<int, MetricCount> m_metrics{};
    bool m_report = false;
    double m_printFontFactor = 0;
    int m_zoom = 100;
    QByteArray m_stream, m_fonts, m_images;
    QPaintDevice* m_device = nullptr;
    QPrinter* m_printer = nullptr;  // the device when it is a printer
    std::unique_ptr<QPrinter> m_ownPrinter;
    QPainter* m_painter = nullptr;
    std::unique_ptr<QPainter> m_ownPainter;
    bool m_external = false;
    bool m_firstPage = true;
    bool m_pageView = false;
    int m_ejects = 0;
    QString m_highlight;
    std::vector<int> m_highlightCounts;
    QPointer<QWidget> m_page;
};
