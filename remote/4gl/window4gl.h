#pragma once
// t4JSWindow: a character-cell window of a 4GL program (cells 7 x 19 pixels) inside its main
// window's content frame, with its shapes (boxes, lines, texts), a message line and a menu line;
// t4JSWindowHook is the hook ZR_4GLCREATEWINDOW builds through the component factory.
#include "remote/4gl/mainwindow4gl.h"

class QLineEdit;
class QTabWidget;

class t4JSWindow : public t4JSFrame {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 7, kCellHeight = 19;

    t4JSWindow(t4JSMainWindow* mainWindow, uint16_t id, int width, int height, int column, int line, bool tabbed);
    ~t4JSWindow() override;

    uint16_t objectId() const { return m_id; }
    t4JSMainWindow* mainWindow() const { return m_mainWindow.data(); }
    // Margins 7 and 7, the frame drawn, the window up by the top margin and taller by it plus 3.
    void applyBorder();
    bool bordered() const { return m_bordered; }
    int columns() const { return m_width; }
    int lines() const { return m_height; }
    bool isTabbed() const { return m_tabbed; }
    bool overflowed() const { return m_overflowed; }
    void setOverflowed(bool on) { m_overflowed = on; }
    bool isRaised() const { return m_raised; }
    void setRaised(bool on) { m_raised = on; }
    // The pixel rectangle of `columns` x `lines` cells from cell (column, line), margins included.
    QRect cellRect(int column, int line, int columns, int lines) const;
    QLineEdit* messageLine() const { return m_messageLine; }

    // Tab pages (a tabbed window): each page is a frame with its own shapes and its own display
    // grid; writes go to the current page. The window itself is its only page otherwise.
    QTabWidget* tabWidget() const { return m_tab; }
    void startTab(const QString& title);
    t4JSFrame* currentPage() const;
    const std::vector<t4JSFrame*>& pages() const { return m_pages; }
    void saveTab() { m_savedPage = m_currentPage; }
    void restoreTab();
    QLineEdit* menuLine() const { return m_menuLine; }

    void clear();
    void defineMessage(int column, int line, int width);
    void drawBox(int height, int width, int line, int column, int colourCode);
    void drawLine(int column, int line, int length);
    // ZR_4GLSETWINBUF: the text at its cell of the window's grid, replacing the cell's earlier
    // text; attribute bit 0 highlights it. A cell outside the grid writes nothing (false).
    bool writeCell(int line, int column, const QString& text, int attributes);
    // A text shape at its cell (the help window's lines; the forms' labels later).
    void addText(int column, int line, const QString& text);

signals:
    void dblClick();

public slots:
    void showError(const QString& text);
    void cleanError();
    void showMessage(const QString& text);
    void showMenuMessage(const QString& text);
    void cleanMessage();
    void cleanMenuMessage();
    void toFront();
    // The visible tab changed: the page becomes current, and the folder key of its number (the
    // session's map) performs its action.
    void checkTab(int index);
    // A new key stack knows none of the folder keys: they are defined again on its top manager,
    // page 1 onwards until a page without one, so that turning to a page still finds its action.
    void registerFolderKeys();

private:
    QPointer<t4JSMainWindow> m_mainWindow;
    uint16_t m_id;
    int m_width, m_height, m_column, m_line;
    int m_leftMargin = 0, m_topMargin = 0;
    bool m_tabbed, m_bordered = false, m_overflowed = false, m_raised = false;
    int m_messageColumn = 0, m_messageLine_ = 0;
    QLineEdit* m_messageLine;
    QLineEdit* m_menuLine;
    QTabWidget* m_tab = nullptr;
    std::vector<t4JSFrame*> m_pages;
    QPointer<t4JSFrame> m_currentPage, m_savedPage;
};

class t4JSWindowHook : public TControlHook {
    Q_OBJECT
public:
    // The owner must be the main window's hook ("Invalid main hook." otherwise).
    t4JSWindowHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session, int line, int column,
                   int height, int width, bool bordered, bool tabbed);
    ~t4JSWindowHook() override;
    void ExecMessage(TReceiveMessage* message) override;
    QWidget* widget() const override { return m_window.data(); }
    t4JSWindow* window() const { return m_window.data(); }

private:
    QPointer<t4JSWindow> m_window;
};

// The component factory builds t4JSWindowHook for ZR_4GLCREATEWINDOW.
void register4GLWindowHook();
