#pragma once
// The simple editor: a small rich-text editor the server loads (HTML or plain text), formats
// (bold, italic, underline, family, size, colour, alignment, list style) and reads back (the
// text, the selection, the formatting at the cursor). The value it sends when it loses the focus
// is always the plain text with CR LF line ends; the server reads the HTML with ZR_SE_RETTEXT.
#include "lib_base/tvalue.h"
#include "remote/hooks/controlhook.h" // TFocusEventReason, zrboolean
#include "remote/hooks/widget_links.h"

#include <QPointer>
#include <QStringList>
#include <QTextEdit>

class TSimpleEditor : public QTextEdit, public TWidgetEventLinks {
    Q_OBJECT
public:
    // The links its hook makes for the server's events (widget_links.h).
    bool linkFocusChange(TControlHook* hook, bool on) override {
        return setLinked(this, &TSimpleEditor::onFocusChanged, hook, &TControlHook::focusChanged, on);
    }
    // `value` is the hook's value (not owned; may be null).
    TSimpleEditor(TValue* value, QWidget* parent);

    void bindValue(TValue* value) { m_value = value; }
    // Non-zero: the text is exchanged as HTML. The server chooses with ZR_SE_TEXTFORMAT; until then
    // HTML.
    int richText() const { return m_richText; }
    void setRichText(int on) { m_richText = on; }
    // The plain text with CR LF line ends into the value (8-bit text of the session's code page).
    void syncValue();
    // Shows a text as HTML or plain text by the flag; the document counts as unmodified.
    void load(const QString& text);
    // The text as HTML or plain text by the flag.
    QString exchangedText() const;
    void toggleBold();
    void toggleItalic();
    void toggleUnderline();
    // 3 circle, 4 square, 5 decimal, 6 lower-case letters, 7 upper-case letters, else disc.
    void setListStyle(int style);
    // 1 left, 2 right, 3 centre, 4 justify; false (nothing changed) for other values.
    bool setParagraphAlignment(int code);
    // -1: to the end; otherwise to the start and, for n > 0, to the start of line n.
    void goToLine(int line);
    // Bold, italic, underline ("T" or empty), colour (server colour value), point size (rounded,
    // also for a font sized in pixels), family.
    QStringList status() const;
    // The font's size in points; one sized in pixels is converted at the editor's resolution.
    qreal pointSize(const QFont& font) const;

signals:
    void onNeedUpdateServerValue();
    void onFocusChanged(zrboolean in, TFocusEventReason reason);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // A paste, a drop or the selection's middle click (a word longer than a line is broken anywhere).
    void insertFromMimeData(const QMimeData* source) override;

private:
    int m_richText = 1;
    TValue* m_value = nullptr;
};

// TSimpleEditorHook (ZR_CREATESIMPLEEDITOR): binds a server editor to a TSimpleEditor.
class TSimpleEditorHook : public TControlHook {
    Q_OBJECT
public:
    TSimpleEditorHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session);
    ~TSimpleEditorHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    void connectSignals() override;
    bool updateServerValue() override;
    void updateClientValue() override;
    QWidget* createWidget() override;

    TSimpleEditor* editor() const { return m_editor.data(); }

public slots:
    void doUpdateServerValue() { updateServerValue(); }

private:
    QPointer<TSimpleEditor> m_editor;
};
