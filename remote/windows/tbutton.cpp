#include "remote/windows/tbutton.h"

#include "lib_base/clientutils.h"
#include "remote/app/imagerepository.h"
#include "remote/app/styles.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/hookevents.h"
#include "remote/utils/guiutils.h"
#include "remote/windows/releaserepaint.h"
#include "remote/windows/tdialog.h"

#include <QFrame>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QStyleFactory>

namespace {

bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    setDefault(false);
    setCursor(Qt::PointingHandCursor);
}

struct TButton::Extra {
    std::unique_ptr<QPixmap> image;
    QPointer<TShortcutList> shortcutList;
    QShortcut* primary = nullptr;
    QShortcut* second = nullptr;
};

TButton::~TButton() = default;

TButton::Extra& TButton::extra() {
    if (!m_extra) m_extra = std::make_unique<Extra>();
    return *m_extra;
}

const QPixmap* TButton::image() const { return m_extra ? m_extra->image.get() : nullptr; }
QShortcut* TButton::primaryShortcut() const { return m_extra ? m_extra->primary : nullptr; }
QShortcut* TButton::secondShortcut() const { return m_extra ? m_extra->second : nullptr; }

void TButton::setReadOnly(bool on) {
    m_flags = on ? (m_flags | FlagReadOnly) : (m_flags & ~FlagReadOnly);
}

void TButton::setImage(const QString& name, bool themed) {
    if (m_flags & FlagColoured) return;
    std::unique_ptr<QPixmap>& image = extra().image;
    if (!image) image = std::make_unique<QPixmap>();
    if (TImageRepository* images = imageRepository())
        themed ? images->loadThemedPixmap(image.get(), name) : images->loadPixmap(image.get(), name);
}

QSize TButton::pixmapSize() const {
    const QPixmap* p = image();
    return p && !p->isNull() ? p->size() : QSize(0, 0);
}

void TButton::setButtonColor(const QColor& colour, bool background) {
    if (!(m_flags & FlagColoured)) {
        setBackgroundRole(QPalette::Button);
        if (isAppThemed() && currentThemeId() != 1) setStyle(new TWindowsBaseStyle());
        setFlat(false);
    }
    m_flags |= FlagColoured;
    QPalette p = palette();
    p.setColor(background ? backgroundRole() : foregroundRole(), colour);
    setPalette(p);
}

bool TButton::event(QEvent* e) {
    if (forwardHookEvent(this, e)) return true;
    if (m_flags & FlagReadOnly) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
            return true;
        default:
            break;
        }
    }
    if (e->type() == QEvent::Hide) {
        removeShortcuts();
    } else if (e->type() == QEvent::Show) {
        TApplication* app = application();
        if (!(app && app->currentProgram() == QLatin1String("PRAVO"))) installShortcuts();
    }
    return handleReleaseRepaintingLater(this, e, [&] { return QPushButton::event(e); });
}

void TButton::keyPressEvent(QKeyEvent* e) {
    if (isEnterKey(e->key())) {
        if (!e->isAutoRepeat()) {
            setDown(true);
            emit pressed();
        }
        return;
    }
    QPushButton::keyPressEvent(e);
}

void TButton::keyReleaseEvent(QKeyEvent* e) {
    if (isEnterKey(e->key())) {
        if (isDown() && !e->isAutoRepeat()) {
            setDown(false);
            emit released();
            emit clicked(false);
        }
        return;
    }
    QPushButton::keyReleaseEvent(e);
}

void TButton::focusInEvent(QFocusEvent* e) {
    QPushButton::focusInEvent(e);
    if (e->reason() <= Qt::BacktabFocusReason) emit onFocusChanged(true, TFocusEventReason(e->reason()));
}

void TButton::focusOutEvent(QFocusEvent* e) {
    QPushButton::focusOutEvent(e);
    if (e->reason() <= Qt::BacktabFocusReason || e->reason() == Qt::OtherFocusReason)
        emit onFocusChanged(false, TFocusEventReason(e->reason()));
    update();
}

void TButton::paintEvent(QPaintEvent* e) {
    if (isWindowsStyle(this) && !hasStyleSheet(this) && !(m_flags & FlagColoured) && image() && !image()->isNull()) {
        QPainter painter(this);
        paintImage(painter);
        return;
    }
    QPushButton::paintEvent(e);
}

void TButton::paintImage(QPainter& painter) {
    QRect r(0, 0, width(), height());
    painter.fillRect(r, palette().color(QPalette::Window));
    r.adjust(0, 0, -1, -1);
    if (isDown()) {
        r.translate(1, 1);
        if (!hasFocus()) painter.fillRect(r, QBrush(palette().color(QPalette::WindowText)));
    }
    painter.drawPixmap(r, *image());
    if (hasFocus()) {
        painter.drawRoundedRect(r.adjusted(0, 0, 1, 1), 25, 25, Qt::RelativeSize);
    } else if (!isEnabled()) {
        QPen pen = painter.pen();
        painter.setPen(Qt::white);
        for (int x = 0; x <= r.width(); ++x)
            for (int y = 0; y <= r.height(); ++y)
                if ((x + y) % 2 == 0) painter.drawPoint(x, y);
        painter.setPen(pen);
    }
    if (!text().isEmpty()) {
        QPen pen = painter.pen();
        QPen white = pen;
        white.setColor(Qt::white);
        painter.setPen(white);
        painter.drawText(r, 0x0884, text());
        painter.setPen(pen);
    }
}

void TButton::installShortcuts() {
    if (m_mnemonic.isNull()) {
        const QString caption = text();
        const int amp = caption.indexOf(QLatin1Char('&'));
        if (amp < 0 || amp + 1 >= caption.size()) return;
        m_mnemonic = caption.at(amp + 1).toUpper();
    }
    if (!m_extra || !m_extra->shortcutList) {
        TDialog* dialog = nullptr;
        for (QWidget* w = parentWidget(); w && !dialog; w = w->parentWidget()) dialog = qobject_cast<TDialog*>(w);
        if (!dialog) return;
        extra().shortcutList = dialog->shortcutOwner();
    }
    Extra& x = *m_extra;
    if (x.primary || x.second) return;  // already installed (shown twice without a hide)
    const int c = m_mnemonic.unicode() < 256 ? m_mnemonic.unicode() : 0;
    auto make = [this, &x](const QKeySequence& key, bool ambiguous) {
        auto* s = new QShortcut(key, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, &QAbstractButton::animateClick);
        if (ambiguous) connect(s, &QShortcut::activatedAmbiguously, this, &QAbstractButton::animateClick);
        x.shortcutList->shortcuts.append(s);
        return s;
    };
    if (c == 13) {
        x.primary = make(QKeySequence(Qt::Key_Enter), false);
        x.second = make(QKeySequence(Qt::Key_Return), true);
    } else if (c == 8 || c == 9 || c == 27 || c == 127) {
        const int key = c == 8 ? Qt::Key_Backspace : c == 9 ? Qt::Key_Tab : c == 27 ? Qt::Key_Escape : Qt::Key_Delete;
        x.second = make(QKeySequence(key), true);
    } else if (c >= 1 && c <= 31) {
        x.second = make(QKeySequence(Qt::CTRL | Qt::Key(c + 0x40)), true);
    } else if (c > 31) {
        x.primary = make(QKeySequence(Qt::Key(c)), false);
    } else {
        x.primary = make(QKeySequence(), false);
    }
}

void TButton::removeShortcuts() {
    if (m_mnemonic.isNull() || !m_extra || !m_extra->shortcutList) return;
    for (QShortcut** s : {&m_extra->primary, &m_extra->second}) {
        if (!*s) continue;
        m_extra->shortcutList->shortcuts.removeAll(*s);
        delete *s;
        *s = nullptr;
    }
}

TBrowseButton::TBrowseButton(QWidget* parent) : TButton(parent) { setFocusPolicy(Qt::NoFocus); }

void attachButtonMenu(QPushButton* button, QWidget* menuWidget, int position, bool translucent, bool topFrame) {
    auto* menu = qobject_cast<QMenu*>(menuWidget);
    if (!menu) {
        button->setMenu(nullptr);
        return;
    }
    QFrame* frame = nullptr;
    if (topFrame) {
        frame = new QFrame(menu);
        menu->setProperty("topFrame", QVariant::fromValue<QObject*>(frame));
        frame->setObjectName(QStringLiteral("topFrame"));
        frame->setFixedSize(button->width() - 2, 4);
    }
    button->setMenu(menu);
    if (position < 2) {
        if (frame) frame->move(1, 0);
    } else if (position == 2) {
        button->setLayoutDirection(Qt::RightToLeft);
        if (frame) frame->move(menu->sizeHint().width() - button->width() - 4, 0);
    }
    if (translucent) {
        menu->setAttribute(Qt::WA_TranslucentBackground);
        menu->setWindowFlags(menu->windowFlags() | Qt::WindowFlags(0x0A00));
    }
}
