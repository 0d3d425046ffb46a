#pragma once
// The page view (ZR_CREATEPAGEVIEW): one page of a graphic page stream on screen, drawn by a renderer
// in page-view mode at the zoom the server or the user chooses, with a highlighted text whose
// per-page counts the server asks for. The server keeps the pages: the navigation and maximize
// buttons only tell it which was clicked, and it answers with the page to show or a new size.
#include "remote/hooks/controlhook.h"
#include "remote/hooks/widget_links.h"
#include "remote/printing/graphicprint.h"
#include "remote/printing/previewstrips.h"

#include <QByteArray>
#include <QFrame>
#include <QScrollArea>

#include <memory>

class QComboBox;
class QPushButton;

// The page itself: white, outlined, the stored stream played on it.
class TPageViewShape : public QFrame {
    Q_OBJECT
public:
    explicit TPageViewShape(QWidget* parent);
    ~TPageViewShape() override;

    void setFonts(const QByteArray& fonts);
    void setBitmaps(const QByteArray& images);
    void setPageStream(const QByteArray& page);
    // The page size at 100 %, from the server's units (192 a inch) and the screen's dpi.
    void setPageSize(int width, int height);
    void setZoom(int zoom);
    void setHighlight(const QString& text);
    int zoom() const { return m_zoom; }
    QSize pageSize() const { return {m_width, m_height}; }
    TGraphicPrint& renderer() { return *m_renderer; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<TGraphicPrint> m_renderer;
    QByteArray m_stream, m_fonts, m_images;
    int m_width = 0, m_height = 0;
    int m_zoom = 100;
};

class TPageView : public QScrollArea, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TPageView::clicked, hook, &TObjectHook::click, on);
    }
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TPageView::rclicked, hook, &TObjectHook::rclick, on);
    }
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &TPageView::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    using Button = TPreviewStrips::Button;
    static constexpr Button Maximize = TPreviewStrips::Maximize, NextPage = TPreviewStrips::NextPage,
                            PreviousPage = TPreviewStrips::PreviousPage, GoToPage = TPreviewStrips::GoToPage;

    explicit TPageView(QWidget* parent);

    TPageViewShape* shape() const { return m_shape; }
    QComboBox* zoomBox() const { return m_strips->zoomBox(); }
    QPushButton* button(Button which) const { return m_strips->button(which); }
    QPushButton* zoomInButton() const { return m_strips->zoomInButton(); }
    QPushButton* zoomOutButton() const { return m_strips->zoomOutButton(); }
    bool isMaximized() const { return m_strips->isMaximized(); }
    const QString& highlight() const { return m_highlight; }

    // Sets the zoom and selects its item in the zoom box (none below 25 %).
    void setZoom(int zoom);
    void setHighlight(const QString& text);

signals:
    void onFocusChanged(zrboolean in, TFocusEventReason reason);
    void clicked();
    void rclicked(zrint x, zrint y);
    void scrollbuttonclicked(int code);

public slots:
    void execscrollbuttonclick(int code);
    void execzoombuttonclick(int index);
    void execzoombuttonclick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TPageViewShape* m_shape;
    TPreviewStrips* m_strips;
    QString m_highlight;
};

class TPageViewHook : public TControlHook {
    Q_OBJECT
public:
    TPageViewHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* createWidget() override;
    void connectSignals() override;

    TPageView* view() const { return qobject_cast<TPageView*>(widget()); }

public slots:
    void execonscrollbuttonclick(int code);
};

// Enters TPageViewHook in the component factory's table.
void registerPageViewHooks();
