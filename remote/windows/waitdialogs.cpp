#include "remote/windows/waitdialogs.h"

#include "lib_base/qtext.h"
#include "remote/app/builtinpictures.h"
#include "remote/app/imagerepository.h"
#include "remote/app/splash.h"
#include "remote/messages/all_messages.h"
#include "remote/windows/windowhook.h"
#include <QWidget>  // before the session hook, which keeps a guarded widget
#include "remote/session/terminal_hook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

TMsgRunDlg::TMsgRunDlg(QWidget* parent, const QString& title, const QString& text, uint32_t number)
    : QDialog(parent, title.isEmpty()
                          // X11 draws a title bar unless the hints are customized
                          ? Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                                Qt::CustomizeWindowHint
                          : Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                Qt::WindowStaysOnTopHint),
      m_number(number),
      m_text(text.isEmpty() ? trText("Por favor, aguarde...") : text),
      m_font(QStringLiteral("Arial"), 9, QFont::Bold) {
    setWindowModality(Qt::WindowModal);
    resize(400, 100);
    setWindowTitle(title);
}

void TMsgRunDlg::showCentered() {
    move(centredOnDesktop(size()));
    show();
}

void TMsgRunDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!m_watermark.isNull()) p.drawPixmap(rect(), m_watermark);
    p.setFont(m_font);
    p.setPen(QColor(0, 0, 166));
    p.drawText(rect(), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap | Qt::TextExpandTabs, m_text);
}

void TMsgRunDlg::closeEvent(QCloseEvent* event) {
    if (!event->spontaneous()) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    if (m_onCloseAsked) m_onCloseAsked(false);
}

void TMsgRunDlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (m_onCloseAsked) m_onCloseAsked(true);
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- TMsgRunManager ----

TMsgRunManager::TMsgRunManager(uint16_t id, TTerminalMessageHook* session)
    : TMessageHook(id, static_cast<TMessageHook*>(session)), m_session(session) {}

TMsgRunManager::~TMsgRunManager() {
    while (!m_dialogs.empty()) {
        delete m_dialogs.back().data();
        m_dialogs.pop_back();
    }
}

std::vector<TMsgRunDlg*> TMsgRunManager::dialogs() const {
    std::vector<TMsgRunDlg*> out;
    for (const QPointer<TMsgRunDlg>& d : m_dialogs)
        if (d) out.push_back(d.data());
    return out;
}

uint32_t TMsgRunManager::drawNumber() const {
    for (;;) {
        const auto n = static_cast<uint32_t>(std::rand());
        if (std::none_of(m_dialogs.begin(), m_dialogs.end(), [n](const QPointer<TMsgRunDlg>& d) { return d && d->number() == n; }))
            return n;
    }
}

void TMsgRunManager::ExecMessage(TReceiveMessage* message) {
    if (!message) return;
    switch (message->code) {
    case MESSAGE_ZR_MSGRUNBEGIN::Code: {
        auto& m = static_cast<MESSAGE_ZR_MSGRUNBEGIN&>(*message);
        // Over the active window, but never over another wait dialog: each box goes only by its own
        // end, not with the box that happened to be active when it opened.
        QWidget* parent = QApplication::activeWindow();
        while (qobject_cast<TMsgRunDlg*>(parent)) parent = parent->parentWidget();
        auto* dialog = new TMsgRunDlg(parent, toQString(m.title.c_str()),
                                      toQString(m.text.c_str()), drawNumber());
        QPixmap watermark;
        if (TImageRepository* images = imageRepository())
            images->loadBuiltinPixmap(&watermark, QStringLiteral("marcadagua.jpg"));
        else
            readPictureFile(&watermark, QStringLiteral(":/remote/images/marcadagua.jpg"));
        dialog->setWatermark(watermark);  // without it the text shows on the plain box
        dialog->setOnCloseAsked([session = m_session](bool escape) {
            if (auto* window = qobject_cast<TWindowHook*>(session ? session->mainHook() : nullptr))
                window->closeFromBox(escape);
        });
        // Boxes that went with their parent window are forgotten first.
        m_dialogs.erase(std::remove_if(m_dialogs.begin(), m_dialogs.end(), [](const QPointer<TMsgRunDlg>& d) { return !d; }),
                        m_dialogs.end());
        m_dialogs.push_back(dialog);
        dialog->showCentered();
        m.dialogId = dialog->number();
        break;
    }
    case MESSAGE_ZR_MSGRUNEND::Code: {
        const uint32_t number = static_cast<MESSAGE_ZR_MSGRUNEND&>(*message).dialogId;
        auto it = std::find_if(m_dialogs.begin(), m_dialogs.end(),
                               [number](const QPointer<TMsgRunDlg>& d) { return d && d->number() == number; });
        if (it == m_dialogs.end()) break;
        TMsgRunDlg* dialog = it->data();
        m_dialogs.erase(it);
        dialog->hide();
        delete dialog;
        break;
    }
    default: break;
    }
}
