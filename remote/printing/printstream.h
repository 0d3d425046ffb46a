#pragma once
// The printer control stream: a print file the server leaves on disk ("ABX0102", a page header and
// fixed-width commands that draw texts, text boxes, lines, boxes, ellipses, images and bar codes).
// `ParserExt` reads one such file and draws it with a painter on a paint device: a printer, the
// print preview's printer, a PDF writer or an image. One interpreter per rendering; its destruction
// ends painting and removes the temporary files of the two-dimensional codes.
//
// Problems are written to the toolkit's warning output (qWarning) with the stream's own texts; a
// bad file stops the run after the commands already drawn, it never reads outside its bytes.
#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QPaintDevice;
class QPainter;

class ParserExt : public QObject {
    Q_OBJECT
public:
    // The ways a text command draws, switched by the font numbers 50, 51 and 52.
    enum class TextMode { Plain, Code128, QRCode, DataMatrix };

    // A fresh interpreter on the device. The image mode (draw into an enlarged offscreen image per
    // page) is not built: nothing switches it on; the flag and its scale are kept for the callers.
    explicit ParserExt(QPaintDevice* device, bool imageMode = false, double scale = 2.5, QObject* parent = nullptr);
    ~ParserExt() override;

    // Reads the whole file; false when it cannot be opened.
    bool Load(const QString& path);
    // The file's bytes handed over directly (benchmarks, tests).
    void setData(QByteArray data);
    // Reads and applies the header, then begins painting; false on a wrong magic, a header cut
    // short or a device that will not paint.
    bool Start();
    // Executes the commands to the end of the file; false when the run stops early.
    bool Run();

    // What the header set (after Start) and the state the commands left.
    int resolution() const { return m_resolution; }
    TextMode textMode() const { return m_mode; }
    const QFont& currentFont() const { return m_font; }
    int cachedImages() const { return int(m_images.size()); }

    // The folder the bar-code program is looked up in: the program's own folder unless a folder
    // was set (tests and embedders point it elsewhere); an empty text restores the default.
    static void setBarcodeProgramFolder(const QString& folder);
    static QString barcodeProgramFolder();
    // The program's file name for the brand: "printer" for brand B, "zidavazadizi" otherwise.
    static QString barcodeProgramName(char brandLetter);

    // The text of a stream text: bytes of the session's code page, one character each, with 0x80
    // the euro sign and 0xA3 the pound sign whatever the code page.
    static QString decodeText(const QByteArray& bytes);
    // The module string of a ready-made Code 128 symbol text ('1' bar, '0' space).
    static QByteArray code128Modules(const QByteArray& symbols);

private:
    struct Reader;

    bool readHeader();
    bool execute(int command);
    bool cmdFont();
    bool cmdText();
    bool cmdImage();
    bool cmdBox(bool ellipse);
    bool cmdLine();
    bool cmdTextBox();
    bool cmdNewPage();

    double sx() const;  // device horizontal dpi / resolution
    double sy() const;
    int px(int v) const;
    int py(int v) const;
    QPen linePen(const QColor& colour, int style, int width) const;
    void drawCode128(const QPointF& at, const QByteArray& symbols, const QString& text);
    void drawTwoDimensional(int x, int y, const QByteArray& text);
    QImage symbolFromProgram(const QByteArray& text, int moduleSize);

    QPaintDevice* m_device;
    std::unique_ptr<QPainter> m_painter;
    [[maybe_unused]] bool m_imageMode;
    [[maybe_unused]] double m_scale;
    QByteArray m_data;
    qsizetype m_pos = 0;
    int m_resolution = 72;
    int m_command = 0;
    TextMode m_mode = TextMode::Plain;
    int m_moduleSize = 1;
    QFont m_font;
    QHash<QString, QImage> m_images;
    QStringList m_tempFiles;
};
