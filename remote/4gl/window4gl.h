#pragma once
// t4JSWindow: a character-cell window of a 4GL program (cells 7 x 19 pixels) inside its main
// window's content frame, with its shapes (boxes, lines, texts), a message line and a menu line;
// t4JSWindowHook is the hook ZR_4GLCREATEWINDOW builds through the component factory.
#include "lib_base/bounds.h"
#include "remote/4gl/input4gl.h"
#include "remote/4gl/mainwindow4gl.h"

#include <utility>

class QLineEdit;
class QTabWidget;
class t4JSExpandedInput;

class t4JSWindow : public t4JSFrame {
    Q_OBJECT
public:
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
    // The top-left pixel of cell (column, line) and the pixel size of columns x lines cells.
    QPoint cellToPoint(int column, int line) const { return cellRect(column, line, 0, 0).topLeft(); }
    static QSize cellsToSize(int columns, int lines) {
        return {lfbounds::clampTo(int64_t(columns) * kCellWidth, -lfbounds::kMaxWidgetExtent, lfbounds::kMaxWidgetExtent),
                lfbounds::clampTo(int64_t(lines) * kCellHeight, -lfbounds::kMaxWidgetExtent, lfbounds::kMaxWidgetExtent)};
    }

    // The forms: ZR_4GLINITFORM appends one and makes it current, ZR_4GLDISPLAYFORM makes the
    // named one current; the form that stops being current is deactivated (its input stops and it
    // hides).
    t4JSFormList& forms() { return m_forms; }
    t4JSForm* currentForm() const { return m_currentForm.data(); }
    t4JSForm* initForm(const QString& name);
    bool displayForm(const QString& name);
    // The current form's current field (a null field changes nothing); in a tab window the page
    // that holds it becomes current and the page that last had focus.
    void setCurrentField(t4JSInputAbs* field);
    t4JSInputAbs* currentField() const;
    // Another window takes the screen (its forms stop input) and gives it back.
    void loseScreen();
    void regainScreen();
    // The widget to give the focus back to when the program's window is activated.
    QWidget* fieldFocusWidget() const { return m_focusWidget.data(); }
    void setFieldFocusWidget(QWidget* w) { m_focusWidget = w; }
    // The page that holds a field's widget (its nearest frame), the window itself without tabs.
    t4JSFrame* pageOf(const QWidget* w) const;
    // The one wider line over the window's bottom line where a long value is edited.
    t4JSExpandedInput* expandedInput() const { return m_expanded; }
    void expandInput(t4JSInputAbs* field);
    // The part of a paste that did not fit an autonext field waits for the next field that takes
    // the focus.
    bool hasPendingPaste() const { return m_hasPendingPaste; }
    void setPendingPaste(const QString& text) {
        m_pendingPaste = text;
        m_hasPendingPaste = true;
    }
    QString takePendingPaste() {
        m_hasPendingPaste = false;
        return std::exchange(m_pendingPaste, QString());
    }
    // The comment line shows a field's comment while it takes input: a line of its own on the
    // window's last line (the tab page's, in a tab window), under the fields and the expanded
    // input, never over the form's texts at the top; it goes when the main window submits.
    void showComment(const QString& text);
    void cleanComment();
    QLineEdit* commentLine() const { return m_commentLine; }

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
    // ZR_4GLDEFINEWINMESSAGE: the server places the message line.
    void defineMessage(int column, int line, int width);
    bool messagePlaced() const { return m_messagePlaced; }
    // The row (1-based line of the window) a message line the server has not placed takes on the
    // page that holds it: the lowest row above the page's last one (the comment line's) where it
    // covers no form text, field or drawn line; without one, the page's last row.
    int freeMessageRow() const;
    void drawBox(int height, int width, int line, int column, int colourCode);
    void drawLine(int column, int line, int length);
    // ZR_4GLSETWINBUF: the text at its cell of the window's grid, replacing the cell's earlier
    // text; attribute bit 0 highlights it. A cell outside the grid writes nothing (false).
    bool writeCell(int line, int column, const QString& text, int attributes);
    // A text shape at its cell on the current page (the help window's lines, the forms' lines).
    void addText(int column, int line, const QString& text);

signals:
    // A double click on the window (its forms submit "DBLCLICK" while they take input).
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

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<t4JSMainWindow> m_mainWindow;
    uint16_t m_id;
    int m_width, m_height, m_column, m_line;
    int m_leftMargin = 0, m_topMargin = 0;
    bool m_tabbed, m_bordered = false, m_overflowed = false, m_raised = false;
    int m_messageColumn = 0, m_messageLine_ = 0;
    bool m_messagePlaced = false;
    // The main window's total of the shapes one frame holds, asked before a frame holds more.
    t4JSFrame::Admit admitShape() const;
    // Places a message line the server has not placed (freeMessageRow), as wide as its text needs
    // up to the window's frame on the right; an empty one is hidden.
    void placeMessageLine();
    QLineEdit* m_messageLine;
    QLineEdit* m_menuLine;
    QLineEdit* m_commentLine;
    QTabWidget* m_tab = nullptr;
    std::vector<t4JSFrame*> m_pages;
    QPointer<t4JSFrame> m_currentPage, m_savedPage, m_focusPage;
    t4JSFormList m_forms;
    QPointer<t4JSForm> m_currentForm;
    QPointer<QWidget> m_focusWidget;
    t4JSExpandedInput* m_expanded = nullptr;
    QString m_pendingPaste;
    bool m_hasPendingPaste = false;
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
