#pragma once
// t4JSHelpWindow: the program's help text page by page (ZR_4GLSHOWHELP). It stands in for the
// program's main window while it is up, as a main window of its own with a ring menu of two
// options: "Screen" (the next page) and "Resume" (back to the program).
#include "remote/4gl/mainwindow4gl.h"

class t4JSHelpWindow : public t4JSMainWindow {
    Q_OBJECT
public:
    static constexpr int kPageLength = 23;
    // The text's first line on the page window; the page window holds a full page from there.
    static constexpr int kFirstLine = 4;
    static constexpr int kPageLines = kFirstLine + kPageLength - 1;
    static constexpr uint16_t kId = 0xFFFF;

    explicit t4JSHelpWindow(t4JSApplication* application);
    // Hides `owner` (the current main window, whose windows lose the screen meanwhile; its title
    // stays) and shows the first page of `lines`.
    void showHelp(t4JSMainWindow* owner, const QStringList& lines);
    int shownLines() const { return m_shown; }
    int totalLines() const { return m_total; }
    t4JSWindow* page() const;

public slots:
    void nextPage();
    void endHelp();
    // The two options answer here: there is no server request behind them.
    void submit() override;

private:
    QStringList m_lines;
    int m_shown = 0, m_total = 0;
    bool m_ended = true;
    QPointer<t4JSMainWindow> m_owner;
};
