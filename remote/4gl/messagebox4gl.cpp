#include "remote/4gl/messagebox4gl.h"

#include "lib_base/appseam.h"
#include "lib_base/bounds.h"
#include "remote/4gl/display4gl.h"
#include "remote/app/colorscheme4gl.h"
#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/utils/toolkitprivate.h"
#include "remote/windows/messagebox.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcutEvent>
#include <QStyle>

#include <algorithm>
#include <utility>

namespace {

constexpr int kIconWidth = 70, kTextX = 70, kTextY = 10, kCharWidth = 7, kLineHeight = 19, kButtonHeight = 22,
              kBoxHeight = 40, kLeftMargin = 5, kGap = 11;
// The box is a window of its own, drawn into an image of its size: the text the server sends
// takes at most what leaves the box within a window's bound, the buttons below it included.
constexpr int kMostTextWidth = lfbounds::kMaxWindowExtent - kIconWidth - kTextX / 7,
              kMostTextHeight = lfbounds::kMaxWindowExtent - 31 - kBoxHeight - 10;
// The characters a row of the text label shows, and its rows, at their 7 and 19 pixels.
constexpr int kMostColumns = (kMostTextWidth - 10) / kCharWidth, kMostRows = kMostTextHeight / kLineHeight;
// The rows one line of the text takes at most when it is wider than a row: a 4GL screen's 24 lines.
// The lines after it keep their rows, and a word of a million characters leaves the box a few
// hundred pixels high rather than at the bound (every pixel of the box is painted).
constexpr int kMostRowsOfALine = 24;
// The plain message box: a word of more characters than its label's widest row holds (the toolkit
// makes it 1,000 pixels wide at most, 7 pixels a character) is broken; and no more characters go
// to it than rows of that width a window's bound holds.
constexpr int kMessageColumns = 1000 / kCharWidth;
constexpr qsizetype kMessageChars = qsizetype(kMessageColumns) * (lfbounds::kMaxWindowExtent / kLineHeight);

// Only what a label shows goes to it: the toolkit lays every line of a label out whole, looking for
// a word's end again at every row (a word of a million characters held the box for half a minute).

// The rows a label of `columns` x `rows` characters shows of `lines`, a line longer than a row
// broken anywhere (the label breaks no line itself) into `rowsOfALine` rows at most.
QStringList rowsShown(const QStringList& lines, int columns, int rows, int rowsOfALine) {
    QStringList out;
    for (const QString& line : lines) {
        qsizetype at = 0;
        int taken = 0;
        do {
            if (out.size() >= rows) return out;
            out.append(line.mid(at, columns));
            at += columns;
        } while (at < line.size() && ++taken < rowsOfALine);
    }
    return out;
}

// `text` up to `most` characters, a run of more than `columns` characters without a blank broken
// anywhere by a line feed (the label breaks lines at blanks itself).
QString wordsBroken(const QString& text, int columns, qsizetype most) {
    QString out;
    out.reserve(std::min(text.size(), most) * (columns + 1) / columns + 1);
    qsizetype run = 0;
    for (const QChar c : QStringView(text).left(most)) {
        if (c.isSpace()) {
            run = 0;
        } else if (run++ == columns) {
            out += QLatin1Char('\n');
            run = 1;
        }
        out += c;
    }
    return out;
}

// The standard box sizes itself to its whole text (a text of a megabyte made it thousands of pixels
// high, its button below the screen): its text label goes into an area of its own, at most what the
// screen leaves beside the icon and above the button, that scrolls the rest.
void fitPlainBoxToScreen(QMessageBox* box) {
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    const int at = label && grid ? grid->indexOf(label) : -1;
    if (at < 0) return;
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    grid->removeWidget(label);
    auto* area = new QScrollArea(box);
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    // The text's width: its own up to the width the box's label takes for a long text.
    constexpr int kWidest = 600;
    label->setWordWrap(false);
    const int natural = label->sizeHint().width();
    label->setWordWrap(natural > kWidest);
    const int width = std::min(natural, kWidest);
    const QSize text(width, label->hasHeightForWidth() ? label->heightForWidth(width) : label->sizeHint().height());
    label->resize(text);
    area->setWidget(label);
    grid->addWidget(area, row, column, rows, columns);
    area->setFixedSize(text);
    grid->invalidate();
    grid->activate();
    // Beyond the room the screen leaves, the text's part shrinks and scrolls.
    const QSize whole = grid->totalMinimumSize();
    const QSize room = boxRoomOnScreen(box);
    const int bar = box->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, box);
    bool vertical = whole.height() > room.height();
    const bool horizontal = whole.width() + (vertical ? bar : 0) > room.width();
    vertical = vertical || whole.height() + (horizontal ? bar : 0) > room.height();
    const int vbar = vertical ? bar : 0, hbar = horizontal ? bar : 0;
    area->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int shownWidth =
        std::max(10 * kCharWidth, text.width() + vbar - std::max(0, whole.width() + vbar - room.width()));
    const int shownHeight =
        std::max(3 * kLineHeight + hbar, text.height() + hbar - std::max(0, whole.height() + hbar - room.height()));
    area->setFixedSize(shownWidth, shownHeight);
}

}  // namespace

t4JSMessageBox::t4JSMessageBox(uint16_t id)
    : QDialog(nullptr), m_box(new QGroupBox(this)), m_group(new QButtonGroup(this)), m_text(new QLabel),
      m_textArea(new QScrollArea(this)), m_icon(new QLabel(this)) {
    m_textArea->setFrameShape(QFrame::NoFrame);
    m_textArea->setWidget(m_text);
    m_textArea->viewport()->setAutoFillBackground(false);
    m_textArea->setGeometry(kTextX, kTextY, 0, 0);
    if (id != 0) setObjectName(QString::number(id));
    setWindowModality(Qt::ApplicationModal);
    setFont(fourGLScheme().font());
    m_icon->setAlignment(Qt::AlignCenter);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(m_group, &QButtonGroup::idClicked, this, &t4JSMessageBox::buttonClicked);
    hide();
}

void t4JSMessageBox::setText(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    // A line wider than the box's bound goes on over the rows after it (a screen's lines at most),
    // as many as the bound leaves.
    const QStringList rows =
        rowsShown(shown.split(QLatin1String("\r\n")), kMostColumns, kMostRows, kMostRowsOfALine);
    int longest = 0;
    for (const QString& row : rows) longest = std::max(longest, int(row.size()));
    const int count = std::max(3, int(rows.size()));
    m_text->setText(rows.join(QLatin1String("\r\n")));
    const QSize label(lfbounds::clampTo(int64_t(longest) * kCharWidth + 10, 0, kMostTextWidth),
                      lfbounds::clampTo(int64_t(count) * kLineHeight, 0, kMostTextHeight));
    m_text->setGeometry(0, 0, label.width(), label.height());
    // The box fits the screen it shows on, its buttons below the text: the text's part is at most
    // what the screen leaves beside the icon and above the buttons, and scrolls what it cannot show.
    const QSize room = boxRoomOnScreen(this);
    const int mostWidth = std::max(10 * kCharWidth, room.width() - kIconWidth - kTextX / 7);
    const int mostHeight = std::max(3 * kLineHeight, room.height() - 31 - kBoxHeight - 10);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool vertical = label.height() > mostHeight;
    const bool horizontal = label.width() + (vertical ? bar : 0) > mostWidth;
    vertical = vertical || label.height() + (horizontal ? bar : 0) > mostHeight;
    m_textArea->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_textArea->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_textArea->setGeometry(kTextX, kTextY, std::min(label.width() + (vertical ? bar : 0), mostWidth),
                            std::min(label.height() + (horizontal ? bar : 0), mostHeight));
    layOut();
}

void t4JSMessageBox::setIcon(int code) {
    static const char* const names[] = {nullptr, "information.bmp", "warning.bmp", "critical.bmp", "question.bmp"};
    QPixmap pixmap;
    if (code >= 1 && code <= 4) {
        TApplication* app = application();
        if (app && app->imageRepository() && app->imageRepository()->loadPixmap(&pixmap, QLatin1String(names[code])))
            pixmap.setMask(pixmap.createHeuristicMask());
    }
    m_icon->setPixmap(pixmap);
}

QPushButton* t4JSMessageBox::button(int id) const { return qobject_cast<QPushButton*>(m_group->button(id)); }

void t4JSMessageBox::addButton(const QString& caption) {
    auto* b = new QPushButton(m_box);
    b->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(b->metaObject()->className()), caption));
    b->setFont(fourGLScheme().font());
    b->setText(caption.trimmed());
    const int average = QFontMetrics(b->font()).averageCharWidth();
    b->resize(lfbounds::extent(int64_t(average) * (caption.size() + 2)), kButtonHeight);
    // The first letter answers the button (Qt's own mnemonic would need an ampersand in the text).
    const QString trimmed = caption.trimmed();
    if (!trimmed.isEmpty()) b->setShortcut(QKeySequence(QString(trimmed.front())));
    b->installEventFilter(this);
    m_group->addButton(b, int(m_group->buttons().size()));
    m_captionLength += caption.size();
    if (!m_default.isEmpty() && caption == m_default) {
        b->setDefault(true);
        b->setFocus(Qt::OtherFocusReason);
        setFocusProxy(b);
    }
    // Laid out once, when the box shows: placing every button after each added one took a program's
    // thousand buttons a million moves.
}

void t4JSMessageBox::layOut() {
    const QList<QAbstractButton*> buttons = m_group->buttons();
    const int count = int(buttons.size());
    const int average = QFontMetrics(fourGLScheme().font()).averageCharWidth();
    // Taken in 64 bits: a thousand captions of a megabyte each.
    const int boxWidth = lfbounds::extent(int64_t(average) * (m_captionLength + 2 * int64_t(count)) + 10 * int64_t(count));
    const int textBottom = m_textArea->y() + m_textArea->height();
    const int width =
        std::min(std::max(boxWidth, kIconWidth + m_textArea->width() + kTextX / 7), lfbounds::kMaxWindowExtent);
    const int boxY = m_textArea->height() + 31;
    m_icon->setGeometry(0, 0, kIconWidth, std::max(textBottom, kIconWidth));
    setFixedSize(width, boxY + kBoxHeight + 10);
    m_box->setGeometry((width - boxWidth) / 2, boxY, boxWidth, kBoxHeight);
    int used = 0;
    for (QAbstractButton* b : buttons) used += b->width();
    if (count > 1) used += kGap * (count - 1);
    int x = std::max(kLeftMargin, (boxWidth - used) / 2);
    for (QAbstractButton* b : buttons) {
        b->move(x, (kBoxHeight - kButtonHeight) / 2);
        x += b->width() + kGap;
    }
}

bool t4JSMessageBox::takesTypedAhead(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock: return true;
    default: break;
    }
    const QString typed = key.text();
    return (key.modifiers() == Qt::NoModifier || key.modifiers() == Qt::ShiftModifier) && typed.size() == 1 &&
           typed.front().isLetter();
}

void t4JSMessageBox::buttonClicked(int id) {
    m_answered = true;
    if (QAbstractButton* b = m_group->button(id)) m_result = b->text();
    done(id);
}

void t4JSMessageBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->ignore();
        return;
    }
    // The first letter presses its button also where the window system has not made the box the
    // active window yet (its shortcuts only fire in the active window).
    const QString typed = event->text();
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ShiftModifier)
        if (typed.size() == 1 && typed.front().isPrint())
            for (QAbstractButton* b : m_group->buttons())
                if (!b->text().isEmpty() && b->text().front().toUpper() == typed.front().toUpper()) {
                    b->click();
                    return;
                }
    QDialog::keyPressEvent(event);
}

bool t4JSMessageBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Shortcut) return QDialog::eventFilter(watched, event);
    auto* b = qobject_cast<QAbstractButton*>(watched);
    // Two buttons of one letter: the toolkit moves the focus between them, as it does.
    if (!b || !b->isEnabled() || static_cast<QShortcutEvent*>(event)->isAmbiguous())
        return QDialog::eventFilter(watched, event);
    b->click();
    return true;
}

void t4JSMessageBox::closeEvent(QCloseEvent* event) {
    // A box the server gave no button ends at the close: nothing else could end it.
    if (event->spontaneous() && !m_group->buttons().isEmpty()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

QString t4JSMessageBox::run() {
    QPointer<t4JSMessageBox> self(this);
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    layOut();
    show();
    raise();
    activateWindow();
    if (QWidget* proxy = focusProxy()) proxy->setFocus(Qt::OtherFocusReason);
    // Until the window manager gives the box the keyboard, the X server gives the keys typed on to
    // the program's window under it, and the client may read keys typed before the box came only
    // now (a burst typed ahead on a busy machine): they are the person's keys for the box, its
    // letter first; the toolkit would drop them, the program's window being blocked by the box.
    const QPointer<QWindow> before = toolkit::sendKeysOfBlockedWindowsTo(windowHandle());
    loop.exec(QEventLoop::DialogExec);
    toolkit::sendKeysOfBlockedWindowsTo(before);
    return self ? m_result : QString();
}

void showFourGLMessage(const QString& title, const QString& text, int iconCode, const QString& okName,
                       const std::function<void()>& ended) {
    static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Information, QMessageBox::Warning,
                                              QMessageBox::Critical, QMessageBox::Question};
    const QMessageBox::Icon icon = iconCode >= 0 && iconCode <= 4 ? icons[iconCode] : QMessageBox::NoIcon;
    QString given = text;
    given.replace(QLatin1String("\\n"), QLatin1String("\n "));
    const QString shown = wordsBroken(given, kMessageColumns, kMessageChars);
    auto* box = new QMessageBox(icon, title, shown, QMessageBox::Ok, nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->setObjectName(QStringLiteral("msgbox%1").arg(okName));
    fitPlainBoxToScreen(box);
    if (ended) QObject::connect(box, &QDialog::finished, box, [ended] { ended(); });
    QPointer<QMessageBox> guard(box);
    box->exec();
    delete guard.data();
}

t4JSWaitWindow::t4JSWaitWindow(QWidget* application, uint16_t id) : QDialog(application), m_label(new QLabel(this)) {
    setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(metaObject()->className())).arg(id));
    setWindowTitle(QString::fromUtf8(brandTitle("@BUILD Lumenfront").c_str()));
    resize(150, 30);
    fillBackground(this, fourGLScheme().windowBackground());
    m_label->setFont(fourGLScheme().font());
    m_label->setText(QStringLiteral("Aguarde...."));
    m_label->resize(size());
    fillBackground(m_label, fourGLScheme().windowBackground());
}
