#include "remote/entry/gethook.h"

#include "lib_base/logging.h"
#include "lib_base/qtext.h"
#include "lib_base/stringz.h"
#include "lib_comm/scrambler.h"
#include "remote/app/tapplication.h"
#include "remote/entry/tget.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_event.h"
#include "remote/windows/alignlayout.h"
#include "remote/session/terminal_hook.h"

namespace {

bool zud12() {
    TApplication* app = application();
    return app && app->currentProgram() == QLatin1String("ZUD_12");
}

// The field scrambler over a value's text, in the sending (`toServer`) or receiving direction.
tString scrambled(const char* text, bool toServer) {
    tString out;
    scrambleFieldValue(tString(text ? text : ""), out, !toServer, false);
    return out;
}

}  // namespace

TGetHook::TGetHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    m_value.setMaxLength(kGetValueLength);
}

TGetHook::~TGetHook() {
    if (TGet* f = m_field.data()) f->bindValue(nullptr);
}

QWidget* TGetHook::createWidget() {
    QWidget* parent = containerWidget();
    TGet* f = nullptr;
    QWidget* made = nullptr;
    if (zud12()) {
        auto* container = new TGetContainer(parent);
        m_getContainer = container;
        f = new TGet(&m_value, container);
        f->installEventFilter(this);
        container->installEventFilter(f);
        if (parent && parent->isVisible()) container->show();
        made = container;
    } else {
        f = new TGet(&m_value, parent);
        made = f;
    }
    m_field = f;
    TTerminalMessageHook* session = terminalHook();
    f->setFieldSettings(session ? &session->dateSettings() : nullptr);
    return made;
}

void TGetHook::connectSignals() {
    TControlHook::connectSignals();
    TGet* f = m_field.data();
    if (!f) return;
    connect(f, &TCustomGet::onNeedUpdateServerValue, this, &TGetHook::doUpdateServerValue, Qt::UniqueConnection);
    connect(f, &TCustomGet::onF3pressed, this, &TGetHook::doF3, Qt::UniqueConnection);
    connect(this, &TObjectHook::onSetBounds, this, &TGetHook::doOnSetBounds, Qt::UniqueConnection);
}

bool TGetHook::event(QEvent* e) {
    if (e->type() == TSendMessageReturnEvent::kType) {
        TSendMessage* m = static_cast<TSendMessageReturnEvent*>(e)->message();
        if (m && m->code == MESSAGE_ZR_F3PRESSED::Code) m_f3Busy = false;
    }
    return TControlHook::event(e);
}

void TGetHook::ExecMessage(TReceiveMessage* message) {
    TGet* f = m_field.data();
    switch (message->code) {
    case MESSAGE_ZR_GETCONVKEYS::Code:
        zrprintf("TODO: void TCustomGet::addConvKeys( const QString & key, const QString & subStr )\n");
        return;
    case MESSAGE_ZR_GETINSERT::Code:
        if (f && !f->isReadOnly()) {
            f->getSys().Clear();
            f->refreshText(false);
            int home = 0;
            f->getSys().GetHomePos(home);
            f->setCursorPosition(home);
            const tString& text = static_cast<MESSAGE_ZR_GETINSERT*>(message)->text;
            f->insertText(QByteArray(text.c_str(), text.Length()));
        }
        if (f) f->setStateBit(TCustomGet::SkipFocusSelect, true);
        return;
    case MESSAGE_ZR_GETLCALENDARIOPCP::Code:
        if (f) f->getSys().SetPassword(static_cast<MESSAGE_ZR_GETLCALENDARIOPCP*>(message)->calendarOption);
        return;
    case MESSAGE_ZR_GETSELECTALL::Code:
        if (f) f->selectWholeText();
        return;
    case MESSAGE_ZR_HASF3::Code:
        if (f) {
            f->setStateBit(TCustomGet::HasF3, static_cast<MESSAGE_ZR_HASF3*>(message)->hasF3);
            f->updateButton();
        }
        return;
    case MESSAGE_ZR_HASSRVBTNCLICK::Code: zrprintf("TODO: void TCustomGet::hasBtnClick( bool val )\n"); return;
    case MESSAGE_ZR_SETALIGNMENT::Code:
        if (f) {
            const int a = static_cast<MESSAGE_ZR_SETALIGNMENT*>(message)->alignment;
            f->setAlignment(Qt::Alignment(a == 1 ? 2 : a == 2 ? 4 : 1));
        }
        return;
    case MESSAGE_ZR_SETBTNSTYLE::Code: zrprintf("TODO: void TCustomGet::setButtonStyle( zrint val )\n"); return;
    case MESSAGE_ZR_SETPASSWORD::Code:
        if (f) f->setPasswordChar(static_cast<MESSAGE_ZR_SETPASSWORD*>(message)->password ? '*' : 0);
        return;
    case MESSAGE_ZR_SETPICTURE::Code:
        if (f) f->setPictureText(toQString(static_cast<MESSAGE_ZR_SETPICTURE*>(message)->picture), false);
        return;
    case MESSAGE_ZR_SETPICTURE2::Code:
        if (f) f->setPictureText(toQString(static_cast<MESSAGE_ZR_SETPICTURE2*>(message)->picture), true);
        return;
    case MESSAGE_ZR_SETPOS::Code: zrprintf("TODO: void TCustomGet::setPos( zrint nStart, zrint nEnd )\n"); return;
    case MESSAGE_ZR_GETHASBUTTON::Code:
    case MESSAGE_ZR_GETNOBUTTON::Code: {
        if (!f || f->isReadOnly()) return;
        const bool has = message->code == MESSAGE_ZR_GETHASBUTTON::Code;
        const bool on = has ? static_cast<MESSAGE_ZR_GETHASBUTTON*>(message)->hasButton
                            : static_cast<MESSAGE_ZR_GETNOBUTTON*>(message)->noButton;
        const uint8_t bit = has ? TCustomGet::HasTypedButton : TCustomGet::NoButton;
        if (bool(f->state() & bit) == on) return;
        f->setStateBit(bit, on);
        f->updateButton();
        return;
    }
    case MESSAGE_ZR_GETALLWAYUPDATESERVER::Code: updateServerValue(); return;
    case MESSAGE_ZR_TGETSETCONTENTALIGN::Code: {
        const int a = static_cast<MESSAGE_ZR_TGETSETCONTENTALIGN*>(message)->align;
        if (f && a == -1) f->setAlignment(Qt::Alignment(1));
        else if (f && a == 0) f->setAlignment(Qt::Alignment(0x84));
        else if (f && a == 1) f->setAlignment(Qt::Alignment(2));
        return;
    }
    case MESSAGE_ZR_TGETSETPLACEHOLDERTEXT::Code:
        if (f) f->setPlaceholder(toQString(static_cast<MESSAGE_ZR_TGETSETPLACEHOLDERTEXT*>(message)->text));
        return;
    case MESSAGE_ZR_GETEXITDIR::Code: static_cast<MESSAGE_ZR_GETEXITDIR*>(message)->exitDir = 0; return;
    case MESSAGE_ZR_SETNOBORDER::Code:
        if (f) f->setFrame(false);
        return;
    default: TControlHook::ExecMessage(message); return;
    }
}

// ---- values ----

bool TGetHook::updateServerValue() {
    TGet* f = m_field.data();
    if (!f || !f->isModified()) return false;
    f->setModified(false);
    f->commitEdit();
    auto* m = new MESSAGE_ZR_UPDATEGETSERVERVALUE(objectId());
    if (f->isStarPassword() && m_value.type() == 'C') {
        m->value.setString(scrambled(m_value.asString(), true).c_str());
        SendMessage(m);
        return true;
    }
    bool blank = false;
    if (m_value.type() == 'N' && f->isBlankWhenZero()) {
        const QString t = f->textWithoutPlaceholder().trimmed();
        blank = t.isEmpty() || t == QLatin1String(".") || t == QLatin1String(",");
    }
    // A blank number travels as an empty character value; the field keeps its 0.
    if (blank) m->value.setString(static_cast<const char*>(nullptr));
    else m->value = m_value;
    SendMessage(m);
    return true;
}

void TGetHook::updateClientValue() {
    TGet* f = m_field.data();
    if (f && f->isStarPassword() && m_value.type() == 'C') m_value.setString(scrambled(m_value.asString(), false).c_str());
    if (f) f->loadValue();
}

void TGetHook::doUpdateServerValue() { updateServerValue(); }

void TGetHook::doF3() {
    if (m_f3Busy) return;
    m_f3Busy = true;
    updateServerValue();  // the server sees the typed value first
    SendMessage(new MESSAGE_ZR_F3PRESSED(objectId()));
}

// ---- appearance ----

void TGetHook::setEnabled(bool on) {
    TGet* f = m_field.data();
    if (!f) return;
    if (QWidget* c = m_getContainer.data()) c->setEnabled(on);
    f->setEnabled(on);
    f->update();
}

void TGetHook::setReadOnly(bool on) {
    if (TGet* f = m_field.data()) f->setReadOnly(on);
}

void TGetHook::setAccessibleName(const QString& name) {
    TGet* f = m_field.data();
    if (zud12() && !name.isEmpty() && f) {
        f->setObjectName(name);
        f->setAccessibleName(name);
        return;
    }
    TControlHook::setAccessibleName(name);
}

void TGetHook::setBitmap(const QString& name) {
    TGet* f = m_field.data();
    TButtonGet* b = f ? f->buttonGet() : nullptr;
    if (!b) return;
    b->setImage(name);
    // The server's image dictionary (ZR_SETIMGDICT) may name another image for the button's kind.
    TApplication* app = application();
    if (!app || app->sessionTexts().empty()) return;
    const char* key = nullptr;
    switch (b->kind()) {
    case TButtonGet::Calculator: key = "tget_f3_calc"; break;
    case TButtonGet::Calendar: key = "tget_f3_calend"; break;
    case TButtonGet::Lookup: key = "tget_f3_conpad"; break;
    default: return;
    }
    const auto& dictionary = app->sessionTexts();
    const auto it = dictionary.find(QLatin1String(key));
    if (it != dictionary.end() && !it->second.isEmpty()) b->setImage(it->second);
}

void TGetHook::setForegroundColor(const QColor& colour) {
    if (TGet* f = m_field.data()) f->setTextColor(colour);
}

void TGetHook::setCss(const QString& styleSheet) {
    TObjectHook::setCss(styleSheet);
    TGet* f = m_field.data();
    if (TButtonGet* b = f ? f->buttonGet() : nullptr) b->setStyleSheet(styleSheet);
}

bool TGetHook::setProperty(const QString&, const tVariant&) { return false; }

// ---- the "ZUD_12" container ----

void TGetHook::setAlign(int mode) {
    TGetContainer* container = m_getContainer.data();
    TGet* f = m_field.data();
    if (!zud12() || !container || !f) {
        TControlHook::setAlign(mode);
        return;
    }
    TObjectHook::setAlign(mode);
    QWidget* parent = container->parentWidget();
    if (!parent) return;
    auto* layout = qobject_cast<TAlignLayout*>(parent->layout());
    if (!layout && !parent->layout()) layout = new TAlignLayout(parent, 0);
    if (!layout) return;
    static const int kCodes[] = {TAlignLayout::AlignNone, TAlignLayout::AlignTop,  TAlignLayout::AlignBottom,
                                 TAlignLayout::AlignLeft, TAlignLayout::AlignRight, TAlignLayout::AlignClient};
    if (layout->indexOf(container) < 0) layout->addWidget(container);
    if (mode >= 0 && mode <= 5) layout->setAlign(container, kCodes[mode]);
    layout->activate();
    // Inside: the button at the right, the field filling the rest.
    TAlignLayout* inner = qobject_cast<TAlignLayout*>(container->layout());
    if (!inner) inner = container->layout() ? new TAlignLayout(container->layout(), 0) : new TAlignLayout(container, 0);
    if (TButtonGet* b = f->buttonGet()) {
        if (inner->indexOf(b) < 0) inner->addWidget(b);
        inner->setAlign(b, TAlignLayout::AlignRight);
    }
    if (inner->indexOf(f) < 0) inner->addWidget(f);
    inner->setAlign(f, TAlignLayout::AlignClient);
    inner->activate();
}

void TGetHook::doOnSetBounds(TObjectHook* hook) {
    TGetContainer* container = m_getContainer.data();
    TGet* f = m_field.data();
    QWidget* w = hook ? hook->widget() : nullptr;
    if (!zud12() || !container || !f || !w) return;
    f->setGeometry(0, 0, w->width(), w->height());
    TButtonGet* b = f->buttonGet();
    if (b) {
        b->move(f->x() + f->width(), f->y());
        if (f->width() < b->width()) b->hide();
        else if (f->isVisible()) b->show();
    }
    container->move(w->pos());
    if (b) container->resize(f->width() + b->width(), std::max(f->height(), b->height()));
    else container->resize(w->size());
}
