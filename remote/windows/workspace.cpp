#include "remote/windows/workspace.h"

#include "lib_base/bounds.h"
#include "lib_base/buildvariant.h"
#include "lib_base/qtext.h"
#include "remote/app/imagerepository.h"
#include "remote/app/styles.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/widget_links.h"
#include "remote/input/closerule.h"
#include "remote/input/eventbuffer.h"
#include "remote/messages/all_messages.h"
#include "remote/utils/guiutils.h"
#include "remote/windows/silentserver.h"
#include "remote/windows/windowhook.h"
#include "remote/session/terminal_hook.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaClassInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

#include <cstring>

namespace {

void fillBackground(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(w->backgroundRole(), colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QString styleSheetEntry(const char* key) {
    TImageRepository* images = imageRepository();
    return images ? images->cssDictionaryValue(QString::fromLatin1(key)) : QString();
}

// The application's style is the Plastique stand-in (or derived from it).
bool plastiqueApplicationStyle() {
    const QMetaObject* meta = QApplication::style()->metaObject();
    const int info = meta->indexOfClassInfo("StyleClass");
    return info >= 0 && std::strcmp(meta->classInfo(info).value(), "QPlastiqueStyle") == 0;
}

// The status bar's own style when the plain one is not in force: Plastique with mnemonics always
// underlined.
class TStatusBarStyle : public TBaseStyle<TQPlastiqueStyle> {};

}  // namespace

// ---- the folder ----

TWorkspaceFolderTab::TWorkspaceFolderTab(QWidget* folder) : QTabBar(folder) {
    setFocusPolicy(Qt::NoFocus);
    setMaximumHeight(23);
    fillBackground(this, Qt::white);
    setCursor(Qt::PointingHandCursor);
    if (currentThemeId() == 1)
        if (const QString sheet = styleSheetEntry("TFolder"); !sheet.isEmpty()) setStyleSheet(sheet);
}

TWSCloseBtn::TWSCloseBtn(QWidget* parent) : QPushButton(parent) {
    setObjectName(QStringLiteral("TWSCloseBtn"));
    setFocusPolicy(Qt::NoFocus);
    setFlat(true);
    setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    setFixedSize(16, 16);
}

int TWSCloseBtn::tabIndex() const {
    auto* bar = qobject_cast<QTabBar*>(parentWidget());
    if (!bar) return -1;
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabButton(i, QTabBar::RightSide) == this) return i;
    return -1;
}

void TWSCloseBtn::mouseReleaseEvent(QMouseEvent* event) {
    QPushButton::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) return;
    if (const int index = tabIndex(); index >= 0) emit _clicked(index);
}

TWorkspaceFolder::TWorkspaceFolder(QWidget* parent) : QTabWidget(parent), m_tabBar(new TWorkspaceFolderTab(this)) {
    setFocusPolicy(Qt::NoFocus);
    setTabBar(m_tabBar);
    setTabsClosable(true);
}

QString TWorkspaceFolder::programName(const QString& caption) {
    for (QChar stop : {QLatin1Char('('), QLatin1Char('.'), QLatin1Char(':')}) {
        const int at = caption.indexOf(stop);
        if (at >= 0) return caption.left(at);
    }
    return caption;
}

int TWorkspaceFolder::addTab(QWidget* widget, const QString& caption) {
    if (TApplication* app = application()) app->setTabProgramName(programName(caption));
    if (count() == 0) show();
    const int index = QTabWidget::addTab(widget, caption);
    setCurrentIndex(index);
    TApplication* app = application();
    if (app && app->currentProgram() == QLatin1String("ZUD_12")) {
        auto* button = new TWSCloseBtn;
        m_tabBar->setTabButton(index, QTabBar::RightSide, button);
        connect(button, &TWSCloseBtn::_clicked, this, qOverload<int>(&TWorkspaceFolder::closeButtonclicked));
    } else if (m_closeWiring && !m_closeRequestWired) {
        m_closeRequestWired = true;
        connect(this, &QTabWidget::tabCloseRequested, this, qOverload<int>(&TWorkspaceFolder::closeButtonclicked));
    }
    return index;
}

void TWorkspaceFolder::closeButtonclicked() {
    QWidget* page = currentWidget();
    if (auto* workspace = qobject_cast<TWorkspace*>(page)) emit workspace->closeWorkspace(false);
    // Another session's page (a 4GL program's) is asked as its own window would be: its program,
    // and the session it belongs to, decide.
    else if (auto* scroll = qobject_cast<QScrollArea*>(page); scroll && scroll->widget()) scroll->widget()->close();
}

void TWorkspaceFolder::closeButtonclicked(int index) {
    if (index == currentIndex()) closeButtonclicked();
}

void TWorkspaceFolder::closeEvent(QCloseEvent* event) {
    // No request lets the folder go on its own: the server ends what it holds.
    event->ignore();
    emit closeRequested();
}

void TWorkspaceFolder::tabRemoved(int index) {
    QTabWidget::tabRemoved(index);
    if (count() == 0) hide();
}

void TWorkspaceFolder::paintEvent(QPaintEvent* event) {
    QTabWidget::paintEvent(event);
    if (isWindowsStyle(this)) return;
    // Other styles draw no edge below the tabs: one line across the whole folder.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    const int y = m_tabBar->geometry().bottom();
    painter.drawLine(0, y, width() - 1, y);
}

// ---- the workspace ----

TWorkspace::TWorkspace(QWidget* parent)
    : QWidget(parent), m_parentWidget(parent), m_statusBar(new QStatusBar(this)), m_layout(new QVBoxLayout(this)) {
    fillBackground(this, Qt::white);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto* area = new QMdiArea(this);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->setBackground(Qt::white);
    m_mdi = area;
    if (TApplication* app = application()) app->registerDialogOwner(area);
    fillBackground(m_statusBar, palette().color(QPalette::Button));
    m_statusBar->setMinimumHeight(20);
    m_statusBar->setSizeGripEnabled(false);
    if (const QString sheet = styleSheetEntry("TMsgBar"); !sheet.isEmpty()) m_statusBar->setStyleSheet(sheet);
    m_layout->addWidget(area);
    m_layout->addWidget(m_statusBar);
}

TWorkspace::~TWorkspace() {
    if (QMdiArea* area = m_mdi.data()) {
        if (TApplication* app = application()) app->unregisterDialogOwner(area);
        // The area (and the dialogs in it, whose hooks may still be at work) goes on the next pass
        // of the event loop, not with the workspace.
        area->hide();
        area->setParent(nullptr);
        postToApplication(new TDeleteMeLaterEvent(area));
    }
    qDeleteAll(m_labels);
    m_labels.clear();
}

void TWorkspace::setStatusBarText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    if (parts == m_parts) return;
    m_statusBar->setUpdatesEnabled(false);
    const bool flat = currentThemeId() == 1;
    const bool plain = flat || plastiqueApplicationStyle();
    if (!plain && !dynamic_cast<TStatusBarStyle*>(m_statusBar->style())) {
        auto* style = new TStatusBarStyle;
        style->setParent(m_statusBar);
        m_statusBar->setStyle(style);
        m_statusBar->setSizeGripEnabled(false);
    }
    for (QLabel* label : m_labels) m_statusBar->removeWidget(label);
    while (m_labels.size() < parts.size()) m_labels.append(new QLabel(this));
    while (m_labels.size() > parts.size()) delete m_labels.takeLast();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        QLabel* label = m_labels.at(i);
        if (flat) label->setStyleSheet(QStringLiteral(" color:rgb( 0, 0, 0 ); border-style:solid; border-width: 0px; "));
        if (part.startsWith(QLatin1Char('#'))) {
            // Images only under the plain style; one that does not load leaves its label out.
            QPixmap pixmap;
            TImageRepository* images = imageRepository();
            if (!plain || !images || !images->loadPixmap(&pixmap, part.mid(1)) || pixmap.isNull()) continue;
            m_labels.at(0)->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
            m_statusBar->setMinimumHeight(pixmap.height() + 2);
            m_statusBar->setMaximumHeight(pixmap.height() + 2);
            label->setStyleSheet(QStringLiteral("QLabel{border-width: 0px;} QLabel{border-style:solid}"));
            label->setPixmap(pixmap);
            label->show();
            m_statusBar->addWidget(label, pixmap.width());
            label->setAlignment(Qt::AlignCenter);
            continue;
        }
        label->setText(part);
        label->show();
        m_statusBar->addWidget(label, 5000);
        if (plain) {
            label->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
            label->setAlignment(Qt::AlignCenter);
        } else if (part == parts.first()) {
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            label->setText(QStringLiteral("   ") + part);
        } else if (part == parts.last()) {
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            label->setText(part + QStringLiteral("   "));
        } else {
            label->setAlignment(Qt::AlignCenter);
        }
    }
    m_parts = parts;
    m_statusBar->setUpdatesEnabled(true);
}

void TWorkspace::addBarPanel(int panelId, int height) {
    QWidget* found = nullptr;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (!dynamic_cast<TPanelLink*>(w)) continue;
        const QVariant id = w->property(PanelIdProperty);
        if (id.isValid() && uint16_t(id.toUInt()) == uint16_t(panelId)) found = w;
    }
    if (!found) return;
    m_statusBar->setFixedHeight(lfbounds::extent(height, "TWorkspace", "ZR_WSADDBARPANEL height"));
    m_statusBar->addWidget(found, 5000);
}

void TWorkspace::setBarPosition(int position) {
    if (position != 1) return;
    m_layout->removeWidget(m_statusBar);
    m_layout->insertWidget(0, m_statusBar, 0, Qt::AlignTop);
}

void TWorkspace::setScrollAndStatusBar(bool on) {
    if (QMdiArea* area = m_mdi.data()) {
        const Qt::ScrollBarPolicy policy = on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
        area->setHorizontalScrollBarPolicy(policy);
        area->setVerticalScrollBarPolicy(policy);
    }
    m_statusBar->setVisible(on);
}

void TWorkspace::setStatusBarVisible(bool on) { m_statusBar->setVisible(on); }

void TWorkspace::setCloseButtons(bool on) {
    if (auto* tabs = qobject_cast<QTabWidget*>(m_parentWidget.data())) tabs->setTabsClosable(on);
}

bool TWorkspace::setToolbar(QWidget* bar) {
    if (m_toolbar) return false;
    m_toolbar = bar;
    return true;
}

void TWorkspace::removeToolbar(QWidget* bar) {
    if (m_toolbar == bar) m_toolbar.clear();
}

void TWorkspace::reactivate() {
    setUpdatesEnabled(false);
    m_layout->activate();
    if (QMdiArea* area = m_mdi.data()) {
        // Every sub-window's layout is brought up to date, and the one made last ends as the active
        // one, as if each had been activated in turn: activating each (the area walks and repaints
        // all of them at each activation) made every dialog shown cost the square of those open.
        const QList<QMdiSubWindow*> subs = area->subWindowList(QMdiArea::CreationOrder);
        for (QMdiSubWindow* sub : subs)
            if (QLayout* layout = sub->layout()) layout->activate();
        if (!subs.isEmpty() && area->activeSubWindow() != subs.last()) area->setActiveSubWindow(subs.last());
    }
    setUpdatesEnabled(true);
}

void TWorkspace::reactivate(QMdiSubWindow* shown) {
    m_layout->activate();
    QMdiArea* area = m_mdi.data();
    if (!area) return;
    if (shown)
        if (QLayout* layout = shown->layout()) layout->activate();
    QMdiSubWindow* newest = m_newest.data();
    if (!newest) {
        // The newest has gone: the last of the area's list (a walk, only then).
        const QList<QMdiSubWindow*> subs = area->subWindowList(QMdiArea::CreationOrder);
        newest = subs.isEmpty() ? nullptr : subs.last();
    }
    if (newest && area->activeSubWindow() != newest) area->setActiveSubWindow(newest);
}

void TWorkspace::subWindowAdded(QMdiSubWindow* sub) {
    if (!sub) return;
    m_newest = sub;
    ++m_subWindows;
    // Counted until its dialog goes (the sub-window itself goes on a later pass).
    QObject* held = sub->widget() ? static_cast<QObject*>(sub->widget()) : sub;
    connect(held, &QObject::destroyed, this, [this] { --m_subWindows; });
}

bool TWorkspace::takesDialog() {
    if (m_subWindows < MaxDialogs) return true;
    if (!m_dialogsRefused) lfbounds::logRefused("TWorkspace", "a dialog beyond 100 in one workspace");
    m_dialogsRefused = true;
    return false;
}

bool TWorkspace::event(QEvent* event) {
    const bool done = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate) reactivate();
    return done;
}

void TWorkspace::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    reactivate();
}

// ---- the hooks ----

TWorkspaceHook::TWorkspaceHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    setTakesFocus(false);
    setWorkspaceFlag(true);
    if (session) session->setWorkspaceHook(this);
}

TWorkspaceHook::~TWorkspaceHook() {
    // The workspace itself goes as every control's widget does (the control hook posts it).
    TTerminalMessageHook* session = terminalHook();
    if (session && session->workspaceHook() == this) session->setWorkspaceHook(nullptr);
}

TWorkspaceHook* TWorkspace::hook() const { return qobject_cast<TWorkspaceHook*>(m_hook.data()); }

void TWorkspace::setHook(TWorkspaceHook* hook) { m_hook = hook; }

TWorkspace* TWorkspaceHook::workspace() const { return qobject_cast<TWorkspace*>(m_widget.data()); }

QWidget* TWorkspaceHook::createWidget() {
    QWidget* parent = containerWidget();
    auto* ws = new TWorkspace(parent);
    ws->setHook(this);
    if (auto* folder = qobject_cast<TWorkspaceFolder*>(parent)) {
        // The earlier build wires the close requests in MDI sessions only: in its main session they
        // reach no hook.
        TTerminalMessageHook* session = terminalHook();
        if (!folder->noTabs() && (!isEarlierBuild() || (session && session->isMdiSession()))) {
            connect(ws, &TWorkspace::closeWorkspace, this, &TWorkspaceHook::userClosesWorkspace);
            folder->setCloseWiring(true);
        }
        folder->addTab(ws, QString());
    }
    if (QMdiArea* area = ws->mdiArea()) area->show();
    // The wait cursor put up while the program started goes once its workspace is there.
    if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    return ws;
}

void TWorkspaceHook::setText(const QString& text) {
    TWorkspace* ws = workspace();
    if (!ws) return;
    if (auto* folder = qobject_cast<TWorkspaceFolder*>(ws->parentFolder()))
        if (const int index = folder->indexOf(ws); index >= 0) folder->setTabText(index, text);
}

void TWorkspaceHook::getBounds(QRect& frame, QRect& client, bool) {
    TWorkspace* ws = workspace();
    QMdiArea* area = ws ? ws->mdiArea() : nullptr;
    if (!area) return;
    frame = area->frameGeometry();
    client = area->geometry();
}

void TWorkspaceHook::executeAction(int number) {
    auto* m = new MESSAGE_ZR_EXECUTEACTION(objectId());
    m->actionId = static_cast<uint16_t>(number);
    SendMessage(m);
}

TWindowHook* TWorkspaceHook::formInFront() const {
    TTerminalMessageHook* session = terminalHook();
    // The latest form among the main hooks: a box of the server's open over it inside its exchange
    // (its owner holds the role while the box is up) leaves it in front.
    TWindowHook* form = nullptr;
    if (session) {
        const std::vector<TMessageHook*> hooks = session->mainHooks();
        for (auto it = hooks.rbegin(); it != hooks.rend() && !form; ++it) form = qobject_cast<TWindowHook*>(*it);
    }
    TWorkspace* ws = workspace();
    QWidget* window = form ? form->widget() : nullptr;
    if (!ws || !window || form->isInputLocked() || !ws->isAncestorOf(window)) return nullptr;
    return form;
}

void TWorkspaceHook::userClosesWorkspace(bool flag) { personClosesWorkspace(workspace(), flag); }

void TWorkspaceHook::personClosesWorkspace(QWidget* asked, bool flag) {
    QPointer<TWorkspaceHook> self(this);
    const auto carryOut = [self, flag] {
        if (self) self->sendPersonsClose(flag);
    };
    // The close the silent-server question takes (it is up, or comes now): kept in the held input
    // and handed back to the close rule by the replay once the question has gone.
    const QPointer<QWidget> askedAt(asked);
    const auto kept = [self, askedAt, flag] {
        if (self) self->carryOutKeptClose(askedAt.data(), flag);
    };
    // The folder's close (the top window's) or the workspace tab's.
    const closerule::Door door = asked == workspace() ? closerule::Door::Tab : closerule::Door::Window;
    if (TWindowHook* form = formInFront()) {
        if (form->closeWhileWaiting(asked, carryOut, door)) return;
        if (!silentserver::userClose(terminalHook(), asked, kept, silentserver::Course::ToServer, form))
            sendPersonsClose(flag);
        return;
    }
    // No form of the workspace's in front: nothing of its own waits, but the session may wait on a
    // silent server.
    TTerminalMessageHook* session = terminalHook();
    TEventBuffer* buffer = session ? session->inputBuffer() : nullptr;
    closerule::Waits waits;
    waits.serverSilentMs = silentserver::silentForMs(session);
    waits.buffer = buffer;
    switch (closerule::decide(this, door, waits)) {
    case closerule::Course::Drop:
    case closerule::Course::Hold:
        return;
    case closerule::Course::Ask:
        // Kept: carried out once the question has gone, short of "Sim".
        if (buffer) buffer->addClose(this, carryOut);
        silentserver::userClose(session, asked);
        return;
    case closerule::Course::Go:
        // Watched: should the server then stay silent that long, the question comes (the
        // question up already decides, and keeps the close).
        if (!silentserver::userClose(session, asked, kept, silentserver::Course::ToServer, this)) sendPersonsClose(flag);
        return;
    }
}

void TWorkspaceHook::carryOutKeptClose(QWidget* asked, bool flag) {
    // As a kept close the replay reaches: through the form in front's close rule, or the
    // workspace's own should no form of it be in front.
    QPointer<TWorkspaceHook> self(this);
    const auto carryOut = [self, flag] {
        if (self) self->sendPersonsClose(flag);
    };
    if (TWindowHook* form = formInFront()) {
        if (!form->closeWhileWaiting(asked, carryOut, closerule::Door::Replay)) carryOut();
        return;
    }
    TTerminalMessageHook* session = terminalHook();
    closerule::Waits waits;
    waits.serverSilentMs = silentserver::silentForMs(session);
    waits.buffer = session ? session->inputBuffer() : nullptr;
    if (closerule::decide(this, closerule::Door::Replay, waits) == closerule::Course::Go) carryOut();
}

void TWorkspaceHook::sendPersonsClose(bool flag) {
    auto* m = new MESSAGE_ZR_WORKSPACECLOSE(objectId());
    m->flag = flag;
    if (TWindowHook* form = formInFront()) form->sendWorkspaceClose(m);
    else SendMessage(m);
}

void TWorkspaceHook::closeWorkspace(bool flag) {
    auto* m = new MESSAGE_ZR_WORKSPACECLOSE(objectId());
    m->flag = flag;
    SendMessage(m);
}

void TWorkspaceHook::ExecMessage(TReceiveMessage* message) {
    TWorkspace* ws = workspace();
    switch (message->code) {
    case MESSAGE_ZR_SETWORKSPACESTATUSBARTEXT::Code:
        if (ws) ws->setStatusBarText(toQString(static_cast<MESSAGE_ZR_SETWORKSPACESTATUSBARTEXT*>(message)->text));
        return;
    case MESSAGE_ZR_WS_SETSCROLLSTATUSBAR::Code:
        if (ws) ws->setScrollAndStatusBar(static_cast<MESSAGE_ZR_WS_SETSCROLLSTATUSBAR*>(message)->on);
        return;
    case MESSAGE_ZR_WS_SETSTATUSBARVISIBLE::Code:
        if (ws) ws->setStatusBarVisible(static_cast<MESSAGE_ZR_WS_SETSTATUSBARVISIBLE*>(message)->visible);
        return;
    case MESSAGE_ZR_WS_SETBUTTONCLOSETAB::Code:
        if (ws) ws->setCloseButtons(static_cast<MESSAGE_ZR_WS_SETBUTTONCLOSETAB*>(message)->closeButtons);
        return;
    case MESSAGE_ZR_WSADDBARPANEL::Code: {
        auto* m = static_cast<MESSAGE_ZR_WSADDBARPANEL*>(message);
        if (ws) ws->addBarPanel(m->panelId, m->height);
        return;
    }
    case MESSAGE_ZR_WSSETBARPOS::Code:
        if (ws) ws->setBarPosition(static_cast<MESSAGE_ZR_WSSETBARPOS*>(message)->position);
        return;
    default: TControlHook::ExecMessage(message); return;
    }
}

TWorkspaceFolderHook::TWorkspaceFolderHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    setTakesFocus(false);
}

TWorkspaceFolder* TWorkspaceFolderHook::folder() const { return qobject_cast<TWorkspaceFolder*>(m_widget.data()); }

QWidget* TWorkspaceFolderHook::createWidget() { return new TWorkspaceFolder(containerWidget()); }

void TWorkspaceFolderHook::connectSignals() {
    TControlHook::connectSignals();
    if (TWorkspaceFolder* f = folder()) {
        connect(f, &QTabWidget::currentChanged, this, &TWorkspaceFolderHook::onCurrentChanged, Qt::UniqueConnection);
        connect(f, &TWorkspaceFolder::closeRequested, this, &TWorkspaceFolderHook::onCloseRequested,
                Qt::UniqueConnection);
    }
}

void TWorkspaceFolderHook::onCloseRequested() {
    TWorkspaceFolder* f = folder();
    if (!f) return;
    QWidget* page = f->currentWidget();
    if (auto* scroll = qobject_cast<QScrollArea*>(page); scroll && scroll->widget()) {
        // Another session's page (a 4GL program's): its window asks about its own server.
        scroll->widget()->close();
        return;
    }
    auto* ws = qobject_cast<TWorkspace*>(page);
    TWorkspaceHook* hook = ws ? ws->hook() : nullptr;
    if (!hook) return;
    // The server asked about is the page's: the session that made the workspace.
    hook->personClosesWorkspace(f, false);
}

void TWorkspaceFolderHook::setBounds(int x, int y, int width, int height, bool flag) {
    TWorkspaceFolder* f = folder();
    if (!f || f->count() > 0) {
        TControlHook::setBounds(x, y, width, height, flag);
        return;
    }
    // A folder without a tab stays hidden until its first tab comes. It is never shown here only
    // to be hidden again: a window manager that had not yet taken the first map then put the
    // window back on the screen still mapped and no longer managed (a main window without a
    // frame, which cannot be minimised or closed from a title bar).
    placeWidget(x, y, width, height);
    f->hide();
}

void TWorkspaceFolderHook::onCurrentChanged(int index) {
    TWorkspaceFolder* f = folder();
    if (!f || index < 0) return;
    auto* m = new MESSAGE_ZR_WORKSPACEFOLDERCHANGECAPTION(objectId());
    m->caption = tString(f->tabText(index).toLatin1().constData());
    SendMessage(m);
}

void TWorkspaceFolderHook::ExecMessage(TReceiveMessage* message) {
    TWorkspaceFolder* f = folder();
    switch (message->code) {
    case MESSAGE_ZR_SETFOLDEROPTION::Code:
        // Pages count from 1 (in 64 bits: the server may send any number); one out of range changes nothing.
        if (const int64_t index = int64_t(static_cast<MESSAGE_ZR_SETFOLDEROPTION*>(message)->page) - 1;
            f && index >= 0 && index < f->count())
            f->setCurrentIndex(int(index));
        return;
    case MESSAGE_ZR_WSF_HASTAB::Code:
        if (f && !static_cast<MESSAGE_ZR_WSF_HASTAB*>(message)->hasTab) {
            f->tabBar()->hide();
            f->setNoTabs(true);
        }
        return;
    case MESSAGE_ZR_WS_SETBUTTONCLOSETAB::Code:
        if (f) f->setTabsClosable(static_cast<MESSAGE_ZR_WS_SETBUTTONCLOSETAB*>(message)->closeButtons);
        return;
    case MESSAGE_ZR_WSSETTABICON::Code: {
        auto* m = static_cast<MESSAGE_ZR_WSSETTABICON*>(message);
        QPixmap pixmap;
        TImageRepository* images = imageRepository();
        if (f && images && images->loadPixmap(&pixmap, toQString(m->image)) && !pixmap.isNull())
            f->setTabIcon(m->tab > 0 ? int(m->tab) - 1 : -1, QIcon(pixmap));
        return;
    }
    default: TControlHook::ExecMessage(message); return;
    }
}
