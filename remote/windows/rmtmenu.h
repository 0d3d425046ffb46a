#pragma once
// TRmtMenu: the server's tree menu, a painted side menu of collapsible entries. The entries
// (TRmtMenuItem) belong to their hooks; the menu only points at them. The menu shows as many rows
// of 20 pixels as its height holds, between an up strip and a down strip of 10 pixels that scroll
// the rows and are enabled only when there is something to scroll to.
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <memory>

class QPainter;
class TRmtMenu;
class TRmtMenuItem;

// The tree data of an entry.
struct TRmtMenuItemNode {
    enum : uint8_t { Collapsed = 0x01, Enabled = 0x02 };
    uint8_t flags = Collapsed | Enabled;
    int level = 0;
    QList<TRmtMenuItem*> children;  // not owned
    TRmtMenuItem* parent = nullptr;
    QString text;
    QPointer<TRmtMenu> menu;
    bool topLevel = false;  // in the menu's top-level list
};

class TRmtMenuItem : public QObject {
    Q_OBJECT
public:
    explicit TRmtMenuItem(QObject* parent = nullptr);
    // Leaves its menu and its parent entry, so that neither keeps a dangling pointer.
    ~TRmtMenuItem() override;

    // Appends the child: its menu and parent become this entry's, its level this level + 1.
    void addChild(TRmtMenuItem* child);
    void setText(const QString& text);
    const QString& text() const { return m_node.text; }
    // An empty name is ignored; the picture's width counts for the text's room once it loads.
    void setImage(const QString& name, int alignment);
    // Collapsing collapses every descendant; expanding collapses every sibling.
    void setCollapsed(bool collapsed);
    bool isCollapsed() const { return m_node.flags & TRmtMenuItemNode::Collapsed; }
    void setItemEnabled(bool on);
    bool isItemEnabled() const { return m_node.flags & TRmtMenuItemNode::Enabled; }
    int level() const { return m_node.level; }
    TRmtMenuItem* parentItem() const { return m_node.parent; }
    const QList<TRmtMenuItem*>& children() const { return m_node.children; }
    TRmtMenu* menu() const { return m_node.menu.data(); }
    bool isSelected() const { return m_selected; }
    // Stores the flag and emits selected(flag).
    void setSelected(bool on);
    // Clears the selection of every entry of this entry's menu (each cleared one emits selected(false)).
    void clearSelection();

    // The properties of ZR_MENUITEMPROPEX.
    QString hoverPicture, selectedPicture, icon;
    int iconAlignment = 0;
    QColor hoverTextColor, textColor;
    QString collapsedPicture, collapsedHighlightPicture, expandedPicture, expandedHighlightPicture;
    // -1 not measured, 0 the text fits, 1 the text was shortened (full text in the tool tip).
    int elision = -1;
    QString fullText;
    int iconWidth = 0;
    QString accessibleName;

signals:
    void clicked();
    void selected(bool on);

private:
    friend class TRmtMenu;
    TRmtMenuItemNode m_node;
    bool m_selected = false;
};

class TRmtMenu;

// A row or a strip of the menu.
class TMenuButton {
public:
    TMenuButton(TRmtMenu* menu, const QRect& rect) : m_menu(menu), m_rect(rect) {}
    virtual ~TMenuButton() = default;
    virtual void paint(QPainter& painter, bool highlighted) = 0;
    virtual void click() = 0;
    virtual bool isScrollStrip() const = 0;
    const QRect& rect() const { return m_rect; }
    void setRect(const QRect& rect) { m_rect = rect; }
    TRmtMenuItem* item() const { return m_item; }
    void setItem(TRmtMenuItem* item) { m_item = item; }

protected:
    // The picture with a heuristic transparency mask (null when it cannot be loaded).
    static QPixmap maskedPicture(const QString& name);
    TRmtMenu* m_menu;
    TRmtMenuItem* m_item = nullptr;  // rows only
    QRect m_rect;
};

class TScrollButton : public TMenuButton {
public:
    enum : uint8_t { Enabled = 0x01, Up = 0x02 };
    TScrollButton(TRmtMenu* menu, bool up) : TMenuButton(menu, QRect()), m_flags(up ? Up : 0) {}
    void paint(QPainter& painter, bool highlighted) override;
    void click() override;
    bool isScrollStrip() const override { return true; }
    bool isEnabled() const { return m_flags & Enabled; }
    void setEnabled(bool on) { m_flags = on ? (m_flags | Enabled) : (m_flags & ~Enabled); }
    bool isUp() const { return m_flags & Up; }

private:
    uint8_t m_flags;
};

class TMenuItemButton : public TMenuButton {
public:
    TMenuItemButton(TRmtMenu* menu, const QRect& rect);
    void paint(QPainter& painter, bool highlighted) override;
    void click() override;
    bool isScrollStrip() const override { return false; }

private:
    int m_indent;
    bool m_styled;
};

class TRmtMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int RowHeight = 20;
    static constexpr int StripHeight = 10;
    static constexpr int MinimumWidth = 205;

    explicit TRmtMenu(QWidget* parent = nullptr);
    ~TRmtMenu() override;

    // ---- the entries ----
    void addItem(TRmtMenuItem* item);
    void removeItem(TRmtMenuItem* item);
    // Empties the top-level list (the entries stay with their hooks).
    void clearItems();
    const QList<TRmtMenuItem*>& items() const { return m_items; }
    // Collapses every top-level entry, scrolls to the top, refills.
    void collapseAll();
    void clearSelection();
    // Every entry depth first, with or without the children of collapsed entries.
    QList<TRmtMenuItem*> flatten(bool visibleOnly) const;

    // ---- the rows ----
    // Gives the rows their entries from the first visible row on and enables the strips.
    void fillRows();
    // fillRows, show, repaint.
    void refresh();
    int firstVisibleRow() const { return m_firstRow; }
    void setFirstVisibleRow(int row);
    int rowCount() const { return int(m_rows.size()); }
    TRmtMenuItem* rowItem(int row) const;
    QRect rowRect(int row) const;
    bool upStripEnabled() const { return m_up->isEnabled(); }
    bool downStripEnabled() const { return m_down->isEnabled(); }
    // The current row's index, -1 for none, -2 for the up strip, -3 for the down strip.
    int currentRow() const;
    void setCurrentRow(int row);
    // Scrolls one row (down only while the down strip is enabled, up never below the top).
    void scrollBy(int rows);
    // Clicks the first visible entry whose text holds "&" + letter (case-insensitively).
    bool clickMnemonic(char letter);

    // ---- the look ----
    void setColors(const QColor& background, const QColor& highlight);
    QColor highlightColor() const { return m_highlight; }
    QColor backgroundColor() const { return m_background; }
    void setStripPictures(const QString& up, const QString& upHighlighted, const QString& down,
                          const QString& downHighlighted);
    QString stripPicture(bool up, bool highlighted) const;
    void setBackgroundPixmap(const QPixmap& picture);
    // The entries are painted in the Windows manner (not "styled").
    bool windowsLook() const;
    // The indent of one level (15 under the program "ZUD_12", else 20).
    static int indentStep();
    static bool isZud12();

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // Arial 10 points, or FW Tessival of 8 pixels outside the Windows look.
    QFont lookFont() const;
    // The focus frame while the menu has the keyboard focus: around the current row, or around
    // the menu while no entry is current.
    void paintFocusMark(QPainter& painter);
    friend class TRmtMenuItem;
    TMenuButton* buttonAt(const QPoint& p) const;
    void layoutRows();
    void ensureCurrent();
    // Up (-1) or Down (1).
    void moveRow(int step);
    // Tells a reader that the current row moved (while the menu has the focus): the row's entry
    // is the focus from then on.
    void announceCurrent();
    // The entry leaves the lists and rows (it is going away).
    void forget(TRmtMenuItem* item);

    // The font the look gave the menu (a style change replaces it unless the server set another).
    QFont m_lookFont;
    QColor m_highlight;
    QColor m_background;
    QString m_upPicture, m_upHighlightPicture, m_downPicture, m_downHighlightPicture;
    // The row state.
    int m_firstRow = 0;
    QList<TRmtMenuItem*> m_items;
    std::vector<std::unique_ptr<TMenuItemButton>> m_rows;
    TMenuButton* m_current = nullptr;
    std::unique_ptr<TScrollButton> m_up;
    std::unique_ptr<TScrollButton> m_down;
};
