#pragma once
// t4JSMainWindow: one screen of a running 4GL program, a fixed-size panel inside the 4GL
// application that holds the program's 4GL windows, its action bars, its bitmaps and an error line.
// Every round trip of the program ends in ZR_4GLWAITSUBMIT, which the main window keeps open until
// the user does something and then answers with value, key, last key, focused field and other
// parameters. Between the answer and the next request the user's input is held in the session's
// input buffer (holdInputWhileBusy) and replayed when the server asks again.
//
// t4JSMainWindowHook receives the main-window-level messages; it owns the main window.
#include "lib_base/bounds.h"
#include "remote/4gl/actions4gl.h"
#include "remote/app/eventfilter.h"
#include "remote/hooks/controlhook.h"
#include "remote/session/replay_links.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QString>

#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

class MESSAGE_ZR_4GLWAITSUBMIT;
class t4JSApplication;
class t4JSBitmap;
class t4JSMainWindowHook;
class t4JSInputAbs;

// A shape drawn on a frame: 1 text, 2 box (outline), 3 line (horizontal when the height is 0 or
// less); an invalid background is the scheme's form background.
struct t4JSDisplayItem {
    static constexpr int kNoCell = INT_MIN;
    int kind = 0;
    QString text;
    int x = 0, y = 0, width = -1, height = -1;
    QColor colour, background;
    // A text's place: the line and column of its first cell (it covers a cell a character from
    // there); kNoCell for a text placed by its pixels alone, and for boxes and lines.
    int line = kNoCell, column = kNoCell;
};

// A drawing surface of 4GL windows: the main window's content frame (the parent of its windows,
// scrolled by the two scroll bars), each window and each tab page. It paints its shapes in order.
//
// What it keeps is what a character screen would show: a text displayed at a place replaces the
// text that stood there (the one that starts at its cell goes whole, as a display cell's text does;
// those it covers elsewhere on its line keep only their cells beside it), and a box or a line drawn
// again where the same one stands replaces it; the new shape paints last. A long-running program
// that writes "record N" at the same places again and again keeps one text at each, where every
// text used to be kept and painted. Beyond that, the shapes a frame holds are a total of the
// program's (t4JSMainWindow::admits), asked before the frame holds more than before.
class t4JSFrame : public QFrame {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 7, kCellHeight = 19;
    // The most characters a text shows: what the widest frame holds from its first cell.
    static constexpr int kMostTextCells = lfbounds::kMaxWidgetExtent / kCellWidth + 1;
    // Asked with the number of shapes the frame holds before one more is added: false refuses it.
    using Admit = std::function<bool(int64_t)>;

    explicit t4JSFrame(QWidget* parent) : QFrame(parent) {}
    // A box or a line (an identical one goes), or a text placed by its pixels; false when refused.
    bool addShape(const t4JSDisplayItem& item, const Admit& admit = {});
    // A text at its cell (the item's line and column), over what stood there; false when refused.
    bool putText(const t4JSDisplayItem& item, const Admit& admit = {});
    void clearShapes();
    // The shapes in paint order.
    std::vector<t4JSDisplayItem> shapes() const { return {m_shapes.begin(), m_shapes.end()}; }
    int shapeCount() const { return int(m_shapes.size()); }
    // The 4GL fields on this frame (a tab page's fields), not owned.
    void addInput(t4JSInputAbs* field) { m_fields.push_back(field); }
    void removeInput(t4JSInputAbs* field) { std::erase(m_fields, field); }
    const std::vector<t4JSInputAbs*>& fields() const { return m_fields; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    using Shapes = std::list<t4JSDisplayItem>;
    using Cell = std::pair<int, int>;  // line, column
    // The drawn place of a box or line: kind, x, y, width, height.
    using Drawn = std::tuple<int, int, int, int, int>;
    static Drawn drawnPlace(const t4JSDisplayItem& item) {
        return {item.kind, item.x, item.y, item.width, item.height};
    }
    void eraseShape(Shapes::iterator it);
    Shapes m_shapes;
    // The texts by their first cell (no two share a cell), the boxes and lines by their place.
    std::map<Cell, Shapes::iterator> m_texts;
    std::map<Drawn, Shapes::iterator> m_drawn;
    std::vector<t4JSInputAbs*> m_fields;
};

class t4JSWindow;

class t4JSMainWindow : public QLabel, public T4GLInputHolder {
    Q_OBJECT
public:
    t4JSMainWindow(t4JSApplication* application, uint16_t id, t4JSMainWindowHook* hook);
    ~t4JSMainWindow() override;

    t4JSApplication* application() const { return m_application; }
    t4JSMainWindowHook* hook() const { return m_hook.data(); }
    uint16_t objectId() const { return m_id; }
    tStackActionManager& actionStack() { return *m_actions; }
    t4JSActionManager* topManager() const { return m_actions->top(); }

    // Shown again: the bars of the top manager, the title, and the keyboard for what the program
    // asks now (focusAsked).
    void activate();
    void deactivate();
    // The widget that has the keyboard for what the program asks now: the option that has the
    // menu's focus in menu mode; in a request outside it, the current window's focus widget (the
    // current field of an INPUT, the prompt's field in a PROMPT). None while the program works
    // between two requests, or while this main window is not shown: a field whose INPUT has been
    // answered never has it.
    QWidget* askedFocus() const;
    // Gives the keyboard to askedFocus(); false when nothing is asked. Every way back to the
    // program's screen comes here: the window's activation (by the window manager after a box, or
    // after another window; a click), a main window shown again, the end of a help text.
    bool focusAsked();
    void setTitle(const QString& title);
    const QString& title() const { return m_title; }
    void registerAction(const QString& caption, const QString& keyName, const QString& comment,
                        const QString& bitmapName, bool permanent);
    // Captions hidden before an action had them, each once (a program hides the same options at
    // every pass of its menu).
    const QSet<QString>& hiddenCaptions() const { return m_hiddenCaptions; }
    void addHiddenCaption(const QString& caption) { m_hiddenCaptions.insert(caption); }
    void repaintAll();

    // The totals a program piles up here (lfbounds::kMax4GLActions and the ones beside it): true
    // while a total of `count` leaves room for one more. The first refusal of each total writes
    // one line in the client log; the rest are refused quietly.
    enum class Total { Actions, KeyStack, Windows, Fields, Tabs, Forms, InputOrder, Shapes };
    bool admits(Total which, int64_t count);
    // The 4GL windows and fields of this main window that exist (open or not).
    int windowCount() const { return m_windowCount; }
    void countWindow(int delta) { m_windowCount += delta; }
    int fieldCount() const { return m_fieldCount; }
    void countField(int delta) { m_fieldCount += delta; }

    // ZR_4GLWAITSUBMIT (or a field's ZR_SETTABFOCUS, which answers the same parts): the request
    // stays open until `submit`. The current field takes the focus (and becomes the window's focus
    // widget, none without one) unless the request's own hook asked: a field's focuses the field
    // itself, after marking it unchanged; a prompt's focuses its own input.
    void waitSubmit(TReceiveMessage* message, bool focusCurrentField = true);
    bool hasPendingRequest() const { return m_pending != nullptr; }
    // Lets an open request go unanswered by the user (the main window ends with its session).
    void dropPendingRequest();

    // Bitmaps: a name already known keeps its first image.
    void addBitmap(const QString& name, const char* data, int size);
    t4JSBitmap* findBitmap(const QString& name) const;
    int bitmapCount() const { return static_cast<int>(m_bitmaps.size()); }

    bool holdInputWhileBusy(QEvent* event) override;
    // Escape (a key press of the user's, or the shortcut of an action bound to it) aimed at
    // `receiver`, on a session whose server has stopped answering: true when the question to end
    // the session takes it (the program never sees it then).
    bool escapeAsksToEnd(QObject* receiver, QEvent* event);
    // A replayed shortcut (TFlush4GLAccelEvent): the top manager's action with that key performs.
    bool performKey(const QKeySequence& key);

    bool menuMode() const { return m_menuMode; }
    void setMenuMode(bool on);
    void enterMenu(const QString& startOption);
    bool promptMode() const { return m_promptMode; }
    void setPromptMode(bool on) { m_promptMode = on; }
    int windowOriginY() const { return m_originY; }
    void setWindowOriginY(int y) { m_originY = y; }
    QString errorText() const { return m_errorLabel->text(); }
    const QString& key() const { return m_key; }
    const QString& lastKey() const { return m_lastKey; }
    const QString& value() const { return m_value; }
    const QString& otherParms() const { return m_otherParms; }
    uint16_t focusedId() const { return m_focusedId; }
    const QString& nextOption() const { return m_nextOption; }
    QWidget* contentFrame() const { return m_content; }
    QLabel* menuArea() const { return m_menuArea; }
    t4JSFrame* content() const { return m_content; }
    // The field that last took the input focus at a request (null when it has gone).
    t4JSInputAbs* lastFocusedField() const;
    void setLastFocusedField(t4JSInputAbs* field);
    // The current field of the current window's current form, or null.
    t4JSInputAbs* currentFormField() const;

    // The 4GL windows: opened (an id still open is reused) and made current, made current by id,
    // closed (the one before it becomes current). A window that does not fit widens the content
    // frame and shows the scroll bars until it closes.
    t4JSWindow* openWindow(int line, int column, int height, int width, uint16_t id, bool bordered, bool tabbed);
    void closeWindow(uint16_t id);
    void setCurrentWindow(uint16_t id);
    t4JSWindow* currentWindow() const;
    t4JSWindow* findWindow(uint16_t id) const;
    std::vector<t4JSWindow*> windows() const;
    void fitWindow(t4JSWindow* window);
    void forgetWindow(t4JSWindow* window);
    bool horizontalScrollShown() const { return !m_hScroll->isHidden(); }
    bool verticalScrollShown() const { return !m_vScroll->isHidden(); }

signals:
    void bmpArrived(t4JSBitmap* bitmap);
    void submited();

public slots:
    virtual void setValue(const QString& value) { m_value = value; }
    virtual void setKey(const QString& key) { m_key = key; }
    virtual void setLastKey(const QString& key) { m_lastKey = key; }
    virtual void setFocusedID(uint16_t id) { m_focusedId = id; }
    virtual void setOtherParms(const QString& text) { m_otherParms = text; }
    virtual void submit();
    virtual void actionPerformed();
    virtual void showError(const QString& text);
    virtual void cleanError();
    void moveContentX(int value);
    void moveContentY(int value);
    void setNextOption(const QString& option) { m_nextOption = option; }
    void consumeNextOption(QString& option);

private:
    void clearReply();

    t4JSApplication* m_application;
    QPointer<t4JSMainWindowHook> m_hook;
    uint16_t m_id;
    QSet<QString> m_hiddenCaptions;
    QString m_title;
    std::vector<std::unique_ptr<t4JSBitmap>> m_bitmaps;  // ordered by name without case
    QLabel* m_background;
    QLabel* m_contentLabel;
    t4JSFrame* m_content;
    QScrollBar* m_hScroll;
    QScrollBar* m_vScroll;
    QLabel* m_corner;
    QLabel* m_menuArea;
    QFrame* m_errorFrame;
    QLabel* m_errorLabel;
    // The answer parts of the open request.
    struct Reply {
        bool* submitted = nullptr;
        tString *value = nullptr, *key = nullptr, *lastKey = nullptr, *otherParms = nullptr;
        uint16_t* focusedId = nullptr;
    };
    TReceiveMessage* m_pending = nullptr;
    Reply m_reply;
    std::atomic<uint8_t>* m_pendingFlag = nullptr;
    bool m_menuMode = false;
    bool m_promptMode = false;
    QString m_value, m_key, m_lastKey, m_otherParms, m_nextOption;
    uint16_t m_focusedId = 0;
    int m_originX = 0, m_originY = 7;
    QRect m_contentExtent;
    std::vector<QPointer<t4JSWindow>> m_windows;
    std::vector<QPointer<t4JSWindow>> m_overflowed;
    QPointer<t4JSWindow> m_currentWindow;
    QPointer<QObject> m_lastFocusedWidget;
    t4JSInputAbs* m_lastFocusedField = nullptr;
    QSize m_initialContent;
    int m_windowCount = 0, m_fieldCount = 0;
    bool m_totalLogged[8] = {};
    std::unique_ptr<tStackActionManager> m_actions;
};

class t4JSMainWindowHook : public TControlHook, public TInputReplayLink {
    Q_OBJECT
public:
    t4JSMainWindowHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session,
                       t4JSApplication* application);
    ~t4JSMainWindowHook() override;

    void ExecMessage(TReceiveMessage* message) override;
    QWidget* widget() const override { return m_window.data(); }
    t4JSMainWindow* mainWindow() const { return m_window.data(); }
    // The session's input replay (ZR_REFRESH and the like) reaches the 4GL application.
    void flushInputBuffer() override;
    // Lets the server have the answer of a modal request.
    void releaseRequest(std::atomic<uint8_t>* flag);

private:
    QPointer<t4JSMainWindow> m_window;
};
