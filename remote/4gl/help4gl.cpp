#include "remote/4gl/help4gl.h"

#include "remote/4gl/application4gl.h"
#include "remote/4gl/window4gl.h"

t4JSHelpWindow::t4JSHelpWindow(t4JSApplication* application) : t4JSMainWindow(application, kId, nullptr) {
    hide();
    registerAction(QStringLiteral("Screen"), QString(), QStringLiteral("Display the next page of Help text."), QString(),
                   false);
    registerAction(QStringLiteral("Resume"), QString(), QStringLiteral("Ends this help session."), QString(), false);
    if (t4JSActionManager* top = topManager()) {
        top->menu()->setTitle(QStringLiteral("HELP"));
        top->menu()->setStartOption(QStringLiteral("Screen"));
    }
    openWindow(1, 1, kPageLines, 78, kId, false, false);
}

t4JSWindow* t4JSHelpWindow::page() const { return findWindow(kId); }

void t4JSHelpWindow::showHelp(t4JSMainWindow* owner, const QStringList& lines) {
    m_owner = owner;
    if (owner) {
        move(owner->pos());
        for (t4JSWindow* w : owner->windows()) w->loseScreen();
        owner->deactivate();
        // The program's title stays in the application's title bar while its help is read.
        setTitle(owner->title());
    }
    activate();
    // The two options take their places under the title before the first page shows.
    if (t4JSActionManager* top = topManager()) top->menu()->layoutPages();
    raise();
    if (t4JSWindow* w = page()) w->clear();
    m_lines = lines;
    m_shown = 0;
    m_total = int(lines.size());
    m_ended = false;
    setMenuMode(true);
    nextPage();
}

void t4JSHelpWindow::nextPage() {
    t4JSWindow* w = page();
    if (!w) return;
    // The closing sentence has been read: Return goes back to the program.
    if (m_ended) {
        endHelp();
        return;
    }
    w->clear();
    int line = kFirstLine;
    for (int i = 0; i < kPageLength && m_shown < m_total; ++i, ++m_shown) w->addText(1, line++, m_lines.at(m_shown));
    // After a full last page the closing sentence has no line left on it: it comes on a page of
    // its own with the next "Screen".
    if (m_shown >= m_total && line <= kPageLines) {
        w->addText(1, line, QStringLiteral("You have reached the end of this help Text. Press RETURN to continue."));
        m_ended = true;
    }
}

void t4JSHelpWindow::endHelp() {
    setMenuMode(false);
    if (t4JSActionManager* top = topManager()) top->focusManager()->reset();
    deactivate();
    m_ended = true;
    if (t4JSMainWindow* owner = m_owner.data()) {
        // Its fields take input again before it is shown: its activation gives the keyboard to
        // what it asks for, which a field that stopped its input cannot take.
        for (t4JSWindow* w : owner->windows()) w->regainScreen();
        owner->activate();
    }
    m_owner.clear();
}

void t4JSHelpWindow::submit() {
    const QString key = this->key();
    setKey(QString());
    if (key == QLatin1String("RESUME")) {
        endHelp();
        return;
    }
    nextPage();
    // The menu stays on: its navigation starts again at "Screen".
    if (isVisible() && menuMode())
        if (t4JSActionManager* top = topManager()) top->focusManager()->enterMenu(QStringLiteral("Screen"));
}
