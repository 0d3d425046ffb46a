#include "remote/windows/multibtn.h"
#include "remote/hooks/widget_links.h"

#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "remote/app/builtinfonts.h"
#include "remote/app/imagerepository.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/hbutton.h"
#include "remote/session/terminal_hook.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TMultiBtn::TMultiBtn(QWidget* parent) : QFrame(parent, Qt::WindowFlags()), m_titleFont(font()), m_buttonFont(font()) {
    if (parent) {
        QPalette p = palette();
        const QColor window = parent->palette().color(QPalette::Window);
        p.setColor(backgroundRole(), window);  // in every colour group
        setPalette(p);
    }
    m_mainRow = new QHBoxLayout(this);
    m_mainRow->setSpacing(0);
    m_mainRow->setAlignment(Qt::AlignLeft);
    m_imageColumn = new QVBoxLayout;
    m_imageColumn->setSpacing(0);
    m_imageColumn->setAlignment(Qt::AlignTop);
    m_contentColumn = new QVBoxLayout;
    m_contentColumn->setSpacing(0);
    m_mainRow->addLayout(m_imageColumn);
    m_mainRow->addLayout(m_contentColumn);
    m_titleColumn = new QVBoxLayout;
    m_titleColumn->setSpacing(0);
    m_buttonGrid = new QGridLayout;
    m_buttonColumn = new QVBoxLayout;
    m_buttonColumn->setSpacing(0);
    m_contentColumn->addLayout(m_titleColumn);
    m_contentColumn->addLayout(m_buttonGrid);
    m_contentColumn->addLayout(m_buttonColumn);
}

void TMultiBtn::setTitle(const QString& title, int columns) {
    // Two grid columns a button: bounded so that the grid's columns stay an int a layout can hold
    // (beyond, the buttons landed nowhere); no row holds that many buttons.
    m_columns = lfbounds::clampTo(columns, INT32_MIN, lfbounds::kMaxLayoutCell / 2 - 1);
    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setFont(m_titleFont);
    m_titleColumn->addStretch(1);
    m_titleColumn->addWidget(m_titleLabel);
    if (m_showLine) {
        auto* line = new QLabel(this);
        line->setFrameStyle(0x24);  // a raised horizontal line
        line->setFixedWidth(2000);
        m_titleColumn->addWidget(line);
    }
}

void TMultiBtn::setFonts(const QString& titleFamily, int titleSize, const QString& buttonFamily, int buttonSize) {
    useBuiltinFontFamily(titleFamily);
    useBuiltinFontFamily(buttonFamily);
    m_titleFont = QFont(titleFamily, titleSize);
    m_buttonFont = QFont(buttonFamily, buttonSize);
    if (m_titleLabel) m_titleLabel->setFont(m_titleFont);
}

void TMultiBtn::setImage(const QString& name) {
    auto* label = new QLabel(this);
    TImageRepository* images = imageRepository();
    QPixmap pixmap;
    if (!images || !(images->loadPixmap(&pixmap, name) || images->loadThemedPixmap(&pixmap, name))) return;
    label->setPixmap(pixmap);
    label->setFixedWidth(50);
    label->setAlignment(Qt::AlignHCenter);
    m_imageColumn->addWidget(label);
}

void TMultiBtn::setOrientation(int orientation) { m_orientation = orientation == 1 ? Qt::Vertical : Qt::Horizontal; }

customTHButton* TMultiBtn::addButton(const QString& caption) {
    if (m_buttonCount >= MaxButtons) {
        if (!m_buttonsRefused) lfbounds::logRefused("TMultiBtn", "ZR_MB_ADDBUTTON beyond 500 buttons");
        m_buttonsRefused = true;
        return nullptr;
    }
    ++m_buttonCount;
    if (isVisible()) {
        if (m_settle.holdStarts()) {
            setUpdatesEnabled(false);
            m_mainRow->setEnabled(false);
        }
        m_settle.noteAdd();
    }
    auto* button = new customTHButton(m_buttonCount, this);
    button->setText(caption);
    button->setFont(m_buttonFont);
    if (m_orientation == Qt::Horizontal) {
        // Two grid columns per button: the button at the odd ones, a line before every button
        // that does not start a row; column 0 stays empty. A count below 1 (the server's) lays
        // one button per row rather than dividing by nothing.
        const int w = 2 * std::max(m_columns, 1);
        m_buttonGrid->setAlignment(Qt::AlignLeft);
        if (m_buttonCount > 1) {
            ++m_slotCounter;
            const int row = (m_slotCounter - 1) / w, column = m_slotCounter - w * row;
            if (column != w) {
                auto* separator = new QLabel(this);
                separator->setFrameStyle(0x25);  // a raised vertical line
                m_buttonGrid->addWidget(separator, row, column);
            }
        }
        ++m_slotCounter;
        const int row = (m_slotCounter - 1) / w, column = m_slotCounter - w * row;
        const QFontMetrics buttonMetrics(m_buttonFont), titleMetrics(m_titleFont);
        const int height = row * buttonMetrics.height() + 2 * titleMetrics.height() + 30;
        if (m_settle.held()) m_heldHeight = height;
        else setFixedHeight(height);
        button->setFixedWidth(buttonMetrics.horizontalAdvance(caption) + 30);
        m_buttonGrid->addWidget(button, row, column);
    } else {
        m_buttonColumn->addWidget(button);
    }
    connect(button, &customTHButton::clickId, this, &TMultiBtn::onClickId);
    return button;
}

void TMultiBtn::settle() {
    if (!m_settle.release()) return;
    m_mainRow->setEnabled(true);
    if (m_heldHeight >= 0) setFixedHeight(m_heldHeight);
    m_heldHeight = -1;
    m_mainRow->activate();
    setUpdatesEnabled(true);
    update();
}

void TMultiBtn::hideEvent(QHideEvent* e) {
    settle();
    QFrame::hideEvent(e);
}

void TMultiBtn::onClickId(int id) { emit sendId2Hook(id); }

// ---- the hook ----

TMultiBtnHook::TMultiBtnHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TControlHook(id, window, session) {}

TMultiBtn* TMultiBtnHook::multiButton() const { return qobject_cast<TMultiBtn*>(m_widget.data()); }

QWidget* TMultiBtnHook::createWidget() { return new TMultiBtn(containerWidget()); }

void TMultiBtnHook::connectSignals() {
    TControlHook::connectSignals();
    setLinked(multiButton(), &TMultiBtn::sendId2Hook, this, &TMultiBtnHook::sendClickId, true);
}

void TMultiBtnHook::setBitmap(const QString& name) {
    if (TMultiBtn* m = multiButton()) m->setImage(name);
}

void TMultiBtnHook::sendClickId(int id) {
    auto* m = new MESSAGE_ZR_MULTIBTNCLICKED(objectId());
    m->buttonId = id;
    SendMessage(m);
}

void TMultiBtnHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TMultiBtn* w = multiButton();
    if (w && message->code != MESSAGE_ZR_MB_ADDBUTTON::Code) w->settle();
    switch (message->code) {
    case MESSAGE_ZR_MB_ADDBUTTON::Code:
        if (w) {
            QString caption = toQString(static_cast<MESSAGE_ZR_MB_ADDBUTTON*>(message)->caption);
            if (caption.size() > lfbounds::kMaxCaptionChars) {
                lfbounds::logRefused("TMultiBtnHook", "ZR_MB_ADDBUTTON caption beyond 4,096 characters (cut)");
                caption.truncate(lfbounds::kMaxCaptionChars);
            }
            w->addButton(caption);
        }
        return;
    case MESSAGE_ZR_MB_SETTITLE::Code:
        if (w) {
            auto* m = static_cast<MESSAGE_ZR_MB_SETTITLE*>(message);
            QString title = toQString(m->title);
            if (title.size() > lfbounds::kMaxCaptionChars) {
                lfbounds::logRefused("TMultiBtnHook", "ZR_MB_SETTITLE title beyond 4,096 characters (cut)");
                title.truncate(lfbounds::kMaxCaptionChars);
            }
            w->setTitle(title, m->value);
        }
        return;
    case MESSAGE_ZR_MB_SETORIENTATION::Code:
        if (w) w->setOrientation(static_cast<MESSAGE_ZR_MB_SETORIENTATION*>(message)->orientation);
        return;
    case MESSAGE_ZR_MB_SETHLINE::Code:
        if (w) w->setShowLine(static_cast<MESSAGE_ZR_MB_SETHLINE*>(message)->line);
        return;
    case MESSAGE_ZR_MB_SETFONTS::Code:
        if (w) {
            auto* m = static_cast<MESSAGE_ZR_MB_SETFONTS*>(message);
            w->setFonts(toQString(m->family1), m->size1, toQString(m->family2), m->size2);
        }
        return;
    default:
        TControlHook::ExecMessage(message);
    }
}
