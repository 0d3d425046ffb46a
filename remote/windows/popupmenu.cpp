#include "remote/windows/popupmenu.h"

#include "remote/app/builtinfonts.h"
#include "remote/app/tapplication.h"
#include "lib_base/bounds.h"

#include <QActionEvent>
#include <QEvent>
#include <QIcon>

TMenuBar::TMenuBar(QWidget* parent) : QMenuBar(parent) {
    setMinimumHeight(MinimumHeight);
    if (parent) parent->installEventFilter(this);
    fitToParent();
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
    // A shown menu takes its size hint at every entry added, changed or removed, measuring every
    // entry again: a server filling a shown menu paid for all the entries before each one (2,000
    // entries took 13 s). The size hint answers the present size meanwhile, and the menu takes its
    // new size once, when the pack of messages is over.
    const bool shown = isVisible();
    m_holdSize = shown;
    QMenu::actionEvent(e);
    m_holdSize = false;
    if (!shown || m_resizePending) return;
    m_resizePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_resizePending = false;
            if (!isVisible()) return;
            resize(sizeHint());
            update();
        },
        Qt::QueuedConnection);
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
