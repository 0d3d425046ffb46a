#include "remote/controls/msgbar.h"

#include "lib_base/bounds.h"
#include "remote/app/imagerepository.h"
#include "remote/app/styles.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/componentfactory.h"
#include "lib_base/qtext.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QCoreApplication>
#include <QLayout>
#include <QMouseEvent>
#include <QPalette>

#include <utility>

namespace {

// The panes take the button colour of the moment as their background in every colour group.
void buttonBackground(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::All, w->backgroundRole(), p.color(QPalette::Button));
    w->setPalette(p);
}

QString promptSheet() {
    TApplication* app = application();
    const QString mode = app ? app->interfaceMode() : QString();
    return mode == QLatin1String("mdi") || mode == QLatin1String("MDI") ? QStringLiteral(" color:rgb( 116, 116, 116 ); ")
                                                                          : QStringLiteral(" color:rgb( 0, 0, 0 ); ");
}

// The style of the bars with an icon: one for the process, owned by the application so that it
// outlives every bar.
QStyle* iconBarStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new TPlastiqueStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

TMsgItem::TMsgItem(QWidget* parent) : QLabel(parent) {
    buttonBackground(this);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(promptSheet());
    if (parent && parent->height() > TMsgBar::Height) {
        setFrameShape(QFrame::StyledPanel);
        setFrameShadow(QFrame::Plain);
        setFixedHeight(parent->height() - 5);
    } else {
        setMaximumHeight(20);
    }
}

void TMsgItem::mousePressEvent(QMouseEvent* e) {
    QLabel::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) emit clicked();
}

TMsgBar::TMsgBar(QWidget* parent) : QStatusBar(parent) {
    setFixedHeight(Height);
    buttonBackground(this);
    setFont(QFont(QStringLiteral("Helvetica"), 8));
    setAutoFillBackground(true);
    m_message = new TMsgItem(this);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    addPermanentWidget(m_message, 1500);
}

void TMsgBar::setPrompt(const QString& text) {
    settle();
    m_message->setStyleSheet(promptSheet());
    m_message->setText(text.isEmpty() ? m_defaultPrompt : text);
}

void TMsgBar::addItem(QWidget* item) {
    // The bar lays every pane out again (and marks each one's place to be painted) at each pane
    // placed: thousands made each pane cost more than the one before. While the bar shows, the
    // panes wait and are placed together once the server pauses.
    if (m_items.size() >= MaxItems) {
        if (!m_itemsRefused) lfbounds::logRefused("TMsgBar", "placing panes beyond 100");
        m_itemsRefused = true;
        return;
    }
    m_items.append(item);
    if (!isVisible()) {
        place(item);
        return;
    }
    if (m_settle.holdStarts()) setUpdatesEnabled(false);
    m_waiting.append(item);
    m_settle.noteAdd();
}

void TMsgBar::place(QWidget* item) {
    // The newest item stands right of the message, the first one at the right end. (The status bar
    // lists a widget added twice twice, so each pane is added once, at its place.)
    insertPermanentWidget(messageIndex() + 1, item, 0);
}

void TMsgBar::settle() {
    if (!m_settle.release()) return;
    const QList<QPointer<QWidget>> waiting = std::exchange(m_waiting, {});
    for (const QPointer<QWidget>& item : waiting)
        if (item) place(item);
    setUpdatesEnabled(true);
    update();
}

void TMsgBar::hideEvent(QHideEvent* e) {
    settle();
    QStatusBar::hideEvent(e);
}

void TMsgBar::setIcon(const QString& name) {
    settle();
    setStyle(iconBarStyle());
    setSizeGripEnabled(false);
    if (!m_icon) m_icon = new QLabel(this);
    TImageRepository* images = imageRepository();
    QPixmap image;
    if (!images || !images->loadPixmap(&image, name) || image.isNull()) return;
    m_icon->setPixmap(image);
    m_icon->setAlignment(Qt::AlignLeft);
    // The icon goes left of the message, once.
    if (!m_iconAdded) insertPermanentWidget(messageIndex(), m_icon, image.width());
    m_iconAdded = true;
    setFixedHeight(image.height() + 2);
    m_message->setFixedHeight(image.height() - 3);
}

// ---- hooks ----

TMessageBarHook::TMessageBarHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    setTakesFocus(false);
}

TMsgBar* TMessageBarHook::bar() const { return qobject_cast<TMsgBar*>(m_widget.data()); }

QWidget* TMessageBarHook::createWidget() {
    auto* b = new TMsgBar(containerWidget());
    if (TObjectHook* parent = objectParentHook()) {
        if (QLayout* layout = parent->alignLayout()) {
            if (layout->indexOf(b) < 0) layout->addWidget(b);
            layout->setAlignment(b, Qt::AlignBottom);
            layout->activate();
        }
        parent->setClientOffsetWidget(b);
    }
    return b;
}

void TMessageBarHook::setBitmap(const QString& name) {
    if (TMsgBar* b = bar()) b->setIcon(name);
}

void TMessageBarHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TMsgBar* b = bar();
    if (b) b->settle();
    switch (message->code) {
    case MESSAGE_ZR_SETMESSAGEBARCLOCK::Code:
        writeLocalLog(QStringLiteral("TODO: void TMessageBarHook:: ExecMessage( MESSAGE_ZR_SETMESSAGEBARCLOCK * msg )"),
                      true);
        return;
    case MESSAGE_ZR_SETMESSAGEBARPROMPT::Code:
        if (b) b->setPrompt(toQString(static_cast<MESSAGE_ZR_SETMESSAGEBARPROMPT*>(message)->text));
        return;
    case MESSAGE_ZR_SETMESSAGEBARPROMPTDEF::Code:
        if (b) b->setDefaultPrompt(toQString(static_cast<MESSAGE_ZR_SETMESSAGEBARPROMPTDEF*>(message)->defaultText));
        return;
    default: TControlHook::ExecMessage(message);
    }
}

TMessageBarItemHook::TMessageBarItemHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    setTakesFocus(false);
}

TMsgItem* TMessageBarItemHook::item() const { return qobject_cast<TMsgItem*>(m_widget.data()); }

QWidget* TMessageBarItemHook::createWidget() {
    QWidget* container = containerWidget();
    auto* item = new TMsgItem(container);
    if (auto* b = qobject_cast<TMsgBar*>(container)) b->addItem(item);
    return item;
}

void TMessageBarItemHook::setBitmap(const QString& name) {
    TMsgItem* i = item();
    TImageRepository* images = imageRepository();
    QPixmap image;
    if (!i || !images || !images->loadPixmap(&image, name) || image.isNull()) return;
    i->setPixmap(image);
    i->setMargin(0);
}

void TMessageBarItemHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    TMsgItem* i = item();
    switch (message->code) {
    case MESSAGE_ZR_SETMESSAGEBARPROMPT::Code:
        if (i) i->setText(toQString(static_cast<MESSAGE_ZR_SETMESSAGEBARPROMPT*>(message)->text));
        return;
    case MESSAGE_ZR_SETMESSAGEBARSIZE::Code:
        if (i)
            i->setMinimumWidth(lfbounds::extent(static_cast<MESSAGE_ZR_SETMESSAGEBARSIZE*>(message)->width,
                                                "TMessageBarItemHook", "ZR_SETMESSAGEBARSIZE width"));
        return;
    default: TControlHook::ExecMessage(message);
    }
}

void registerMessageBarHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEMESSAGEBAR::Code, hookCreator<TMessageBarHook>());
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEMESSAGEBARITEM::Code, hookCreator<TMessageBarItemHook>());
}
