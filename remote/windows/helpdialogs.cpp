#include "remote/windows/helpdialogs.h"

#include "lib_base/clientutils.h"
#include "lib_base/qtext.h"
#include "remote/app/builtinpictures.h"
#include "remote/input/eventbuffer.h"
#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/objecthook.h"
#include "remote/messages/all_messages.h"
#include "remote/utils/guiutils.h"
#include "remote/windows/tbutton.h"
#include "remote/session/terminal_hook.h"
#include "remote/windows/waitdialogs.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

namespace {

TStandardButtonMaker& standardButtonMaker() {
    static TStandardButtonMaker maker;
    return maker;
}

QString joinLines(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) text += line + QLatin1String("\r\n");
    return text;
}

QString bold(const QString& text) { return QStringLiteral("<b>%1</b>").arg(text); }

void colourAllGroups(QWidget* w, QPalette::ColorRole role, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::All, role, colour);
    w->setPalette(p);
}

const QColor kBalloonBackground(255, 255, 187);
const QColor kHelpText(0, 0, 166);

}  // namespace

void setStandardButtonMaker(TStandardButtonMaker maker) { standardButtonMaker() = std::move(maker); }

QAbstractButton* makeStandardButton(int type, QWidget* parent) {
    if (standardButtonMaker())
        if (QAbstractButton* b = standardButtonMaker()(type, parent)) return b;
    auto* button = new TButton(parent);
    button->setText(QStringLiteral("&Ok"));
    return button;
}

// ---- THelpBaloon ----

THelpBaloon::THelpBaloon(QWidget* anchor)
    : QDialog(anchor, Qt::Popup | Qt::FramelessWindowHint), m_anchor(anchor) {
    setWindowModality(Qt::ApplicationModal);
    resize(235, 170);
    colourAllGroups(this, QPalette::Window, kBalloonBackground);
    colourAllGroups(this, QPalette::WindowText, kHelpText);
    setAutoFillBackground(true);
    m_switch = new QToolButton(this);
    m_switch->setPalette(palette());
    m_switch->setText(trText("Validação"));
    m_switch->setCursor(Qt::PointingHandCursor);
    m_switch->setFixedWidth(100);
    connect(m_switch, &QToolButton::clicked, this, &THelpBaloon::onClicked);
    m_spare = new QLabel(this);
    m_title = new QLabel(bold(trText("Ajuda:")), this);
    m_view = new QTextEdit(this);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(10);
    font.setBold(true);
    m_view->setFont(font);
    m_view->setFrameStyle(QFrame::NoFrame);
    m_view->setReadOnly(true);
    QPalette viewPalette = m_view->palette();
    viewPalette.setColor(QPalette::All, QPalette::Base, kBalloonBackground);
    viewPalette.setColor(QPalette::All, QPalette::Text, kHelpText);
    m_view->setPalette(viewPalette);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    auto* top = new QHBoxLayout;
    top->addWidget(m_switch);
    top->addSpacing(10);
    top->addWidget(m_spare);
    layout->addLayout(top);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(m_title);
    layout->addLayout(titleRow);
    layout->addWidget(m_view);
}

void THelpBaloon::setContents(const QString& title, const QStringList& helpLines, const QStringList& validationLines) {
    m_title->setText(bold(title));
    m_help = joinLines(helpLines);
    m_view->setPlainText(m_help);
    m_switch->setEnabled(!validationLines.isEmpty());
    m_validation = joinLines(validationLines);
}

void THelpBaloon::showHelp(const QString& title, const QStringList& helpLines, const QStringList& validationLines) {
    setContents(title, helpLines, validationLines);
    move(placementPoint());
    exec();
}

QPoint THelpBaloon::placementPoint(const QRect& a, const QSize& b, const QSize& desktop) {
    const int w = b.width(), h = b.height();
    const QRect d(QPoint(0, 0), desktop);
    const int right = a.left() + a.width() - 1, bottom = a.top() + a.height() - 1;
    const QPoint tries[] = {
        {a.left(), bottom},              // below, left-aligned
        {a.left(), a.top() - h},         // above, left-aligned
        {right + w, a.top()},            // right of it, at its top
        {right + w, bottom},             // right of it, at its bottom
        {a.left() - w, bottom},          // left of it, at its bottom
        {a.left() - w, a.top() - h},     // above and left of it
    };
    for (const QPoint& p : tries)
        if (d.contains(QRect(p, b), true)) return p;
    return QPoint(d.width() / 2 - w / 2, d.height() / 2 - h / 2);
}

QPoint THelpBaloon::placementPoint() const {
    // The desktop the anchor is on (with separate X screens each is a desktop of its own).
    QScreen* screen = m_anchor ? m_anchor->screen() : QGuiApplication::primaryScreen();
    QSize desktop;
    if (screen) desktop = screen->virtualGeometry().size();
    QRect anchor;
    if (m_anchor) anchor = QRect(m_anchor->mapToGlobal(QPoint(0, 0)), m_anchor->size());
    return placementPoint(anchor, size(), desktop);
}

void THelpBaloon::onClicked() {
    if (m_helpShown) {
        m_switch->setText(trText("Ajuda"));
        m_title->setText(bold(trText("Validação:")));
        m_view->setPlainText(m_validation);
        m_helpShown = false;
    } else {
        m_switch->setText(trText("Validação"));
        m_title->setText(bold(trText("Ajuda:")));
        m_view->setPlainText(m_help);
        m_helpShown = true;
    }
}

void THelpBaloon::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        event->accept();
        done(0);
        emit f1pressed();
        return;
    }
    QDialog::keyPressEvent(event);
}

void THelpBaloon::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (isWindowsStyle(this)) return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- the help dialog ----

THelpDialogText::THelpDialogText(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setFrameStyle(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
}

THelpDialogLabel::THelpDialogLabel(const QFont& font, const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFont(font);
}

THelpDialog::THelpDialog(QWidget* parent) : TDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint) {
    QApplication::restoreOverrideCursor();
    colourAllGroups(this, QPalette::Window, Qt::white);
    colourAllGroups(this, QPalette::WindowText, kHelpText);
    TApplication* app = application();
    const bool forya = app && (app->brandFlags() & TApplication::FlagBrandB);
    QPixmap icon;
    if (loadStartupPicture(&icon, forya ? QStringLiteral("forya") : QStringLiteral("korva"))) {
        icon.setMask(icon.createHeuristicMask());
        setWindowIcon(QIcon(icon));
    }
    const QFont labelFont(QStringLiteral("Arial"), 9, QFont::Bold);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(5);
    layout->addWidget(new THelpDialogLabel(labelFont, trText("Problema:"), this));
    m_problem = new THelpDialogText(this);
    layout->addWidget(m_problem);
    layout->addWidget(new THelpDialogLabel(labelFont, trText("Solução:"), this));
    m_solution = new THelpDialogText(this);
    layout->addWidget(m_solution);
    auto* row = new QHBoxLayout;
    row->setSpacing(5);
    row->addStretch();
    m_close = makeStandardButton(1, this);
    if (auto* push = qobject_cast<QPushButton*>(m_close)) push->setDefault(true);
    m_close->setFocus(Qt::OtherFocusReason);
    m_close->installEventFilter(this);
    connect(m_close, &QAbstractButton::clicked, this, &THelpDialog::onClicked);
    if (currentThemeId() == 1 && imageRepository()) {
        const QString sheet = imageRepository()->cssDictionaryValue(QStringLiteral("SButton"));
        if (!sheet.isEmpty()) m_close->setStyleSheet(sheet);
    }
    row->addWidget(m_close);
    layout->addLayout(row);
}

void THelpDialog::setContents(const QString& caption, const QStringList& problemLines, const QStringList& solutionLines) {
    setCaption(caption);
    for (const QString& line : problemLines)
        if (!line.isEmpty()) m_problem->append(line);
    for (const QString& line : solutionLines)
        if (!line.isEmpty()) m_solution->append(line);
}

QString THelpDialog::problemText() const { return m_problem->toPlainText(); }
QString THelpDialog::solutionText() const { return m_solution->toPlainText(); }

void THelpDialog::onClicked() { accept(); }

void THelpDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        event->accept();
        emit f1pressed();
        return;
    }
    TDialog::keyPressEvent(event);
}

bool THelpDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_close) {
        // Only F1 is taken from the button: the dialog's own filter (for its sub-window) would take
        // its mouse presses too.
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1) return false;
        event->accept();
        emit f1pressed();
        return true;
    }
    return TDialog::eventFilter(watched, event);
}

QString helpScreenReaderText(const QString& problem, const QString& solution) {
    const QString none = trText("não há informação cadastrada! ");
    const QString crlf = QStringLiteral("\r\n");
    return trText("problema: ") + crlf + (problem.isEmpty() ? none : problem) + crlf + trText("solução: ") + crlf +
           (solution.isEmpty() ? none : solution) + crlf + trText("pressione ENTER... ");
}

// ---- THelpDialogTextHook ----

THelpDialogTextHook::THelpDialogTextHook(uint16_t id, TTerminalMessageHook* session)
    : TMessageHook(id, static_cast<TMessageHook*>(session)), m_session(session), m_requests(this, session) {}

THelpDialogTextHook::~THelpDialogTextHook() {
    for (QDialog* box : m_requests.boxes()) {
        disconnect(box, nullptr, this, nullptr);
        auto* dialog = qobject_cast<TDialog*>(box);
        const bool looping = dialog && !dialog->isInWorkspace();
        box->reject();
        if (!looping) box->deleteLater();
    }
}

void THelpDialogTextHook::ExecMessage(TReceiveMessage* message) {
    if (!message || message->code != MESSAGE_ZR_SHOWHELPDLG::Code) return;
    auto& m = static_cast<MESSAGE_ZR_SHOWHELPDLG&>(*message);
    TApplication* app = application();
    QWidget* parent = nullptr;
    if (m_session && m_session->isMdiSession())
        if (auto* workspace = qobject_cast<TObjectHook*>(m_session->workspaceHook()))
            if (QWidget* w = workspace->widget())
                parent = qobject_cast<QMdiArea*>(w) ? w : w->findChild<QMdiArea*>();
    if (!parent) parent = QApplication::activeModalWidget();
    if (!parent && app) parent = app->mainWindow();
    auto* dialog = new THelpDialog(parent);
    connect(dialog, &TDialog::queryCloseDialog, this, &THelpDialogTextHook::exec_queryCloseDialog);
    // A dialog that goes without closing (its parent went first) still answers.
    const QDialog* key = dialog;  // only a key once the dialog is being destroyed
    connect(dialog, &QObject::destroyed, this, [this, key] { m_requests.close(key); });
    if (m_session) connect(dialog, &THelpDialog::f1pressed, m_session, [s = m_session] { s->callHelp(); });
    QStringList problem, solution;
    for (const char* line : m.lines) problem << toQString(line);
    for (const char* line : m.lines2) solution << toQString(line);
    dialog->setContents(toQString(m.title.c_str()), problem, solution);
    dialog->setBounds(0, 0, 260, 325, false);
    dialog->setCentered(true);
    openInsideAnExchange(dialog, m_session ? m_session->inputBuffer() : nullptr);
    m_requests.open(message, dialog);
    m_last = dialog;
    if (vvLinkFound()) QTimer::singleShot(3000, this, &THelpDialogTextHook::onSingleShot);
    dialog->showDialog();
}

void THelpDialogTextHook::exec_queryCloseDialog(int, bool& allow, bool& deleteOnClose) {
    allow = true;
    deleteOnClose = true;
    m_requests.close(static_cast<QDialog*>(sender()));
}

void THelpDialogTextHook::onSingleShot() {
    if (!m_last) return;
    vvLinkSend(fromQString(helpScreenReaderText(m_last->problemText(), m_last->solutionText())).c_str());
}
