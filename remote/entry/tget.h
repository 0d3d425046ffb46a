#pragma once
// The edit field: TCustomGet, a line edit whose every keystroke goes through the picture engine
// (TGetSys), which accepts, transforms or refuses it and keeps the formatted text; the line edit
// only shows that text. The field edits the hook's value (character, date, number, logical),
// marks itself modified when the user changes it and asks its hook to send it when the focus
// leaves. TGet adds the focus reports. TButtonGet is the side button (F3 lookup, calendar,
// calculator), TGetContainer the frame around field and button of the "ZUD_12" program.
//
// Text buffers hold the value's whole 512 characters (the value's maximum length) plus the NUL.
#include "lib_base/getsys.h"
#include "lib_base/tvalue.h"
#include "remote/app/eventfilter.h"
#include "remote/hooks/controlhook.h" // TFocusEventReason, zrboolean
#include "remote/hooks/widget_links.h"
#include "remote/utils/composition.h"

#include <QByteArray>
#include <QFrame>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include <memory>

class QMenu;
class TCustomCalc;
class TCustomCalend;
struct TDateSettings;

// Longest value an edit field holds (characters).
constexpr int kGetValueLength = 512;

class TButtonGet : public QPushButton {
    Q_OBJECT
public:
    enum Kind { None = 0, Custom = 1, Calculator = 2, Calendar = 3, Lookup = 4 };
    explicit TButtonGet(QWidget* parent);

    int kind() const { return m_kind; }
    // A repeated kind changes nothing.
    void setKind(int kind, const QString& fieldName);
    // By name through the image repository; scaled into 18 x 18 when larger, then centred.
    void setImage(const QString& name);
    const QPixmap& image() const { return m_image; }
    bool hasImage() const { return !m_image.isNull(); }
    bool shownMark() const { return m_shown; }
    void setShownMark(bool on) { m_shown = on; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void centreImage();
    QPixmap m_image;
    int m_kind = None;
    int m_imageX = 0, m_imageY = 0;
    bool m_shown = false;
};

class TCustomGet : public QLineEdit {
    Q_OBJECT
public:
    enum State : uint8_t {
        HasF3 = 0x02,
        HasTypedButton = 0x04,
        NoButton = 0x08,
        Modified = 0x10,
        WidthPending = 0x20,
        SkipFocusSelect = 0x40,
        MouseFocus = 0x80,
    };
    enum FocusFlag : uint8_t { FocusPopup = 0x01, FocusActiveWindow = 0x02, PasteRunning = 0x04 };

    // `value` is the hook's value (not owned; may be null and bound later).
    TCustomGet(TValue* value, QWidget* parent);
    ~TCustomGet() override;

    void bindValue(TValue* value) { m_value = value; }
    TValue* value() const { return m_value; }
    // The session's edit-field settings (shared by the session's fields); the field keeps its own
    // until it is given the session's.
    void setFieldSettings(TDateSettings* settings);
    TDateSettings* fieldSettings() const { return m_settings; }
    TGetSys& getSys() { return m_sys; }

    // ---- the value ----
    void loadValue();
    void commitEdit();
    void refreshText(bool display);
    // One character through the picture: in the session's typing mode, or inserting when asked
    // (the calculator enters digits from the right whatever the mode).
    void typeChar(char c, int& pos, bool inserting = false);
    void insertText(const QByteArray& text);
    void selectWholeText();
    void setModified(bool on = true);
    bool isModified() const { return m_state & Modified; }
    bool isBlankWhenZero() const;
    bool hasFunction(char letter) const;
    // The picture as the server sent it: `rebuild` builds it at once (else at the next value load).
    void setPictureText(const QString& picture, bool rebuild);
    const QString& pictureText() const { return m_pictureText; }
    // The password character ('*' or 0) masks the shown text.
    void setPasswordChar(char c);
    char passwordChar() const { return m_passwordChar; }
    bool isStarPassword() const { return m_passwordChar == '*'; }
    // The shown text, the picture's editing text while the placeholder is shown.
    QString textWithoutPlaceholder() const;

    // ---- state ----
    uint8_t state() const { return m_state; }
    void setStateBit(uint8_t bit, bool on) { m_state = on ? (m_state | bit) : (m_state & ~bit); }
    uint8_t focusFlags() const { return m_focus; }
    void setPlaceholder(const QString& text);
    const QString& placeholder() const { return m_placeholder; }
    bool placeholderShown() const { return m_placeholderShown; }
    void updateButton();
    TButtonGet* buttonGet() const { return m_button.data(); }
    void setScrollBox(QObject* box) { m_scrollBox = box; }
    QObject* scrollBox() const { return m_scrollBox.data(); }
    int restorePosition() const { return m_restorePos; }
    void setRestorePosition(int pos) { m_restorePos = pos; }
    void setTextColor(const QColor& colour);
    TCustomCalc* calculator() const;
    TCustomCalend* calendar() const;
    // The context menu (the caller owns it), built as a right click would show it.
    QMenu* buildContextMenu();
    // Asks the scroll box, when there is one, to show the field.
    void ensureVisible();
    // The ensure-visible event for the box, sent when an accessibility client asks for the field's
    // place.
    void accessibleEnsureVisible();

signals:
    void onNeedUpdateServerValue();
    void onF3pressed();
    void onUndo();

public slots:
    void cut();
    void paste();
    void copy();
    void F3pressed();
    void setEnabled(bool on);
    void setReadOnly(bool on);
    void hide();
    void show();
    void selectAll();
    void clear();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Text an input method commits (a dead-key accent, IBus, fcitx) is typed as keys are: through
    // the picture, in the typing mode, marking the field modified. Text still being composed is
    // only shown; it never edits the value.
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A drop would change the shown text behind the picture's back: without the application's
    // text-drag option (this client has none) drags are refused.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool editable() const { return !isReadOnly(); }
    bool insertMode() const;
    void applySettings();
    // Delete or BackSpace: over the selection, or at the cursor.
    void eraseKey(bool backspace);
    void deleteSelection();
    void fitWidth();
    void placeButton();
    void showPlaceholder();
    void hidePlaceholder();
    void openCalculator();
    void openCalendar();
    bool isZud12() const;
    int homePos();
    QString toDisplay(const char* text) const;

    QColor m_textColor;
    int m_restorePos = -1;
    uint8_t m_state = WidthPending;
    uint8_t m_focus = 0;
    char m_lastType = ' ';
    TValue* m_value = nullptr;
    TValue m_saved;
    TGetSys m_sys;
    QPointer<TButtonGet> m_button;
    QPointer<QObject> m_scrollBox;
    QPointer<QWidget> m_parent;
    TDateSettings* m_settings;
    std::unique_ptr<TDateSettings> m_ownSettings;
    QPointer<QWidget> m_calc;
    QPointer<QWidget> m_calend;
    QString m_placeholder;
    bool m_placeholderShown = false;
    int m_savedEcho = 0;
    int m_savedMaxLength = 32767;
    QString m_pictureText;
    QByteArray m_picture8;
    char m_passwordChar = 0;
    bool m_logicalPicture = false;
    // The selection taken away while an input method composes (start, length; length 0 when none):
    // the commit replaces it as a typed key would.
    TComposition m_composition;
    // What the picture edits: the text of a character value, the number of a date or number.
    char m_text[kGetValueLength + 1] = {};
    double m_number = 0.0;
};

class TGet : public TCustomGet,
             public TWidgetEventLinks,
             public TClipboardFieldLink,
             public TEditFieldLink,
             public TTypeAheadField {
    Q_OBJECT
public:
    // A bitmap button's clipboard action.
    void copyToClipboard() override { copy(); }
    void cutToClipboard() override { cut(); }
    void pasteFromClipboard() override { paste(); }
    // The links its hook makes for the server's events (widget_links.h).
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &TGet::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    TGet(TValue* value, QWidget* parent) : TCustomGet(value, parent) {}

signals:
    void onFocusChanged(zrboolean in, TFocusEventReason reason);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// The frame that holds field and side button while the current program is "ZUD_12".
class TGetContainer : public QFrame, public TEditFrameLink {
    Q_OBJECT
public:
    explicit TGetContainer(QWidget* parent) : QFrame(parent) { setFocusPolicy(Qt::StrongFocus); }
    TCustomGet* field() const;

protected:
    void focusInEvent(QFocusEvent* event) override;
};
