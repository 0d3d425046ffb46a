#pragma once
// The print-file preview: the toolkit's print preview with an interpreter of the printer control
// stream (printstream.h) behind it. Every rendering - each refresh of the preview and each print
// from it - reads the file anew, so a file replaced on disk shows its new content at the next
// refresh.
#include <QObject>
#include <QPrintPreviewWidget>
#include <QSize>
#include <QString>

#include <memory>

class QPrinter;

// Renders the print file on whatever printer asks for pages.
class ZidavAzadizi : public QObject {
    Q_OBJECT
public:
    explicit ZidavAzadizi(QObject* parent = nullptr);

    QString path;           // as the server gave it (its Windows form); mapped at each rendering
    int offsetWidth = -1;   // kept for the server; the rendering does not use them
    int offsetHeight = -1;
    bool printed = false;   // the last rendering ran the whole file
    bool imageMode = false;

public slots:
    void printDocument(QPrinter* printer);
};

class TTPViewer : public QPrintPreviewWidget {
    Q_OBJECT
public:
    explicit TTPViewer(QPrinter* printer, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    ~TTPViewer() override;

    ZidavAzadizi* document() const { return m_document; }
    // Hands the viewer the printer it was built on: it lives as long as the viewer (whose deletion
    // may come later than its owner's, deferred), and goes with it.
    void adoptPrinter(std::unique_ptr<QPrinter> printer);

public slots:
    void loadFile(const QString& path);
    void setOffset(const QSize& offset);

private:
    ZidavAzadizi* m_document;
    std::unique_ptr<QPrinter> m_printer;
};
