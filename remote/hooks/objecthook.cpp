#include "remote/hooks/objecthook.h"
#include "remote/app/builtinfonts.h"
#include "remote/hooks/hookevents.h"

#include "lib_base/appseam.h"
#include "lib_base/bounds.h"
#include "lib_base/buildvariant.h"
#include "lib_base/cformat.h"
#include "lib_base/inkey.h"
#include "lib_base/qtext.h"
#include "platform/serverpath.h"
#include "remote/app/imagerepository.h"
#include "remote/app/styles.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/hotkeys.h"
#include "remote/hooks/sessionstate.h"
#include "remote/hooks/widget_links.h"
#include "remote/messages/all_messages.h"
#include "remote/messages/message_codes.h"
#include "remote/messages/message_event.h"
#include "remote/session/connection.h"
#include "remote/session/terminal_hook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QCursor>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPixmap>
#include <QVBoxLayout>
#include <QWidget>

#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

// ---- per-session state ----

TSessionHookState* TSessionHookState::of(TMessageHook* session) {
    if (!session) return nullptr;
    static const char* const kName = "lf_session_hook_state";
    for (QObject* child : session->children())
        if (child->objectName() == QLatin1String(kName)) return static_cast<TSessionHookState*>(child);
    auto* state = new TSessionHookState(session);
    state->setObjectName(QLatin1String(kName));
    return state;
}

namespace {

TObjectHook::AlignLayoutMaker& alignLayoutMaker() {
    static TObjectHook::AlignLayoutMaker maker;
    return maker;
}

QString text8(const tString& text) { return toQString(text); }

// The styles of ZR_SETSTYLE2, one instance per number for the whole process (a widget does not own
// its style; the instances live as long as the application).
QStyle* styleForNumber(int number) {
    static std::map<int, QPointer<QStyle>> styles;
    QPointer<QStyle>& style = styles[number];
    if (!style) {
        switch (number) {
        case 1: style = new TBaseStyle<TQWindowsStyle>(); break;
        case 2: style = new TBaseStyle<TQWindowsXPStyle>(); break;
        case 3: style = new TQMotifStyle(); break;
        case 4: style = new TQCDEStyle(); break;
        case 5: style = new TPlastiqueStyle(); break;
        case 6: style = new TBaseStyle<TQCleanlooksStyle>(); break;
        case 7: style = new TBaseStyle<TQWindowsVistaStyle>(); break;
        default: return nullptr;
        }
        style->setParent(qApp);
    }
    return style.data();
}

// The sample ZR_SETFONT measures for the average character width (82 characters).
const QString& fontSample() {
    static const QString sample = QString::fromUtf8(
        "abcdefghijklmnopqrstuvxwyzABCDEFGHIJKLMNOPQRSTUVXWYZ0123456789_?!@#$%\xC2\xA8&*()+[]{}<>;");
    return sample;
}

} // namespace

// ---- construction ----

TObjectHook::TObjectHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TMessageHook(id, static_cast<TMessageHook*>(parentHook)) {
    d.session = session;
    d.parentHook = parentHook;
    if (session) setConnection(session->connection());
    if (!parentHook && session) {
        setParent(session);
        session->registerChildHook(this);
    }
}

// ---- object -> hook links ----

namespace {
struct ObjectLinks {
    std::mutex lock;
    std::unordered_multimap<const QObject*, TObjectHook*> hooks;
};
ObjectLinks& objectLinks() {
    static ObjectLinks links;
    return links;
}
void unlinkObject(const QObject* object, TObjectHook* hook) {
    if (!object) return;
    ObjectLinks& l = objectLinks();
    auto [from, to] = l.hooks.equal_range(object);
    for (auto it = from; it != to; ++it)
        if (it->second == hook) {
            l.hooks.erase(it);
            return;
        }
}
} // namespace

void TObjectHook::linkObject() {
    // object() is what the search compares, whatever the subclass keeps: it is linked as it stands
    // after every setWidget (the only way a hook takes a new object).
    const QObject* now = object();
    if (now == m_linkedObject) return;
    ObjectLinks& l = objectLinks();
    std::lock_guard<std::mutex> guard(l.lock);
    unlinkObject(m_linkedObject, this);
    m_linkedObject = now;
    if (now) l.hooks.emplace(now, this);
}

TObjectHook::~TObjectHook() {
    if (m_linkedObject) {
        std::lock_guard<std::mutex> guard(objectLinks().lock);
        unlinkObject(m_linkedObject, this);
    }
    if (!d.parentHook)
        if (TTerminalMessageHook* session = d.session.data()) session->unregisterChildHook(this);
    d.object.clear();
    delete m_label.data();
}

TTerminalMessageHook* TObjectHook::terminalHook() const { return d.session.data(); }

namespace {

// The object's private data (what its d pointer names), for the prefetch hints.
struct ObjectPrivate : QObject {
    static const void* of(const QObject* object) { return (object->*&ObjectPrivate::d_ptr).data(); }
};

} // namespace

void TObjectHook::setWidget(QObject* object) {
    d.object = object;
    // What a property message reads of the object first: the object, its private data and, for a
    // widget, the widget's own data (attributes, flags, geometry).
    clearPrefetchHints();
    if (object) {
        addPrefetchHint(object);
        addPrefetchHint(ObjectPrivate::of(object));
        if (object->isWidgetType()) addPrefetchHint(&static_cast<const QWidget*>(object)->geometry());
    }
    if (object) {
        connectSignals();
        // A widget that passes its hooks' events on itself reaches this hook through the link
        // below, as long as that link names it.
        if (!(forwardsHookEvents(object) && this->object() == object)) object->installEventFilter(this);
    }
    linkObject();
}

bool forwardsHookEvents(const QObject* object) {
    return object && object->metaObject()->indexOfClassInfo("lfHookEvents") >= 0;
}

bool forwardHookEvent(QObject* object, QEvent* event) {
    // Every event, as a filter sees every event (a hook class may watch more than the base does).
    // Called outside the lock: a filter may send messages, make or free hooks. The first hook is
    // called right away (nothing runs in between, and hooks live on this thread); any further one
    // is guarded, as the filters before it may free it. (A guard on every hook would cost each
    // button a block of its own.)
    TObjectHook* first = nullptr;
    std::vector<QPointer<TObjectHook>> more;
    {
        ObjectLinks& l = objectLinks();
        std::lock_guard<std::mutex> guard(l.lock);
        auto [from, to] = l.hooks.equal_range(object);
        for (auto it = from; it != to; ++it) {
            if (!first) first = it->second;
            else more.emplace_back(it->second);
        }
    }
    if (!first) return false;
    if (first->eventFilter(object, event)) return true;
    for (const QPointer<TObjectHook>& hook : more)
        if (hook && hook->eventFilter(object, event)) return true;
    return false;
}

// ---- conversions ----

QColor TObjectHook::protocolColorToQColor(uint32_t colour) {
    const int alpha = colour < 0x1000000u ? 255 : static_cast<int>(colour >> 24);
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF), alpha);
}

uint32_t TObjectHook::colorToProtocolColor(const QColor& colour) {
    return uint32_t(colour.blue()) << 16 | uint32_t(colour.green()) << 8 | uint32_t(colour.red());
}

QColor TObjectHook::resolveColor(uint32_t colour, const QWidget* widget, bool background) {
    if (colour == DefaultColor || colour == WindowColor) {
        const QWidget* parent = widget ? widget->parentWidget() : nullptr;
        if (!parent) return QColor();
        if (colour == WindowColor) return parent->palette().color(QPalette::Base);
        return parent->palette().color(background ? QPalette::Window : QPalette::WindowText);
    }
    return protocolColorToQColor(colour);
}

bool TObjectHook::protocolFont(const QString& family, int size, int width, bool bold, bool italic, bool underline,
                               QFont& font) {
    if (size == 0) return false;
    const int pixels = lfbounds::clampTo(size > 0 ? int64_t(size) * 72 / 90 : -int64_t(size), 0, lfbounds::kMaxFontPixels);
    if (pixels <= 0) return false;
    font = serverFamilyFont(family, "TObjectHook", "ZR_SETFONT family");
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    font.setPixelSize(pixels);
    font.setFixedPitch(true);
    font.setUnderline(underline);
    if (width != 0) {
        const int measured = QFontMetrics(font).horizontalAdvance(fontSample()) * 11 / 12;
        const float average = static_cast<float>(measured) / 82.0f;
        if (average > 0.0f) {
            const int stretch = static_cast<int>(static_cast<float>(width) / average * 100.0f);
            // Qt takes stretch factors of 1 to 4000.
            if (stretch > 0) font.setStretch(stretch > 4000 ? 4000 : stretch);
        }
    }
    return true;
}

int TObjectHook::cursorShapeForName(const QString& name) {
    static const std::map<QString, int> shapes = {
        {QStringLiteral("DEFAULT"), Qt::ArrowCursor},      {QStringLiteral("CRHANDPOINT"), Qt::PointingHandCursor},
        {QStringLiteral("CRARROW"), Qt::ArrowCursor},      {QStringLiteral("CRHOURGLASS"), Qt::WaitCursor},
        {QStringLiteral("CRDEFAULT"), Qt::ArrowCursor},    {QStringLiteral("CRSQLWAIT"), Qt::WaitCursor},
        {QStringLiteral("CRCROSS"), Qt::CrossCursor}};
    auto it = shapes.find(name);
    return it == shapes.end() ? -1 : it->second;
}

// ---- the message switch ----

void TObjectHook::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    QWidget* w = widget();
    switch (message->code) {
    case MESSAGE_ZR_HASSRVCLICK::Code: {
        const bool on = static_cast<MESSAGE_ZR_HASSRVCLICK*>(message)->wantsClick;
        setFlag(TObjectHookPrivate::SrvClick, on);
        setHasSrvClick(on);
        break;
    }
    case MESSAGE_ZR_HASSRVDBLCLICK::Code: {
        const bool on = static_cast<MESSAGE_ZR_HASSRVDBLCLICK*>(message)->wantsDblClick;
        setFlag(TObjectHookPrivate::SrvDblClick, on);
        if (auto* links = dynamic_cast<TWidgetEventLinks*>(w)) links->linkDoubleClick(this, on);
        break;
    }
    case MESSAGE_ZR_HASSRVHELP::Code:
        setFlag(TObjectHookPrivate::SrvHelp, static_cast<MESSAGE_ZR_HASSRVHELP*>(message)->wantsHelp);
        break;
    case MESSAGE_ZR_HASSRVMOUSEDOWN::Code:
        setServerMouseDown(static_cast<MESSAGE_ZR_HASSRVMOUSEDOWN*>(message)->wantsMouseDown);
        break;
    case MESSAGE_ZR_HIDE::Code: hide(); break;
    case MESSAGE_ZR_REFRESH::Code:
        if (w) w->repaint();
        break;
    case MESSAGE_ZR_SENDBMPBUFFER::Code: {
        auto* m = static_cast<MESSAGE_ZR_SENDBMPBUFFER*>(message);
        const QString name = text8(m->imageName);
        if (TImageRepository* images = imageRepository())
            images->storeImage(reinterpret_cast<const char*>(m->bytes.bytes), static_cast<int>(m->bytes.size),
                               name, m->imageValue);
        setBitmap(name);
        break;
    }
    case MESSAGE_ZR_SETBMPNAME::Code: setBitmap(text8(static_cast<MESSAGE_ZR_SETBMPNAME*>(message)->imageName)); break;
    case MESSAGE_ZR_SETBOUNDS::Code: {
        auto* m = static_cast<MESSAGE_ZR_SETBOUNDS*>(message);
        execSetBounds(m->clientSize, m->x, m->y, m->width, m->height);
        break;
    }
    case MESSAGE_ZR_SETCOLOR::Code: {
        auto* m = static_cast<MESSAGE_ZR_SETCOLOR*>(message);
        execSetColor(m->which, m->color);
        break;
    }
    case MESSAGE_ZR_SETCURSORTYPE::Code: {
        const int shape = cursorShapeForName(text8(static_cast<MESSAGE_ZR_SETCURSORTYPE*>(message)->cursorName));
        if (w && shape >= 0) w->setCursor(static_cast<Qt::CursorShape>(shape));
        break;
    }
    case MESSAGE_ZR_SETENABLED::Code: setEnabled(static_cast<MESSAGE_ZR_SETENABLED*>(message)->enabled); break;
    case MESSAGE_ZR_SETFONT::Code: {
        auto* m = static_cast<MESSAGE_ZR_SETFONT*>(message);
        execSetFont(text8(m->fontName), m->size, m->averageWidth, m->bold, m->italic, m->underline);
        break;
    }
    case MESSAGE_ZR_SETHINT::Code: setHint(text8(static_cast<MESSAGE_ZR_SETHINT*>(message)->hint)); break;
    case MESSAGE_ZR_SETMSG::Code: break;
    case MESSAGE_ZR_SETPARENTWINDOW::Code:
        setParentWindow(static_cast<MESSAGE_ZR_SETPARENTWINDOW*>(message)->windowId);
        break;
    case MESSAGE_ZR_SETTEXT::Code: {
        const QString text = text8(static_cast<MESSAGE_ZR_SETTEXT*>(message)->text);
        setText(text);
        if (m_label) {
            m_label->setText(text);
            m_label->adjustSize();
        }
        break;
    }
    case MESSAGE_ZR_SHOW::Code: show(); break;
    case MESSAGE_ZR_FREE::Code:
        // The object goes on the next pass of the event loop, never directly from a hook.
        if (QObject* o = object()) postToApplication(new TDeleteMeLaterEvent(o));
        setWidget(nullptr);
        break;
    case MESSAGE_ZR_SHOWHINT::Code: break;
    case MESSAGE_ZR_CANGOTFOCUS::Code: setCanGotFocus(static_cast<MESSAGE_ZR_CANGOTFOCUS*>(message)->canFocus); break;
    case MESSAGE_ZR_SETCSS::Code: {
        const QString text = text8(static_cast<MESSAGE_ZR_SETCSS*>(message)->styleSheet);
        setCss(text);
        if (m_label) m_label->setStyleSheet(text);
        break;
    }
    case MESSAGE_ZR_SETSTYLE2::Code: setStyle2(static_cast<MESSAGE_ZR_SETSTYLE2*>(message)->style); break;
    case MESSAGE_ZR_SETUPDATESENABLED::Code:
        if (QWidget* target = qobject_cast<QWidget*>(object()))
            target->setUpdatesEnabled(static_cast<MESSAGE_ZR_SETUPDATESENABLED*>(message)->enabled);
        break;
    case MESSAGE_ZR_SETPROPERTY::Code: {
        auto* m = static_cast<MESSAGE_ZR_SETPROPERTY*>(message);
        if (!setProperty(text8(m->property), m->value)) {
            char line[512];
            cSnprintf(line, sizeof line, "TObjectHook::setProperty(%s) doesn't exists.\n", m->property.c_str());
            writeLocalLog(line, true);
        }
        break;
    }
    case MESSAGE_ZR_METHODCALL::Code: {
        auto* m = static_cast<MESSAGE_ZR_METHODCALL*>(message);
        if (!methodCall(m->method, m->args)) {
            char line[128];
            cSnprintf(line, sizeof line, "TObjectHook::methodCall(%d) doesn't exists.\n", m->method);
            writeLocalLog(line, true);
        }
        break;
    }
    case MESSAGE_ZR_SETLABEL::Code: execSetLabel(text8(static_cast<MESSAGE_ZR_SETLABEL*>(message)->label)); break;
    case MESSAGE_ZR_SETPOPUP::Code: {
        const uint16_t id = static_cast<MESSAGE_ZR_SETPOPUP*>(message)->menuId;
        if (id == 0) {
            m_popup.clear();
        } else if (TTerminalMessageHook* session = terminalHook()) {
            if (auto* hook = static_cast<TObjectHook*>(session->findObjectHook(id))) m_popup = hook->widget();
        }
        break;
    }
    case MESSAGE_ZR_ACCESSIBLENAME::Code: setAccessibleName(text8(static_cast<MESSAGE_ZR_ACCESSIBLENAME*>(message)->name)); break;
    case MESSAGE_ZR_GETCLIENTHEIGHT::Code:
        static_cast<MESSAGE_ZR_GETCLIENTHEIGHT*>(message)->height = w ? static_cast<int16_t>(w->height()) : 0;
        break;
    case MESSAGE_ZR_GETCLIENTWIDTH::Code:
        static_cast<MESSAGE_ZR_GETCLIENTWIDTH*>(message)->width = w ? static_cast<int16_t>(w->width()) : 0;
        break;
    case MESSAGE_ZR_GETCLIENTRECT::Code: {
        auto* m = static_cast<MESSAGE_ZR_GETCLIENTRECT*>(message);
        m->left = m->top = m->width = m->height = 0;
        if (w) {
            QRect frame(QPoint(0, 0), QPoint(-1, -1)), client = frame;
            getBounds(frame, client, false);
            m->left = static_cast<int16_t>(frame.left());
            m->top = static_cast<int16_t>(frame.top());
            m->width = static_cast<int16_t>(frame.right() - frame.left() + 1);
            m->height = static_cast<int16_t>(frame.bottom() - frame.top() + 1);
        }
        break;
    }
    case MESSAGE_ZR_QUERYCOORS::Code: execQueryCoords(*static_cast<MESSAGE_ZR_QUERYCOORS*>(message)); break;
    case MESSAGE_ZR_SYSREFRESH::Code: break;
    case MESSAGE_ZR_CHECKNEEDBMP::Code: {
        auto* m = static_cast<MESSAGE_ZR_CHECKNEEDBMP*>(message);
        const QString name = text8(m->imageName);
        TImageRepository* images = imageRepository();
        const bool has = images && images->hasImage(name, m->imageValue);
        m->needed = !has;
        if (has) setBitmap(name);
        break;
    }
    case MESSAGE_ZR_GETWHANDLE::Code:
        // The handle of the native window the widget is drawn in (no native child is made for it).
        static_cast<MESSAGE_ZR_GETWHANDLE*>(message)->windowHandle =
            w ? static_cast<uint32_t>(w->effectiveWinId()) : 0;
        break;
    case MESSAGE_ZR_SAVEASBMP::Code: {
        auto* m = static_cast<MESSAGE_ZR_SAVEASBMP*>(message);
        m->saved = false;
        // The picture is as large as the widget: one larger than a screen, or beyond the canvas
        // cap, is refused.
        if (w && !lfbounds::pictureFits(w->width(), w->height())) {
            lfbounds::logRefused(metaObject()->className(), "ZR_SAVEASBMP of a widget larger than a screen");
        } else if (w && w->width() > 0 && w->height() > 0) {
            // The file is made before the picture is drawn: a window's picture takes seconds to draw,
            // and it was drawn even for a path that could not be written.
            const platform::LocalPath local = platform::mapServerPath(m->path.c_str());
            QFile file(QString::fromStdString(local.path));
            if (!local.device && !local.path.empty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                const QPixmap shot = w->grab();
                m->saved = !shot.isNull() && shot.save(&file, "BMP");
                if (!m->saved) file.remove();
            }
        }
        break;
    }
    default:
        // A modal request this object does not carry out (a form's activation sent to a button, a
        // file dialog's to a label) would hold its modal level for ever: nothing here ends it, and
        // the server waits for its answer while the client waits for the server. It ends at once,
        // as for a request without a hook.
        if (message->runningFlag) {
            const std::string line = std::string(metaObject()->className()) + ": modal " + messageName(message->code) +
                                     " that this object does not carry out: answered as ended\n";
            writeLogWarning(line.c_str());
            if (auto* c = dynamic_cast<TConnection*>(connection())) c->releaseModalSlot(message->runningFlag);
            else message->runningFlag->store(0);
        }
        break;
    }
}

// ---- property operations ----

void TObjectHook::execSetBounds(bool flag, int x, int y, int width, int height) {
    QWidget* w = widget();
    if (m_label) {
        if (m_labelPosition == 1) {
            m_label->move(x, y);
            y += m_label->height();
        } else {
            const int widgetHeight = w ? w->height() : 0;
            m_label->move(x, y);
            m_label->move(m_label->x(), y + (widgetHeight - m_label->height()) / 2);
            x += m_label->width() + 2;
        }
    }
    // Every control's geometry from the server comes this way: bounded to what a screen holds.
    // A window (a form or dialog of its own) is drawn into an image of its size: a tighter bound.
    const char* name = metaObject()->className();
    const bool window = w && w->isWindow();
    const auto size = window ? &lfbounds::windowExtent
                             : static_cast<int (*)(int64_t, const char*, const char*)>(&lfbounds::extent);
    setBounds(lfbounds::position(x, name, "ZR_SETBOUNDS x"), lfbounds::position(y, name, "ZR_SETBOUNDS y"),
              size(width, name, "ZR_SETBOUNDS width"), size(height, name, "ZR_SETBOUNDS height"), flag);
    emit onSetBounds(this);
}

void TObjectHook::execSetFont(const QString& family, int size, int width, bool bold, bool italic, bool underline) {
    QFont font;
    if (!protocolFont(family, size, width, bold, italic, underline, font)) return;
    if (QWidget* w = widget()) w->setFont(font);
}

void TObjectHook::execSetColor(int32_t which, uint32_t colour) {
    QWidget* w = widget();
    if (!w) return;
    const bool background = which == 2;
    const QColor c = resolveColor(colour, w, background);
    if (!c.isValid()) return;
    if (background) setBackgroundColor(c);
    else setForegroundColor(c);
}

namespace {
// The colour of the widget's background (or foreground) role in all colour groups.
void setRoleColor(QWidget* w, bool background, const QColor& colour) {
    if (!w) return;
    QPalette p = w->palette();
    p.setColor(QPalette::All, background ? w->backgroundRole() : w->foregroundRole(), colour);
    w->setPalette(p);
}
} // namespace

void TObjectHook::setBackgroundColor(const QColor& colour) { setRoleColor(widget(), true, colour); }

void TObjectHook::setForegroundColor(const QColor& colour) { setRoleColor(widget(), false, colour); }

// Characters of a ZR_SETLABEL caption (a longer one is cut).
constexpr int kMaxLabelChars = 4096;

void TObjectHook::execSetLabel(const QString& text) {
    QWidget* w = widget();
    if (!w) return;
    // Fewer than eight fields: the missing ones count as "dummy" or 0.
    QStringList fields = text.split(QLatin1Char(';'));
    while (fields.size() < 8) fields << (fields.size() == 2 ? QStringLiteral("dummy") : QStringLiteral("0"));
    m_labelPosition = fields[1].trimmed().toInt();
    // A second label replaces the first.
    delete m_label.data();
    QString caption = fields[0] == QLatin1String("dummy") ? QString() : fields[0];
    // Laying out a caption costs its length on every size hint: one far beyond any screen held the
    // session for more than a second, so it is cut.
    if (caption.size() > kMaxLabelChars) {
        lfbounds::logRefused("TObjectHook", "ZR_SETLABEL caption beyond 4,096 characters (cut)");
        caption.truncate(kMaxLabelChars);
    }
    m_label = new tLabel(caption, w->parentWidget());
    if (TImageRepository* images = imageRepository()) {
        const QString css = images->cssDictionaryValue(QStringLiteral("tLabel"));
        if (!css.isEmpty()) m_label->setStyleSheet(css);
    }
    if (fields[2] != QLatin1String("dummy")) {
        QFont font = serverFamilyFont(fields[2], "TObjectHook", "ZR_SETLABEL font family");
        font.setPointSize(fields[3].trimmed().toInt() > 0 ? fields[3].trimmed().toInt() : font.pointSize());
        font.setWeight(fields[4].trimmed() == QLatin1String("1") ? QFont::Bold : QFont::Light);
        font.setItalic(fields[5].trimmed().toInt() != 0);
        m_label->setFont(font);
    }
    setRoleColor(m_label.data(), false, protocolColorToQColor(fields[7].trimmed().toUInt()));
    m_label->adjustSize();
    if (m_labelPosition != 1) m_label->move(m_label->x(), (w->height() - m_label->height()) / 2);
    m_label->show();
}

void TObjectHook::execQueryCoords(MESSAGE_ZR_QUERYCOORS& m) {
    QRect frame(QPoint(0, 0), QPoint(-1, -1)), client = frame;
    getBounds(frame, client, false);
    int left = frame.left(), top = frame.top();
    int width = frame.width(), height = frame.height();
    int clientWidth = client.width(), clientHeight = client.height();
    if (m_label) {
        left = m_label->x();
        top = m_label->y();
        const int lw = m_label->width(), lh = m_label->height();
        if (m_labelPosition == 1) {
            width = std::max(lw, width);
            clientWidth = std::max(lw, clientWidth);
            height += lh;
            clientHeight += lh;
        } else {
            width += lw + 2;
            clientWidth += lw + 2;
            height = std::max(lh, height);
            clientHeight = std::max(lh, clientHeight);
        }
    }
    m.x = static_cast<int16_t>(left);
    m.y = static_cast<int16_t>(top);
    m.width = static_cast<int16_t>(width);
    m.height = static_cast<int16_t>(height);
    m.clientWidth = static_cast<int16_t>(clientWidth);
    m.clientHeight = static_cast<int16_t>(clientHeight);
}

void TObjectHook::setEnabled(bool on) {
    if (QWidget* w = widget()) {
        w->setEnabled(on);
        w->update();
    }
}

void TObjectHook::setAlign(int mode) {
    d.alignMode = mode;
    if (mode != 0) registerControl(this);
}

void TObjectHook::show() {
    if (d.flags & TObjectHookPrivate::Shown) return;
    d.flags |= TObjectHookPrivate::Shown;
    if (QWidget* w = widget()) w->setVisible(true);
    if (m_label) m_label->setVisible(true);
}

void TObjectHook::hide() {
    if (!(d.flags & TObjectHookPrivate::Shown)) return;
    d.flags &= static_cast<uint8_t>(~TObjectHookPrivate::Shown);
    if (QWidget* w = widget()) w->setVisible(false);
    if (m_label) m_label->setVisible(false);
}

void TObjectHook::setServerMouseDown(bool on) {
    setFlag(TObjectHookPrivate::SrvMouseDown, on);
    QWidget* w = widget();
    if (auto* links = dynamic_cast<TWidgetEventLinks*>(w)) links->linkRightClick(this, on);
}

bool TObjectHook::methodCall(int32_t, const tVariantList&) { return false; }

bool TObjectHook::setProperty(const QString&, const tVariant&) { return false; }

void TObjectHook::setAccessibleName(const QString& name) {
    if (QObject* o = object(); o && !name.isEmpty()) o->setObjectName(name);
}

QRect TObjectHook::clientRect() const {
    if (QWidget* w = widget()) return QRect(0, 0, w->width(), w->height());
    return QRect(QPoint(0, 0), QPoint(-1, -1));
}

void TObjectHook::setText(const QString& text) {
    if (QWidget* w = widget()) w->setWindowTitle(text);
}

void TObjectHook::setHint(const QString& hint) {
    if (QWidget* w = widget()) {
        QString tip = hint;
        tip.remove(QLatin1Char('&'));
        w->setToolTip(tip);
    }
}

void TObjectHook::setHasSrvClick(bool on) {
    QWidget* w = widget();
    if (!w) return;
    auto* links = dynamic_cast<TWidgetEventLinks*>(w);
    if (!links || !links->linkClick(this, on)) {
        // The toolkit's buttons and group boxes have a clicked(bool) of their own.
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            setLinked(button, &QAbstractButton::clicked, this, &TObjectHook::click, on);
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            setLinked(group, &QGroupBox::clicked, this, &TObjectHook::click, on);
    }
    w->setCursor(on ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TObjectHook::getBounds(QRect& frame, QRect& client, bool) {
    if (QWidget* w = widget()) {
        frame = w->frameGeometry();
        client = w->geometry();
    }
}

void TObjectHook::updateServerCoords() {
    if (d.parentHook) d.parentHook->updateServerCoords();
}

void TObjectHook::registerControl(TObjectHook* hook) {
    if (d.parentHook) d.parentHook->registerControl(hook);
}

void TObjectHook::unregisterControl(TObjectHook* hook) {
    if (d.parentHook) d.parentHook->unregisterControl(hook);
}

QString TObjectHook::resolvedStyleSheet(const QString& styleSheet) {
    TImageRepository* images = imageRepository();
    QString text = styleSheet;
    if (text.startsWith(QLatin1Char('#'))) {
        text.remove(QLatin1Char('#'));
        text = images ? images->cssDictionaryValue(text) : QString();
    } else if (images) {
        images->resolveCssImages(text);
    }
    return text;
}

void TObjectHook::setCss(const QString& styleSheet) {
    QWidget* w = widget();
    if (!w) return;
    const QString text = resolvedStyleSheet(styleSheet);
    if (!text.isEmpty()) w->setStyleSheet(text);
}

void TObjectHook::setStyle2(int style) {
    QWidget* w = widget();
    if (!w) return;
    if (style == 8) {
        QApplication::setStyle(new TBaseStyle<TQWindowsStyle>());
        return;
    }
    if (QStyle* s = styleForNumber(style)) w->setStyle(s);
}

void TObjectHook::sendServerCoords() {
    QWidget* w = widget();
    if (!w || !w->isVisible()) return;
    QRect frame(QPoint(0, 0), QPoint(-1, -1)), client = frame;
    getBounds(frame, client, false);
    auto* m = new MESSAGE_ZR_UPDATESERVERCOORDS(objectId());
    m->left = static_cast<int16_t>(frame.left());
    m->top = static_cast<int16_t>(frame.top());
    m->width = static_cast<int16_t>(frame.right() - frame.left() + 1);
    m->height = static_cast<int16_t>(frame.bottom() - frame.top() + 1);
    m->clientWidth = static_cast<int16_t>(client.right() - client.left() + 1);
    m->clientHeight = static_cast<int16_t>(client.bottom() - client.top() + 1);
    SendMessage(m);
}

// ---- lookups ----

TObjectHook* TObjectHook::findObjectHook(uint16_t id) {
    // The hook itself counts: a control made under its window names that window as its parent.
    if (id != 0 && id == objectId()) return this;
    TMessageHook* hook = findChildHook(id);
    return hook && hook->isObjectHook() ? static_cast<TObjectHook*>(hook) : nullptr;
}

QObject* TObjectHook::findObject(uint16_t id) {
    TObjectHook* hook = findObjectHook(id);
    return hook ? hook->object() : nullptr;
}

namespace {
bool widgetInside(const QObject* widget, const QObject* object) {
    for (const QObject* o = widget; o; o = o->parent())
        if (o == object) return true;
    return false;
}

TObjectHook* searchByObject(const TMessageHook* hook, const QObject* object) {
    for (const auto& entry : hook->childHooks()) {
        TMessageHook* child = entry.second;
        if (!child) continue;
        if (child->isObjectHook()) {
            auto* oh = static_cast<TObjectHook*>(child);
            if (QObject* o = oh->object(); o && widgetInside(o, object)) return oh;
        }
        if (TObjectHook* found = searchByObject(child, object)) return found;
    }
    return nullptr;
}

// The hooks linked to the object or to an object inside it that hang below the root: the only one,
// else (none, several, or a place the id table cannot tell) the walk of the hooks.
TObjectHook* findByObject(TMessageHook* root, const QObject* object) {
    TObjectHook* found = nullptr;
    bool walk = false;
    {
        ObjectLinks& l = objectLinks();
        std::lock_guard<std::mutex> guard(l.lock);
        std::vector<const QObject*> pending{object};
        while (!pending.empty() && !walk) {
            const QObject* o = pending.back();
            pending.pop_back();
            auto [from, to] = l.hooks.equal_range(o);
            for (auto it = from; it != to && !walk; ++it) {
                TObjectHook* hook = it->second;
                if (hook->object() != o) continue;
                const int below = hook->isBelow(root);
                if (below == 0) continue;
                if (below < 0 || found) walk = true;
                else found = hook;
            }
            for (const QObject* child : o->children()) pending.push_back(child);
        }
    }
    if (walk || !found) return searchByObject(root, object);
    return found;
}
} // namespace

TObjectHook* TObjectHook::findObjectHookByObject(const QObject* object) {
    return object ? findByObject(this, object) : nullptr;
}

TObjectHook* findHookByWidget(TMessageHook* session, const QObject* object) {
    return session && object ? findByObject(session, object) : nullptr;
}

void TObjectHook::setAlignLayoutMaker(AlignLayoutMaker maker) { alignLayoutMaker() = std::move(maker); }

QLayout* TObjectHook::alignLayout() {
    if (d.alignLayout) return d.alignLayout.data();
    // On the widget children are made in (a scroll box's canvas, not the box), except for a group
    // box, which lays out on itself the children that live in its window. The earlier build makes
    // no exception for the group box.
    QWidget* container = widget();
    if (!laysOutOnItsWidget() || isEarlierBuild())
        if (auto* inner = qobject_cast<QWidget*>(object())) container = inner;
    if (!container) return nullptr;
    if (alignLayoutMaker()) d.alignLayout = alignLayoutMaker()(container);
    else if (container->layout()) d.alignLayout = container->layout();
    else {
        auto* box = new QVBoxLayout(container);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        d.alignLayout = box;
    }
    return d.alignLayout.data();
}

// ---- user events ----

uint32_t TObjectHook::formOfHook() const {
    for (const TObjectHook* h = this; h; h = h->d.parentHook)
        if (h->isWindow()) return h->formNumber();
    return 0;
}

void TObjectHook::SendMessage(TSendMessage* message) {
    // Named with its form: the session sends nothing of a form whose end it has read.
    if (message) message->form = formOfHook();
    TMessageHook::SendMessage(message);
}

void TObjectHook::sendClick(TSendMessage* message) {
    setState(TObjectHookPrivate::ClickPending, true);
    SendMessage(message);
}

void TObjectHook::click() {
    QWidget* w = widget();
    if (!hasSrvClick() || isClickPending() || (w && !w->isEnabled())) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setState(TObjectHookPrivate::ClickPending, true);
    flushFocusedValue();
    SendMessage(new MESSAGE_ZR_CLICK(objectId()));
    QApplication::restoreOverrideCursor();
}

void TObjectHook::lclick(zrint x, zrint y) {
    QWidget* w = widget();
    if (!hasSrvClick() || isClickPending() || (w && !w->isEnabled())) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setState(TObjectHookPrivate::ClickPending, true);
    flushFocusedValue();
    auto* m = new MESSAGE_ZR_CLICK_2(objectId());
    m->x = x;
    m->y = y;
    SendMessage(m);
    QApplication::restoreOverrideCursor();
}

void TObjectHook::rclick(zrint x, zrint y) {
    updateServerCoords();
    auto* m = new MESSAGE_ZR_MOUSEDOWN(objectId());
    m->x = x;
    m->y = y;
    sendClick(m);
    if (QWidget* popup = m_popup.data()) {
        // At the place of the press: one held while the form waited is replayed once the wait is
        // over, and the pointer has moved on since (the person went on to click elsewhere).
        const TApplication* app = application();
        const QPoint at = app ? app->placeOfPressBeingDelivered().value_or(QCursor::pos()) : QCursor::pos();
        if (auto* menu = qobject_cast<QMenu*>(popup)) menu->popup(at);
        else {
            popup->move(at);
            popup->show();
        }
    }
}

void TObjectHook::onRAbsClicked(int x, int y) {
    auto* m = new MESSAGE_ZR_ABSMOUSEDOWN(objectId());
    m->x = x;
    m->y = y;
    SendMessage(m);
}

void TObjectHook::dblclick() {
    updateServerCoords();
    sendClick(new MESSAGE_ZR_DBLCLICK(objectId()));
}

bool TObjectHook::help() {
    TSessionHookState* state = TSessionHookState::of(terminalHook());
    if ((state && state->helpPending) || !hasSrvHelp()) return false;
    if (state) state->helpPending = true;
    SendMessage(new MESSAGE_ZR_HELP(objectId()));
    return true;
}

void TObjectHook::flushFocusedValue() {
    updateServerCoords();
    QWidget* focus = QApplication::focusWidget();
    if (!dynamic_cast<TEditFieldLink*>(focus)) return;
    if (QWidget* frame = focus->parentWidget(); dynamic_cast<TEditFrameLink*>(frame)) focus = frame;
    if (TObjectHook* hook = findHookByWidget(terminalHook(), focus)) hook->updateServerValue();
}

TObjectHook* TObjectHook::nearestWindowHook() {
    for (TObjectHook* h = this; h; h = h->d.parentHook)
        if (h->isWindow()) return h;
    return this;
}

// ---- events ----

bool TObjectHook::event(QEvent* e) {
    if (e->type() == TSendMessageReturnEvent::kType) {
        if (TSendMessage* m = static_cast<TSendMessageReturnEvent*>(e)->message()) {
            switch (m->code) {
            case MESSAGE_ZR_MOUSEDOWN::Code:
            case MESSAGE_ZR_CLICK::Code:
            case MESSAGE_ZR_DBLCLICK::Code:
            case MESSAGE_ZR_CLICK_2::Code:
                setState(TObjectHookPrivate::ClickPending, false);
                if (QWidget* w = widget()) w->update();
                break;
            case MESSAGE_ZR_SETKEYPRESSED::Code:
                setFlag(TObjectHookPrivate::KeyPressPending, false);
                // The key may have been sent here on behalf of a control: its bit goes too.
                if (m_keySource && m_keySource != this) m_keySource->setFlag(TObjectHookPrivate::KeyPressPending, false);
                m_keySource.clear();
                break;
            case MESSAGE_ZR_HELP::Code:
                if (TSessionHookState* state = TSessionHookState::of(terminalHook())) state->helpPending = false;
                break;
            default: break;
            }
        }
    } else if (e->type() == QEvent::ChildRemoved) {
        QObject* child = static_cast<QChildEvent*>(e)->child();
        // The child is being destroyed: only its address is compared, never its type.
        if (child) unregisterControl(static_cast<TObjectHook*>(child));
    }
    return TMessageHook::event(e);
}

bool TObjectHook::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
    case QEvent::Paint: return false;
    case QEvent::Close: setState(TObjectHookPrivate::Closing, true); return false;
    case QEvent::FocusIn:
    case QEvent::FocusOut: return isClosing();
    case QEvent::KeyPress: return handleKey(static_cast<QKeyEvent*>(e));
    default: return TMessageHook::eventFilter(watched, e);
    }
}

bool TObjectHook::focusSibling() {
    TSessionHookState* state = TSessionHookState::of(terminalHook());
    if (!state) return false;
    for (auto it = state->objectHookList.rbegin(); it != state->objectHookList.rend(); ++it) {
        TObjectHook* hook = it->data();
        if (!hook || hook->d.parentHook != d.parentHook) continue;
        QWidget* w = hook->widget();
        if (!w || !w->isVisible()) continue;
        if (QApplication::focusWidget() == w) return false;
        w->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

bool TObjectHook::handleKey(QKeyEvent* key) {
    int code = key->key();
    const int modifiers = static_cast<int>(key->modifiers());
    if (modifiers == Qt::NoModifier) {
        if (code == 0 || (code >= Qt::Key_A && code <= Qt::Key_Z) || (code >= Qt::Key_0 && code <= Qt::Key_9) ||
            code == Qt::Key_Home || code == Qt::Key_End || code == Qt::Key_Left || code == Qt::Key_Up ||
            code == Qt::Key_Right || code == Qt::Key_Down || code == Qt::Key_PageUp || code == Qt::Key_PageDown)
            return false;
        if (code == Qt::Key_F1 && help()) {
            key->accept();
            return true;
        }
        if (code == Qt::Key_F2 && focusSibling()) return true;
    }
    if (code == 0) return false;
    if (code == 2010) code = Qt::Key_W;
    const int inkey = keyToInkey(code, modifiers);
    if (inkey == 0) return false;
    TTerminalMessageHook* session = terminalHook();
    auto* hotkeys = session ? dynamic_cast<THotkeysHook*>(session->subHook(TTerminalMessageHook::HotKeys)) : nullptr;
    if (!hotkeys) return false;
    const uint16_t inkey16 = static_cast<uint16_t>(inkey);
    uint16_t target;
    if (!isKeyPressPending() && hotkeys->contains(objectId(), inkey16)) target = objectId();
    else if (hotkeys->contains(1, inkey16)) target = 1;
    else return false;
    flushFocusedValue();
    setFlag(TObjectHookPrivate::KeyPressPending, true);
    auto* m = new MESSAGE_ZR_SETKEYPRESSED(target);
    m->key = inkey16;
    TObjectHook* sender = nearestWindowHook();
    if (sender != this) sender->m_keySource = this;
    sender->SendMessage(m);
    return true;
}
