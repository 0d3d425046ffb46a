#include "remote/4gl/mainwindow4gl.h"

#include "lib_base/assertion.h"
#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "lib_base/stringlist.h"
#include "remote/4gl/application4gl.h"
#include "remote/4gl/display4gl.h"
#include "remote/4gl/help4gl.h"
#include "remote/4gl/input4gl.h"
#include "remote/4gl/messagebox4gl.h"
#include "remote/4gl/toolbar4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/app/colorscheme4gl.h"
#include "remote/input/eventbuffer.h"
#include "remote/app/tapplication.h"
#include "remote/messages/all_messages.h"
#include "remote/session/connection.h"
#include "remote/session/terminal_hook.h"
#include "remote/windows/silentserver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QShortcutEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>

namespace {

QColor windowBackground() { return fourGLScheme().windowBackground(); }

bool embedded() { return fourGLScheme().embedded; }

void fill(QWidget* w, const QColor& colour) { fillBackground(w, colour); }

QString text(const tString& s) { return toQString(s); }

QStringList texts(const tStringList& list) {
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) out.append(toQString(list.Get(i)));
    return out;
}

// The options a menu message names, at most kMax4GLOptions of them: each is looked up among the
// menu's actions (and ZR_4GLSHOWMENU makes one of each), so that a message of a million held the
// session for seconds, or for good.
QStringList options(const tStringList& list, const char* what) {
    const int count = std::min(list.Count(), lfbounds::kMax4GLOptions);
    if (count < list.Count()) lfbounds::logBounded("t4JSMainWindowHook", what, list.Count(), count);
    QStringList out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) out.append(toQString(list.Get(i)));
    return out;
}

}  // namespace

// ---- t4JSMainWindow ----

t4JSMainWindow::t4JSMainWindow(t4JSApplication* application, uint16_t id, t4JSMainWindowHook* hook)
    : QLabel(application), m_application(application), m_hook(hook), m_id(id) {
    if (id != 0) setObjectName(QString::number(id));
    const QFont font = fourGLScheme().font();
    setFont(font);
    fill(this, windowBackground());
    setFixedSize(738, 566);

    m_background = new QLabel(this);
    m_background->setGeometry(0, 0, width(), height());
    fill(m_background, windowBackground());
    m_background->show();

    m_contentLabel = new QLabel(this);
    m_contentLabel->setGeometry(0, 35, 578, 508);
    m_contentLabel->setFont(font);
    m_contentLabel->setAutoFillBackground(true);
    m_contentLabel->setFrameStyle(embedded() ? QFrame::Box : QFrame::Panel | QFrame::Raised);
    m_content = new t4JSFrame(m_contentLabel);
    m_content->setGeometry(1, 0, m_contentLabel->width() - 2, m_contentLabel->height());
    m_content->setFont(font);
    fill(m_content, embedded() ? windowBackground() : fourGLScheme().formBackground());
    m_hScroll = new QScrollBar(Qt::Horizontal, m_contentLabel);
    m_hScroll->setGeometry(0, m_contentLabel->height() - 20, m_contentLabel->width() - 20, 20);
    m_hScroll->hide();
    m_vScroll = new QScrollBar(Qt::Vertical, m_contentLabel);
    m_vScroll->setGeometry(m_contentLabel->width() - 20, 0, 20, m_contentLabel->height() - 20);
    m_vScroll->hide();
    connect(m_hScroll, &QScrollBar::valueChanged, this, &t4JSMainWindow::moveContentX);
    connect(m_vScroll, &QScrollBar::valueChanged, this, &t4JSMainWindow::moveContentY);
    m_corner = new QLabel(m_contentLabel);
    m_corner->setGeometry(m_contentLabel->width() - 20, m_contentLabel->height() - 20, 20, 20);
    m_corner->setAutoFillBackground(true);
    m_corner->hide();
    m_contentLabel->show();

    m_menuArea = new QLabel(this);
    m_menuArea->setGeometry(578, 35, 160, 508);
    m_menuArea->setFont(font);
    fill(m_menuArea, windowBackground());
    m_menuArea->show();

    m_errorFrame = new QFrame(this);
    m_errorFrame->setGeometry(2, height() - 21, m_contentLabel->width() - 2, 19);
    fill(m_errorFrame, windowBackground());
    m_errorFrame->setLineWidth(1);
    m_errorFrame->setFrameStyle(embedded() ? QFrame::Box : QFrame::Panel | QFrame::Sunken);
    m_errorLabel = new QLabel(m_errorFrame);
    m_errorLabel->setMargin(4);
    m_errorLabel->setFont(font);
    fill(m_errorLabel, windowBackground());
    m_errorLabel->setGeometry(0, 0, m_errorFrame->width(), m_errorFrame->height());
    m_errorFrame->show();

    m_actions = std::make_unique<tStackActionManager>(this);
    t4JSActionManager* base = m_actions->push();
    base->menu()->setGeometry(width() - 160, 0, 160, height());
    base->menu()->show();
    m_contentExtent = m_content->geometry();
    m_initialContent = m_content->size();
}

t4JSMainWindow::~t4JSMainWindow() {
    // A request still open is answered as it stands, so that the session thread does not wait on it.
    dropPendingRequest();
    // The windows go while the lists they leave still exist (Qt would delete them later).
    for (t4JSWindow* window : windows()) delete window;
    // The managers' buttons and actions are children of this window: they go before Qt's turn.
    m_actions.reset();
}

t4JSWindow* t4JSMainWindow::currentWindow() const { return m_currentWindow.data(); }

t4JSWindow* t4JSMainWindow::findWindow(uint16_t id) const {
    for (const QPointer<t4JSWindow>& w : m_windows)
        if (w && w->objectId() == id) return w.data();
    return nullptr;
}

std::vector<t4JSWindow*> t4JSMainWindow::windows() const {
    std::vector<t4JSWindow*> out;
    for (const QPointer<t4JSWindow>& w : m_windows)
        if (w) out.push_back(w.data());
    return out;
}

t4JSWindow* t4JSMainWindow::openWindow(int line, int column, int height, int width, uint16_t id, bool bordered,
                                       bool tabbed) {
    if (t4JSWindow* current = currentWindow()) current->loseScreen();
    t4JSWindow* window = findWindow(id);
    if (!window) {
        window = new t4JSWindow(this, id, width, height, column, line, tabbed);
        if (bordered) window->applyBorder();
        m_windows.emplace_back(window);
        fitWindow(window);
    }
    window->show();
    window->toFront();
    m_currentWindow = window;
    return window;
}

void t4JSMainWindow::fitWindow(t4JSWindow* window) {
    if (!window) return;
    const QRect r = window->geometry();
    bool over = false;
    QSize size = m_content->size();
    if (r.x() + r.width() > m_contentLabel->width()) {
        size.setWidth(std::max(size.width(), lfbounds::extent(int64_t(r.x()) + r.width() + 7)));
        m_hScroll->show();
        over = true;
    }
    if (r.y() + r.height() > m_contentLabel->height()) {
        size.setHeight(std::max(size.height(), lfbounds::extent(int64_t(r.y()) + r.height() + 19)));
        m_vScroll->show();
        over = true;
    }
    if (!over) return;
    m_content->resize(size);
    m_hScroll->setRange(0, std::max(0, size.width() - m_initialContent.width()));
    m_vScroll->setRange(0, std::max(0, size.height() - m_initialContent.height()));
    m_corner->show();
    m_corner->raise();
    window->setOverflowed(true);
    if (std::find(m_overflowed.begin(), m_overflowed.end(), window) == m_overflowed.end())
        m_overflowed.emplace_back(window);
}

void t4JSMainWindow::forgetWindow(t4JSWindow* window) {
    const bool over = std::find(m_overflowed.begin(), m_overflowed.end(), window) != m_overflowed.end();
    std::erase_if(m_windows, [&](const QPointer<t4JSWindow>& w) { return !w || w == window; });
    std::erase_if(m_overflowed, [&](const QPointer<t4JSWindow>& w) { return !w || w == window; });
    if (m_currentWindow == window) m_currentWindow.clear();
    if (!over) return;
    // Back to the initial content frame; the windows still too big widen it again.
    m_content->move(1, 0);
    m_content->resize(m_initialContent);
    m_hScroll->setValue(0);
    m_vScroll->setValue(0);
    m_hScroll->hide();
    m_vScroll->hide();
    m_corner->hide();
    const std::vector<QPointer<t4JSWindow>> rest = m_overflowed;
    for (const QPointer<t4JSWindow>& w : rest)
        if (w) fitWindow(w.data());
}

void t4JSMainWindow::closeWindow(uint16_t id) {
    t4JSWindow* window = findWindow(id);
    auto it = std::find(m_windows.begin(), m_windows.end(), window);
    if (!window || it == m_windows.begin()) {
        m_currentWindow.clear();
        qDebug("WINDOW HAS ALREADY CLOSED!");
    } else {
        m_currentWindow = *(it - 1);
        if (m_currentWindow) m_currentWindow->regainScreen();
    }
    if (!window) return;
    window->close();
    forgetWindow(window);
}

void t4JSMainWindow::setCurrentWindow(uint16_t id) {
    t4JSWindow* window = findWindow(id);
    if (!window) return;
    window->regainScreen();
    window->toFront();
    m_currentWindow = window;
}

void t4JSMainWindow::activate() {
    show();
    if (t4JSActionManager* top = topManager()) top->showBars();
    setTitle(m_title);
    focusAsked();
}

QWidget* t4JSMainWindow::askedFocus() const {
    if (!isVisible()) return nullptr;
    if (m_menuMode) {
        t4JSActionManager* top = topManager();
        t4JSActionButton* button = top ? top->focusManager()->currentButton() : nullptr;
        return button && button->isVisible() && button->isEnabled() ? button : nullptr;
    }
    if (!m_pending) return nullptr;
    t4JSWindow* w = currentWindow();
    QWidget* focus = w ? w->fieldFocusWidget() : nullptr;
    return focus && focus->isVisible() && focus->isEnabled() ? focus : nullptr;
}

bool t4JSMainWindow::focusAsked() {
    QWidget* focus = askedFocus();
    if (!focus) return false;
    // A field takes the keyboard by a click or Tab again too (the menu's options keep their own
    // policy).
    if (!m_menuMode) {
        focus->setFocusPolicy(Qt::StrongFocus);
        focus->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // In the menu the button asked for is the option the menu started on (or went back to): the
    // focus manager made it current when the menu was entered, and the window, inactive then (a
    // box had just gone, the window manager had not given the window back yet), only gives it the
    // keyboard now. The focus changes this makes report themselves as the person's (a toolbar
    // option's focus-in as the last key, a menu option's focus-out as the value and the last key),
    // but nobody moved over the options: the answer keeps what it held, as it does when the window
    // was active as the menu started (those reports came before the request cleared the answer).
    const QString value = m_value, lastKey = m_lastKey;
    focus->setFocus(Qt::OtherFocusReason);
    m_value = value;
    m_lastKey = lastKey;
    return true;
}

void t4JSMainWindow::deactivate() {
    hide();
    if (t4JSActionManager* top = topManager()) top->hideAll(false);
}

void t4JSMainWindow::setTitle(const QString& title) {
    m_title = title;
    if (m_application) m_application->setWindowTitle(title);
}

void t4JSMainWindow::registerAction(const QString& caption, const QString& keyName, const QString& comment,
                                    const QString& bitmapName, bool permanent) {
    t4JSActionManager* top = topManager();
    if (!top) return;
    top->defineAction(caption, keyName, comment, bitmapName, permanent);
    if (m_hiddenCaptions.contains(caption)) top->hideAction(caption);
}

bool t4JSMainWindow::admits(Total which, int64_t count) {
    struct Bound {
        int most;
        const char* what;
    };
    static constexpr Bound kBounds[] = {{lfbounds::kMax4GLActions, "actions"},
                                        {lfbounds::kMax4GLKeyStack, "key-stack contexts"},
                                        {lfbounds::kMax4GLWindows, "windows"},
                                        {lfbounds::kMax4GLFields, "fields"},
                                        {lfbounds::kMax4GLTabs, "tab pages of a window"},
                                        {lfbounds::kMax4GLForms, "forms of a window"},
                                        {lfbounds::kMax4GLInputOrder, "fields of an input order"},
                                        {lfbounds::kMax4GLShapes, "texts, boxes and lines of a window"}};
    static_assert(std::size(kBounds) == std::extent_v<decltype(m_totalLogged)>);
    const auto index = size_t(which);
    if (count < kBounds[index].most) return true;
    if (!std::exchange(m_totalLogged[index], true))
        lfbounds::logRefused("t4JSMainWindow",
                             (std::string(kBounds[index].what) + " beyond " + std::to_string(kBounds[index].most)).c_str());
    return false;
}

void t4JSMainWindow::repaintAll() {
    if (t4JSActionManager* top = topManager(); top && (!top->isBase() || top->menu()->isVisible()))
        top->menu()->show();
    m_content->update();
    update();
    if (m_application) m_application->update();
}

void t4JSMainWindow::clearReply() {
    m_value.clear();
    m_key.clear();
    m_lastKey.clear();
    m_otherParms.clear();
    m_focusedId = 0;
}

namespace {

template <class M>
void replyOf(M* m, bool*& submitted, tString*& value, tString*& key, tString*& lastKey, tString*& otherParms,
             uint16_t*& focusedId) {
    submitted = &m->submitted;
    value = &m->value;
    key = &m->key;
    lastKey = &m->lastKey;
    otherParms = &m->otherParms;
    focusedId = &m->focusedId;
}

}  // namespace

void t4JSMainWindow::waitSubmit(TReceiveMessage* message, bool focusCurrentField) {
    if (t4JSActionManager* top = topManager()) top->menu()->layOutOnce();
    repaintAll();
    if (m_application) {
        m_application->unsetCursor();
        m_application->holdInput(false);
    }
    // A request still open (the server asked again) is answered as it stands.
    if (m_pending) dropPendingRequest();
    Reply r;
    if (message && message->code == MESSAGE_ZR_4GLWAITSUBMIT::Code)
        replyOf(static_cast<MESSAGE_ZR_4GLWAITSUBMIT*>(message), r.submitted, r.value, r.key, r.lastKey, r.otherParms,
                r.focusedId);
    else if (message && message->code == MESSAGE_ZR_SETTABFOCUS::Code)
        replyOf(static_cast<MESSAGE_ZR_SETTABFOCUS*>(message), r.submitted, r.value, r.key, r.lastKey, r.otherParms,
                r.focusedId);
    else
        message = nullptr;
    m_pending = message;
    m_reply = r;
    m_pendingFlag = message ? message->takeRunningFlag() : nullptr;
    if (message) {
        *r.value = tString();
        *r.focusedId = 0;
    }
    clearReply();
    if (m_menuMode) {
        QString option;
        consumeNextOption(option);
        t4JSActionManager* top = topManager();
        if (top) {
            if (!option.isEmpty()) top->menu()->setStartOption(option);
            top->focusManager()->enterMenu(top->menu()->startOption());
        }
        return;
    }
    if (!focusCurrentField) return;  // the request's own field takes the keyboard (its hook gives it)
    // The current field takes the keyboard; without one, nothing of the window asks for it (the
    // field an earlier INPUT focused does not take it back when the window is activated).
    t4JSInputAbs* field = currentFormField();
    QWidget* focus = field ? field->widget() : nullptr;
    if (t4JSWindow* w = currentWindow()) w->setFieldFocusWidget(focus);
    if (!focus) return;
    focus->setFocus(Qt::OtherFocusReason);
    setLastFocusedField(field);
}

t4JSInputAbs* t4JSMainWindow::currentFormField() const {
    t4JSWindow* w = currentWindow();
    return w ? w->currentField() : nullptr;
}

t4JSInputAbs* t4JSMainWindow::lastFocusedField() const {
    // The field goes with its widget.
    return m_lastFocusedWidget ? m_lastFocusedField : nullptr;
}

void t4JSMainWindow::setLastFocusedField(t4JSInputAbs* field) {
    m_lastFocusedField = field;
    m_lastFocusedWidget = field ? field->fieldWidget() : nullptr;
}

void t4JSMainWindow::dropPendingRequest() {
    std::atomic<uint8_t>* flag = m_pendingFlag;
    m_pending = nullptr;
    m_reply = Reply();
    m_pendingFlag = nullptr;
    if (flag && m_hook) m_hook->releaseRequest(flag);
}

void t4JSMainWindow::submit() {
    if (!m_pending) {
        clearReply();
        return;
    }
    if (m_application) {
        m_application->setCursor(Qt::BusyCursor);
        m_application->holdInput(true);
    }
    if (!m_menuMode) {
        t4JSInputAbs* last = lastFocusedField();
        if (last && last != currentFormField()) last->focusLost();
    }
    const Reply& r = m_reply;
    const QString key = m_key.isEmpty() ? QStringLiteral("RETURN") : m_key;
    *r.value = fromQString(m_value);
    *r.key = fromQString(key);
    *r.lastKey = fromQString(m_lastKey.isEmpty() ? key : m_lastKey);
    *r.focusedId = m_focusedId;
    *r.otherParms = fromQString(m_otherParms);
    *r.submitted = true;
    dropPendingRequest();
    cleanError();
    emit submited();
    if (m_menuMode) {
        m_menuMode = false;
        if (t4JSActionManager* top = topManager()) top->focusManager()->reset();
    }
    m_promptMode = false;
    clearReply();
}

void t4JSMainWindow::actionPerformed() {
    auto* action = qobject_cast<t4JSAction*>(sender());
    if (!action) return;
    if (m_menuMode) {
        t4JSActionManager* top = topManager();
        if (top && top->focusManager()->handleKey(action)) return;
        if (action->button() && top) top->focusManager()->focusButton(action->button());
        else if (top && top->focusManager()->currentButton() && top->focusManager()->currentButton()->action())
            setValue(top->focusManager()->currentButton()->action()->caption());
        action->perform();
        return;
    }
    if (m_promptMode) {
        const QKeySequence k = action->shortcut();
        const int key = k.isEmpty() ? 0 : k[0].key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Escape || key == Qt::Key_PageUp ||
            key == Qt::Key_PageDown)
            return;
        action->perform();
        return;
    }
    if (t4JSInputAbs* field = currentFormField(); field && field->handleArrowKey(action->shortcut())) return;
    setLastKey(action->keyName());
    action->perform();
}

void t4JSMainWindow::showError(const QString& text) { m_errorLabel->setText(text); }

void t4JSMainWindow::cleanError() { m_errorLabel->clear(); }

void t4JSMainWindow::moveContentX(int value) { m_content->move(-value, m_content->y()); }

void t4JSMainWindow::moveContentY(int value) { m_content->move(m_content->x(), -value); }

void t4JSMainWindow::consumeNextOption(QString& option) {
    if (m_nextOption.isEmpty()) return;
    option = m_nextOption;
    m_nextOption.clear();
}

void t4JSMainWindow::setMenuMode(bool on) {
    m_menuMode = on;
    if (!on) return;
    for (t4JSWindow* w : windows()) w->loseScreen();
    if (t4JSWindow* current = currentWindow()) {
        const QRect r = current->cellRect(1, 2, std::max(0, current->columns() - 2), 1);
        current->menuLine()->setGeometry(r);
        current->menuLine()->hide();
        current->toFront();
    }
    if (t4JSActionManager* top = topManager()) top->focusManager()->enterMenu(top->menu()->startOption());
    repaintAll();
}

void t4JSMainWindow::enterMenu(const QString& startOption) {
    if (t4JSWindow* current = currentWindow())
        if (t4JSForm* form = current->currentForm()) form->forgetCurrentField();
    t4JSActionManager* top = topManager();
    if (top && !startOption.isEmpty()) {
        top->menu()->setStartOption(startOption);
        top->focusManager()->reset();
    }
    setMenuMode(true);
}

namespace {

bool lessNoCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

}  // namespace

void t4JSMainWindow::addBitmap(const QString& name, const char* data, int size) {
    auto bitmap = std::make_unique<t4JSBitmap>(name, data, size, embedded());
    auto it = std::lower_bound(m_bitmaps.begin(), m_bitmaps.end(), name,
                               [](const std::unique_ptr<t4JSBitmap>& b, const QString& n) { return lessNoCase(b->name(), n); });
    if (it != m_bitmaps.end() && (*it)->name().compare(name, Qt::CaseInsensitive) == 0) return;
    t4JSBitmap* added = m_bitmaps.insert(it, std::move(bitmap))->get();
    emit bmpArrived(added);
}

t4JSBitmap* t4JSMainWindow::findBitmap(const QString& name) const {
    auto it = std::lower_bound(m_bitmaps.begin(), m_bitmaps.end(), name,
                               [](const std::unique_ptr<t4JSBitmap>& b, const QString& n) { return lessNoCase(b->name(), n); });
    if (it != m_bitmaps.end() && (*it)->name().compare(name, Qt::CaseInsensitive) == 0) return it->get();
    return nullptr;
}

bool t4JSMainWindow::escapeAsksToEnd(QObject* receiver, QEvent* event) {
    if (!event || !m_application) return false;
    const bool escape =
        event->type() == QEvent::KeyPress
            ? event->spontaneous() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
            : event->type() == QEvent::Shortcut &&
                  static_cast<QShortcutEvent*>(event)->key() == QKeySequence(Qt::Key_Escape);
    if (!escape) return false;
    // Should the server answer again while the question is up, the key goes as it would have gone
    // (held for the program's next request, or to it at once). A key press is held by the program's
    // hold (TProgramInput::offer) whatever the question's answer short of "Sim", and goes through
    // the input buffer's replay: it means then what it means where it lands (the shortcut of an
    // action bound to Escape, or a key of the field), as one held while the program waited does.
    std::function<void()> again = silentserver::postAgain(receiver, event);
    if (event->type() == QEvent::KeyPress) {
        const QPointer<t4JSApplication> application(m_application);
        again = [application] {
            if (application) application->postReplay();
        };
    }
    return silentserver::userClose(m_application->session(), this, again, silentserver::Course::Refused);
}

bool t4JSMainWindow::holdInputWhileBusy(QEvent* event) {
    if (!m_application) return false;
    return m_application->input().offer(
        event, [this](QEvent* key) { return escapeAsksToEnd(QApplication::focusWidget(), key); });
}

bool t4JSMainWindow::performKey(const QKeySequence& key) {
    t4JSActionManager* top = topManager();
    t4JSAction* action = top ? top->findByKey(key, true) : nullptr;
    if (!action) return false;
    action->trigger();
    return true;
}

// ---- t4JSMainWindowHook ----

t4JSMainWindowHook::t4JSMainWindowHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session,
                                       t4JSApplication* application)
    : TControlHook(id, parentHook, session) {
    m_window = new t4JSMainWindow(application, id, this);
    m_window->show();
}

t4JSMainWindowHook::~t4JSMainWindowHook() {
    if (t4JSMainWindow* w = m_window.data()) {
        w->dropPendingRequest();
        delete w;
    }
}

void t4JSMainWindowHook::releaseRequest(std::atomic<uint8_t>* flag) {
    if (!flag) return;
    // The byte lives in the connection's modal table: once the session has forgotten its
    // connection the table may be gone.
    THookConnection* c = connection();
    if (!c) return;
    if (auto* connection = dynamic_cast<TConnection*>(c))
        connection->releaseModalSlot(flag);
    else
        flag->store(0);
}

void t4JSMainWindowHook::flushInputBuffer() {
    t4JSMainWindow* w = m_window.data();
    if (w && w->application()) w->application()->postReplay();
}

namespace {

// A modal question takes the keys while the server waits for its answer: the held input goes to it,
// and the hold comes back afterwards (the server works on until its next request).
bool releaseInputHold(t4JSMainWindow* w) {
    t4JSApplication* app = w ? w->application() : nullptr;
    if (!app) return false;
    app->unsetCursor();
    bool held = false;
    while (app->holdCount() > 0) {
        held = true;
        app->holdInput(false);
    }
    return held;
}

void restoreInputHold(t4JSMainWindow* w) {
    if (t4JSApplication* app = w ? w->application() : nullptr) {
        app->setCursor(Qt::BusyCursor);
        app->holdInput(true);
    }
}

}  // namespace

void t4JSMainWindowHook::ExecMessage(TReceiveMessage* message) {
    t4JSMainWindow* w = m_window.data();
    if (!message || !w || message->objectId != objectId()) return;
    t4JSActionManager* top = w->topManager();
    switch (message->code) {
    case MESSAGE_ZR_SENDBMPBUFFER::Code: {
        auto* m = static_cast<MESSAGE_ZR_SENDBMPBUFFER*>(message);
        w->addBitmap(text(m->imageName), reinterpret_cast<const char*>(m->bytes.bytes), static_cast<int>(m->bytes.size));
        break;
    }
    case MESSAGE_ZR_4GLSETWINERROR::Code:
        w->showError(joinedUpTo(static_cast<MESSAGE_ZR_4GLSETWINERROR*>(message)->pieces, lfbounds::kMaxCaptionChars));
        break;
    case MESSAGE_ZR_4GLCREATEMENU::Code:
        if (top) {
            top->menu()->setTitle(text(static_cast<MESSAGE_ZR_4GLCREATEMENU*>(message)->title));
            top->menu()->setStartOption(QString());
        }
        break;
    case MESSAGE_ZR_4GLMENUCOMMAND::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLMENUCOMMAND*>(message);
        const QString caption = text(m->name).trimmed();
        // The option's key is the first of the list.
        const QString key = m->keys.Count() > 0 ? text(m->keys.Get(0)) : QString();
        w->registerAction(caption, key, text(m->comment), QString(), false);
        if (!top) break;
        if (m->show) top->showAction(caption);
        else top->hideAction(caption);
        if (top->menu()->startOption().isEmpty()) top->menu()->setStartOption(caption);
        break;
    }
    case MESSAGE_ZR_4GLNEXTMENU::Code: w->setNextOption(text(static_cast<MESSAGE_ZR_4GLNEXTMENU*>(message)->name)); break;
    case MESSAGE_ZR_4GLHIDEALLMENU::Code:
        if (top) top->hideEveryAction();
        static_cast<MESSAGE_ZR_4GLHIDEALLMENU*>(message)->result = true;
        if (top) top->menu()->layoutPages();
        break;
    case MESSAGE_ZR_4GLSHOWALLMENU::Code:
        if (top) top->showEveryAction();
        static_cast<MESSAGE_ZR_4GLSHOWALLMENU*>(message)->result = true;
        if (top) top->menu()->layoutPages();
        break;
    case MESSAGE_ZR_4GLSHOWMENU::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLSHOWMENU*>(message);
        for (const QString& caption : options(m->names, "ZR_4GLSHOWMENU captions")) {
            if (top) top->showAction(caption);
            if (top) top->defineAction(caption, caption, caption, QString(), true);
        }
        if (top) top->menu()->layoutPages();
        m->result = true;
        break;
    }
    case MESSAGE_ZR_4GLHIDEMENU::Code:
        for (const QString& caption : options(static_cast<MESSAGE_ZR_4GLHIDEMENU*>(message)->names,
                                              "ZR_4GLHIDEMENU captions"))
            if (top) top->hideAction(caption);
        if (top) top->menu()->layoutPages();
        break;
    case MESSAGE_ZR_4GLATRIBUTE::Code:
        // Pixels added to every new window's place: a place a widget takes.
        w->setWindowOriginY(lfbounds::position(static_cast<MESSAGE_ZR_4GLATRIBUTE*>(message)->number4,
                                               "t4JSMainWindowHook", "ZR_4GLATRIBUTE window origin"));
        break;
    case MESSAGE_ZR_4GLREGISTERKEY::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLREGISTERKEY*>(message);
        const QString name = text(m->key);
        w->registerAction(name, name, QString(), QString(), !m->show);
        break;
    }
    case MESSAGE_ZR_4GLUNREGISTERKEY::Code:
        if (top) top->removeAction(text(static_cast<MESSAGE_ZR_4GLUNREGISTERKEY*>(message)->key));
        break;
    case MESSAGE_ZR_4GLSHOWHELP::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLSHOWHELP*>(message);
        m->result = false;
        if (t4JSApplication* app = w->application()) {
            app->unsetCursor();
            app->holdInput(false);
            app->helpWindow()->showHelp(w, texts(m->lines));
        }
        break;
    }
    case MESSAGE_ZR_4GLWINBUTTON::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLWINBUTTON*>(message);
        const QPointer<t4JSMainWindowHook> self(this);
        const bool held = releaseInputHold(w);
        auto* box = new t4JSMessageBox(objectId());
        box->setText(text(m->text));
        box->setWindowTitle(text(m->title));
        box->setDefault(text(m->text2));
        for (const QString& caption : options(m->captions, "ZR_4GLWINBUTTON buttons")) box->addButton(caption);
        box->setIcon(messageBoxIconCode(text(m->icon)));
        // Letters typed ahead of the box, held while the program worked, answer it before it
        // shows. Shown, it would take the keyboard from the program's window and, answered at
        // once by the replay, go: what the person typed on meanwhile went to a window no longer
        // there, and was lost.
        // Keys typed at the box while keys typed before it are still held go behind them: the
        // replay gives the held ones to the box first, once it has the keyboard.
        if (t4JSApplication* app = w->application())
            box->setInputHold([app = QPointer<t4JSApplication>(app), box = QPointer<t4JSMessageBox>(box)](QEvent* event) {
                const QEvent::Type t = event->type();
                if (!app || (t != QEvent::KeyPress && t != QEvent::InputMethod && t != QEvent::Shortcut)) return false;
                if (app->input().holdsKeys()) return app->input().offer(event, {});
                // A key read while the window manager has not given the box the keyboard yet (typed
                // at the program's window under it, the toolkit sends it on to the box): answered
                // now, the box went before the window manager focused it, and the keys typed next
                // reached no window. Held, it goes to the box once the box is the active window.
                return t == QEvent::KeyPress && box && !box->isActiveWindow() && app->input().holdForBox(event);
            });
        if (t4JSApplication* app = w->application(); app && app->inputBuffer())
            app->inputBuffer()->giveHeldKeys(&t4JSMessageBox::takesTypedAhead, [box](QKeyEvent* key) {
                QCoreApplication::sendEvent(box, key);
                return !box->answered();
            });
        // The program waits for the server again from the answer on: the hold comes back as the
        // box ends, before a key read with the one that answered it (the menu's letter typed at
        // once) reaches the program's window, which would take it as if the program waited for it.
        bool restored = false;
        QObject::connect(box, &QDialog::finished, box, [&restored, self, held, w] {
            if (!restored && self && held) restoreInputHold(w);
            restored = true;
        });
        const QString answer = box->answered() ? box->result() : box->run();
        delete box;
        m->caption = fromQString(answer);
        if (!restored && self && held) restoreInputHold(w);
        break;
    }
    case MESSAGE_ZR_4GLWINMESSAGE::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLWINMESSAGE*>(message);
        const QPointer<t4JSMainWindowHook> self(this);
        const bool held = releaseInputHold(w);
        // The OK button is named after the current window's current form, else the hook's id.
        t4JSWindow* current = w->currentWindow();
        t4JSForm* form = current ? current->currentForm() : nullptr;
        bool restored = false;
        showFourGLMessage(text(m->title), text(m->text), messageBoxIconCode(text(m->icon)),
                          form ? form->name() : QString::number(objectId()), [&restored, self, held, w] {
                              if (!restored && self && held) restoreInputHold(w);
                              restored = true;
                          });
        if (!restored && self && held) restoreInputHold(w);
        break;
    }
    case MESSAGE_ZR_4GLWINPROMPT::Code: ThrowAssert(__FILE__, __LINE__, "Mensagem obsoleta.");
    case MESSAGE_ZR_4GLSETKEYLABEL::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLSETKEYLABEL*>(message);
        const QString key = text(m->key), label = text(m->label);
        if (key == QLatin1String("RETURN"))
            w->registerAction(label, QStringLiteral("CONTROL-M"), QString(), QString(), false);
        if (key.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0)
            w->registerAction(label, key, QString(), QString(), false);
        break;
    }
    case MESSAGE_ZR_4GLSETWINTITLE::Code: w->setTitle(text(static_cast<MESSAGE_ZR_4GLSETWINTITLE*>(message)->title)); break;
    case MESSAGE_ZR_4GLENTERMENU::Code: w->enterMenu(text(static_cast<MESSAGE_ZR_4GLENTERMENU*>(message)->name)); break;
    case MESSAGE_ZR_4GLKEYSTACKPUSH::Code:
        w->actionStack().push();
        if (w->menuMode()) {
            w->setMenuMode(false);
            if (t4JSActionManager* t = w->topManager()) t->focusManager()->reset();
        }
        w->activate();
        if (t4JSWindow* current = w->currentWindow(); current && current->isTabbed()) current->registerFolderKeys();
        break;
    case MESSAGE_ZR_4GLKEYSTACKPOP::Code: w->actionStack().pop(); break;
    case MESSAGE_ZR_4GLEXITDISPLAY::Code: {
        const uint16_t id = static_cast<MESSAGE_ZR_4GLEXITDISPLAY*>(message)->displayId;
        for (TObjectHook* h : findChildren<TObjectHook*>())
            if (h->objectId() == id) {
                delete h;
                break;
            }
        break;
    }
    case MESSAGE_ZR_4GLCLOSEWINDOW::Code: w->closeWindow(static_cast<MESSAGE_ZR_4GLCLOSEWINDOW*>(message)->windowId); break;
    case MESSAGE_ZR_4GLSETCURRENTWINDOW::Code:
        w->setCurrentWindow(static_cast<MESSAGE_ZR_4GLSETCURRENTWINDOW*>(message)->windowId);
        break;
    case MESSAGE_ZR_4GLWAITSUBMIT::Code: w->waitSubmit(message); break;
    default: break;  // the 4GL windows, message boxes and help come with their own hooks
    }
}
