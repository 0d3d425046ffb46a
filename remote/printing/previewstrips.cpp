#include "remote/printing/previewstrips.h"

#include "remote/app/imagerepository.h"

#include <QAbstractScrollArea>
#include <QBitmap>
#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QPushButton>

#include <algorithm>
#include <iterator>

namespace {

constexpr int kButtonSide = 17;

// The magnifying glass, 16 x 16, two bytes a row, least significant bit first; the bitmap is its
// own mask.
constexpr uchar kMagnifier[32] = {0xF0, 0x00, 0x0C, 0xE3, 0x02, 0x04, 0x02, 0x04, 0x01, 0x08, 0x01,
                                  0x08, 0x01, 0x08, 0x01, 0x08, 0x02, 0x04, 0x02, 0x04, 0x0C, 0x0E,
                                  0xF0, 0x1D, 0x00, 0x3A, 0x02, 0x74, 0x07, 0x68, 0x02, 0x30};

const char* const kZoomItems[] = {"25 %", "50 %", "75 %", "100 %", "125 %", "150 %", "175 %", "200 %"};

struct Face {
    const char* image;
    const char* tip;
};
// Maximize, next, previous, go to page (by code - 1), then restore, zoom in, zoom out. The tips are
// translated in each view's own context.
enum { RestoreFace = 4, ZoomInFace = 5, ZoomOutFace = 6 };
constexpr Face kFaces[] = {{"spoolmaximize.bmp", QT_TRANSLATE_NOOP("TPageView", "Maximizar")},
                           {"spoolnextpage.bmp", QT_TRANSLATE_NOOP("TPageView", "Próxima página")},
                           {"spoolpreviuspage.bmp", QT_TRANSLATE_NOOP("TPageView", "Página anterior")},
                           {"spoolgotopage.bmp", QT_TRANSLATE_NOOP("TPageView", "Ir para página")},
                           {"spoolminimize.bmp", QT_TRANSLATE_NOOP("TPageView", "Minimizar")},
                           {"spoolzoom2.bmp", QT_TRANSLATE_NOOP("TPageView", "Ampliar (+)")},
                           {"spoolzoom1.bmp", QT_TRANSLATE_NOOP("TPageView", "Reduzir (-)")}};

QWidget* strip(int width, int height, QBoxLayout::Direction direction) {
    auto* w = new QWidget;
    w->setFixedSize(width, height);
    auto* layout = new QBoxLayout(direction, w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return w;
}

} // namespace

TPreviewStrips::TPreviewStrips(QAbstractScrollArea* view, const char* context)
    : QObject(view), m_view(view), m_context(context) {
    m_top = strip(kButtonSide, kButtonSide, QBoxLayout::TopToBottom);
    m_buttons[0] = makeButton(m_top, 0, Maximize);
    m_pages = strip(kButtonSide, 53, QBoxLayout::TopToBottom);
    for (int code : {PreviousPage, GoToPage, NextPage}) m_buttons[code - 1] = makeButton(m_pages, code - 1, code);
    m_zoom = strip(99, kButtonSide, QBoxLayout::LeftToRight);
    m_zoomIn = makeButton(m_zoom, ZoomInFace, 0);
    m_zoomBox = new QComboBox(m_zoom);
    m_zoomBox->setFocusPolicy(Qt::NoFocus);
    for (const char* item : kZoomItems) m_zoomBox->addItem(QString::fromUtf8(item));
    m_zoomBox->setCurrentIndex(zoomItem(100));
    m_zoom->layout()->addWidget(m_zoomBox);
    m_zoomOut = makeButton(m_zoom, ZoomOutFace, 0);
}

void TPreviewStrips::attach() {
    m_view->addScrollBarWidget(m_top, Qt::AlignTop);
    m_view->addScrollBarWidget(m_pages, Qt::AlignBottom);
    m_view->addScrollBarWidget(m_zoom, Qt::AlignRight);
}

QPushButton* TPreviewStrips::makeButton(QWidget* strip, int face, int code) {
    auto* b = new QPushButton(strip);
    b->setFixedSize(kButtonSide, kButtonSide);
    b->setFocusPolicy(Qt::NoFocus);
    setFace(b, face);
    strip->layout()->addWidget(b);
    if (code)
        connect(b, &QPushButton::clicked, this, [this, b, code] {
            if (code == Maximize) {
                m_maximized = !m_maximized;
                setFace(b, m_maximized ? RestoreFace : 0);
            }
            emit scrollbuttonclicked(code);
        });
    return b;
}

void TPreviewStrips::setFace(QPushButton* button, int face) {
    QPixmap picture;
    if (TImageRepository* images = imageRepository()) images->loadPixmap(&picture, QString::fromLatin1(kFaces[face].image));
    if (!picture.isNull() && !picture.hasAlphaChannel()) picture.setMask(picture.createHeuristicMask());
    button->setIcon(QIcon(picture));
    if (!picture.isNull()) button->setIconSize(picture.size());
    button->setProperty("image", QString::fromLatin1(kFaces[face].image));
    button->setToolTip(QCoreApplication::translate(m_context, kFaces[face].tip));
}

QPushButton* TPreviewStrips::button(Button which) const {
    const int i = int(which) - 1;
    return i >= 0 && i < 4 ? m_buttons[i] : nullptr;
}

int TPreviewStrips::zoomItem(int zoom) {
    if (zoom < MinZoom) return -1;
    return int(std::min<int64_t>((int64_t(zoom) + ZoomStep - 1) / ZoomStep - 1, int64_t(std::size(kZoomItems)) - 1));
}

int TPreviewStrips::zoomOfItem(int index) const {
    if (index < 0 || index >= m_zoomBox->count()) return 0;
    QString text = m_zoomBox->itemText(index);
    text.remove(QLatin1Char('%'));
    return text.trimmed().toInt();
}

QCursor TPreviewStrips::magnifierCursor() {
    const QBitmap glass = QBitmap::fromData(QSize(16, 16), kMagnifier, QImage::Format_MonoLSB);
    return QCursor(glass, glass, 1, 1);
}
