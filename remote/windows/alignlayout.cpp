#include "remote/windows/alignlayout.h"

#include "remote/windows/tbitmap.h"
#include "remote/windows/twindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>

TAlignLayout::TAlignLayout(QWidget* container, int spacing) : QLayout(), m_owner(container) {
    setSpacing(std::max(0, spacing));
    setObjectName(QStringLiteral("talignlaout"));
    if (auto* window = qobject_cast<TWindow*>(container)) {
        if (QWidget* bar = window->menuBar()) m_menuBarHeight = bar->height();
    } else if (auto* group = qobject_cast<QGroupBox*>(container)) {
        m_topMargin = group->title().isEmpty() ? 2 : QFontMetrics(group->font()).height();
        m_leftMargin = 3;
        m_rightAdjust = -4;
        m_bottomAdjust = -6;
    }
    if (container) container->setLayout(this);
}

TAlignLayout::TAlignLayout(QLayout* parentLayout, int spacing) : QLayout() {
    setSpacing(std::max(0, spacing));
    setObjectName(QStringLiteral("talignlaout"));
    if (parentLayout) parentLayout->addItem(this);
}

TAlignLayout::~TAlignLayout() {
    while (!m_items.isEmpty()) delete m_items.takeFirst();
}

void TAlignLayout::addItem(QLayoutItem* item) {
    if (item && !m_items.contains(item)) m_items.append(item);
}

QLayoutItem* TAlignLayout::itemAt(int index) const {
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* TAlignLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QSize TAlignLayout::sizeHint() const {
    if (m_items.isEmpty()) return QSize(0, 0);
    const QSize m = minimumSize();
    const int extra = int(m_items.size()) * spacing();
    return QSize(std::max(100, m.width() - extra) + extra, std::max(70, m.height() - extra) + extra);
}

QSize TAlignLayout::minimumSize() const {
    int w = 0, h = 0;
    for (QLayoutItem* item : m_items) {
        const QSize s = item->minimumSize();
        w = std::max(w, s.width());
        h = std::max(h, s.height());
    }
    const int extra = int(m_items.size()) * spacing();
    return QSize(w + extra, h + extra);
}

int TAlignLayout::alignOf(const QWidget* widget) const {
    for (QLayoutItem* item : m_items)
        if (item->widget() == widget) return int(item->alignment());
    return AlignNone;
}

void TAlignLayout::setAlign(QWidget* widget, int alignment) {
    QLayoutItem* found = nullptr;
    for (QLayoutItem* item : m_items)
        if (item->widget() == widget) found = item;
    if (!found) return;
    if (auto* canvas = dynamic_cast<TAlignedCanvasLink*>(widget->parentWidget())) canvas->setAlign(alignment);
    found->setAlignment(Qt::Alignment(alignment));
    QWidget* container = parentWidget();
    if (!container || container->isHidden()) return;
    if (container->isVisible()) {
        QApplication::postEvent(container, new QEvent(QEvent::LayoutRequest));
        activate();
    } else if (QLayout* layout = container->layout()) {
        QWidget* outer = container->parentWidget();
        if (!(dynamic_cast<TPanelLink*>(container) && qobject_cast<TWindow*>(outer))) layout->activate();
    }
}

namespace {

void place(QWidget* w, const QRect& r) {
    // A bitmap control places its picture itself.
    if (auto* bitmap = qobject_cast<TBitmap*>(w)) bitmap->setBitmapGeometry(r);
    else w->setGeometry(r);
}

}  // namespace

void TAlignLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    int top = m_menuBarHeight + m_topMargin;
    int bottom = rect.bottom() + 1 + m_bottomAdjust;
    int left = m_leftMargin;
    int right = rect.right() + 1 + m_rightAdjust;
    const int fullWidth = rect.width();

    auto pass = [&](int alignment, auto&& fn) {
        for (QLayoutItem* item : m_items) {
            QWidget* w = item->widget();
            if (item->isEmpty() || !w || int(item->alignment()) != alignment) continue;
            fn(w);
        }
    };
    for (QLayoutItem* item : m_items) {
        QWidget* w = item->widget();
        if (item->isEmpty() || !w || int(item->alignment()) != AlignTop || !dynamic_cast<TDockedBarLink*>(w)) continue;
        w->setGeometry(0, top, fullWidth, w->height());
        top += w->height();
    }
    pass(AlignTop, [&](QWidget* w) {
        if (dynamic_cast<TDockedBarLink*>(w)) return;
        place(w, QRect(0, top, fullWidth, w->height()));
        top += w->height();
    });
    pass(AlignBottom, [&](QWidget* w) {
        bottom -= w->height();
        place(w, QRect(0, bottom, fullWidth, w->height()));
    });
    pass(AlignLeft, [&](QWidget* w) {
        place(w, QRect(left, top, w->width(), bottom - top));
        left += w->width();
    });
    pass(AlignRight, [&](QWidget* w) {
        right -= w->width();
        place(w, QRect(right, top, w->width(), bottom - top));
    });
    pass(AlignClient, [&](QWidget* w) { place(w, QRect(left, top, right - left, bottom - top)); });
}
