#include "remote/4gl/prompt4gl.h"

#include "lib_base/assertion.h"
#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "remote/4gl/actions4gl.h"
#include "remote/4gl/display4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/app/colorscheme4gl.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QKeyEvent>

namespace {

void styleOnMainWindow(QWidget* w) {
    w->setFont(fourGLScheme().font());
    fillBackground(w, fourGLScheme().formBackground());
}

// A key that typed something (not Return, Tab, Escape or another control character).
bool typedText(const QKeyEvent* event) {
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

// The name the prompt input takes after: the window's current form.
QString formNameOf(const t4JSWindow* window) {
    const t4JSForm* form = window ? window->currentForm() : nullptr;
    return form ? form->name() : QString();
}

} // namespace

// ---- t4JSPromptInput ----

t4JSPromptInput::t4JSPromptInput(t4JSMainWindow* parent, t4JSPromptHook* hook, const QString& formName,
                                 uint16_t id)
    : QLineEdit(parent), m_mainWindow(parent), m_hook(hook) {
    if (id != 0 && fourGLNamesWanted())
        setObjectName(formName.isEmpty() ? QString::number(id)
                                         : QStringLiteral("%1.%2").arg(formName).arg(id));
    styleOnMainWindow(this);
    if (!parent) return;
    connect(parent, &t4JSMainWindow::submited, this, &t4JSPromptInput::submit);
    // The answer is the text the field shows: every change of it goes to the main window's value,
    // whatever made it (a typed character, BackSpace, Delete, Control+D, a cut, a paste).
    m_reporting = connect(this, &QLineEdit::textChanged, parent, &t4JSMainWindow::setValue);
}

void t4JSPromptInput::submit() {
    if (m_mainWindow)
        disconnect(m_mainWindow.data(), &t4JSMainWindow::submited, this, &t4JSPromptInput::submit);
    disconnect(m_reporting);
    hide();
    setFocusPolicy(Qt::NoFocus);
    setEnabled(false);
    if (m_hook && m_hook->label()) {
        m_hook->label()->hide();
        delete m_hook->label();
    }
}

void t4JSPromptInput::keyPressEvent(QKeyEvent* event) {
    t4JSMainWindow* mw = m_mainWindow.data();
    const int key = event->key();
    if (event->modifiers() == Qt::ControlModifier && key != Qt::Key_Control) {
        if (key == Qt::Key_D) {
            // Control+D clears the rest of the line, as in the other 4GL fields.
            setText(text().left(cursorPosition()));
        } else if (mw) {
            mw->submit();
        }
        return;
    }
    QLineEdit::keyPressEvent(event);
    const bool typed = typedText(event);
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (mw && (enter || (m_single && typed))) mw->submit();
}

// ---- t4JSPromptHook ----

t4JSPromptHook::t4JSPromptHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session,
                               MESSAGE_ZR_4GLCREATEPROMPT& message)
    : TControlHook(id, parentHook, session) {
    auto* owner = qobject_cast<t4JSWindowHook*>(parentHook);
    t4JSWindow* window = owner ? owner->window() : nullptr;
    t4JSMainWindow* mw = window ? window->mainWindow() : nullptr;
    if (!mw) ThrowAssert(__FILE__, __LINE__, "INVALID OWNER HANDLE");
    m_window = window;

    auto* label = new QLabel(mw);
    styleOnMainWindow(label);
    m_label = label;
    auto* input = new t4JSPromptInput(mw, this, formNameOf(window), id);
    m_input = input;

    // At most a line edit's longest text, and none below nothing: the field's cells (length + 1)
    // must stay an int.
    int length = lfbounds::cellCount(message.maxLength);
    if (message.oneChar) {
        length = 1;
        input->setSingleKeystroke(true);
    }
    input->setMaxLength(std::max(1, length));

    // One line of text: a caption's longest (a list of a million pieces would be laid out at
    // every paint).
    const QString text = joinedUpTo(message.pieces, lfbounds::kMaxCaptionChars);
    label->setText(text);
    const QFontMetrics metrics(label->font());
    label->resize(lfbounds::extent(int64_t(text.size()) * metrics.maxWidth()), metrics.height());

    // The line's cell, in the coordinates of the main window the two widgets live on.
    QPoint p = window->cellRect(1, message.row, 0, 0).topLeft();
    for (QWidget* w = window->currentPage(); w && w != mw; w = w->parentWidget())
        p += w->pos();
    label->move(p);
    label->resize(label->width(), t4JSWindow::kCellHeight);
    input->move(label->x() + label->width(), label->y());
    input->resize(window->cellRect(1, 1, length + 1, 1).size());
    label->hide();
    input->hide();
    message.result = true;
}

// The label goes at once (it may still show when the server frees an unanswered prompt); the input
// may be inside its own key handling, so it goes on the next pass of the event loop.
t4JSPromptHook::~t4JSPromptHook() {
    delete m_label.data();
    if (m_input) m_input->deleteLater();
}

void t4JSPromptHook::ExecMessage(TReceiveMessage* message) {
    t4JSPromptInput* input = m_input.data();
    if (!message || message->objectId != objectId() || !input) {
        TControlHook::ExecMessage(message);
        return;
    }
    t4JSMainWindow* mw = m_window ? m_window->mainWindow() : nullptr;
    switch (message->code) {
    case MESSAGE_ZR_4GLATRIBUTE::Code:
        break;
    case MESSAGE_ZR_4GLENDPROMPT::Code:
        if (m_label) m_label->show();
        input->show();
        static_cast<MESSAGE_ZR_4GLENDPROMPT*>(message)->result = true;
        if (mw) mw->setPromptMode(true);
        break;
    case MESSAGE_ZR_4GLWAITSUBMIT::Code:
        // The prompt's field has the keyboard, also when the window is activated again; a field of
        // an INPUT answered before the prompt does not take it.
        if (m_window) {
            m_window->show();
            m_window->toFront();
            m_window->setFieldFocusWidget(input);
        }
        input->setEnabled(true);
        input->setFocus(Qt::OtherFocusReason);
        if (mw) mw->waitSubmit(static_cast<MESSAGE_ZR_4GLWAITSUBMIT*>(message), false);
        break;
    default:
        TControlHook::ExecMessage(message);
        break;
    }
}

void register4GLPromptHook() {
    TComponentFactoryHook::registerCreator(ZR_4GLCREATEPROMPT,
                                           [](uint16_t id, TObjectHook* parent, TTerminalMessageHook& session,
                                              TReceiveMessage& message) -> TMessageHook* {
                                               return new t4JSPromptHook(
                                                   id, parent, &session,
                                                   static_cast<MESSAGE_ZR_4GLCREATEPROMPT&>(message));
                                           });
}
