#pragma once
// TPrinter: one line-printer job. It owns the toolkit printer (high resolution, a CUPS queue) and
// its painter from the job's beginning to its end, keeps the say list the server fills, and draws
// the list with its escape sequences (header, footer, parameters block, rules, logos, aligned
// fragments) and the plain lines cell by cell in the fixed font. While the job is open, graphic
// printing draws into the same printer and painter.
#include "lib_graphicprint/lineprint.h"

#include <QFont>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QPrinter;

class TPrinter : public QObject {
    Q_OBJECT
public:
    struct SayItem {
        int row = 0;
        int column = 0;
        QString text;
        bool inUse = false;
    };

    explicit TPrinter(QObject* parent = nullptr);
    ~TPrinter() override;

    // Begins the job on the queue (empty: the default queue) in one of the page formats. False when
    // the queue does not exist or painting does not begin; the job is then not printing.
    bool begin(const QString& printerName, const QString& format, int leftMargin, const QString& documentName);
    // Begins painting on a printer that is set up (queue or output file, paper): the format's
    // orientation and layout, then the painter. False when painting does not begin.
    bool beginOn(std::unique_ptr<QPrinter> printer, const QString& format, int leftMargin);
    // Adds a say item (the first released one is reused); the text is cut to its longest length.
    void sayAdd(int row, int column, const QString& text);
    // Draws the say list, then releases its items.
    void say();
    // A new page; footer mode ends. False when the printer cannot start one.
    bool eject();
    // Ends painting (the job goes to the spooler) and empties the say list. False when the end fails.
    bool end();

    bool printing() const { return m_printing; }
    // The report logo (the session's current image) and the brand logo are loaded again.
    void reloadLogos(const QPixmap& reportLogo);

    // Shared with graphic printing while the job is open.
    QPrinter* printer() const { return m_printer.get(); }
    QPainter* painter() const { return m_painter.get(); }
    const lineprint::Layout& layout() const { return m_layout; }
    const std::vector<SayItem>& sayItems() const { return m_items; }

    // The brand logo's built-in image for a brand letter.
    static QString brandLogoName(char brandLetter);

    // Draws one fixed-font piece at (x, y) of the page (margins not added), one cell per character;
    // public for the benchmark that sets it beside whole-line text output.
    void drawFixedText(int x, int y, const QString& text);

private:
    enum class FontKind { Fixed, Proportional };
    void selectFont(FontKind kind);
    int textWidth(const QString& text);
    void drawProportional(int x, int y, const QString& text);
    void drawRightAligned(int y, const QString& text, int inset);
    void drawCentred(int y, const QString& text);
    void drawRule(int y, bool thick);
    void drawLogo(const QPixmap& logo, int x, int line, double lines);
    void drawPiece(const SayItem& item, const QString& piece);
    void drawHeaderField(const SayItem& item, int number, const QString& text);
    void drawFooterField(const SayItem& item, int number, const QString& text);

    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
    QPixmap m_reportLogo;
    QPixmap m_brandLogo;
    std::vector<SayItem> m_items;
    bool m_printing = false;
    bool m_footerMode = false;
    bool m_headerMode = false;
    bool m_parametersMode = false;
    int m_fieldCounter = 0;
    bool m_headerField7 = false;
    bool m_headerField8 = false;
    int m_parameterColumn = 0;
    bool m_landscape = false;
    lineprint::Layout m_layout;
    int m_fixedPoints = 9;
    int m_proportionalPoints = 9;
    QFont m_fixedFont;
    QFont m_proportionalFont;
    bool m_fontsMade = false;
    FontKind m_currentFont = FontKind::Fixed;
};

// Failures the tests force at the end of a job or at a page eject (the spooler and the PDF engine
// of the test machine do not fail on their own); `error` is the errno left behind.
enum class TPrinterFault { None, End, Eject };
void setPrinterFaultForTests(TPrinterFault fault, int error = 0);
