#include "remote/entry/tget.h"

#include "lib_base/picture.h"
#include "lib_base/qtext.h"
#include "lib_base/stringz.h"
#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/entry/textfields.h"
#include "remote/entry/popups.h"
#include "remote/hooks/ensurevisible.h"
#include "remote/hooks/widget_links.h"
#include "remote/session/terminal_hook.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cstring>

namespace {

// The 8-bit text of a Qt string in the session's code page.
QByteArray eightBit(const QString& text) {
    const tString t = fromQString(text);
    return QByteArray(t.c_str(), t.Length());
}

// Logical fields: what a key means in a cell of that template ('Y' cells show Y/N, others T/F).
char logicalKey(char key, char tmpl) {
    const bool yes = std::strchr("TtYySs", key) != nullptr;
    const bool no = std::strchr("FfNn", key) != nullptr;
    if (!yes && !no) return 0;
    const bool yn = tmpl == 'Y' || tmpl == 'y';
    return yes ? (yn ? 'Y' : 'T') : (yn ? 'N' : 'F');
}

}  // namespace

// ---- side button ----

TButtonGet::TButtonGet(QWidget* parent) : QPushButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
}

void TButtonGet::setKind(int kind, const QString& fieldName) {
    if (kind == m_kind) return;
    m_kind = kind;
    setFlat(kind != Custom);
    if (kind == Custom) {
        if (TImageRepository* images = imageRepository()) {
            const QString css = images->cssDictionaryValue(QStringLiteral("TButton"));
            if (!css.isEmpty()) setStyleSheet(css);
        }
    }
    // The client's accessibility mode (-AC) counts as an assistive technology at work: a reader
    // that connects after the form was built must still find the buttons named.
    TApplication* app = application();
    if (app ? app->accessibilityActive() : QAccessible::isActive()) {
        static const char* const kSuffix[] = {"", "_buttonget_custom", "_buttonget_calc", "_buttonget_calend",
                                              "_buttonget_pesq"};
        if (kind >= Custom && kind <= Lookup) {
            const QString name = fieldName + QLatin1String(kSuffix[kind]);
            setObjectName(name);
            setAccessibleName(name);
        }
    }
    update();
}

void TButtonGet::setImage(const QString& name) {
    QPixmap pixmap;
    TImageRepository* images = imageRepository();
    if (!images || !images->loadPixmap(&pixmap, name) || pixmap.isNull()) return;
    if (pixmap.width() > 18 && pixmap.height() > 18)
        pixmap = pixmap.scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setMask(pixmap.createHeuristicMask());
    m_image = pixmap;
    centreImage();
    update();
}

void TButtonGet::centreImage() {
    m_imageX = (width() - m_image.width()) / 2;
    m_imageY = (height() - m_image.height()) / 2;
}

void TButtonGet::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter p(this);
    if (styleSheet().isEmpty()) p.fillRect(rect().adjusted(1, 1, -1, -1), Qt::white);
    if (m_kind == Custom) {
        p.setPen(Qt::black);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("?"));
    } else if (!m_image.isNull()) {
        p.drawPixmap(m_imageX, m_imageY, m_image);
    }
}

void TButtonGet::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    centreImage();
}

// ---- the field ----

TCustomGet::TCustomGet(TValue* value, QWidget* parent)
    : QLineEdit(parent), m_value(value), m_parent(parent), m_ownSettings(std::make_unique<TDateSettings>()) {
    m_settings = m_ownSettings.get();
    setContentsMargins(0, 0, 0, 0);
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) p.setColor(group, QPalette::Text, Qt::black);
    setPalette(p);
    // No text-drag option: nothing may be dropped into the field (see dragEnterEvent).
    setAcceptDrops(false);
}

TCustomGet::~TCustomGet() {
    delete m_calc.data();
    delete m_calend.data();
    delete m_button.data();
}

TCustomCalc* TCustomGet::calculator() const { return qobject_cast<TCustomCalc*>(m_calc.data()); }
TCustomCalend* TCustomGet::calendar() const { return qobject_cast<TCustomCalend*>(m_calend.data()); }

void TCustomGet::setFieldSettings(TDateSettings* settings) {
    m_settings = settings ? settings : m_ownSettings.get();
    applySettings();
}

void TCustomGet::applySettings() {
    const QByteArray format = m_settings->dateFormat.toLatin1();
    m_sys.SetDateFormat(format.constData(), m_settings->epoch, m_settings->flags & TDateSettings::Century);
    m_sys.SetDecimalMode(m_settings->pictureFormat);
    m_sys.SetKeepAccents(m_settings->flags & TDateSettings::Accents);
}

bool TCustomGet::insertMode() const { return m_settings->flags & TDateSettings::InsertMode; }

bool TCustomGet::isZud12() const {
    TApplication* app = application();
    return app && app->currentProgram() == QLatin1String("ZUD_12");
}

int TCustomGet::homePos() {
    int pos = 0;
    m_sys.GetHomePos(pos);
    return pos;
}

QString TCustomGet::toDisplay(const char* text) const {
    // The cells hold bytes of the session's code page (typed and pasted alike); one byte is one
    // character on the single-byte pages, so cursor positions and cells stay in step.
    return toQString(text);
}

bool TCustomGet::hasFunction(char letter) const {
    TPicture* p = m_sys.Picture();
    return p && p->HasFunction(letter);
}

bool TCustomGet::isBlankWhenZero() const { return hasFunction('Z'); }

void TCustomGet::setPictureText(const QString& picture, bool rebuild) {
    m_pictureText = picture;
    m_picture8 = eightBit(picture);
    m_logicalPicture = false;
    if (rebuild) m_sys.SetPicture(m_picture8.constData());
    else m_sys.InitPicture(m_picture8.constData());
}

void TCustomGet::setPasswordChar(char c) {
    m_passwordChar = c;
    m_sys.SetMaskChar(c);
}

void TCustomGet::setModified(bool on) { setStateBit(Modified, on); }

void TCustomGet::setTextColor(const QColor& colour) {
    m_textColor = colour;
    QPalette p = palette();
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}

// ---- value ----

void TCustomGet::loadValue() {
    if (!m_value) return;
    setStateBit(Modified, false);
    applySettings();  // the server may have changed them since the last load
    const char type = m_value->type();
    // Logical values need a picture with a cell; a field without picture gets "L".
    const bool wantLogical = type == 'L' && m_pictureText.isEmpty();
    if (wantLogical != m_logicalPicture) {
        m_logicalPicture = wantLogical;
        m_sys.InitPicture(wantLogical ? "L" : m_picture8.constData());
    }
    switch (type) {
    case 'C': {
        const char* s = m_value->asString();
        std::memset(m_text, 0, sizeof m_text);
        if (s) std::strncpy(m_text, s, kGetValueLength);
        m_sys.SetVar(m_text, 'C');
        break;
    }
    case 'N':
        m_number = m_value->asNumeric();
        m_sys.SetVar(&m_number, 'N');
        break;
    case 'D':
        m_number = m_value->asDate();
        m_sys.SetVar(&m_number, 'D');
        break;
    case 'L': {
        std::memset(m_text, 0, sizeof m_text);
        m_sys.SetVar(m_text, 'L');
        if (TPicture* p = m_sys.Picture()) {
            if (TMask* cell = p->FirstEditable()) {
                const char c[2] = {logicalKey(m_value->asBoolean() ? 'T' : 'F', cell->tmpl), 0};
                std::vector<char> row(static_cast<size_t>(p->Length()) + 1, ' ');
                row[static_cast<size_t>(cell->index)] = c[0];
                row.back() = 0;
                p->LoadText(row.data(), p->Length());
            }
        }
        break;
    }
    default:
        m_sys.InitPicture(m_logicalPicture ? "L" : m_picture8.constData());
        break;
    }
    if (hasFunction('Z') && !hasFunction('N') && type == 'N' && m_value->asNumeric() == 0.0) {
        m_sys.Clear();
        setModified(true);
        refreshText(false);  // the hook reads the blank text to send the blank
        emit onNeedUpdateServerValue();
        m_value->setNumeric(0.0);
    }
    switch (type) {
    case 'C': setAlignment(Qt::Alignment(8)); break;
    case 'D': setAlignment(Qt::Alignment(4)); break;
    case 'N': setAlignment(Qt::Alignment(2)); break;
    default: break;
    }
    m_saved = *m_value;
    refreshText(false);
    if (!m_button || !m_button->hasImage() || type != m_lastType) {
        m_lastType = type;
        updateButton();
    }
    m_lastType = type;
    if ((!hasSelectedText() && !(m_focus & FocusPopup)) || isReadOnly()) setCursorPosition(homePos());
}

void TCustomGet::commitEdit() {
    if (!m_value || !m_sys.Picture()) return;
    switch (m_sys.Type()) {
    case 'C': {
        char buffer[kGetValueLength + 1] = {};
        m_sys.GetValue(buffer, sizeof buffer);
        m_value->setString(buffer);
        break;
    }
    case 'N':
    case 'D': {
        double d = m_number;
        m_sys.GetValue(&d, sizeof d);
        m_number = d;
        if (m_sys.Type() == 'N') {
            m_value->setNumeric(d);
        } else {
            m_value->setDate(d);
            // The field shows the date it committed, written as the picture writes it: a day typed
            // as one digit, or a short year in a four-digit field, stays as typed while it is typed.
            if (d > 0) {
                m_sys.SetVar(&m_number, 'D');
                if (hasFocus()) {  // committed for the server while the user stays in the field
                    const int cursor = cursorPosition();
                    refreshText(false);
                    setCursorPosition(cursor);
                }
            }
        }
        break;
    }
    case 'L': {
        TPicture* p = m_sys.Picture();
        TMask* cell = p->FirstEditable();
        m_value->setBoolean(cell && std::strchr("TtYySs", cell->ch) ? 1 : 0);
        break;
    }
    default: break;
    }
}

void TCustomGet::refreshText(bool display) {
    char buffer[kGetValueLength + 1] = {};
    if (display || isReadOnly()) m_sys.GetDisplayText(buffer, sizeof buffer);
    else m_sys.GetEditText(buffer, sizeof buffer);
    const QString text = toDisplay(buffer);
    if (m_placeholderShown) hidePlaceholder();
    setMaxLength(std::max(1, int(text.length())));
    if (m_state & WidthPending) fitWidth();
    setText(text);
    setStateBit(SkipFocusSelect, false);
}

void TCustomGet::typeChar(char c, int& pos, bool inserting) {
    if (m_sys.Type() == 'L') {
        TPicture* p = m_sys.Picture();
        const char tmpl = p && pos >= 0 && pos < p->Length() ? p->Cell(pos)->tmpl : 'L';
        c = logicalKey(c, tmpl);
        if (!c) return;
    }
    if (inserting || insertMode()) m_sys.InsertChar(c, pos);
    else m_sys.PutChar(c, pos);
    refreshText(false);
}

void TCustomGet::insertText(const QByteArray& text) {
    setModified(true);
    // The keys replace the selection from the first one the picture takes; the keys before it
    // change nothing, the selection included (a yes/no field given another letter keeps its
    // value, a date given a letter its digits).
    const bool selected = hasSelectedText();
    const int start = selected ? selectionStart() : cursorPosition();
    const int end = selected ? selectionEnd() : start;
    bool over = selected;
    int pos = start;
    bool taken = false, any = false;
    const bool zud = isZud12();
    for (char c : text) {
        if (pos > maxLength()) break;
        char key = c;
        if (m_sys.Type() == 'L') {
            TPicture* p = m_sys.Picture();
            const int at = over ? (start <= 0 ? homePos() : start) : pos;
            key = logicalKey(c, p && at >= 0 && at < p->Length() ? p->Cell(at)->tmpl : 'L');
        }
        taken = key && m_sys.TypeKey(key, over ? start : pos, over ? end : pos, pos, insertMode());
        if (!taken) continue;
        any = true;
        over = false;
        refreshText(false);
        if (zud && !isVisible()) m_restorePos = pos;
    }
    if (!any) return;
    // Only a key the full field took moves the focus on: one it refused goes nowhere else.
    if (taken && pos == maxLength() && m_sys.IsFull() && !QAccessible::isActive()) focusNextPrevChild(true);
    else setCursorPosition(pos);
}

void TCustomGet::selectWholeText() {
    if ((!hasSelectedText() && !(m_focus & FocusPopup)) || isReadOnly()) {
        deselect();
        const int n = int(text().length());
        setSelection(n, -n);
    }
}

QString TCustomGet::textWithoutPlaceholder() const {
    if (m_placeholderShown || (!m_placeholder.isEmpty() && text() == m_placeholder)) {
        char buffer[kGetValueLength + 1] = {};
        const_cast<TGetSys&>(m_sys).GetEditText(buffer, sizeof buffer);
        return toQString(buffer);
    }
    return text();
}

// ---- keys ----

void TCustomGet::eraseKey(bool backspace) {
    const bool selected = hasSelectedText();
    int pos = cursorPosition();
    m_sys.EraseKey(backspace, selected ? selectionStart() : pos, selected ? selectionEnd() : pos, pos);
    refreshText(false);
    setCursorPosition(pos);
}

void TCustomGet::deleteSelection() {
    if (hasSelectedText()) eraseKey(false);
}

void TCustomGet::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const bool canEdit = editable();
    if (mods == Qt::ControlModifier) {
        switch (key) {
        case Qt::Key_C: copy(); return;
        case Qt::Key_V:
            if (canEdit) {
                setModified(true);
                paste();
            }
            return;
        case Qt::Key_X:
            if (canEdit) {
                setModified(true);
                cut();
            }
            return;
        default: break;
        }
    }
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down: focusNextPrevChild(true); return;
    case Qt::Key_Up: focusNextPrevChild(false); return;
    case Qt::Key_F3: F3pressed(); return;
    default: break;
    }
    if (canEdit) {
        switch (key) {
        case Qt::Key_Escape:
            QLineEdit::keyPressEvent(e);
            if (m_passwordChar != '*' && m_value) {
                *m_value = m_saved;
                loadValue();
                refreshText(false);
                emit onUndo();
                setCursorPosition(homePos());
                setModified(false);
            }
            return;
        case Qt::Key_Backspace: setModified(true); eraseKey(true); return;
        case Qt::Key_Insert: m_settings->flags ^= TDateSettings::InsertMode; return;
        case Qt::Key_Delete: setModified(true); eraseKey(false); return;
        case Qt::Key_End: {
            const QString t = text();
            int end = int(t.length());
            while (end > 0 && t.at(end - 1) == QLatin1Char(' ')) --end;
            if (e->modifiers() & Qt::ShiftModifier) {
                int anchor = cursorPosition();
                if (hasSelectedText()) anchor = cursorPosition() == selectionStart() ? selectionEnd() : selectionStart();
                setSelection(anchor, end - anchor);
            } else {
                setCursorPosition(end);
            }
            return;
        }
        default: break;
        }
        const QString t = e->text();
        QByteArray bytes = eightBit(t);
        // The keypad's decimal key is the decimal key whatever the keyboard's layout gives it: the
        // main keyboard's key of the thousands separator shown is that separator.
        if ((e->modifiers() & Qt::KeypadModifier) && m_sys.Type() == 'N' && (bytes == "." || bytes == ","))
            bytes = QByteArray(1, m_sys.GetDecimalPoint());
        const bool euro = key == 0 && bytes == QByteArray("\x80", 1);
        if (euro || (!t.isEmpty() && t.at(0).isPrint() && !bytes.isEmpty())) {
            if (mods & (Qt::ControlModifier | Qt::AltModifier)) return;
            setModified(true);
            insertText(bytes);
            return;
        }
    }
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Left:
    case Qt::Key_Home:
    case Qt::Key_End: QLineEdit::keyPressEvent(e); return;
    case Qt::Key_Escape: QLineEdit::keyPressEvent(e); return;
    default: e->ignore(); return;
    }
}

void TCustomGet::inputMethodEvent(QInputMethodEvent* e) {
    if (!editable() || !m_value) {
        QLineEdit::inputMethodEvent(e);
        return;
    }
    const QString commit = e->commitString();
    const bool composing = !e->preeditString().isEmpty();
    m_composition.end(*this, [this](QInputMethodEvent* shown) { QLineEdit::inputMethodEvent(shown); });
    if (!commit.isEmpty()) {
        // The committed characters as the session's code page holds them; control characters
        // are no typing.
        QString printable;
        for (QChar c : commit)
            if (c.isPrint()) printable += c;
        const QByteArray bytes = eightBit(printable);
        if (!bytes.isEmpty()) {
            setModified(true);
            insertText(bytes);
        }
    }
    if (composing) {
        m_composition.begin(*this, *e, [this](QInputMethodEvent* shown) { QLineEdit::inputMethodEvent(shown); });
    }
    e->accept();
}

// ---- focus ----

void TCustomGet::focusInEvent(QFocusEvent* e) {
    const Qt::FocusReason r = e->reason();
    // The window coming back to the front gives the field back the focus it kept: no new focus
    // gesture. A focus given by the mouse (a click, or the folder's page turn) keeps its pending
    // select-all for the next release - the window may have lost the front to a box of the client's
    // own (the silent server's question) between that focus and the click replayed after it.
    if (r != Qt::ActiveWindowFocusReason) setStateBit(MouseFocus, r == Qt::MouseFocusReason);
    m_focus = uint8_t((m_focus & ~(FocusPopup | FocusActiveWindow)) | (r == Qt::PopupFocusReason ? FocusPopup : 0) |
                      (r == Qt::ActiveWindowFocusReason ? FocusActiveWindow : 0));
    QLineEdit::focusInEvent(e);
    ensureVisible();
    if (!m_value) return;
    if (editable() && isFocusKeyReason(r)) {
        if (m_state & SkipFocusSelect) {
            setStateBit(SkipFocusSelect, false);
            return;
        }
        setModified(false);
        refreshText(false);
        selectWholeText();
        m_saved = *m_value;
    } else if (editable() && r == Qt::PopupFocusReason) {
        setModified(true);
    } else if (!(m_state & SkipFocusSelect)) {
        selectWholeText();
    }
}

void TCustomGet::focusOutEvent(QFocusEvent* e) {
    const Qt::FocusReason r = e->reason();
    m_focus = uint8_t((m_focus & ~(FocusPopup | FocusActiveWindow)) | (r == Qt::PopupFocusReason ? FocusPopup : 0) |
                      (r == Qt::ActiveWindowFocusReason ? FocusActiveWindow : 0));
    if (editable() && isFocusKeyReason(r) && m_value) {
        // An unchanged field keeps its value: the text may not hold all of it (a two-digit year).
        if (isModified()) commitEdit();
        refreshText(true);
        if (isModified()) {
            emit onNeedUpdateServerValue();
            if (m_value && !m_value->isValid()) {
                QLineEdit::focusOutEvent(e);
                setFocus(Qt::OtherFocusReason);
                ensureVisible();
                selectWholeText();
                return;
            }
        }
    }
    if ((!hasSelectedText() && !(m_focus & (FocusPopup | FocusActiveWindow))) || isReadOnly()) {
        deselect();
        setCursorPosition(homePos());
    }
    QLineEdit::focusOutEvent(e);
}

void TGet::focusInEvent(QFocusEvent* e) {
    TCustomGet::focusInEvent(e);
    const Qt::FocusReason r = e->reason();
    if (isFocusKeyReason(r)) emit onFocusChanged(true, TFocusEventReason(r));
}

void TGet::focusOutEvent(QFocusEvent* e) {
    TCustomGet::focusOutEvent(e);
    const Qt::FocusReason r = e->reason();
    if (isFocusKeyReason(r) || r == Qt::OtherFocusReason) emit onFocusChanged(false, TFocusEventReason(r));
    update();
}

void TCustomGet::ensureVisible() {
    if (auto* box = dynamic_cast<TScrollBoxLink*>(m_scrollBox.data())) box->ensureControlVisible(this);
}

void TCustomGet::accessibleEnsureVisible() {
    // The box acts on it only in the accessibility mode.
    if (QObject* box = m_scrollBox.data()) {
        TScrollBoxEnsureVisibleEvent event(this);
        QCoreApplication::sendEvent(box, &event);
    }
}

// ---- slots ----

void TCustomGet::cut() {
    if (isReadOnly() || !isEnabled() || !hasSelectedText()) return;
    QApplication::clipboard()->setText(selectedText());
    deleteSelection();
}

void TCustomGet::copy() {
    if (hasSelectedText()) QApplication::clipboard()->setText(selectedText());
}

void TCustomGet::paste() {
    if (isReadOnly() || !isEnabled() || !m_value) return;
    m_focus |= PasteRunning;
    QByteArray t = clipboardText8();
    const char type = m_value->type();
    if (type == 'N') {
        t = t.trimmed();
        if (t.isEmpty()) {
            m_focus &= ~PasteRunning;
            return;
        }
        const char thousands = m_sys.GetDecimalPoint() == '.' ? ',' : '.';
        t.replace(thousands, ' ');
        QLineEdit::selectAll();
    } else if (type == 'C') {
        t.replace('\r', ' ').replace('\n', ' ');
    }
    if (type == 'L' || t.isEmpty()) {
        insertText(t);
    } else {
        // A text that does not fit the picture is refused whole, with the bell: typed key by key it
        // stored what was left of it (the first six digits of ten, a year cut to its century).
        setModified(true);
        const bool selected = hasSelectedText();
        const int start = selected ? selectionStart() : cursorPosition();
        const int end = selected ? selectionEnd() : start;
        int pos = start;
        const bool fits = m_sys.Paste(t.constData(), start, end, pos, insertMode());
        refreshText(false);
        if (!fits) {
            QApplication::beep();
        } else {
            if (isZud12() && !isVisible()) m_restorePos = pos;
            if (pos == maxLength() && m_sys.IsFull() && !QAccessible::isActive()) focusNextPrevChild(true);
            else setCursorPosition(pos);
        }
    }
    m_focus &= ~PasteRunning;
}

void TCustomGet::F3pressed() {
    if (!hasFocus() || !m_value) return;
    if (!isModified() || (m_focus & FocusPopup)) QLineEdit::selectAll();
    if (isModified()) commitEdit();
    switch (m_value->type()) {
    case 'C':
        if (m_state & HasF3) emit onF3pressed();
        break;
    case 'D':
        if (m_state & HasF3) emit onF3pressed();
        else openCalendar();
        break;
    case 'N':
        if (m_state & HasF3) emit onF3pressed();
        else openCalculator();
        break;
    default: break;
    }
}

void TCustomGet::openCalculator() {
    if (isReadOnly() || !m_value || m_calc) return;
    QPointer<TCustomGet> self(this);
    QPointer<TCustomCalc> calc = new TCustomCalc(this, m_value);
    m_calc = calc.data();
    const int result = calc->exec();
    if (!self) return;  // the field went while the calculator ran (it took the calculator along)
    if (result == 1) setModified(true);
    delete calc.data();
}

void TCustomGet::openCalendar() {
    if (isReadOnly() || !m_value || m_calend) return;
    QPointer<TCustomGet> self(this);
    const Qt::WindowFlags flags = isZud12() ? Qt::FramelessWindowHint : Qt::Popup;
    QPointer<TCustomCalend> calend = new TCustomCalend(this, m_value, flags);
    m_calend = calend.data();
    const int result = calend->exec();
    if (!self) return;
    if (result == 1) setModified(true);
    delete calend.data();
}

void TCustomGet::setEnabled(bool on) {
    QLineEdit::setEnabled(on);
    if (m_button) m_button->setEnabled(on);
    if (on) updateButton();
}

void TCustomGet::setReadOnly(bool on) {
    QLineEdit::setReadOnly(on);
    if (!on) updateButton();
}

void TCustomGet::hide() {
    if (m_button) m_button->hide();
    QLineEdit::hide();
}

void TCustomGet::show() {
    if (m_button && m_button->width() < width()) m_button->show();
    QLineEdit::show();
}

void TCustomGet::selectAll() {
    if (!isModified() || (m_focus & FocusPopup)) QLineEdit::selectAll();
}

void TCustomGet::clear() {
    if (isReadOnly()) return;
    m_sys.Clear();
    refreshText(false);
    setCursorPosition(homePos());
}

// ---- context menu ----

QMenu* TCustomGet::buildContextMenu() {
    TEditMenuState state;
    state.canUndo = isUndoAvailable();
    state.canRedo = isRedoAvailable();
    state.editable = editable();
    state.selected = hasSelectedText();
    state.present = !textWithoutPlaceholder().trimmed().isEmpty();
    TEditMenuActions actions;
    actions.undo = [this] { undo(); };
    actions.redo = [this] { redo(); };
    // Cut and Clear change the value: they reach the server as typing does.
    actions.cut = [this] {
        setModified(true);
        cut();
    };
    actions.copy = [this] { copy(); };
    actions.paste = [this] { paste(); };
    actions.clear = [this] {
        setModified(true);
        clear();
    };
    actions.selectAll = [this] { QLineEdit::selectAll(); };
    return buildEditContextMenu(this, state, actions);
}

void TCustomGet::contextMenuEvent(QContextMenuEvent* e) { execEditContextMenu(buildContextMenu(), e->globalPos()); }

// ---- placeholder ----

void TCustomGet::setPlaceholder(const QString& text) {
    if (!m_placeholder.isEmpty() && this->text() == m_placeholder) {
        if (m_placeholderShown) hidePlaceholder();
        setText(QString());
    }
    m_placeholder = text;
    if (!hasFocus() && this->text().trimmed().isEmpty() && !m_placeholder.isEmpty()) showPlaceholder();
}

void TCustomGet::showPlaceholder() {
    if (m_placeholderShown) return;
    m_savedEcho = echoMode();
    m_savedMaxLength = maxLength();
    setEchoMode(QLineEdit::Normal);
    QColor c = palette().color(QPalette::Text);
    c.setAlpha(128);
    QPalette p = palette();
    p.setColor(QPalette::Text, c);
    setPalette(p);
    if (maxLength() < m_placeholder.length()) setMaxLength(int(m_placeholder.length()));
    m_placeholderShown = true;
    setText(m_placeholder);
    setCursorPosition(0);
}

void TCustomGet::hidePlaceholder() {
    if (!m_placeholderShown) return;
    m_placeholderShown = false;
    setEchoMode(EchoMode(m_savedEcho));
    QPalette p = palette();
    p.setColor(QPalette::Text, m_textColor.isValid() ? m_textColor : QColor(Qt::black));
    setPalette(p);
    setMaxLength(m_savedMaxLength);
    // The field shows its own text again (the placeholder is never edited).
    char buffer[kGetValueLength + 1] = {};
    m_sys.GetEditText(buffer, sizeof buffer);
    setText(toDisplay(buffer));
    setCursorPosition(int(text().trimmed().length()));
}

void TCustomGet::paintEvent(QPaintEvent* e) {
    if (!m_placeholder.isEmpty()) {
        if (!hasFocus()) {
            const QString t = text();
            if ((t.trimmed().isEmpty() || t == m_placeholder) && !m_placeholderShown) showPlaceholder();
        } else if (m_placeholderShown) {
            hidePlaceholder();
            if (!text().isEmpty()) QLineEdit::selectAll();
        }
    }
    QLineEdit::paintEvent(e);
}

// ---- geometry and the side button ----

void TCustomGet::fitWidth() {
    if (!m_value) return;
    setStateBit(WidthPending, false);
    int n = m_sys.GetScrollWidth();
    if (n == 0) n = maxLength();
    QString sample;
    switch (m_value->type()) {
    case 'C':
        if (n >= 4)
            for (int i = 0; i < n; ++i) sample += QLatin1Char(i % 2 ? 'W' : 'B');
        else if (n >= 2) sample = QString(n, QLatin1Char('W'));
        else if (n == 1) sample = QStringLiteral("WW");
        break;
    case 'D': sample = QStringLiteral("88/88/8888"); break;
    case 'N':
        sample = QString(n, QLatin1Char('8'));
        if (n <= 3) sample += QLatin1Char('8');
        break;
    default: break;
    }
    int w = int(fontMetrics().horizontalAdvance(sample) * 1.4);
    if (n > 5 && width() > 0 && m_value->type() != 'N') w = int(w * 0.7);
    const int b = m_button && m_button->shownMark() ? m_button->width() : 0;
    const bool neverSized = !testAttribute(Qt::WA_Resized);
    if (n < 10 && (w > contentsRect().width() - b || neverSized || (width() > 0 && double(w) / width() > 2)))
        resize(w + 2 * contentsMargins().left(), height());
    else
        resize(width() <= 1 ? w - b : width() - b, height());
    if (isZud12()) {
        if (auto* container = qobject_cast<TGetContainer*>(parentWidget())) {
            if (m_button) container->resize(width() + m_button->width(), std::max(height(), m_button->height()));
            else container->resize(size());
        }
    }
}

void TCustomGet::placeButton() {
    TButtonGet* b = m_button.data();
    if (!b) return;
    b->setGeometry(x() + width() + (isZud12() ? 0 : 1), y(), b->width(), height() - contentsMargins().left());
}

void TCustomGet::updateButton() {
    TButtonGet* b = m_button.data();
    const bool characterWithoutF3 = m_value && m_value->type() == 'C' && !(m_state & HasF3);
    if ((m_state & NoButton) || characterWithoutF3) {
        if (b && b->isVisible()) {
            b->hide();
            resize(width() + b->width(), height());
        }
        if (b) b->setShownMark(false);
        return;
    }
    if (!m_value) return;
    const char type = m_value->type();
    bool created = false;
    if (!b) {
        const bool editOk = editable() || (type == 'C' && (m_state & HasF3));
        const bool numberOk = type != 'N' || m_sys.GetLength() < maxLength() || (m_state & HasF3);
        QWidget* parent = m_parent ? m_parent.data() : parentWidget();
        if (type == 'U' || !isEnabled() || !editOk || !numberOk || !parent) return;
        b = new TButtonGet(parent);
        m_button = b;
        b->setFocusProxy(this);
        connect(b, &QPushButton::clicked, this, &TCustomGet::F3pressed);
        created = true;
    }
    const int oldWidth = b->width();
    const int margin = contentsMargins().left();
    if (!(m_state & HasTypedButton)) {
        b->resize(14, height() - 2 * margin);
        b->setKind(TButtonGet::Custom, objectName());
    } else {
        const int side = height() - margin;
        b->resize(side, side);
        int kind = TButtonGet::Custom;
        if (type == 'C' || ((type == 'D' || type == 'N') && (m_state & HasF3))) kind = TButtonGet::Lookup;
        else if (type == 'D') kind = TButtonGet::Calendar;
        else if (type == 'N') kind = TButtonGet::Calculator;
        b->setKind(kind, objectName());
        if (kind == TButtonGet::Calendar && !b->hasImage()) b->setImage(QStringLiteral("BTCALEND"));
        if (kind == TButtonGet::Calculator && !b->hasImage()) b->setImage(QStringLiteral("BTCALC"));
    }
    if (!created) {
        if (b->isHidden() && !b->shownMark()) {
            if (!isHidden()) b->show();
            b->setShownMark(true);
            resize(width() - b->width(), height());
        } else if (b->width() != oldWidth) {
            resize(width() - (b->width() - oldWidth), height());
        }
        b->update();
        placeButton();
        return;
    }
    b->setShownMark(true);
    fitWidth();  // a new button always refits the field
    // At the field's right edge also inside a scroll box, which takes it there (the canvas grows).
    placeButton();
    if (auto* box = dynamic_cast<TScrollBoxLink*>(m_scrollBox.data())) box->addControl(b);
    if (!isHidden()) b->show();
}

void TCustomGet::resizeEvent(QResizeEvent* e) {
    QLineEdit::resizeEvent(e);
    placeButton();
}

void TCustomGet::showEvent(QShowEvent* e) {
    QLineEdit::showEvent(e);
    if (!e->spontaneous() && m_button && m_button->shownMark()) {
        placeButton();
        m_button->show();
    }
    QPalette p = palette();
    QColor c = m_textColor.isValid() ? m_textColor : QColor(Qt::black);
    if (m_placeholderShown) c.setAlpha(128);
    p.setColor(QPalette::Text, c);
    setPalette(p);
}

void TCustomGet::hideEvent(QHideEvent* e) {
    QLineEdit::hideEvent(e);
    if (!e->spontaneous() && m_button) m_button->hide();
}

void TCustomGet::mouseReleaseEvent(QMouseEvent* e) {
    QLineEdit::mouseReleaseEvent(e);
    if (m_state & MouseFocus) {
        setStateBit(MouseFocus, false);
        if (!hasSelectedText()) selectWholeText();
    } else if (isReadOnly()) {
        selectWholeText();
    }
    TApplication* app = application();
    if (app && app->focusedWidget() != this && !hasSelectedText() && !(m_focus & FocusPopup)) deselect();
}

void TCustomGet::dragEnterEvent(QDragEnterEvent* e) { e->ignore(); }

void TCustomGet::dragMoveEvent(QDragMoveEvent* e) { e->ignore(); }

void TCustomGet::dropEvent(QDropEvent* e) { e->ignore(); }

bool TCustomGet::eventFilter(QObject* watched, QEvent* e) {
    if (watched == parentWidget() && e->type() == QEvent::FontChange && isZud12())
        setFont(static_cast<QWidget*>(watched)->font());
    return QLineEdit::eventFilter(watched, e);
}

// ---- container ----

TCustomGet* TGetContainer::field() const { return findChild<TCustomGet*>(QString(), Qt::FindDirectChildrenOnly); }

void TGetContainer::focusInEvent(QFocusEvent* e) {
    QFrame::focusInEvent(e);
    TCustomGet* f = field();
    if (!f) return;
    f->setFocus(Qt::OtherFocusReason);
    f->ensureVisible();
    if (f->restorePosition() >= 0) {
        f->setCursorPosition(f->restorePosition());
        f->setRestorePosition(-1);
    }
}
