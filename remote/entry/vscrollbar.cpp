#include "remote/entry/vscrollbar.h"

#include "remote/app/imagerepository.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBitmap>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {
int scrollExtent(const QWidget* w) { return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w); }
}  // namespace

// ---- buttons ----

const char* TVerticalScrollbarButton::imageName(ebtType type) {
    static const char* const kNames[6] = {"vctop", "vcpgup", "vcup", "vcdown", "vcpgdown", "vcbottom"};
    return kNames[int(type) >= 0 && int(type) < 6 ? int(type) : 0];
}

TVerticalScrollbarButton::TVerticalScrollbarButton(ebtType type, QWidget* parent) : QPushButton(parent), m_type(type) {
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(scrollExtent(this));
    QPixmap image;
    if (TImageRepository* images = imageRepository();
        images && images->loadPixmap(&image, QString::fromLatin1(imageName(type))) && !image.isNull()) {
        // The image's background (its corner colour) becomes transparent.
        image.setMask(image.createHeuristicMask());
        setIcon(QIcon(image));
        setIconSize(image.size());
    }
    connect(this, &QPushButton::clicked, this, &TVerticalScrollbarButton::onClicked);
}

void TVerticalScrollbarButton::onClicked() { emit btclicked(m_type); }

// ---- the scroll bar of mode 0 ----

TVerticalScrollbarInternal::TVerticalScrollbarInternal(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {}

void TVerticalScrollbarInternal::mousePressEvent(QMouseEvent* e) {
    m_pressValue = value();
    QScrollBar::mousePressEvent(e);
}

void TVerticalScrollbarInternal::mouseReleaseEvent(QMouseEvent* e) {
    QScrollBar::mouseReleaseEvent(e);
    if (value() != m_pressValue) emit rowChanged(value());
}

void TVerticalScrollbarInternal::wheelEvent(QWheelEvent* e) {
    e->accept();
    // Whole notches (a high-resolution wheel's parts add up first); as many rows per notch as the
    // desktop's wheel setting.
    m_wheelRest += e->angleDelta().y();
    const int notches = m_wheelRest / 120;
    m_wheelRest %= 120;
    if (notches == 0) return;
    const qint64 rows = qint64(notches) * QApplication::wheelScrollLines() * singleStep();
    const int target = int(std::clamp<qint64>(qint64(value()) - rows, minimum(), maximum()));
    if (target != value()) emit rowChanged(target);
}

// ---- the bar ----

TVerticalScrollbar::TVerticalScrollbar(QWidget* browse) : QFrame(browse) {
    setFixedWidth(scrollExtent(this));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Midlight);
}

TVerticalScrollbarButton* TVerticalScrollbar::button(int type) const {
    return type >= 0 && type < 6 ? m_buttons[size_t(type)].data() : nullptr;
}

void TVerticalScrollbar::setMode(int mode) {
    if (mode == m_mode) return;
    if (!m_layout) {
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
    }
    // The previous mode's children go, the layout stays.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* w = item->widget()) delete w;
        delete item;
    }
    m_layout->setSpacing(mode == Buttons ? 0 : m_layout->spacing());
    auto* filler = new QFrame(this);
    filler->setFixedHeight(scrollExtent(this) + 1);
    m_filler = filler;
    if (mode == ScrollBar) {
        auto* bar = new TVerticalScrollbarInternal(this);
        bar->setTracking(false);
        bar->show();
        m_layout->addWidget(bar);
        connect(bar, &TVerticalScrollbarInternal::rowChanged, this, &TVerticalScrollbar::onValueChanged);
        m_bar = bar;
    } else if (mode == Buttons) {
        static const TVerticalScrollbarButton::ebtType kOrder[6] = {
            TVerticalScrollbarButton::Top,      TVerticalScrollbarButton::PageUp,   TVerticalScrollbarButton::LineUp,
            TVerticalScrollbarButton::LineDown, TVerticalScrollbarButton::PageDown, TVerticalScrollbarButton::Bottom};
        for (int i = 0; i < 6; ++i) {
            if (i == 3) m_layout->addStretch(1000);
            auto* b = new TVerticalScrollbarButton(kOrder[i], this);
            b->show();
            m_layout->addWidget(b);
            connect(b, &TVerticalScrollbarButton::btclicked, this, &TVerticalScrollbar::onBtClicked);
            m_buttons[size_t(kOrder[i])] = b;
        }
    }
    m_layout->addWidget(filler);
    updateVisibility();
    m_mode = mode;
}

void TVerticalScrollbar::setPosition(int a, int b) {
    if (m_mode == Buttons) {
        if (a >= 0 && a <= 2) {
            const bool up = a != 2, down = a != 0;
            for (int t = 0; t < 6; ++t)
                if (TVerticalScrollbarButton* btn = button(t)) btn->setEnabled(t < 3 ? up : down);
        }
    } else if (m_mode == ScrollBar && !m_emitting) {
        if (TVerticalScrollbarInternal* bar = m_bar.data()) {
            m_settingValue = true;
            bar->setRange(1, a);
            bar->setValue(b);
            m_settingValue = false;
        }
    }
    updateVisibility();
}

void TVerticalScrollbar::updateVisibility() {
    QFrame* filler = m_filler.data();
    if (!filler) return;
    auto* area = qobject_cast<QAbstractScrollArea*>(parentWidget());
    filler->setVisible(!(area && area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff));
}

template <typename Signal>
void TVerticalScrollbar::emitGuarded(Signal signal) {
    if (m_emitting) return;
    m_emitting = true;
    emit(this->*signal)();
    m_emitting = false;
}

void TVerticalScrollbar::onBtClicked(TVerticalScrollbarButton::ebtType type) {
    switch (type) {
    case TVerticalScrollbarButton::Top: emitGuarded(&TVerticalScrollbar::goTop); break;
    case TVerticalScrollbarButton::PageUp: emitGuarded(&TVerticalScrollbar::goPageUp); break;
    case TVerticalScrollbarButton::LineUp: emitGuarded(&TVerticalScrollbar::goLineUp); break;
    case TVerticalScrollbarButton::LineDown: emitGuarded(&TVerticalScrollbar::goLineDown); break;
    case TVerticalScrollbarButton::PageDown: emitGuarded(&TVerticalScrollbar::goPageDown); break;
    case TVerticalScrollbarButton::Bottom: emitGuarded(&TVerticalScrollbar::goBottom); break;
    }
}

void TVerticalScrollbar::onScrBarLineUp() { emitGuarded(&TVerticalScrollbar::goLineUp); }
void TVerticalScrollbar::onScrBarLineDown() { emitGuarded(&TVerticalScrollbar::goLineDown); }
void TVerticalScrollbar::onScrBarPageUp() { emitGuarded(&TVerticalScrollbar::goPageUp); }
void TVerticalScrollbar::onScrBarPageDown() { emitGuarded(&TVerticalScrollbar::goPageDown); }

void TVerticalScrollbar::onValueChanged(int value) {
    if (!m_settingValue) emit goToLine(value);
}

void TVerticalScrollbar::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    if (m_layout) m_layout->invalidate();
}
