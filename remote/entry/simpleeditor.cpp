#include "remote/entry/simpleeditor.h"

#include "lib_base/qtext.h"
#include "remote/app/builtinfonts.h"
#include "remote/entry/textfields.h"
#include "remote/messages/all_messages.h"
#include "remote/utils/guiutils.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextList>

// ---- the editor ----

TSimpleEditor::TSimpleEditor(TValue* value, QWidget* parent) : QTextEdit(parent), m_value(value) {
    // As in the memo: Tab and Backtab move the focus (the value is sent as the editor is left),
    // Ctrl+Tab types a tab character.
    setTabChangesFocus(true);
}

void TSimpleEditor::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() == Qt::ControlModifier && e->key() == Qt::Key_Tab) {
        if (!isReadOnly()) textCursor().insertText(QStringLiteral("\t"));
        return;
    }
    QTextEdit::keyPressEvent(e);
}

void TSimpleEditor::syncValue() {
    storeCrLfText(this, m_value);
}

void TSimpleEditor::load(const QString& text) {
    wrapBeforeReplacing(this, text, m_richText != 0);
    if (m_richText)
        setHtml(text);
    else
        setPlainText(text);
    settleWrap(this);
    document()->setModified(false);
}

void TSimpleEditor::insertFromMimeData(const QMimeData* source) {
    if (source && source->hasText()) wrapBeforeInserting(this, textCursor(), source->text());
    QTextEdit::insertFromMimeData(source);
}

QString TSimpleEditor::exchangedText() const {
    return m_richText ? toHtml() : toPlainText();
}

void TSimpleEditor::toggleBold() {
    setFontWeight(fontWeight() < QFont::Bold ? QFont::Bold : QFont::Normal);
}

void TSimpleEditor::toggleItalic() {
    setFontItalic(!fontItalic());
}

void TSimpleEditor::toggleUnderline() {
    setFontUnderline(!fontUnderline());
}

void TSimpleEditor::setListStyle(int style) {
    QTextListFormat::Style kind = QTextListFormat::ListDisc;
    switch (style) {
    case 3:
        kind = QTextListFormat::ListCircle;
        break;
    case 4:
        kind = QTextListFormat::ListSquare;
        break;
    case 5:
        kind = QTextListFormat::ListDecimal;
        break;
    case 6:
        kind = QTextListFormat::ListLowerAlpha;
        break;
    case 7:
        kind = QTextListFormat::ListUpperAlpha;
        break;
    default:
        break;
    }
    QTextCursor c = textCursor();
    c.beginEditBlock();
    QTextBlockFormat block = c.blockFormat();
    QTextListFormat list;
    if (QTextList* current = c.currentList()) {
        list = current->format();
    } else {
        list.setIndent(block.indent() + 1);
        block.setIndent(0);
        c.setBlockFormat(block);
    }
    list.setStyle(kind);
    c.createList(list);
    c.endEditBlock();
}

bool TSimpleEditor::setParagraphAlignment(int code) {
    switch (code) {
    case 1:
        setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        return true;
    case 2:
        setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        return true;
    case 3:
        setAlignment(Qt::AlignHCenter);
        return true;
    case 4:
        setAlignment(Qt::AlignJustify);
        return true;
    default:
        return false;
    }
}

void TSimpleEditor::goToLine(int line) {
    moveCursorToLine(this, line);
}

qreal TSimpleEditor::pointSize(const QFont& font) const {
    // A font sized in pixels (the application's, a loaded text's) has no point size of its own: it
    // is the pixel size at the editor's vertical resolution.
    if (font.pointSizeF() > 0) return font.pointSizeF();
    const int dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    return font.pixelSize() > 0 ? font.pixelSize() * 72.0 / dpi : 0;
}

QStringList TSimpleEditor::status() const {
    // What the cursor's format leaves unset comes from the document's font.
    const QTextCharFormat format = currentCharFormat();
    const QFont font = format.font().resolve(document()->defaultFont());
    const QString yes = QStringLiteral("T");
    return {font.weight() >= QFont::Bold ? yes : QString(),
            font.italic() ? yes : QString(),
            font.underline() ? yes : QString(),
            QString::number(TObjectHook::colorToProtocolColor(textColor())),
            QString::number(qRound(pointSize(font))),
            font.family()};
}

void TSimpleEditor::focusInEvent(QFocusEvent* e) {
    QTextEdit::focusInEvent(e);
    const Qt::FocusReason r = e->reason();
    if (isFocusKeyReason(r)) emit onFocusChanged(true, TFocusEventReason(r));
}

void TSimpleEditor::focusOutEvent(QFocusEvent* e) {
    const Qt::FocusReason r = e->reason();
    if (!isReadOnly() && isFocusKeyReason(r)) {
        syncValue();
        emit onNeedUpdateServerValue();
        emit onFocusChanged(false, TFocusEventReason(r));
    }
    QTextEdit::focusOutEvent(e);
}

// ---- the hook ----

TSimpleEditorHook::TSimpleEditorHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {}

TSimpleEditorHook::~TSimpleEditorHook() {
    if (TSimpleEditor* e = m_editor.data()) e->bindValue(nullptr);
}

QWidget* TSimpleEditorHook::createWidget() {
    auto* e = new TSimpleEditor(&m_value, containerWidget());
    m_editor = e;
    return e;
}

void TSimpleEditorHook::connectSignals() {
    TControlHook::connectSignals();
    if (TSimpleEditor* e = m_editor.data())
        connect(e, &TSimpleEditor::onNeedUpdateServerValue, this, &TSimpleEditorHook::doUpdateServerValue,
                Qt::UniqueConnection);
}

void TSimpleEditorHook::ExecMessage(TReceiveMessage* message) {
    TSimpleEditor* e = m_editor.data();
    if (!e) {
        TControlHook::ExecMessage(message);
        return;
    }
    switch (message->code) {
    case MESSAGE_ZR_SETCOLOR::Code: {
        const QColor c = protocolColorToQColor(static_cast<MESSAGE_ZR_SETCOLOR*>(message)->color);
        if (c.isValid()) e->setTextColor(c);
        return;
    }
    case MESSAGE_ZR_SETREADONLY::Code:
        e->setReadOnly(static_cast<MESSAGE_ZR_SETREADONLY*>(message)->readOnly);
        return;
    case MESSAGE_ZR_SE_TEXTBOLD::Code:
        e->toggleBold();
        return;
    case MESSAGE_ZR_SE_TEXTUNDERLINE::Code:
        e->toggleUnderline();
        return;
    case MESSAGE_ZR_SE_TEXTITALIC::Code:
        e->toggleItalic();
        return;
    case MESSAGE_ZR_SE_TEXTFAMILY::Code:
    {
        const QString family = toQString(static_cast<MESSAGE_ZR_SE_TEXTFAMILY*>(message)->family);
        useBuiltinFontFamily(family);
        e->setFontFamily(family);
    }
        return;
    case MESSAGE_ZR_SE_TEXTSTYLE::Code:
        e->setListStyle(static_cast<MESSAGE_ZR_SE_TEXTSTYLE*>(message)->style);
        return;
    case MESSAGE_ZR_SE_TEXTSIZE::Code: {
        const int size = static_cast<MESSAGE_ZR_SE_TEXTSIZE*>(message)->pointSize;
        if (size > 0) e->setFontPointSize(size); // a point size must be positive
        return;
    }
    case MESSAGE_ZR_SE_TEXTALIGN::Code:
        e->setParagraphAlignment(static_cast<MESSAGE_ZR_SE_TEXTALIGN*>(message)->align);
        return;
    case MESSAGE_ZR_SE_TEXTFORMAT::Code:
        e->setRichText(static_cast<MESSAGE_ZR_SE_TEXTFORMAT*>(message)->format != 2);
        return;
    case MESSAGE_ZR_SE_LOAD::Code: {
        const tString& text = static_cast<MESSAGE_ZR_SE_LOAD*>(message)->text;
        m_value.setString(text.c_str());
        e->load(toQString(text));
        return;
    }
    case MESSAGE_ZR_SE_RETTEXT::Code:
        static_cast<MESSAGE_ZR_SE_RETTEXT*>(message)->text = fromQString(e->exchangedText());
        return;
    case MESSAGE_ZR_SE_TEXTSTATUS::Code:
        qStringListToTStringList(e->status(), static_cast<MESSAGE_ZR_SE_TEXTSTATUS*>(message)->status);
        return;
    case MESSAGE_ZR_SE_RETTEXTSELECTED::Code:
        static_cast<MESSAGE_ZR_SE_RETTEXTSELECTED*>(message)->text =
            fromQString(e->textCursor().selection().toPlainText());
        return;
    case MESSAGE_ZR_TSIMPEDCURSORGOTO::Code:
        e->goToLine(static_cast<MESSAGE_ZR_TSIMPEDCURSORGOTO*>(message)->line);
        return;
    default:
        TControlHook::ExecMessage(message);
        return;
    }
}

bool TSimpleEditorHook::updateServerValue() {
    TSimpleEditor* e = m_editor.data();
    if (!e || !e->document()->isModified()) return false;
    e->document()->setModified(false);
    auto* m = new MESSAGE_ZR_UPDATEGETSERVERVALUE(objectId());
    e->syncValue();
    m->value = m_value;
    SendMessage(m);
    return true;
}

void TSimpleEditorHook::updateClientValue() {
    TSimpleEditor* e = m_editor.data();
    if (!e) return;
    const char* raw = m_value.type() == 'C' ? m_value.asString() : nullptr;
    QString text = toQString(raw ? raw : "");
    text.remove(QLatin1Char('\r'));
    QString shown = e->toPlainText();
    shown.remove(QLatin1Char('\r'));
    if (text != shown) e->load(toQString(raw ? raw : ""));
}
