#pragma once
// The page view (ZR_CREATEPAGEVIEW): one page of a graphic page stream on screen, drawn by a renderer
// in page-view mode at the zoom the server or the user chooses, with a highlighted text whose
// per-page counts the server asks for. The server keeps the pages: the navigation and maximize
// buttons only tell it which was clicked, and it answers with the page to show or a new size.
#include "remote/hooks/controlhook.h"
#include "remote/printing/graphicprint.h"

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

class TPageView : public QScrollArea {
    Q_OBJECT
public:
    enum Button { Maximize = 1, NextPage = 2, PreviousPage = 3, GoToPage = 4 };
    static constexpr int MinZoom = 25, MaxZoom = 200, ZoomStep = 25;

    explicit TPageView(QWidget* parent);

    TPageViewShape* shape() const { return m_shape; }
    QComboBox* zoomBox() const { return m_zoomBox; }
    QPushButton* button(Button which) const;
    QPushButton* zoomInButton() const { return m_zoomIn; }
    QPushButton* zoomOutButton() const { return m_zoomOut; }
    bool isMaximized() const { return m_maximized; }
    const QString& highlight() const { return m_highlight; }

    // Sets the zoom and selects its item in the zoom box (none below 25 %).
    void setZoom(int zoom);
    void setHighlight(const QString& text);

    // The magnifying glass shown over the page.
    static QCursor magnifierCursor();

signals:
    void onFocusChanged(zrboolean in, TFocusEventReason reason);
    void clicked();
    void rclicked(zrint x, zrint y);
    void scrollbuttonclicked(int code);

public slots:
    void execscrollbuttonclick();
    void execzoombuttonclick(int index);
    void execzoombuttonclick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QPushButton* makeButton(QWidget* strip, const char* image, const char* tip, int code);
    void setButtonFace(QPushButton* button, const char* image, const char* tip);

    TPageViewShape* m_shape;
    QPushButton* m_buttons[4] = {};
    QPushButton* m_zoomIn = nullptr;
    QPushButton* m_zoomOut = nullptr;
    QComboBox* m_zoomBox = nullptr;
    bool m_maximized = false;
    bool m_settingZoom = false;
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
