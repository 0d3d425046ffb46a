#include "remote/windows/popupmenu.h"

#include "remote/app/builtinfonts.h"
#include "remote/app/tapplication.h"
#include "lib_base/bounds.h"

#include <QActionEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QIcon>

TMenuBar::TMenuBar(QWidget* parent) : QMenuBar(parent) {
    setMinimumHeight(MinimumHeight);
    if (parent) parent->installEventFilter(this);
    fitToParent();
}

void TMenuBar::actionEvent(QActionEvent* e) {
    // A shown bar places all its menus at each one added, changed or removed; while the server
    // changes them the bar takes them as a hidden one does (noting that its places are out of
    // date), is not painted, and places them all once, when it settles.
    if (!isVisible()) {
        QMenuBar::actionEvent(e);
        return;
    }
    if (m_settle.holdStarts()) setUpdatesEnabled(false);
    setAttribute(Qt::WA_WState_Visible, false);
    QMenuBar::actionEvent(e);
    setAttribute(Qt::WA_WState_Visible, true);
    m_settle.noteAdd();
}

void TMenuBar::settle() {
    if (!m_settle.release()) return;
    setUpdatesEnabled(true);
    // A resize places every menu again.
    QResizeEvent placed(size(), size());
    QCoreApplication::sendEvent(this, &placed);
    fitToParent();
    update();
}

void TMenuBar::hideEvent(QHideEvent* e) {
    settle();
    QMenuBar::hideEvent(e);
}

void TMenuBar::fitToParent() {
    QWidget* parent = parentWidget();
    const int h = std::max(MinimumHeight, sizeHint().height());
    setGeometry(0, 0, parent ? parent->width() : width(), h);
}

bool TMenuBar::eventFilter(QObject* watched, QEvent* e) {
    if (watched == parentWidget() && e->type() == QEvent::Resize) fitToParent();
    return QMenuBar::eventFilter(watched, e);
}

TMenu::TMenu(QWidget* parent) : QMenu(parent) {
    QPalette p = palette();
    p.setColor(QPalette::All, backgroundRole(), Qt::white);
    if (currentThemeId() == 1) {
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            p.setColor(g, QPalette::HighlightedText, Qt::black);
            p.setColor(g, QPalette::Highlight, Qt::lightGray);
        }
    }
    setPalette(p);
    setCursor(Qt::PointingHandCursor);
}

void TMenu::addItemAction(TMenuItem* action) {
    if (!action || action->text().isEmpty()) return;
    connect(action, &QAction::triggered, action, &TMenuItem::click, Qt::UniqueConnection);
    addAction(action);
    action->data().menu = this;
    if (!action->data().picture.isNull()) action->setIcon(QIcon(action->data().picture));
}

bool TMenu::full() {
    if (actions().size() < MaxEntries) return false;
    if (!m_entriesRefused) lfbounds::logRefused("TMenu", "an entry beyond 500 in one menu");
    m_entriesRefused = true;
    return true;
}

QSize TMenu::sizeHint() const { return m_holdSize ? size() : QMenu::sizeHint(); }

void TMenu::actionEvent(QActionEvent* e) {
    // A shown menu takes its size hint at every entry added, changed or removed, measuring every entry again,
    // and paints itself again at the next pass of the event loop, measuring them all once more: a server
    // filling a shown menu paid for all the entries before each one (2,000 entries took 13 s), or before each
    // pack of them. While the server changes the entries, the size hint answers the present size and the menu
    // is not painted; once it pauses (or half a second after the first), the menu takes its new size and is
    // painted once.
    const bool shown = isVisible();
    if (shown && !m_updatesHeld && updatesEnabled()) {
        setUpdatesEnabled(false);
        m_updatesHeld = true;
    }
    m_holdSize = shown;
    QMenu::actionEvent(e);
    m_holdSize = false;
    if (!shown) return;
    m_settle.noteAdd();
}

void TMenu::settle() {
    m_settle.stop();
    if (m_updatesHeld) {
        m_updatesHeld = false;
        setUpdatesEnabled(true);
    }
    if (!isVisible()) return;
    resize(sizeHint());
    update();
}

void TMenu::hideEvent(QHideEvent* e) {
    // Shown again, a menu lays its entries out whole.
    if (m_updatesHeld || m_settle.pending()) {
        m_settle.stop();
        m_updatesHeld = false;
        setUpdatesEnabled(true);
    }
    QMenu::hideEvent(e);
}

TMenuItem::TMenuItem(QObject* parent, uint16_t id) : QAction(parent) { m_data.id = id; }

bool menuFontFromValue(const QString& value, QChar separator, bool (*italicOn)(const QString&), QFont& font) {
    const QStringList parts = value.split(separator);
    if (parts.size() < 4) return false;
    useBuiltinFontFamily(parts[0]);
    font.setFamily(parts[0]);
    const int points = parts[1].trimmed().toInt();
    if (points > 0) font.setPointSize(points);
    // weight 75 or 25 of the old 0-99 scale
    font.setWeight(parts[2].trimmed() == QLatin1String("1") ? QFont::Bold : QFont::Light);
    font.setItalic(italicOn(parts[3].trimmed()));
    return true;
}
