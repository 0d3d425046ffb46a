#include "remote/4gl/toolbar4gl.h"

#include "remote/4gl/display4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/app/colorscheme4gl.h"
#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"

#include <QBitmap>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace {

void fill(QWidget* w) { fillBackground(w, fourGLScheme().windowBackground()); }

bool embedded() { return fourGLScheme().embedded; }

void maskBackground(QPixmap& pixmap) {
    if (!pixmap.isNull()) pixmap.setMask(pixmap.createHeuristicMask());
}

}  // namespace

// ---- t4JSBitmap ----

t4JSBitmap::t4JSBitmap(const QString& name, const char* data, int size, bool embeddedMode) : m_name(name) {
    if (embeddedMode) {
        TApplication* app = application();
        TImageRepository* images = app ? app->imageRepository() : nullptr;
        QString mdi = name;
        mdi.replace(QLatin1String(".bmp"), QLatin1String("_mdi.png"), Qt::CaseInsensitive);
        if (images && images->loadPixmap(&m_pixmap, mdi)) {
            maskBackground(m_pixmap);
            return;
        }
        m_pixmap = QPixmap();
    }
    if (data && size > 0) m_data = QByteArray(data, size);
    if (!m_data.isEmpty()) m_pixmap.loadFromData(m_data);
    if (name.indexOf(QLatin1String(".bmp"), 1, Qt::CaseInsensitive) > 0) maskBackground(m_pixmap);
}

// ---- t4JSToolbarButton ----

t4JSToolbarButton::t4JSToolbarButton(t4JSAction* action, t4JSToolbar* toolbar)
    : t4JSActionButton(action, toolbar), m_toolbar(toolbar) {
    setFixedSize(30, 30);
    setFocusPolicy(Qt::StrongFocus);
    fill(this);
    if (embedded()) setFlat(true);
    m_caption = action->caption().trimmed();
    setToolTip(m_caption);
    setText(m_caption);
}

void t4JSToolbarButton::setCaption(const QString& caption) {
    m_caption = caption.trimmed();
    setToolTip(m_caption);
    if (!m_hasImage) {
        setText(m_caption);
        if (m_toolbar) m_toolbar->layOut();
    }
    emit captionChanged(this);
}

void t4JSToolbarButton::showByAction(bool on) {
    const bool changed = on == isHidden();
    setVisible(on);
    if (changed && !m_hasImage && m_toolbar) m_toolbar->layOut();
}

int t4JSToolbarButton::slotWidth() const {
    if (m_hasImage || isHidden() || m_caption.isEmpty()) return 30;
    return std::max(30, fontMetrics().horizontalAdvance(m_caption) + 12);
}

void t4JSToolbarButton::fitCaption(int width) {
    setFixedSize(width, 30);
    if (m_hasImage) return;
    const bool whole = width >= slotWidth();
    setText(whole ? m_caption : fontMetrics().elidedText(m_caption, Qt::ElideRight, width - 6));
}

void t4JSToolbarButton::setImage(const QPixmap& pixmap) {
    setIcon(QIcon(pixmap));
    setIconSize(pixmap.size());
    if (m_hasImage) return;
    // The image takes the caption's place: the caption stays the tool tip.
    m_hasImage = true;
    setText(QString());
    if (m_toolbar) m_toolbar->layOut();
}

void t4JSToolbarButton::updateBmp(t4JSBitmap* bitmap) {
    t4JSAction* a = action();
    if (!a || !bitmap || bitmap->name().compare(a->bitmapName(), Qt::CaseInsensitive) != 0 || !bitmap->hasImage())
        return;
    setImage(bitmap->pixmap());
    disconnect(m_waiting);
}

void t4JSToolbarButton::focusInEvent(QFocusEvent* event) {
    t4JSActionButton::focusInEvent(event);
    emit nextFocus(this);
}

void t4JSToolbarButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- t4JSToolbar ----

t4JSToolbar::t4JSToolbar(t4JSActionManager* manager, QWidget* parent) : QLabel(parent), m_manager(manager) {
    if (embedded()) {
        TApplication* app = application();
        QPixmap strip;
        if (app && app->imageRepository() && app->imageRepository()->loadPixmap(&strip, QStringLiteral("pravo10_toolbar.png")))
            setPixmap(strip);
    }
}

t4JSToolbar::~t4JSToolbar() {
    for (t4JSToolbarButton* b : m_buttons)
        if (t4JSAction* a = b->action()) a->detachButton();
}

void t4JSToolbar::actionCreated(t4JSAction* action) {
    if (!action || !action->isPermanent() || action->bitmapName().isEmpty()) return;
    auto* button = new t4JSToolbarButton(action, this);
    connect(button, &QPushButton::clicked, action, &t4JSAction::performByClick);
    connect(button, &t4JSToolbarButton::nextFocus, action, &t4JSAction::lastToolBarButton);
    action->attachButton(button);
    t4JSMainWindow* mw = m_manager ? m_manager->mainWindow() : nullptr;
    if (mw && fourGLNamesWanted())
        button->setObjectName(QStringLiteral("%1%2%3_%4")
                                  .arg(fourGLNamePrefix())
                                  .arg(mw->objectId())
                                  .arg(mw->objectId())
                                  .arg(action->keyName()));
    t4JSBitmap* bitmap = mw ? mw->findBitmap(action->bitmapName()) : nullptr;
    if (!bitmap && mw) {
        QString alternative = action->bitmapName();
        alternative.replace(QLatin1String(".bmp"), QLatin1String(".png"), Qt::CaseInsensitive);
        bitmap = mw->findBitmap(QStringLiteral("du4vo_tlb_") + alternative);
    }
    m_buttons.push_back(button);
    m_items.push_back(button);
    if (bitmap && bitmap->hasImage()) button->setImage(bitmap->pixmap());
    else if (mw) button->m_waiting = connect(mw, &t4JSMainWindow::bmpArrived, button, &t4JSToolbarButton::updateBmp);
    button->show();
    layOut();
}

t4JSToolbar::Batch::Batch(t4JSToolbar* toolbar) : m_toolbar(toolbar) {
    if (m_toolbar) ++m_toolbar->m_batches;
}

t4JSToolbar::Batch::~Batch() {
    t4JSToolbar* t = m_toolbar.data();
    if (!t || --t->m_batches > 0 || !std::exchange(t->m_layOutWaiting, false)) return;
    t->placeItems();
}

void t4JSToolbar::layOut() {
    if (m_batches > 0) {
        m_layOutWaiting = true;
        return;
    }
    placeItems();
}

void t4JSToolbar::placeItems() {
    // Each item's place: its width and whether it takes room in the strip.
    struct Place {
        QWidget* item;
        int width;
        bool room;
    };
    // Without `collapse`, the places of the images' layout: every button 30 pixels wide (a shown
    // caption as wide as it needs), hidden ones included. With it, a hidden button without an
    // image takes no room, nor does a separator with no button before it.
    auto plan = [this](bool collapse, int& total) {
        std::vector<Place> places;
        total = 0;
        bool afterButton = false;
        for (QWidget* item : m_items) {
            Place p{item, item->width(), true};
            if (auto* b = qobject_cast<t4JSToolbarButton*>(item)) {
                p.width = b->slotWidth();
                p.room = !collapse || b->hasImage() || !b->isHidden();
                afterButton = afterButton || p.room;
            } else {
                p.room = !collapse || afterButton;
                afterButton = false;
            }
            if (p.room) total += p.width + 2;
            places.push_back(p);
        }
        return places;
    };
    int total = 0;
    std::vector<Place> places = plan(false, total);
    // The captions need more than the strip has: the empty places go first, ...
    if (total > width()) places = plan(true, total);
    // ... then the wider captions give up room in proportion (never below the 30 pixels of an
    // image button, which always fit).
    int extra = 0;
    for (const Place& p : places)
        if (p.room && qobject_cast<t4JSToolbarButton*>(p.item)) extra += p.width - 30;
    const int excess = std::min(total - width(), extra);
    int x = 0;
    for (const Place& p : places) {
        int w = p.width;
        if (auto* b = qobject_cast<t4JSToolbarButton*>(p.item)) {
            if (p.room && excess > 0 && w > 30) w -= (excess * (w - 30) + extra - 1) / extra;
            b->fitCaption(std::max(30, w));
            w = b->width();
        } else {
            p.item->setVisible(p.room);
        }
        p.item->move(x, 2);
        if (p.room) x += w + 2;
    }
    m_x = x;
}

void t4JSToolbar::actionRemoved(t4JSAction* action) {
    if (!action) return;
    auto it = std::find_if(m_buttons.begin(), m_buttons.end(),
                           [action](t4JSToolbarButton* b) { return b->action() == action; });
    if (it == m_buttons.end()) return;
    t4JSToolbarButton* b = *it;
    m_buttons.erase(it);
    std::erase(m_items, b);
    action->detachButton();
    delete b;
    layOut();
}

void t4JSToolbar::addSeparator() {
    auto* separator = new QFrame(this);
    separator->setGeometry(m_x, 2, 3, 30);
    fill(separator);
    separator->show();
    m_x += separator->width() + 2;
    m_separators.push_back(separator);
    m_items.push_back(separator);
}
