#include "remote/windows/messagebox.h"

#include "lib_base/appseam.h"
#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "remote/app/builtinpictures.h"
#include "remote/input/eventbuffer.h"
#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/app/userboxes.h"
#include "remote/hooks/messageboxopen.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"
#include "remote/windows/waitdialogs.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <memory>

namespace {

int g_openBoxes = 0;

// Boxes nest; the hooks' flag is up while any is open.
void countOpenBox(int change) {
    g_openBoxes += change;
    messageBoxOpen = g_openBoxes > 0;
}

const char* const kCaptions[] = {nullptr,       QT_TRANSLATE_NOOP("TMessageBox", "&Ok"),
                                  QT_TRANSLATE_NOOP("TMessageBox", "&Cancelar"),
                                  QT_TRANSLATE_NOOP("TMessageBox", "&Sim"),
                                  QT_TRANSLATE_NOOP("TMessageBox", "&Não"),
                                  QT_TRANSLATE_NOOP("TMessageBox", "&Tentar novamente"),
                                  QT_TRANSLATE_NOOP("TMessageBox", "&Detalhes")};

const char* const kIcons[] = {nullptr, ":/remote/images/information.bmp", ":/remote/images/warning.bmp",
                              ":/remote/images/critical.bmp", ":/remote/images/question.bmp"};

QPixmap masked(QPixmap pixmap) {
    if (!pixmap.isNull()) pixmap.setMask(pixmap.createHeuristicMask());
    return pixmap;
}

}  // namespace

QSize boxRoomOnScreen(const QWidget* box) {
    const QScreen* screen = box ? box->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The window manager's frame is not known before the box shows: a title bar as high as the one
    // TMessageBox::titleWidth allows for, and borders of a few pixels.
    QFont font(QStringLiteral("Sans"));
    font.setPointSize(12);
    font.setBold(true);
    const int bar = QFontMetrics(font).height() + 8, border = 4;
    return QSize(std::max(1, available.width() - 2 * (2 * border)),
                 std::max(1, available.height() - 2 * (bar + 2 * border)));
}

QString wrapMessageText(const QString& source, int mostLines) {
    // The text is written out once, the breaks going in as it is copied (a break inserted into the
    // whole text moved all of it after the break: a megabyte of words took seconds), and only the
    // lines the box shows are made.
    QString text;
    text.reserve(std::min<qsizetype>(source.size(), qsizetype(mostLines) * 84) + 2);
    qsizetype lineStart = 0;
    qsizetype lastBlank = -1;
    int lines = 0;
    qsizetype from = 0;
    // Every line feed that goes in (the text's own or a break) ends a line.
    const auto lineFeedAt = [&](qsizetype at) {
        text.insert(at, QLatin1Char('\n'));
        ++lines;
    };
    // No line stays longer than 80: the character after a break is looked at again on its line.
    while (from < source.size() && lines < mostLines) {
        const QChar c = source[from];
        const qsizetype i = text.size();
        if (c == QLatin1Char(' ')) {
            lastBlank = i;
        } else if (c == QLatin1Char('\r')) {
            lineStart = i;
            text += c;
            ++from;
            if (from < source.size() && source[from] != QLatin1Char('\n')) {
                lineFeedAt(text.size());
                lineStart = i + 1;
            }
            lastBlank = -1;  // a blank of the line before is no place to break this one
            continue;
        } else if (i - lineStart > 79) {
            if (lastBlank > 0 && lastBlank > lineStart) {
                // The last blank becomes the break (CR LF): the characters after it move on by one.
                text[lastBlank] = QLatin1Char('\r');
                const QChar after = lastBlank + 1 < i ? text[lastBlank + 1] : c;
                if (after != QLatin1Char('\n')) lineFeedAt(lastBlank + 1);
                lineStart = lastBlank + 1;
                lastBlank = -1;
            } else {
                text += QLatin1Char('\r');
                lineStart = i + 1;
                if (c != QLatin1Char('\n')) {
                    lineFeedAt(text.size());
                } else {
                    text += c;
                    ++lines;
                    ++from;
                }
            }
            continue;
        }
        if (c == QLatin1Char('\n')) ++lines;
        text += c;
        ++from;
    }
    if (lines >= mostLines) {
        // The lines beyond are not shown: the text ends before the line feed that ended the last.
        qsizetype at = -1;
        for (int n = 0; n < mostLines; ++n) at = text.indexOf(QLatin1Char('\n'), at + 1);
        if (at >= 0) text.truncate(at > 0 && text[at - 1] == QLatin1Char('\r') ? at - 1 : at);
    }
    return text;
}

// ---- TMessageBoxButton ----

void TMessageBoxButton::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QPushButton::keyPressEvent(event);
}

// ---- TMessageBox ----

QString TMessageBox::caption(int kind) {
    if (kind <= 0 || kind > Details) return QString();
    return QCoreApplication::translate("TMessageBox", kCaptions[kind]);
}

int TMessageBox::answerCode(int result) {
    switch (result) {
    case Ok: return 1;
    case Yes: return 6;
    case No: return 7;
    default: return 2;
    }
}

TMessageBox::TMessageBox(const QString& text, const QString& title, int icon, int button1, int button2,
                         QWidget* parent)
    : TDialog(parent, Qt::WindowTitleHint | Qt::CustomizeWindowHint) {
    QPixmap windowIcon;
    if (loadStartupPicture(&windowIcon, QStringLiteral("korva"))) setWindowIcon(QIcon(masked(windowIcon)));
    setCaption(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    if (icon > 0 && icon <= Question) {
        m_icon = new QLabel(this);
        m_icon->setAlignment(Qt::AlignTop);
        QPixmap picture;
        readPictureFile(&picture, QLatin1String(kIcons[icon]));
        m_icon->setPixmap(masked(picture));
        row->addWidget(m_icon, 0, Qt::AlignTop);
        row->addSpacing(5);
    }
    m_text = new QLabel(this);
    m_text->setFont(QFont(QStringLiteral("Arial"), 8));
    QString shown = text;
    if (button2 == Details) {
        m_fullText = text;
        const int cr = text.indexOf(QLatin1Char('\r'));
        if (cr >= 0) shown = text.left(cr);
    }
    m_text->setText(wrapMessageText(shown, mostLines()));
    m_text->adjustSize();
    // The text (and the options a box of the client may list under it) lies in an area that
    // scrolls it when the box, fitted to its screen, cannot show all of it.
    m_textPane = new QWidget;
    m_textColumn = new QVBoxLayout(m_textPane);
    m_textColumn->setContentsMargins(0, 0, 0, 0);
    m_textColumn->setSpacing(6);
    m_textColumn->addWidget(m_text);
    m_textArea = new QScrollArea(this);
    m_textArea->setFrameShape(QFrame::NoFrame);
    m_textArea->setWidget(m_textPane);
    m_textArea->viewport()->setAutoFillBackground(false);
    m_textPane->setAutoFillBackground(false);
    row->addWidget(m_textArea);
    auto* line = new QFrame(this);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    layout->addWidget(line);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    layout->addLayout(buttons);
    if (button1 != NoButton) {
        m_kind1 = button1;
        m_button1 = makeButton(button1);
        buttons->addWidget(m_button1);
    }
    if (button2 != NoButton) {
        m_kind2 = button2;
        m_button2 = makeButton(button2);
        buttons->addWidget(m_button2);
    }
    if (m_button1) m_button1->setFocus(Qt::OtherFocusReason);
    else if (m_button2) m_button2->setFocus(Qt::OtherFocusReason);
    // Never wider than the screen, whatever the title's length.
    const QScreen* shownOn = screen();
    const int room = shownOn ? shownOn->availableGeometry().width() : 0;
    setMinimumWidth(room > 0 ? std::min(titleWidth(title), room) : titleWidth(title));
    fitToRoom();
    if (isInWorkspace()) setBounds(0, 0, width() + 7, height() + 30, false);
    if (currentThemeId() == 1) {
        const QString sheet = imageRepository() ? imageRepository()->cssDictionaryValue(QStringLiteral("TButton")) : QString();
        if (!sheet.isEmpty()) {
            for (QPushButton* b : {m_button1, m_button2}) {
                if (!b) continue;
                b->setFixedWidth(50);
                b->setStyleSheet(sheet);
            }
        }
    }
}

void TMessageBox::layOutOptions(const QString& text) {
    if (!m_optionRows.empty()) return;
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines) line = line.trimmed();
    lines.removeAll(QString());
    if (lines.isEmpty()) return;
    m_text->setText(lines.takeFirst());
    m_text->adjustSize();
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(2);
    grid->setColumnStretch(1, 1);
    for (const QString& line : std::as_const(lines)) {
        // "-L  = Idioma (...)": the option before the first '=', its text after it; a line without
        // one is text alone, in the second column.
        const int eq = line.indexOf(QLatin1Char('='));
        auto* option = new QLabel(eq < 0 ? QString() : line.left(eq).trimmed(), this);
        auto* about = new QLabel(eq < 0 ? line : line.mid(eq + 1).trimmed(), this);
        for (QLabel* label : {option, about}) {
            label->setFont(m_text->font());
            label->setTextFormat(Qt::PlainText);
        }
        const int at = grid->rowCount();
        grid->addWidget(option, at, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(about, at, 1, Qt::AlignLeft | Qt::AlignTop);
        m_optionRows.emplace_back(option, about);
    }
    m_textColumn->addLayout(grid);
    fitToRoom();
    if (isInWorkspace()) setBounds(0, 0, width() + 7, height() + 30, false);
}

int TMessageBox::mostLines() const {
    // The lines a box within a window's bound shows: the label lays out every line it is given to
    // size the box, and a megabyte of words is 13,000 lines (seconds of layout, a box two hundred
    // thousand pixels high).
    // The label's lines stand a little further apart than the font's spacing, and the box adds its
    // margins and buttons: half the bound leaves room for both (some 300 lines, a screen's worth
    // several times over).
    const int spacing = std::max(1, QFontMetrics(m_text->font()).lineSpacing());
    return std::max(1, lfbounds::kMaxWindowExtent / 2 / spacing);
}

int TMessageBox::titleWidth(const QString& title) {
    // The title bar is the window manager's, drawn in a font of its own, and a title longer than
    // the bar is cut in its middle: the box is made wide enough for the title in a bold 12-point
    // sans (a common title font, as wide as the widest of them), beside room for the frame's icon
    // and three buttons of the bar's height, and the frame's borders.
    QFont font(QStringLiteral("Sans"));
    font.setPointSize(12);
    font.setBold(true);
    const QFontMetrics metrics(font);
    const int bar = metrics.height() + 8;
    return metrics.horizontalAdvance(title) + 4 * bar + 16;
}

void TMessageBox::fitToRoom() {
    // The whole text first: the size the box would take to show all of it.
    m_textColumn->activate();
    m_textPane->adjustSize();
    const QSize text = m_textPane->size();
    m_textArea->setFixedSize(text);
    layout()->invalidate();
    layout()->activate();
    const QSize whole = sizeHint().expandedTo(minimumSizeHint()).expandedTo(minimumSize());
    QSize room = boxRoomOnScreen(this);
    if (isInWorkspace())
        if (QMdiArea* area = mdiArea(); area && area->viewport()->height() > 100)
            // Inside a workspace the box is a sub-window (7 and 30 pixels of frame) of the area.
            room = room.boundedTo(area->viewport()->size() - QSize(7, 30));
    // What the box has beyond its room comes off the text's part, which then scrolls (with a
    // scroll bar's room beside or below it); a few lines of the text always show.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int fewLines = 3 * QFontMetrics(m_text->font()).lineSpacing();
    QSize shown = text;
    bool vertical = whole.height() > room.height(), horizontal = whole.width() > room.width();
    if (vertical) shown.rwidth() += bar;
    if (vertical || horizontal) {
        horizontal = whole.width() + (vertical ? bar : 0) > room.width();
        if (horizontal) shown.rheight() += bar;
        if (horizontal) shown.setWidth(std::max(bar + fewLines, shown.width() - (whole.width() + (vertical ? bar : 0) - room.width())));
        if (whole.height() + (horizontal ? bar : 0) > room.height())
            shown.setHeight(std::max(bar + fewLines, shown.height() - (whole.height() + (horizontal ? bar : 0) - room.height())));
    }
    m_textArea->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_textArea->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_textArea->setFixedSize(shown);
    layout()->invalidate();
    layout()->activate();
    adjustSize();
}

QPushButton* TMessageBox::makeButton(int kind) {
    auto* button = new TMessageBoxButton(caption(kind), this);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, &TMessageBox::buttonClicked);
    return button;
}

void TMessageBox::buttonClicked() {
    QObject* from = sender();
    if (from && from == m_button2 && m_kind2 == Details) {
        m_text->setText(wrapMessageText(m_fullText, mostLines()));
        m_text->adjustSize();
        fitToRoom();
        return;
    }
    m_result = from == m_button1 ? m_kind1 : from == m_button2 ? m_kind2 : -1;
    done(m_result);
}

void TMessageBox::closeEvent(QCloseEvent* event) {
    const auto closes = [](int kind) { return kind == Ok || kind == Cancel; };
    if (event->spontaneous() && !closes(m_kind1) && !closes(m_kind2)) {
        event->ignore();
        return;
    }
    TDialog::closeEvent(event);
}

// ---- TMessageBoxHook ----

TMessageBoxHook::TMessageBoxHook(uint16_t id, TTerminalMessageHook* session)
    : TMessageHook(id, static_cast<TMessageHook*>(session)), m_session(session), m_requests(this, session) {}

TMessageBoxHook::~TMessageBoxHook() {
    // The session ends under open boxes: their requests are let go (by m_requests) and the boxes
    // closed without an answer of their own.
    for (QDialog* box : m_requests.boxes()) {
        disconnect(box, nullptr, this, nullptr);
        QApplication::restoreOverrideCursor();
        countOpenBox(-1);
        auto* dialog = qobject_cast<TDialog*>(box);
        const bool looping = dialog && !dialog->isInWorkspace();
        box->reject();
        if (!looping) box->deleteLater();
    }
}

void TMessageBoxHook::buttonsForFlags(int32_t flags, int& button1, int& button2, int& icon) {
    if (flags & 0x4) {
        button1 = TMessageBox::Yes;
        button2 = TMessageBox::No;
        if (flags & 0x100) std::swap(button1, button2);
    } else {
        button1 = TMessageBox::Ok;
        button2 = (flags & 0x1) ? TMessageBox::Cancel : TMessageBox::NoButton;
    }
    if (flags & 0x40) icon = TMessageBox::Information;
    else if ((flags & 0x30) == 0x30) icon = TMessageBox::Warning;
    else if (flags & 0x20) icon = TMessageBox::Question;
    else if (flags & 0x10) icon = TMessageBox::Critical;
    else icon = TMessageBox::NoIcon;
}

void TMessageBoxHook::ExecMessage(TReceiveMessage* message) {
    if (!message || message->code != MESSAGE_ZR_MESSAGEBOX::Code) return;
    auto& m = static_cast<MESSAGE_ZR_MESSAGEBOX&>(*message);
    countOpenBox(1);
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    std::string title = m.caption.c_str();
    if (title.empty()) title = "KORVA";
    if (TApplicationSeam* app = appSeam()) title = app->applyBrandNames(title);
    int button1 = 0, button2 = 0, icon = 0;
    buttonsForFlags(m.style, button1, button2, icon);
    TApplication* app = application();
    QWidget* parent = QApplication::activeModalWidget();
    if ((m_session && m_session->workspaceHook() && m_session->isMdiSession()) || !parent)
        parent = app ? app->mainWindow() : nullptr;
    auto* box = new TMessageBox(toQString(m.text.c_str()), toQString(title.c_str()), icon, button1, button2, parent);
    connect(box, &TDialog::queryCloseDialog, this, &TMessageBoxHook::exec_queryCloseDialog);
    // A box that goes without closing (its parent window went first) still answers: the server
    // would wait for ever otherwise.
    const QDialog* key = box;  // only a key once the box is being destroyed
    connect(box, &QObject::destroyed, this, [this, key] { finish(key, 0); });
    if (app) app->closeCalcAndCalendar();
    box->setCentered(true);
    // Keys typed before the question must not answer it; a close made behind it is kept.
    openInsideAnExchange(box, m_session ? m_session->inputBuffer() : nullptr);
    m_requests.open(message, box);
    box->showDialog();
}

void TMessageBoxHook::exec_queryCloseDialog(int result, bool& allow, bool& deleteOnClose) {
    allow = true;
    deleteOnClose = true;
    finish(static_cast<QDialog*>(sender()), result);
}

void TMessageBoxHook::finish(const QDialog* box, int result) {
    TReceiveMessage* message = m_requests.messageOf(box);
    if (!message) return;
    static_cast<MESSAGE_ZR_MESSAGEBOX*>(message)->button = TMessageBox::answerCode(result);
    m_requests.close(box);
    QApplication::restoreOverrideCursor();
    countOpenBox(-1);
    if (m_replayPending && m_requests.openCount() == 0) {
        m_replayPending = false;
        QPointer<TTerminalMessageHook> session = m_session;
        QMetaObject::invokeMethod(
            this, [session] { if (session) flushSessionInput(*session); }, Qt::QueuedConnection);
    }
}

// ---- the client's own boxes ----

void installMessageBoxShower() {
    setDefaultBoxShower([](TBoxKind kind, QWidget* parent, const QString& title, const QString& text, int button1,
                           int button2) {
        TApplication* app = application();
        if (!parent) parent = QApplication::activeModalWidget();
        if (!parent && app) parent = app->mainWindow();
        // The caller waits for the answer: the box runs modally as a window of its own. Over a
        // window inside a workspace it would be one of the workspace's sub-windows, which returns
        // at once and is answered later, when nobody waits for the answer any more.
        while (parent && parent->parentWidget()) parent = parent->parentWidget();
        const int icon = kind == TBoxKind::Critical ? TMessageBox::Critical : TMessageBox::Information;
        auto* box = new TMessageBox(text, title, icon, button1, button2, parent);
        if (kind == TBoxKind::Options) box->layOutOptions(text);
        box->setCentered(true);
        // Shared with the box's close: it may come after this function has returned.
        auto result = std::make_shared<int>(-1);
        QObject::connect(box, &TDialog::queryCloseDialog, box, [box, result](int, bool&, bool&) {
            *result = box->buttonResult();
        });
        // While it is up, its text may change (the failures counted in it).
        QPointer<TMessageBox> shown(box);
        TBoxTextChanger outer = setShownBoxTextChanger([shown](const QString& changed) {
            if (!shown) return;
            shown->textLabel()->setText(wrapMessageText(changed));
            shown->textLabel()->adjustSize();
            shown->fitToRoom();
        });
        box->showDialog();
        setShownBoxTextChanger(std::move(outer));
        return *result;
    });
}

void TMessageBoxHook::flushInputBuffer() {
    // The input held back is the form's under the boxes. It is replayed once the last box has
    // closed and the form is the main hook again: replayed now it would reach the form past the
    // box the user has to answer first.
    if (m_requests.openCount() > 0) m_replayPending = true;
}
