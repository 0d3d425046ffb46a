#pragma once
// The multi-line field (a memo): TCustomMultiGet, a plain-text editor bound to its hook's value.
// The value holds the text with CR LF line ends, the editor shows it with LF. The field sends its
// text when it loses the focus and, while the user keeps typing, a keep-alive copy at most every
// 30 seconds so that the server stays informed during long typing; the keep-alive leaves the
// document modified, so the focus-out send still follows. A text longer than kMultiGetLimit
// characters is cut with a message. TMultiGet adds the focus reports.
#include "lib_base/tvalue.h"
#include "remote/hooks/controlhook.h" // TFocusEventReason, zrboolean
#include "remote/hooks/widget_links.h"

#include <QPointer>
#include <QTextEdit>

#include <cstdint>
#include <functional>

class QMenu;

// The longest text a memo holds (characters). Its value (CR LF line ends, 8-bit text of the
// session's code page) must fit what a value holds too (lfbounds::kMaxTextBytes, one byte less
// than a mebibyte): a text beyond either is cut with the same message.
constexpr int kMultiGetLimit = 0x100000;
// The longest line an addition from the server may leave in a memo (characters). A line is laid out
// whole on every change: one of a megabyte held the session for seconds at each addition.
constexpr int kMultiGetAddedLineLimit = 0x10000;
// The least time between two keep-alive sends while the user types (milliseconds).
constexpr int64_t kMultiGetKeepAliveMs = 30000;

class TCustomMultiGet : public QTextEdit, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkRightClick(TObjectHook* hook, bool on) override {
        return setLinked(this, &TCustomMultiGet::rclicked, hook, &TObjectHook::rclick, on);
    }
    // `value` is the hook's value (not owned; may be null).
    TCustomMultiGet(TValue* value, QWidget* parent);

    void bindValue(TValue* value) { m_value = value; }
    TValue* value() const { return m_value; }
    // The editor's text into the value: LF becomes CR LF, 8-bit text of the session's code page.
    void syncValue();
    // Shows a text (CR LF or LF line ends): the cursor goes to the start of the last line when
    // `atEnd`, else it keeps its position. Scroll bars that the text needs are switched on.
    void setText(const QString& text, bool atEnd);
    // Adds a text (CR LF or LF line ends) at the end of what is shown, as setText(all, true) would
    // show the whole, without laying out or measuring again what was there already.
    void appendText(const QString& added);
    // True when appendText(added) leaves no line longer than kMultiGetAddedLineLimit.
    bool additionFits(const QString& added) const;
    // The length the text is cut to: its longest start within kMultiGetLimit characters whose value
    // fits what a value holds; -1 when the whole text fits.
    qsizetype lengthWithinLimit() const;
    // Shows `text` in place of what is shown (a word longer than a line broken anywhere).
    void replaceText(const QString& text);
    // The cursor position counted in CR LF text (the position plus the cursor's line number).
    int selStartCrLf() const;
    // -1: to the end; 0: to the start; n > 0: to the start of line n.
    void goToLine(int line);
    // The scroll box that holds the memo, recorded as the edit field records its own.
    void setScrollBox(QObject* box) { m_scrollBox = box; }
    QObject* scrollBox() const { return m_scrollBox.data(); }
    // The context menu (the caller owns it), built as a right click would show it.
    QMenu* buildContextMenu();

signals:
    void onNeedUpdateServerValue();
    void rclicked(zrint x, zrint y);
    void onKeepClientUp();

public slots:
    void cut();
    void paste();
    void copy();
    // Spelling is not offered: these do nothing.
    void doCorrection() {}
    void replaceSugest() {}
    void compSugest() {}
    void addDict() {}
    // The word at the cursor becomes `text`; the cursor goes after it.
    void doReplace(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Committed input-method text (dead-key accents) is typing like keys: it keeps the server
    // informed the same way.
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // A drop or the selection's middle click (a word longer than a line is broken anywhere).
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool editable() const { return !isReadOnly() && isEnabled(); }
    void showScrollBarsFor(const QString& lines);
    TValue* m_value = nullptr;
    QPointer<QObject> m_scrollBox;
    uint8_t m_spelling = 0; // kept for the server's spelling switch, which changes nothing
};

class TMultiGet : public TCustomMultiGet, public TClipboardFieldLink, public TEditFieldLink {
    Q_OBJECT
public:
    // A bitmap button's clipboard action.
    void copyToClipboard() override { copy(); }
    void cutToClipboard() override { cut(); }
    void pasteFromClipboard() override { paste(); }
    // The links its hook makes for the server's events (widget_links.h).
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &TMultiGet::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    TMultiGet(TValue* value, QWidget* parent) : TCustomMultiGet(value, parent) {}

signals:
    void onFocusChanged(zrboolean in, TFocusEventReason reason);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// TMultiGetHook (ZR_CREATEMULTIGET): binds a server memo to a TMultiGet.
class TMultiGetHook : public TControlHook {
    Q_OBJECT
public:
    // Milliseconds of a steady clock; tests drive the keep-alive with their own.
    using Clock = std::function<int64_t()>;

    TMultiGetHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    // Unbinds the value: the editor may outlive the hook until its deferred deletion.
    ~TMultiGetHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    void setEnabled(bool on) override;
    bool updateServerValue() override;
    void updateClientValue() override;
    void setReadOnly(bool on) override;
    QWidget* createWidget() override;

    TMultiGet* editor() const { return m_editor.data(); }
    void setClock(Clock clock);

public slots:
    void doUpdateServerValue() { updateServerValue(); }
    void onTextChanged();
    void keepClientUp();

private:
    QPointer<TMultiGet> m_editor;
    Clock m_clock;
    int64_t m_lastSend = 0;
    bool m_cutting = false;
};
