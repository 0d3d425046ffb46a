#pragma once
// The spool preview (ZR_CREATEPRINTERSPOOL): one page of a character-cell report on screen, drawn
// as the line printer prints it (the same escape sequences for header, footer, parameters, rules,
// fragments and logos) on a white page in a zoomable scene, with a search highlight and the
// navigation buttons whose clicks go back to the server (it keeps the pages).
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"
#include "remote/printing/previewstrips.h"

#include <QFont>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QPixmap>
#include <QPointer>
#include <QStringList>

class TResourceManager;

class TPrinterSpoolPage : public QGraphicsRectItem {
public:
    explicit TPrinterSpoolPage(TResourceManager* resources);

    // Takes a page text: lines end at CR LF; an escape sequence is kept whole whatever it holds;
    // other characters only when printable (and not 0xFF).
    void setText(const QString& text);
    const QStringList& lines() const { return m_lines; }
    // Asks the server, once a text, for the report logo that header field 0 or a logo piece names
    // (the first of them in the text); the session's current image becomes the page's logo.
    void lookUpLogo();
    void setHighlight(const QString& text);
    void setCaseSensitive(bool on);
    const QString& highlight() const { return m_highlight; }
    bool caseSensitive() const { return m_caseSensitive; }
    // The line height G.
    int lineHeight() const { return m_lineHeight; }
    const QPixmap& reportLogo() const { return m_reportLogo; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void drawText(QPainter& p);
    void drawHeaderField(QPainter& p, int number, const QString& field, int width);
    void drawPiece(QPainter& p, const QString& line, const QString& piece, int row, int width);
    void drawHighlights(QPainter& p, const QString& line, int baseline);

    QPointer<TResourceManager> m_resources;
    QStringList m_lines;
    QFont m_fixed, m_proportional;
    int m_lineHeight = 0;
    QPixmap m_reportLogo, m_brandLogo;
    bool m_lookUpLogo = true;
    bool m_caseSensitive = true;
    QString m_highlight;
};

class TPrinterSpool : public QGraphicsView, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TPrinterSpool::clicked, hook, &TObjectHook::click, on);
    }
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TPrinterSpool::rclicked, hook, &TObjectHook::rclick, on);
    }
    enum PageType { Small = 0, Medium = 1, Large = 2, None = 3 };

    TPrinterSpool(QWidget* parent, TResourceManager* resources);

    TPrinterSpoolPage* page() const { return m_page; }
    int pageType() const { return m_pageType; }
    bool landscape() const { return m_landscape; }
    int zoom() const { return m_zoom; }
    // Null for brand '7', which shows no strips.
    TPreviewStrips* strips() const { return m_strips; }

    void setPageSize(const QString& code, bool portrait);
    void setPortrait(bool portrait);
    // Zoom index 1 to 8 (25 % to 200 %); others change nothing. The zoom box stays as it is.
    void setZoomIndex(int index);
    bool zoomIn();
    bool zoomOut();

    // The 32 x 32 magnifying glass of brand '7'.
    static QCursor largeMagnifierCursor();

signals:
    void clicked();
    void rclicked(zrint x, zrint y);
    void scrollbuttonclicked(int code);

public slots:
    void execscrollbuttonclick(int code);
    void execzoombuttonclick(int index);
    void execzoombuttonclick();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void layOut(int type);
    void applyZoom();

    TResourceManager* m_resources;
    TPrinterSpoolPage* m_page = nullptr;
    TPreviewStrips* m_strips = nullptr;
    int m_pageType = None;
    bool m_landscape = false;
    int m_zoom = 100;
};

class TPrinterSpoolHook : public TControlHook {
    Q_OBJECT
public:
    TPrinterSpoolHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    void connectSignals() override;

    TPrinterSpool* spool() const { return qobject_cast<TPrinterSpool*>(widget()); }

public slots:
    void execonscrollbuttonclick(int code);
};

// Enters TPrinterSpoolHook in the component factory's table.
void registerSpoolPreviewHooks();
