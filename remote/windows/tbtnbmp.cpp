#include "remote/windows/tbtnbmp.h"

#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/ensurevisible.h"
#include "remote/hooks/widget_links.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"
#include "remote/utils/accessible.h"
#include "remote/utils/guiutils.h"
#include "remote/windows/releaserepaint.h"
#include "remote/windows/buttonhook.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

namespace {

constexpr const char* kToolbarBackground = "FUNDOBOTOESTOOLBAR_MDI.BMP";
constexpr const char* kTransparentBorder = "TRANSPARENTBORDER_MDI.PNG";

bool flatTheme() { return currentThemeId() == 1; }

// The colour of the image's corners becomes transparent.
void applyHeuristicMask(QPixmap& pixmap) {
    if (!pixmap.isNull()) pixmap.setMask(pixmap.createHeuristicMask());
}

void setRoleColour(QWidget* w, QPalette::ColorRole role, const QBrush& brush) {
    QPalette p = w->palette();
    p.setBrush(role, brush);  // in every colour group
    w->setPalette(p);
}

}  // namespace

TBtnBmp::TBtnBmp(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    setDefault(false);
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    const QPixmap texture = parent ? parent->palette().window().texture() : QPixmap();
    if (texture.isNull()) {
        setRoleColour(this, backgroundRole(), QBrush(Qt::white));
    } else {
        setAttribute(Qt::WA_NoSystemBackground);
        m_texture = texture;
        if (flatTheme()) setRoleColour(this, backgroundRole(), QBrush(texture));
    }
    if (flatTheme()) setMouseTracking(true);
}

bool TBtnBmp::onToolbarPanel() const {
    const QWidget* parent = parentWidget();
    return dynamic_cast<const TDockedBarLink*>(parent) != nullptr;
}

bool TBtnBmp::paintsToolbarLook() const { return onToolbarPanel() && (flatTheme() || !isWindowsStyle(this)); }

void TBtnBmp::setImage(const QString& name) {
    if (name.isEmpty()) return;
    if (!m_image.isNull()) m_image = m_image.copy(0, 0, 1, 1);
    TImageRepository* images = imageRepository();
    if (!images || !images->loadPixmap(&m_image, name)) return;  // the previous icon stays
    applyHeuristicMask(m_image);
    if (paintsToolbarLook()) {
        m_silhouette = QPixmap::fromImage(m_image.createHeuristicMask().toImage());
        applyHeuristicMask(m_silhouette);
        if (!(m_flags & HasBackground)) {
            setIcon(m_image);
        } else {
            QPixmap background;
            if (images->loadPixmap(&background, m_backgroundName)) {
                // The image on the background's centre (centred a little higher outside the
                // Windows styles); the button paints the composition itself.
                QPixmap composed(background.size());
                composed.fill(Qt::transparent);
                QRect r(QPoint(0, 0), m_image.size());
                if (!isWindowsStyle(this)) r.setHeight(r.height() + 6);
                r.moveCenter(composed.rect().center());
                {
                    QPainter painter(&composed);
                    painter.drawPixmap(0, 0, background);
                    painter.drawPixmap(r.topLeft(), m_image);
                }
                m_image = composed;
                applyHeuristicMask(m_image);
            }
        }
    } else {
        setIcon(m_image);
    }
    if (flatTheme()) setIcon(m_image);
    setIconSize(m_image.size());
    placeImage();
    update();
}

void TBtnBmp::setBackgroundImage(const QString& name) {
    if (height() <= 28) return;
    m_flags |= HasBackground;
    m_backgroundName = name;
    setFont(QFont(QStringLiteral("Arial"), 7));
}

void TBtnBmp::placeImage() {
    QRect r(QPoint(0, 0), m_image.size());
    r.moveCenter(rect().center());
    m_imageX = r.left();
}

bool TBtnBmp::event(QEvent* e) {
    if (e->type() == QEvent::Shortcut) {
        // A shortcut clicks without pressing the button visually.
        emit clicked(false);
        repaint();
        return true;
    }
    handleReleaseRepaintingLater(this, e, [&] { return QPushButton::event(e); });
    // Mouse events go on to the parent as well.
    return false;
}

void TBtnBmp::mouseMoveEvent(QMouseEvent* e) {
    if (m_flags & Hovered) return;
    m_flags |= Hovered;
    QPushButton::mouseMoveEvent(e);
    update();
    m_hoverTimer = startTimer(50);
}

void TBtnBmp::timerEvent(QTimerEvent* e) {
    if (e->timerId() != m_hoverTimer) {
        QPushButton::timerEvent(e);
        return;
    }
    if (rect().contains(mapFromGlobal(QCursor::pos()))) return;
    m_flags &= ~Hovered;
    killTimer(m_hoverTimer);
    m_hoverTimer = 0;
    update();
}

void TBtnBmp::resizeEvent(QResizeEvent* e) {
    QPushButton::resizeEvent(e);
    placeImage();
}

void TBtnBmp::paintEvent(QPaintEvent* e) {
    if (paintsToolbarLook()) {
        QPainter painter(this);
        painter.drawPixmap(m_imageX, 2, isEnabled() ? m_image : m_silhouette);
        QRect r(QPoint(0, 2), QPoint(width() - 2, height() - 3));
        QColor caption = Qt::white;
        if (r.contains(mapFromGlobal(QCursor::pos()))) {
            painter.setPen(Qt::white);
            painter.drawRoundedRect(r, 25, 25, Qt::RelativeSize);
            caption = Qt::yellow;
        }
        r.adjust(0, 0, 0, -2);
        painter.setPen(caption);
        painter.drawText(r, 0x0844, text());
        return;
    }
    if (!m_texture.isNull() && m_backgroundName.isEmpty()) {
        QPainter painter(this);
        painter.drawPixmap(QPoint(0, 0), m_texture, rect());
    }
    QPushButton::paintEvent(e);
}

// ---- the hook ----

TBtnbmpHook::TBtnbmpHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TControlHook(id, window, session) {
    setTakesFocus(false);
}

TBtnBmp* TBtnbmpHook::button() const { return qobject_cast<TBtnBmp*>(m_widget.data()); }

QWidget* TBtnbmpHook::createWidget() {
    auto* b = new TBtnBmp(containerWidget());
    setLinked(b, &QAbstractButton::clicked, this, &TObjectHook::click, true);
    return b;
}

void TBtnbmpHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    switch (message->code) {
    case MESSAGE_ZR_BUTTONSETPOPUPMENU::Code: {
        auto* m = static_cast<MESSAGE_ZR_BUTTONSETPOPUPMENU*>(message);
        setPopupMenu(m->menuId, m->mode, m->flag);
        return;
    }
    case MESSAGE_ZR_TBTNBMPSETNOTEXT::Code:
        m_hookFlags = static_cast<MESSAGE_ZR_TBTNBMPSETNOTEXT*>(message)->noText ? (m_hookFlags | CaptionAllowed)
                                                                                 : (m_hookFlags & ~CaptionAllowed);
        return;
    default:
        TControlHook::ExecMessage(message);
    }
}

void TBtnbmpHook::setPopupMenu(uint16_t menuId, int position, bool translucent) {
    if (TBtnBmp* b = button()) setButtonPopupMenu(*this, b, menuId, position, translucent, false);
}

void TBtnbmpHook::click() {
    if (m_clipboardAction == NoAction) TObjectHook::click();
}

void TBtnbmpHook::setDflAction(const QString& name) {
    if (name == QLatin1String("COPY")) m_clipboardAction = Copy;
    else if (name == QLatin1String("CUT")) m_clipboardAction = Cut;
    else if (name == QLatin1String("PASTE")) m_clipboardAction = Paste;
    // One link whatever the number of calls: a second one would paste twice per click.
    if (m_clipboardAction != NoAction)
        setLinked(button(), &QAbstractButton::clicked, this, &TBtnbmpHook::doClipboardAction, true);
}

void TBtnbmpHook::doClipboardAction() {
    QWidget* focus = QApplication::focusWidget();
    auto* field = dynamic_cast<TClipboardFieldLink*>(focus);
    if (!field) return;
    switch (m_clipboardAction) {
    case Copy:
        field->copyToClipboard();
        break;
    case Cut:
        field->cutToClipboard();
        break;
    case Paste:
        field->pasteFromClipboard();
        break;
    default:
        break;
    }
}

void TBtnbmpHook::setText(const QString& text) {
    TBtnBmp* b = button();
    if (!b) return;
    if (isWindowsStyle(b)) {
        if (isToolbarItem() && currentThemeId() != 1) return;
        b->setText(text);
    } else if (m_hookFlags & CaptionAllowed) {
        b->setText(text);
    }
}

void TBtnbmpHook::setBitmap(const QString& name) {
    TBtnBmp* b = button();
    if (!b) return;
    if (!isWindowsStyle(b) && name == QLatin1String(kToolbarBackground)) {
        b->setBackgroundImage(QLatin1String(kTransparentBorder));
        return;
    }
    TApplication* app = application();
    if (isToolbarItem() && app && app->interfaceMode() == QLatin1String("MDI") &&
        name == QLatin1String(kToolbarBackground)) {
        b->setBackgroundImage(name);
        return;
    }
    b->setImage(name);
}

// ---- accessibility ----

namespace {

class TAccessibleBtnBmp : public QAccessibleWidget {
public:
    explicit TAccessibleBtnBmp(QWidget* widget) : QAccessibleWidget(widget, QAccessible::PushButton) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return widget()->objectName();
        return QAccessibleWidget::text(t);
    }
    QRect rect() const override {
        // An enclosing scroll box brings the button into view first.
        TScrollBoxEnsureVisibleEvent event(widget());
        QCoreApplication::sendEvent(widget(), &event);
        return QAccessibleWidget::rect();
    }
};

QAccessibleInterface* makeBtnBmp(QWidget* w, const QString&) { return new TAccessibleBtnBmp(w); }

}  // namespace

void registerBtnBmpAccessible() { registerAccessible(QStringLiteral("TBtnBmp"), makeBtnBmp); }
