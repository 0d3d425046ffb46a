#pragma once
// TObjectHook: the hook of one server object that stands for a Qt object, as a rule a widget. Every
// window and control hook derives from it. It maps the common property messages (bounds, font,
// colours, text, hint, cursor, enabling, visibility, style sheet, style, bitmap, companion label,
// popup menu, geometry queries) to virtual operations, and sends the user events every object can
// report (clicks, right and double clicks, the help key, hot keys), each guarded so that a second
// event does not go out before the server has answered the first.
//
// A subclass handles its own codes in ExecMessage and hands all others down to its base.
#include "remote/messages/message_hook.h"

#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>

class QFont;
class QLayout;
class QWidget;
class TTerminalMessageHook;
class tVariant;
class tVariantList;

typedef int32_t zrint;
typedef bool zrboolean;

// The companion label that ZR_SETLABEL puts beside a control.
class tLabel : public QLabel {
    Q_OBJECT
public:
    explicit tLabel(const QString& text, QWidget* parent = nullptr) : QLabel(text, parent) {}
};

// The shared flags and links of an object hook.
struct TObjectHookPrivate {
    enum : uint8_t {
        Shown = 0x01,
        SrvClick = 0x02,
        SrvHelp = 0x04,
        SrvMouseDown = 0x08,
        SrvDblClick = 0x10,
        ToolbarItem = 0x20,
        WorkspaceFlag = 0x40,
        KeyPressPending = 0x80,
    };
    enum : uint8_t { ClickPending = 0x01, Closing = 0x02 };

    uint8_t flags = Shown;
    uint8_t state = 0;
    int32_t alignMode = 0;
    uint16_t createCode = 0;
    QPointer<QLayout> alignLayout;
    QPointer<QObject> object;
    QPointer<TTerminalMessageHook> session;
    class TObjectHook* parentHook = nullptr;
};

class TObjectHook : public TMessageHook {
    Q_OBJECT
public:
    // Colours on the wire: 0xAABBGGRR, opaque below 0x1000000; the two special values take the
    // parent widget's colour.
    static constexpr uint32_t DefaultColor = 0x20000000;
    static constexpr uint32_t WindowColor = 0x80000005;

    // A hook without parent hook is top-level: it is entered in the session hook's child map and
    // becomes the session hook's Qt child. The connection is the session hook's.
    TObjectHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    ~TObjectHook() override;

    bool isObjectHook() const override { return true; }
    void ExecMessage(TReceiveMessage* message) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    // ---- the object ----
    virtual QWidget* widget() const = 0;
    virtual QObject* object() const = 0;
    // Keeps the object; a non-null object gets connectSignals and this hook as its event filter.
    virtual void setWidget(QObject* object);
    virtual void connectSignals() = 0;

    // ---- operations the messages map to ----
    virtual bool setFocus() { return false; }
    virtual void setEnabled(bool on);
    virtual bool isValueValid() { return true; }
    // Stores the mode; a mode other than 0 registers the control with its window.
    virtual void setAlign(int mode);
    virtual void setClientOffsetWidget(QWidget*) {}
    virtual void setBounds(int, int, int, int, bool) {}
    virtual void show();
    virtual void hide();
    virtual bool isInputLocked() const { return false; }
    // The session's number of the form this hook belongs to (its window hook's; 0: none), and of
    // the form a window hook is (given by the factory from the message that created it).
    uint32_t formOfHook() const;
    virtual uint32_t formNumber() const { return 0; }
    virtual void setFormNumber(uint32_t) {}
    // Sends the message named with its form: once the session has read the form's end, nothing of
    // it leaves the client (the server is done with the form, and a request of its controls reaching
    // it afterwards would wait for an answer that an ended form's server owes no one).
    void SendMessage(TSendMessage* message) override;
    virtual bool isControl() const { return false; }
    virtual bool isWindow() const { return false; }
    virtual bool updateServerValue() { return true; }
    virtual void executeAction(int) {}
    virtual void setParentWindow(uint16_t) {}
    virtual void setServerMouseDown(bool on);
    virtual bool methodCall(int32_t method, const tVariantList& arguments);
    virtual void setAccessibleName(const QString& name);
    virtual void setBitmap(const QString&) {}
    virtual void setBackgroundColor(const QColor& colour);
    virtual void setForegroundColor(const QColor& colour);
    // (0, 0, width, height) of the widget; the empty rectangle (0, 0, -1, -1) without widget.
    virtual QRect clientRect() const;
    // The widget's window title.
    virtual void setText(const QString& text);
    // The tool tip without "&".
    virtual void setHint(const QString& hint);
    virtual void flushFocusedValue();
    virtual void setCanGotFocus(bool) {}
    virtual void setHasSrvClick(bool on);
    // The frame geometry and the geometry in parent coordinates; untouched without widget.
    virtual void getBounds(QRect& frame, QRect& client, bool flag);
    // Forwarded up the parent hooks; the window hook implements them.
    virtual void updateServerCoords();
    virtual void registerControl(TObjectHook* hook);
    virtual void unregisterControl(TObjectHook* hook);
    virtual void setCss(const QString& styleSheet);
    virtual void setStyle2(int style);
    using QObject::setProperty;
    virtual bool setProperty(const QString& name, const tVariant& value);

    // ---- helpers ----
    // Sends ZR_UPDATESERVERCOORDS when the widget exists and is visible.
    void sendServerCoords();
    // Depth-first search of the object hooks registered below this one.
    TObjectHook* findObjectHook(uint16_t id);
    QObject* findObject(uint16_t id);
    TObjectHook* findObjectHookByObject(const QObject* object);
    // The layout of this hook's container widget for its aligned children, made on first use.
    QLayout* alignLayout();
    // A group box's hook: its align layout is on its own widget (the box), not on object().
    virtual bool laysOutOnItsWidget() const { return false; }
    // How align layouts are made (the align layout registers its own; by default a vertical box).
    using AlignLayoutMaker = std::function<QLayout*(QWidget* container)>;
    static void setAlignLayoutMaker(AlignLayoutMaker maker);

    TTerminalMessageHook* terminalHook() const;
    TObjectHook* objectParentHook() const { return d.parentHook; }
    uint16_t createCode() const { return d.createCode; }
    void setCreateCode(uint16_t code) { d.createCode = code; }
    int alignMode() const { return d.alignMode; }
    bool isShownFlag() const { return d.flags & TObjectHookPrivate::Shown; }
    bool hasSrvClick() const { return d.flags & TObjectHookPrivate::SrvClick; }
    bool hasSrvHelp() const { return d.flags & TObjectHookPrivate::SrvHelp; }
    bool hasSrvDblClick() const { return d.flags & TObjectHookPrivate::SrvDblClick; }
    bool hasSrvMouseDown() const { return d.flags & TObjectHookPrivate::SrvMouseDown; }
    bool isClickPending() const { return d.state & TObjectHookPrivate::ClickPending; }
    bool isKeyPressPending() const { return d.flags & TObjectHookPrivate::KeyPressPending; }
    bool isClosing() const { return d.state & TObjectHookPrivate::Closing; }
    void setToolbarItem(bool on) { setFlag(TObjectHookPrivate::ToolbarItem, on); }
    bool isToolbarItem() const { return d.flags & TObjectHookPrivate::ToolbarItem; }
    void setWorkspaceFlag(bool on) { setFlag(TObjectHookPrivate::WorkspaceFlag, on); }
    bool workspaceFlag() const { return d.flags & TObjectHookPrivate::WorkspaceFlag; }
    tLabel* companionLabel() const { return m_label.data(); }
    int labelPosition() const { return m_labelPosition; }
    QWidget* popupMenu() const { return m_popup.data(); }

    // ---- conversions shared with other hooks ----
    // A style sheet of the server: "#name" is the style-sheet dictionary's text for the name (every
    // '#' removed), any other text has its image references resolved.
    static QString resolvedStyleSheet(const QString& styleSheet);
    // The wire colour as a Qt colour (special values are not resolved here).
    static QColor protocolColorToQColor(uint32_t colour);
    // The server colour value of a colour: blue << 16 | green << 8 | red (alpha dropped).
    static uint32_t colorToProtocolColor(const QColor& colour);
    // The colour to set for a role: the parent's colour for the special values (invalid without a
    // parent widget), else the wire colour.
    static QColor resolveColor(uint32_t colour, const QWidget* widget, bool background);
    // The font of ZR_SETFONT; false when the size gives no positive pixel size.
    static bool protocolFont(const QString& family, int size, int width, bool bold, bool italic, bool underline,
                             QFont& font);
    // The Qt cursor shape of a ZR_SETCURSORTYPE name; -1 for an unknown name.
    static int cursorShapeForName(const QString& name);

signals:
    void onSetBounds(TObjectHook* hook);
    void rAbsClicked(int x, int y);

public slots:
    // Virtual: a hook may take its widget's clicks itself (the bitmap button's clipboard action);
    // the click links connect to this one.
    virtual void click();
    void lclick(zrint x, zrint y);
    void rclick(zrint x, zrint y);
    void onRAbsClicked(int x, int y);
    void dblclick();
    virtual void rearrange() {}
    bool help();

protected:
    // The key handling of the event filter; true swallows the key.
    bool handleKey(QKeyEvent* key);
    void setFlag(uint8_t bit, bool on) { d.flags = on ? (d.flags | bit) : (d.flags & ~bit); }
    void setState(uint8_t bit, bool on) { d.state = on ? (d.state | bit) : (d.state & ~bit); }
    // The window hook that sends on behalf of this hook: this one, the first up the chain, or this.
    TObjectHook* nearestWindowHook();
    void sendClick(TSendMessage* message);

    TObjectHookPrivate d;

private:
    void execSetBounds(bool flag, int x, int y, int width, int height);
    void execSetFont(const QString& family, int size, int width, bool bold, bool italic, bool underline);
    void execSetColor(int32_t which, uint32_t colour);
    void execSetLabel(const QString& text);
    void execQueryCoords(class MESSAGE_ZR_QUERYCOORS& message);
    bool focusSibling();

    // Owned, but a child of the widget's parent widget too: guarded, since that widget may go first.
    QPointer<tLabel> m_label;
    int32_t m_labelPosition = 0;
    QPointer<QWidget> m_popup;
    // A window hook that sent ZR_SETKEYPRESSED for one of its controls: that control.
    QPointer<TObjectHook> m_keySource;
    // The object this hook is entered under in the object -> hook links (see findHookByWidget).
    const QObject* m_linkedObject = nullptr;
    void linkObject();
};

// The session's object hook of a widget or of a widget inside it (depth-first over the registered
// hooks in ascending id order); null when none. Answered through the links from objects to their
// hooks (kept by setWidget): the hooks of the widget and of the objects inside it that hang below
// the session; only when there are none, or several, or the id table cannot tell, are the hooks
// walked as before.
TObjectHook* findHookByWidget(TMessageHook* session, const QObject* object);
