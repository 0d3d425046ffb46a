#include "remote/4gl/actions4gl.h"

#include "lib_base/assertion.h"
#include "remote/4gl/display4gl.h"
#include "remote/4gl/input4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/4gl/toolbar4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/app/colorscheme4gl.h"
#include "remote/app/tapplication.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

#include <algorithm>

QList<QKeySequence> shortcutsOfKeyName(const QString& keyName) {
    const QString name = keyName.toUpper();
    if (name.isEmpty()) return {};
    if (name.size() < 8) {
        static const std::pair<const char*, Qt::Key> named[] = {
            {"ESCAPE", Qt::Key_Escape}, {"ESC", Qt::Key_Escape}, {"LEFT", Qt::Key_Left},     {"RIGHT", Qt::Key_Right},
            {"UP", Qt::Key_Up},         {"DOWN", Qt::Key_Down},  {"RETURN", Qt::Key_Return}, {"ENTER", Qt::Key_Enter}};
        for (const auto& n : named)
            if (name == QLatin1String(n.first)) return {QKeySequence(n.second)};
    }
    if (name.size() >= 8 && name.startsWith(QLatin1String("CONTROL"))) {
        QString rest = name.mid(7);
        if (rest.startsWith(QLatin1Char('-'))) rest[0] = QLatin1Char('+');
        const QString text = QStringLiteral("Ctrl") + rest;
        // Control+C interrupts the program on the server's terminal: the action never takes it.
        if (text == QLatin1String("Ctrl+C")) return {QKeySequence(QKeyCombination::fromCombined(0x01000064))};
        const QKeySequence seq = QKeySequence::fromString(text, QKeySequence::PortableText);
        return seq.isEmpty() ? QList<QKeySequence>{} : QList<QKeySequence>{seq};
    }
    if (name.size() == 1 && name[0] >= QLatin1Char('A') && name[0] <= QLatin1Char('Z'))
        return {QKeySequence::fromString(QStringLiteral("Shift+") + name, QKeySequence::PortableText),
                QKeySequence::fromString(name, QKeySequence::PortableText)};
    const QKeySequence seq = QKeySequence::fromString(keyName, QKeySequence::PortableText);
    // A sequence Qt reads only in part (an unknown name) counts as none.
    if (seq.isEmpty() || seq[0].key() == Qt::Key_unknown) return {};
    return {seq};
}

QString fourGLNamePrefix() {
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("lumenfront") : name;
}

bool fourGLNamesWanted() {
    TApplication* app = application();
    return app ? app->accessibilityActive() : QAccessible::isActive();
}

// ---- t4JSAction ----

t4JSAction::t4JSAction(t4JSMainWindow* mainWindow, t4JSActionManager* manager, const QString& caption,
                       const QString& keyName, const QString& comment, const QString& bitmapName, bool permanent)
    : QAction(manager),
      m_mainWindow(mainWindow),
      m_manager(manager),
      m_bitmapName(bitmapName),
      m_caption(caption),
      m_comment(comment),
      m_permanent(permanent) {
    setText(caption);
    setKey(keyName);
    if (mainWindow) {
        connect(this, &QAction::triggered, mainWindow, &t4JSMainWindow::actionPerformed);
        if (!bitmapName.isEmpty()) {
            connect(mainWindow, &t4JSMainWindow::bmpArrived, this, &t4JSAction::updateBitmap);
            updateBitmap(mainWindow->findBitmap(bitmapName));
        }
    }
}

t4JSMainWindow* t4JSAction::mainWindow() const { return m_mainWindow.data(); }

void t4JSAction::setKey(const QString& keyName) {
    if (m_manager) m_manager->unindex(this);
    if (keyName.isEmpty()) {
        m_keyName = m_caption.toUpper();
        setShortcuts(QList<QKeySequence>());
    } else {
        m_keyName = keyName.toUpper();
        setShortcuts(shortcutsOfKeyName(keyName));
    }
    if (m_manager) m_manager->index(this);
    emit keyChanged(this);
}

void t4JSAction::setCaption(const QString& caption) {
    if (m_manager) m_manager->unindex(this);
    m_caption = caption;
    if (m_manager) m_manager->index(this);
    setText(caption);
    if (t4JSActionButton* b = m_button.data()) b->setCaption(caption);
    emit captionChanged(this);
}

void t4JSAction::attachButton(t4JSActionButton* button) {
    if (m_button && m_button != button) ThrowAssert(__FILE__, __LINE__, "action jah possui button");
    m_button = button;
}

void t4JSAction::showButton(bool on) {
    if (t4JSActionButton* b = m_button.data()) b->showByAction(on);
}

void t4JSAction::perform() {
    t4JSMainWindow* mw = m_mainWindow.data();
    if (!m_manager || !mw) return;
    if (t4JSActionButton* b = m_button.data(); b && !b->accepts()) return;
    mw->setKey(m_keyName);
    mw->submit();
}

void t4JSAction::performByClick() {
    t4JSMainWindow* mw = m_mainWindow.data();
    if (!mw) return;
    if (!mw->menuMode()) {
        // The current field may take the action itself (an array moves its row).
        if (t4JSInputAbs* field = mw->currentFormField()) {
            if (field->handleArrowKey(shortcut())) return;
            mw->setLastKey(keyName());
        } else {
            mw->setLastKey(QStringLiteral("CLICK"));
        }
    }
    t4JSWindow* current = mw->currentWindow();
    if (current && current->menuLine()->isVisible() && button())
        if (t4JSActionManager* top = mw->topManager()) top->focusManager()->focusButton(button());
    perform();
}

void t4JSAction::updateBitmap(t4JSBitmap* bitmap) {
    if (bitmap && bitmap->name() == m_bitmapName && bitmap->hasImage()) setIcon(QIcon(bitmap->pixmap()));
}

void t4JSAction::lastToolBarButton(t4JSToolbarButton* button) {
    t4JSMainWindow* mw = m_mainWindow.data();
    if (mw && button && button->action()) mw->setLastKey(button->action()->keyName());
}

void t4JSAction::lastMenuButton(t4JSMenuButton* button) {
    t4JSMainWindow* mw = m_mainWindow.data();
    if (mw && button && mw->menuMode() && button->action()) {
        mw->setValue(button->action()->caption());
        mw->setLastKey(button->action()->keyName());
    }
}

// ---- t4JSActionButton ----

t4JSActionButton::t4JSActionButton(t4JSAction* action, QWidget* parent) : QPushButton(parent), m_action(action) {}

t4JSActionButton::~t4JSActionButton() {
    if (t4JSAction* a = m_action.data(); a && a->button() == this) a->detachButton();
}

void t4JSActionButton::setCaption(const QString& caption) {
    setText(caption.trimmed());
    emit captionChanged(this);
}

void t4JSActionButton::focusInEvent(QFocusEvent* event) {
    QPushButton::focusInEvent(event);
    emit focused(this);
}

void t4JSActionButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Window));
    painter.drawRect(rect().adjusted(3, 3, -4, -4));
}

// ---- t4JSMenuButton ----

t4JSMenuButton::t4JSMenuButton(t4JSAction* action, t4JSMenu* menu) : t4JSActionButton(action, menu), m_menu(menu) {
    resize(150, 19);
    setFont(fourGLScheme().menuFont());
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    connect(this, &QPushButton::clicked, action, &QAction::trigger);
    connect(this, &t4JSMenuButton::nextFocus, action, &t4JSAction::lastMenuButton);
    setCaption(action->caption());
}

QString t4JSMenuButton::shownCaption(const QString& caption) {
    return caption.size() > 17 ? caption.left(15) + QLatin1String("...") : caption;
}

void t4JSMenuButton::setCaption(const QString& caption) {
    const QString trimmed = caption.trimmed();
    setText(shownCaption(trimmed));
    setToolTip(trimmed);
    if (trimmed.isEmpty()) {
        // An option without a caption is neither shown nor chosen.
        showByAction(false);
        setEnabled(false);
        if (t4JSAction* a = action()) a->setVisible(false);
    }
    emit captionChanged(this);
}

void t4JSMenuButton::showByAction(bool on) {
    // "!" marks an option the program answers but never shows.
    t4JSAction* a = action();
    if (on && (!a || a->keyName() == QLatin1String("!") || text().isEmpty())) on = false;
    m_enabled = on;
    if (!on) {
        hide();
        return;
    }
    // Only the shown page's options are visible; the others wait for their page, and an option on
    // no page yet for the next layout (at the next request at the latest): shown where it stands,
    // every new option would lie over the others, and some 20,000 of them overflowed the stack in
    // the toolkit's painting of overlapping siblings.
    t4JSMenuScroller* scroller = m_menu ? m_menu->scroller() : nullptr;
    const int page = scroller ? scroller->pageOf(this) : -1;
    if (page < 0) {
        if (m_menu) m_menu->needLayout();
        else show();
        return;
    }
    if (page == scroller->currentPage()) show();
}

void t4JSMenuButton::focusInEvent(QFocusEvent* event) {
    t4JSActionButton::focusInEvent(event);
    setFont(fourGLScheme().boldMenuFont());
}

void t4JSMenuButton::mouseMoveEvent(QMouseEvent* event) {
    t4JSActionButton::mouseMoveEvent(event);
    // Only a menu line already on the screen takes the comment: hovering never brings it up.
    t4JSMainWindow* mw = action() ? action()->mainWindow() : nullptr;
    t4JSWindow* current = mw ? mw->currentWindow() : nullptr;
    if (current && !current->menuLine()->isHidden()) current->showMenuMessage(action()->comment());
}

void t4JSMenuButton::focusOutEvent(QFocusEvent* event) {
    t4JSActionButton::focusOutEvent(event);
    emit nextFocus(this);
    setFont(fourGLScheme().menuFont());
}

// ---- t4JSMenuScroller ----

t4JSMenuScroller::t4JSMenuScroller(t4JSMenu* menu) : QScrollBar(Qt::Vertical, menu), m_menu(menu) {
    resize(20, 40);
    setRange(0, 1);
    hide();
    connect(this, &QAbstractSlider::actionTriggered, this, &t4JSMenuScroller::scrollAction);
}

int t4JSMenuScroller::pageOf(const t4JSActionButton* button) const { return m_pageOf.value(button, -1); }

void t4JSMenuScroller::showPage(int index) {
    if (index == m_current || index < 0 || index >= int(m_pages.size())) return;
    if (m_current >= 0 && m_current < int(m_pages.size()))
        for (t4JSActionButton* b : m_pages[m_current]) b->hide();
    for (t4JSActionButton* b : m_pages[index]) b->show();
    m_current = index;
}

void t4JSMenuScroller::scrollDown() {
    if (m_pages.empty()) return;
    showPage(m_current + 1 >= int(m_pages.size()) ? 0 : m_current + 1);
}

void t4JSMenuScroller::scrollUp() {
    if (m_pages.empty()) return;
    showPage(m_current <= 0 ? int(m_pages.size()) - 1 : m_current - 1);
}

void t4JSMenuScroller::scrollAction(int action) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepAdd: scrollDown(); break;
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepSub: scrollUp(); break;
    default: break;
    }
}

void t4JSMenuScroller::checkScroll(t4JSActionButton* button) {
    const int page = pageOf(button);
    if (page >= 0 && page != m_current) showPage(page);
}

void t4JSMenuScroller::getMenuPages() {
    m_pages.clear();
    m_pageOf.clear();
    const int top = t4JSMenu::kOriginY + m_menu->titleLabel()->height();
    int y = top;
    int tallest = 19;
    for (t4JSActionButton* b : m_menu->buttons()) {
        if (!b->accepts()) continue;
        if (m_pages.empty() || int(m_pages.back().size()) == kPageSize) {
            m_pages.emplace_back();
            y = top;
        }
        b->move(t4JSMenu::kOriginX, y);
        y += b->height();
        tallest = std::max(tallest, b->height());
        connect(b, &t4JSActionButton::focused, this, &t4JSMenuScroller::checkScroll, Qt::UniqueConnection);
        m_pageOf.insert(b, int(m_pages.size()) - 1);
        m_pages.back().push_back(b);
    }
    const int width = m_menu->width();
    if (m_pages.size() <= 1) {
        const int count = m_pages.empty() ? 0 : int(m_pages.front().size());
        m_menu->resize(width, top + count * tallest + t4JSMenu::kOriginY);
        hide();
    } else {
        m_menu->resize(width, top + 382 + t4JSMenu::kOriginY + this->height() + 4);
        move((width - this->width()) / 2, m_menu->height() - this->height() - 2);
        show();
        raise();
    }
    for (t4JSActionButton* b : m_menu->buttons()) b->hide();
    m_current = -1;
    showPage(0);
}

// ---- t4JSMenu ----

t4JSMenu::t4JSMenu(QWidget* parent) : QLabel(parent), m_titleLabel(new QLabel(this)) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    fillBackground(this, fourGLScheme().windowBackground());
    m_titleLabel->setFont(fourGLScheme().menuFont());
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setGeometry(3, 3, 150, 19);
    m_scroller = new t4JSMenuScroller(this);
}

t4JSMenu::~t4JSMenu() {
    for (const QPointer<t4JSMenuButton>& b : m_buttons)
        if (b) {
            if (t4JSAction* a = b->action(); a && a->button() == b) a->detachButton();
            delete b.data();
        }
}

void t4JSMenu::setTitle(const QString& title) {
    m_title = title;
    m_titleLabel->setText(title);
    m_titleLabel->show();
}

std::vector<t4JSActionButton*> t4JSMenu::buttons() const {
    std::vector<t4JSActionButton*> out;
    for (const QPointer<t4JSMenuButton>& b : m_buttons)
        if (b) out.push_back(b.data());
    return out;
}

void t4JSMenu::layoutPages() {
    m_scroller->getMenuPages();
    m_laidOut = true;
}

void t4JSMenu::actionCreated(t4JSAction* action) {
    if (!action || action->isPermanent() || action->button()) return;
    auto* b = new t4JSMenuButton(action, this);
    action->attachButton(b);
    if (action->keyName() == QLatin1String("!")) b->showByAction(false);
    m_buttons.emplace_back(b);
    connect(action, &t4JSAction::captionChanged, this, &t4JSMenu::actionCaptionChanged, Qt::UniqueConnection);
    b->addAction(action);
    m_laidOut = false;
}

void t4JSMenu::removeButton(t4JSAction* action) {
    auto it = std::find_if(m_buttons.begin(), m_buttons.end(), [&](const QPointer<t4JSMenuButton>& b) {
        return b && b->action() == action;
    });
    if (it == m_buttons.end()) return;
    t4JSMenuButton* b = it->data();
    m_buttons.erase(it);
    disconnect(action, &t4JSAction::captionChanged, this, &t4JSMenu::actionCaptionChanged);
    if (action->button() == b) action->detachButton();
    delete b;
    m_laidOut = false;
}

void t4JSMenu::actionRemoved(t4JSAction* action) {
    if (action) removeButton(action);
}

void t4JSMenu::actionCaptionChanged(t4JSAction* action) {
    if (action && action->caption().trimmed().isEmpty()) removeButton(action);
}

// ---- t4JSFocusManager ----

t4JSFocusManager::t4JSFocusManager(t4JSMainWindow* mainWindow, t4JSMenu* menu, t4JSActionManager* manager)
    : QObject(manager), m_mainWindow(mainWindow), m_menu(menu), m_manager(manager) {}

void t4JSFocusManager::reset() {
    m_current.clear();
    m_navigation.clear();
    m_buttons.clear();
}

bool t4JSFocusManager::eligible(t4JSActionButton* button) const {
    return button && button->navigable();
}

void t4JSFocusManager::enterMenu(const QString& option) {
    t4JSMainWindow* mw = m_mainWindow.data();
    if (!mw) return;
    const QPointer<t4JSActionButton> keep = m_current;
    reset();
    for (const char* key : {"LEFT", "RIGHT", "UP", "DOWN", "ENTER"})
        mw->registerAction(QLatin1String(key), QLatin1String(key), QString(), QString(), false);
    mw->registerAction(QStringLiteral("__RETURN__"), QStringLiteral("RETURN"), QString(), QString(), false);
    t4JSActionManager* top = mw->topManager();
    struct Need {
        Qt::Key key;
        const char* error;
    };
    // In the order the server's program checks them.
    static const Need needs[] = {{Qt::Key_Down, "Down Action invalida."},   {Qt::Key_Up, "Up Action invalida."},
                                 {Qt::Key_Right, "Right action invalida."}, {Qt::Key_Left, "Left action invalida."},
                                 {Qt::Key_Enter, "Enter action invalida."}, {Qt::Key_Return, "Return action invalida."}};
    for (const Need& n : needs) {
        t4JSAction* a = top ? top->findByKey(QKeySequence(n.key)) : nullptr;
        if (!a) ThrowAssert(__FILE__, __LINE__, n.error);
        m_navigation.emplace_back(a);
    }
    for (const QPointer<t4JSAction>& a : m_navigation) {
        a->setShown(true);
        a->showButton(true);
        a->setVisible(true);
    }
    for (t4JSActionButton* b : m_menu->buttons())
        if (eligible(b)) m_buttons.emplace_back(b);
    if (top)
        for (t4JSToolbarButton* b : top->toolbar()->buttons())
            if (eligible(b)) m_buttons.emplace_back(b);
    m_menu->update();
    if (keep && std::find(m_buttons.begin(), m_buttons.end(), keep) != m_buttons.end()) {
        m_current = keep;
        return;
    }
    t4JSActionButton* start = nullptr;
    for (const auto& b : m_buttons)
        if (b->action() && b->action()->caption() == option) {
            start = b.data();
            break;
        }
    if (!start && !m_buttons.empty()) start = m_buttons.front().data();
    if (start) focusButton(start);
}

void t4JSFocusManager::focusButton(t4JSActionButton* button) {
    if (!button) return;
    m_current = button;
    // An option waiting for its page gets it now (only a shown button takes the focus); one on
    // another page brings its page up first.
    m_menu->layOutOnce();
    m_menu->scroller()->checkScroll(button);
    button->setFocus(Qt::OtherFocusReason);
    // The option's comment goes on the current window's menu line.
    t4JSMainWindow* mw = m_mainWindow.data();
    if (t4JSWindow* current = mw ? mw->currentWindow() : nullptr; current && button->action())
        current->showMenuMessage(button->action()->comment());
}

void t4JSFocusManager::step(bool forward) {
    std::vector<t4JSActionButton*> list;
    for (const auto& b : m_buttons)
        if (eligible(b.data())) list.push_back(b.data());
    if (list.empty()) return;
    if (!forward) std::reverse(list.begin(), list.end());
    auto it = std::find(list.begin(), list.end(), m_current.data());
    // Past the last eligible button the walk starts again at the first.
    focusButton(it == list.end() || it + 1 == list.end() ? list.front() : *(it + 1));
}

void t4JSFocusManager::goNext() { step(true); }

void t4JSFocusManager::goPrevious() { step(false); }

void t4JSFocusManager::executeCurrent() {
    t4JSActionButton* b = m_current.data();
    t4JSAction* a = b ? b->action() : nullptr;
    t4JSMainWindow* mw = m_mainWindow.data();
    if (!a || !mw || !b->accepts()) return;
    mw->setKey(a->keyName());
    mw->submit();
}

bool t4JSFocusManager::handleKey(t4JSAction* action) {
    if (!action) return false;
    const QKeySequence key = action->shortcut();
    if (key.isEmpty()) return false;
    switch (key[0].key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Backtab: goPrevious(); return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Tab: goNext(); return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: executeCurrent(); return true;
    case Qt::Key_Escape: return true;
    default: return false;
    }
}

// ---- t4JSActionManager ----

namespace {

struct Standard {
    const char* caption;
    const char* key;
    const char* bitmap;
    bool separatorAfter;
};

const Standard kStandard[] = {
    {"Incluir", "incluir", "new.bmp", false},
    {"Modificar", "modificar", "pen.bmp", false},
    {"Excluir", "excluir", "delete.bmp", false},
    {"Consultar", "consultar", "zoom.bmp", false},
    {"Anterior", "anterior", "gorev.bmp", false},
    {"Seguinte", "seguinte", "goforw.bmp", false},
    {"Listar", "listar", "printer.bmp", false},
    {"Fim", "fim", "quit.bmp", true},
    {"Zoom", "zoom", "find.bmp", true},
    {"Informar", "informar", "log3info.bmp", false},
    {"Processar", "processar", "log3proc.bmp", true},
    {"OK", "OK", "ok.bmp", false},
    {"Cancela", "Cancela", "cancel.bmp", true},
    {"Pag.Anterior", "pag.anterior", "rewind.bmp", false},
    {"Pag.Seguinte", "pag.seguinte", "forwind.bmp", true},
    {"Ajuda", "ajuda", "quest.bmp", false},
    {"Sobre", "sobre", "about.bmp", false},
};

const std::pair<const char*, const char*> kNavigation[] = {
    {"_Return_", "Return"}, {"Enter", "Enter"}, {"Down", "Down"},         {"Up", "Up"},
    {"Left", "left"},       {"Right", "right"}, {"Tab", "Tab"},           {"NEXTPAGE", "NEXTPAGE"},
    {"PREVPAGE", "PREVPAGE"}, {"ESCAPE", "ESC"}};

}  // namespace

t4JSActionManager::t4JSActionManager(t4JSMainWindow* mainWindow, bool base)
    : m_mainWindow(mainWindow), m_base(base) {
    m_menu = new t4JSMenu(mainWindow);
    m_focus = new t4JSFocusManager(mainWindow, m_menu, this);
    m_toolbar = new t4JSToolbar(this, mainWindow);
    m_toolbar->setGeometry(0, 0, 577, 35);
    fillBackground(m_toolbar, fourGLScheme().windowBackground());
    m_toolbar->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_toolbar->show();
    connect(this, &t4JSActionManager::actionCreated, m_menu, &t4JSMenu::actionCreated);
    connect(this, &t4JSActionManager::actionRemoved, m_menu, &t4JSMenu::actionRemoved);
    connect(this, &t4JSActionManager::actionCreated, m_toolbar, &t4JSToolbar::actionCreated);
    connect(this, &t4JSActionManager::actionRemoved, m_toolbar, &t4JSToolbar::actionRemoved);
    // The strip is laid out once, with every standard button in it.
    const t4JSToolbar::Batch once(m_toolbar);
    for (const Standard& s : kStandard) {
        defineAction(QLatin1String(s.caption), QLatin1String(s.key), QString(), QLatin1String(s.bitmap), true);
        if (s.separatorAfter) m_toolbar->addSeparator();
    }
    // The help and about buttons answer their own keys too.
    if (t4JSAction* help = findByName(QStringLiteral("ajuda")); help && help->button())
        help->button()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    if (t4JSAction* about = findByName(QStringLiteral("sobre")); about && about->button())
        about->button()->setShortcut(QKeySequence(Qt::Key_F11));
    for (const auto& n : kNavigation)
        defineAction(QLatin1String(n.first), QLatin1String(n.second), QString(), QString(), true);
    const std::pair<const char*, Qt::Key> direct[] = {
        {"ESC", Qt::Key_Escape}, {"TAB", Qt::Key_Tab}, {"RETURN", Qt::Key_Return}, {"ENTER", Qt::Key_Enter}};
    for (const auto& d : direct)
        if (t4JSAction* a = findByName(QLatin1String(d.first))) a->setShortcut(QKeySequence(d.second));
    m_standardCount = int(m_actions.size());
    // Hidden until the program defines them; the bars themselves are up.
    hideAll(true);
    m_barsHidden = false;
}

t4JSMainWindow* t4JSActionManager::mainWindow() const { return m_mainWindow.data(); }

t4JSActionManager::~t4JSActionManager() {
    // The bars go first: their buttons point at the actions.
    delete m_toolbar;
    delete m_menu;
    for (t4JSAction* a : m_actions) delete a;
}

void t4JSActionManager::unindex(t4JSAction* action) {
    if (action->m_order < 0) return;
    for (auto [map, text] : {std::pair{&m_byName, &action->m_keyName}, std::pair{&m_byCaption, &action->m_caption}}) {
        const auto it = map->find(text->toCaseFolded());
        if (it == map->end()) continue;
        it->erase(action->m_order);
        if (it->empty()) map->erase(it);
    }
}

void t4JSActionManager::index(t4JSAction* action) {
    if (action->m_order < 0) return;
    m_byName[action->m_keyName.toCaseFolded()].emplace(action->m_order, action);
    m_byCaption[action->m_caption.toCaseFolded()].emplace(action->m_order, action);
}

t4JSAction* t4JSActionManager::findByName(const QString& keyName) const {
    const auto it = m_byName.constFind(keyName.toCaseFolded());
    return it == m_byName.cend() || it->empty() ? nullptr : it->begin()->second;
}

t4JSAction* t4JSActionManager::findByCaption(const QString& caption) const {
    if (caption.isEmpty()) return nullptr;
    const auto it = m_byCaption.constFind(caption.toCaseFolded());
    return it == m_byCaption.cend() || it->empty() ? nullptr : it->begin()->second;
}

t4JSAction* t4JSActionManager::findByKey(const QKeySequence& key, bool activeOnly) const {
    if (key.isEmpty()) return nullptr;
    for (t4JSAction* a : m_actions)
        if (a->shortcuts().contains(key) && (!activeOnly || (a->isVisible() && a->isEnabled()))) return a;
    return nullptr;
}

t4JSAction* t4JSActionManager::firstWithButton(const QString& caption) const {
    // The exact caption is among the ones equal without case.
    const auto it = m_byCaption.constFind(caption.toCaseFolded());
    if (it == m_byCaption.cend()) return nullptr;
    for (const auto& [order, a] : *it)
        if (a->button() && a->caption() == caption) return a;
    return nullptr;
}

void t4JSActionManager::nameButton(t4JSAction* action) {
    t4JSActionButton* b = action->button();
    if (!b || !fourGLNamesWanted()) return;
    t4JSMainWindow* mw = m_mainWindow.data();
    const int depth = mw ? mw->actionStack().depth() : 1;
    b->setObjectName(QStringLiteral("%1%2%3.btn").arg(fourGLNamePrefix(), action->caption()).arg(depth));
}

void t4JSActionManager::defineAction(const QString& caption, const QString& keyName, const QString& comment,
                                     const QString& bitmapName, bool permanent) {
    if (keyName.isEmpty() && caption.isEmpty()) return;
    t4JSAction* byKey = keyName.isEmpty() ? nullptr : findByName(keyName);
    t4JSAction* byCaption = findByCaption(caption);
    t4JSAction* action = byKey ? byKey : byCaption;
    bool replacing = false;
    if (byKey && byCaption && byKey != byCaption) {
        // The caption moves to the new key: the action that had the key steps aside.
        byCaption->setKey(byKey->keyName());
        byKey->setShortcuts(QList<QKeySequence>());
        hideOne(byKey, true);
        action = byCaption;
        replacing = true;
    }
    if (action) {
        if (!replacing && action->isEnabled() && !action->button() && !action->caption().isEmpty() &&
            !action->isPermanent())
            emit actionCreated(action);
        if (!caption.isEmpty()) action->setCaption(caption);
        action->setComment(comment);
        action->setShown(true);
        if (action->button()) {
            nameButton(action);
            action->showButton(true);
        }
        action->setVisible(true);
        if (!keyName.isEmpty() && action->keyName().isEmpty()) action->setKey(keyName);
        return;
    }
    // A new action of the program's within the program's total (the standard ones are made before
    // the count starts).
    t4JSMainWindow* mw = m_mainWindow.data();
    if (m_standardCount > 0 && mw && !mw->admits(t4JSMainWindow::Total::Actions, mw->actionStack().definedActions()))
        return;
    action = new t4JSAction(m_mainWindow.data(), this, caption, keyName, comment, bitmapName, permanent);
    action->m_order = int(m_actions.size());
    m_actions.push_back(action);
    index(action);
    action->setShown(true);
    emit actionCreated(action);
    nameButton(action);
    if (t4JSMainWindow* mw = m_mainWindow.data()) mw->addAction(action);
}

void t4JSActionManager::hideOne(t4JSAction* action, bool removed) {
    action->setShown(action->isEnabled());
    action->showButton(false);
    action->setVisible(false);
    if (removed) {
        if (!action->isPermanent()) emit actionRemoved(action);
    } else {
        emit actionHided(action);
    }
}

void t4JSActionManager::hideAction(const QString& caption) {
    if (t4JSAction* a = firstWithButton(caption)) {
        hideOne(a, false);
        return;
    }
    // An action that does not exist yet is hidden as soon as it is registered.
    if (t4JSMainWindow* mw = m_mainWindow.data()) mw->addHiddenCaption(caption);
}

void t4JSActionManager::showAction(const QString& caption) {
    t4JSAction* a = firstWithButton(caption);
    if (!a) return;
    if (a->isShown()) {
        a->showButton(true);
        a->setVisible(true);
    }
    emit actionShown(a);
}

void t4JSActionManager::removeAction(const QString& keyName) {
    if (t4JSAction* a = findByName(keyName)) hideOne(a, true);
}

void t4JSActionManager::hideAll(bool forPush) {
    const t4JSToolbar::Batch once(m_toolbar);
    if (!m_base) m_menu->hide();
    // Hidden twice in a row (a main window deactivated, then a context pushed over it), the
    // second time must not forget what was showing.
    const bool record = !m_barsHidden || forPush;
    for (t4JSAction* a : m_actions) {
        if (record) a->setShown(forPush ? false : a->isVisible() && a->isEnabled());
        a->showButton(false);
        a->setVisible(false);
    }
    m_barsHidden = true;
}

void t4JSActionManager::showBars() {
    const t4JSToolbar::Batch once(m_toolbar);
    if (!m_base) m_menu->show();
    for (t4JSAction* a : m_actions)
        if (a->isShown()) {
            a->showButton(true);
            a->setVisible(true);
        }
    m_barsHidden = false;
}

void t4JSActionManager::hideEveryAction() {
    const t4JSToolbar::Batch once(m_toolbar);
    for (t4JSAction* a : m_actions) hideOne(a, false);
}

void t4JSActionManager::showEveryAction() {
    const t4JSToolbar::Batch once(m_toolbar);
    for (t4JSAction* a : m_actions) {
        if (a->isShown()) {
            a->showButton(true);
            a->setVisible(true);
        }
        emit actionShown(a);
    }
}

// ---- tStackActionManager ----

tStackActionManager::~tStackActionManager() {
    while (!m_managers.empty()) {
        delete m_managers.back();
        m_managers.pop_back();
    }
}

int tStackActionManager::definedActions() const {
    int total = 0;
    for (const t4JSActionManager* m : m_managers) total += m->definedCount();
    return total;
}

t4JSActionManager* tStackActionManager::push() {
    if (m_refusedPushes > 0 ||
        (m_mainWindow && !m_mainWindow->admits(t4JSMainWindow::Total::KeyStack, int64_t(m_managers.size())))) {
        ++m_refusedPushes;
        return nullptr;
    }
    if (t4JSActionManager* t = top()) t->hideAll(false);
    auto* m = new t4JSActionManager(m_mainWindow, m_managers.empty());
    m_managers.push_back(m);
    return m;
}

void tStackActionManager::pop() {
    if (m_refusedPushes > 0) {
        --m_refusedPushes;
        return;
    }
    if (m_managers.size() <= 1) return;
    t4JSActionManager* t = m_managers.back();
    m_managers.pop_back();
    t->menu()->hide();
    t->toolbar()->hide();
    delete t;
    top()->showBars();
}
