#include "remote/windows/rmtmenu.h"

#include "lib_base/bounds.h"

#include "remote/app/builtinfonts.h"
#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/utils/guiutils.h"

#include <QAccessible>
#include <QApplication>
#include <QBitmap>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>

namespace {

// The Windows look's highlight.
const QColor kWindowsHighlight(0, 0, 166);

QPixmap loadPicture(const QString& name) {
    QPixmap picture;
    if (name.isEmpty()) return picture;
    if (TImageRepository* images = imageRepository()) images->loadPixmap(&picture, name);
    return picture;
}

// The top-left corner of a 20 x 20 square centred on the rectangle.
QPoint squareCorner(const QRect& r) {
    return QPoint(r.left() + (r.width() - 20) / 2, r.top() + (r.height() - 20) / 2);
}

}  // namespace

// ---- entries ----

TRmtMenuItem::TRmtMenuItem(QObject* parent) : QObject(parent) {}

TRmtMenuItem::~TRmtMenuItem() {
    if (TRmtMenu* m = m_node.menu.data()) m->forget(this);
    if (m_node.parent) m_node.parent->m_node.children.removeAll(this);
    for (TRmtMenuItem* child : std::as_const(m_node.children))
        if (child->m_node.parent == this) child->m_node.parent = nullptr;
}

void TRmtMenuItem::addChild(TRmtMenuItem* child) {
    if (!child || child == this || m_node.children.contains(child)) return;
    // An entry lives in one parent's list: a second parent would keep it after it is freed (only the
    // last parent hears of that), and an ancestor as a child makes the tree a loop.
    if (child->m_node.parent || child->m_node.topLevel) {
        lfbounds::logRefused("TRmtMenuItem", "ZR_MENUADDITEM of an entry that already has a parent");
        return;
    }
    for (const TRmtMenuItem* up = this; up; up = up->m_node.parent)
        if (up == child) {
            lfbounds::logRefused("TRmtMenuItem", "ZR_MENUADDITEM of an entry above this one");
            return;
        }
    child->m_node.menu = m_node.menu;
    child->m_node.parent = this;
    child->m_node.level = m_node.level + 1;
    m_node.children.append(child);
}

void TRmtMenuItem::setText(const QString& text) {
    m_node.text = text;
    if (TRmtMenu* m = menu()) m->refresh();
}

void TRmtMenuItem::setImage(const QString& name, int alignment) {
    if (name.isEmpty()) return;
    icon = name;
    iconAlignment = alignment;
    const QPixmap picture = loadPicture(name);
    if (!picture.isNull()) iconWidth = picture.width();
}

void TRmtMenuItem::setCollapsed(bool collapsed) {
    m_node.flags = collapsed ? (m_node.flags | TRmtMenuItemNode::Collapsed)
                             : (m_node.flags & ~TRmtMenuItemNode::Collapsed);
    if (collapsed) {
        // Without recursion: a deep chain of entries must not run the stack out.
        std::vector<TRmtMenuItem*> pending(m_node.children.begin(), m_node.children.end());
        while (!pending.empty()) {
            TRmtMenuItem* item = pending.back();
            pending.pop_back();
            item->m_node.flags |= TRmtMenuItemNode::Collapsed;
            pending.insert(pending.end(), item->m_node.children.begin(), item->m_node.children.end());
        }
    } else if (m_node.parent) {
        for (TRmtMenuItem* sibling : std::as_const(m_node.parent->m_node.children))
            if (sibling != this) sibling->setCollapsed(true);
    }
}

void TRmtMenuItem::setItemEnabled(bool on) {
    m_node.flags = on ? (m_node.flags | TRmtMenuItemNode::Enabled) : (m_node.flags & ~TRmtMenuItemNode::Enabled);
    if (TRmtMenu* m = menu()) m->update();
}

void TRmtMenuItem::setSelected(bool on) {
    m_selected = on;
    if (TRmtMenu* m = menu()) m->update();
    emit selected(on);
}

void TRmtMenuItem::clearSelection() {
    if (TRmtMenu* m = menu()) m->clearSelection();
}

// ---- rows and strips ----

QPixmap TMenuButton::maskedPicture(const QString& name) {
    QPixmap picture = loadPicture(name);
    if (!picture.isNull() && !picture.hasAlphaChannel()) picture.setMask(picture.createHeuristicMask());
    return picture;
}

void TScrollButton::paint(QPainter& painter, bool highlighted) {
    if (!isEnabled()) return;
    const bool windows = m_menu->windowsLook();
    if (highlighted) painter.fillRect(m_rect, windows ? kWindowsHighlight : m_menu->highlightColor());
    else if (!windows && m_menu->backgroundColor().isValid()) painter.fillRect(m_rect, m_menu->backgroundColor());
    QString name;
    if (windows)
        name = QString::fromLatin1(isUp() ? (highlighted ? "button_up_white.bmp" : "button_up.bmp")
                                          : (highlighted ? "button_down_white.bmp" : "button_down.bmp"));
    else
        name = m_menu->stripPicture(isUp(), highlighted);
    const QPixmap picture = maskedPicture(name);
    if (picture.isNull()) return;
    QPoint at = squareCorner(m_rect);
    if (!windows) at.ry() += 7;
    else if (isUp()) at.ry() += 4;
    m_menu->style()->drawItemPixmap(&painter, QRect(at, picture.size()), Qt::AlignLeft | Qt::AlignTop, picture);
}

void TScrollButton::click() {
    if (isUp()) {
        if (m_menu->firstVisibleRow() == 0) return;
        m_menu->setFirstVisibleRow(m_menu->firstVisibleRow() - 1);
    } else {
        if (!isEnabled()) return;
        m_menu->setFirstVisibleRow(m_menu->firstVisibleRow() + 1);
    }
    m_menu->refresh();
}

TMenuItemButton::TMenuItemButton(TRmtMenu* menu, const QRect& rect)
    : TMenuButton(menu, rect), m_indent(TRmtMenu::indentStep()), m_styled(!menu->windowsLook()) {}

void TMenuItemButton::paint(QPainter& painter, bool highlighted) {
    TRmtMenuItem* item = m_item;
    if (!item) return;
    const int level = item->level();
    const QRect r = m_rect;
    if (!m_styled) {
        if (highlighted) painter.fillRect(QRect(QPoint(level * m_indent, r.top()), r.bottomRight()), kWindowsHighlight);
    } else {
        const bool selectedLook = item->isSelected() && (!item->selectedPicture.isEmpty() || !item->icon.isEmpty());
        if (highlighted && !item->isSelected()) {
            const QPixmap hover = loadPicture(item->hoverPicture);
            if (!hover.isNull()) painter.drawPixmap(r, hover);
        } else if (selectedLook) {
            const QPixmap back = loadPicture(item->selectedPicture);
            if (!back.isNull()) painter.drawPixmap(r, back);
            const QPixmap icon = loadPicture(item->icon);
            if (!icon.isNull()) {
                if (icon.width() < r.width()) {
                    const int y = r.top() + (r.height() - icon.height()) / 2;
                    if (item->iconAlignment == 0) painter.drawPixmap(r.left(), y, icon);
                    else if (item->iconAlignment == 1)
                        painter.drawPixmap(std::max(r.left(), r.right() + 1 - icon.width()), y, icon);
                } else {
                    painter.drawPixmap(QRect(r.left(), r.top(), r.width(), icon.height() * r.width() / std::max(1, icon.width())),
                                       icon);
                }
            }
        } else {
            const QPixmap normal = loadPicture(item->objectName());
            if (!normal.isNull()) painter.drawPixmap(r, normal);
        }
    }
    // the expander of an entry with children
    if (!item->children().isEmpty()) {
        QString name;
        if (!m_styled)
            name = QString::fromLatin1(item->isCollapsed() ? (highlighted ? "button_right_white.bmp" : "button_right.bmp")
                                                           : (highlighted ? "button_down_white.bmp" : "button_down.bmp"));
        else if (item->isCollapsed())
            name = highlighted ? item->collapsedHighlightPicture : item->collapsedPicture;
        else
            name = highlighted ? item->expandedHighlightPicture : item->expandedPicture;
        const QPixmap picture = maskedPicture(name);
        if (!picture.isNull()) {
            QPoint at = squareCorner(r);
            at.setX(m_styled ? 1 : level * m_indent);
            m_menu->style()->drawItemPixmap(&painter, QRect(at, picture.size()), Qt::AlignLeft | Qt::AlignTop, picture);
        }
    }
    // the text
    const int left = (!m_styled || TRmtMenu::isZud12()) ? (level + 1) * m_indent : 20;
    if (TRmtMenu::isZud12() && item->elision == -1) {
        const int room = r.right() - left + 1 - item->iconWidth;
        const QString elided = painter.fontMetrics().elidedText(item->text(), Qt::ElideRight, room, Qt::TextShowMnemonic);
        if (elided == item->text()) {
            item->elision = 0;
        } else {
            item->elision = 1;
            item->fullText = item->text();
            item->setText(elided);  // refills the menu
        }
    }
    QColor pen;
    if (!item->isItemEnabled()) pen = Qt::gray;
    else if (!m_styled) pen = highlighted ? QColor(Qt::white) : kWindowsHighlight;
    else pen = highlighted ? item->hoverTextColor : item->textColor;
    if (!pen.isValid()) pen = m_menu->palette().color(QPalette::WindowText);
    painter.setPen(pen);
    painter.drawText(QRect(QPoint(left, r.top()), r.bottomRight()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                     item->text());
}

void TMenuItemButton::click() {
    TRmtMenuItem* item = m_item;
    if (!item || !item->isItemEnabled()) return;
    QPointer<TRmtMenuItem> guard(item);
    QPointer<TRmtMenu> menu(m_menu);
    const bool wasCollapsed = item->isCollapsed();
    emit item->clicked();
    // the action may have changed the menu: only a living entry goes on
    if (!guard || !menu || item->children().isEmpty()) return;
    if (!item->parentItem()) menu->collapseAll();
    item->setCollapsed(!wasCollapsed);
    menu->refresh();
}

// ---- the menu ----

TRmtMenu::TRmtMenu(QWidget* parent)
    : QWidget(parent), m_up(std::make_unique<TScrollButton>(this, true)),
      m_down(std::make_unique<TScrollButton>(this, false)) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(MinimumWidth);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
    setFont(lookFont());
    m_lookFont = font();
}

QFont TRmtMenu::lookFont() const {
    QFont f(QStringLiteral("Arial"), 10);
    if (!windowsLook()) {
        useBuiltinFontFamily(QStringLiteral("FW Tessival"));
        f.setFamily(QStringLiteral("FW Tessival"));
        f.setPixelSize(8);
    }
    return f;
}

void TRmtMenu::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::StyleChange || font() != m_lookFont) return;
    setFont(lookFont());
    m_lookFont = font();
}

TRmtMenu::~TRmtMenu() {
    // The entries outlive the menu with their hooks: they must not point back.
    for (TRmtMenuItem* item : flatten(false)) item->m_node.menu.clear();
}

bool TRmtMenu::windowsLook() const { return isWindowsStyle(this); }

bool TRmtMenu::isZud12() {
    TApplication* app = application();
    return app && app->currentProgram() == QLatin1String("ZUD_12");
}

int TRmtMenu::indentStep() { return isZud12() ? 15 : 20; }

void TRmtMenu::addItem(TRmtMenuItem* item) {
    if (!item || (item->m_node.topLevel && item->m_node.menu == this)) return;
    // An entry under another entry stays there: in both lists it would be shown, walked and
    // forgotten twice.
    if (item->m_node.parent) {
        lfbounds::logRefused("TRmtMenu", "ZR_MENUADDITEM of an entry that already has a parent");
        return;
    }
    if (TRmtMenu* other = item->m_node.menu.data(); other && other != this && item->m_node.topLevel) other->forget(item);
    item->m_node.menu = this;
    item->m_node.topLevel = true;
    m_items.append(item);
    refresh();
}

void TRmtMenu::removeItem(TRmtMenuItem* item) {
    if (!item) return;
    item->m_node.topLevel = false;
    if (!m_items.removeAll(item) && item->m_node.parent) {
        item->m_node.parent->m_node.children.removeAll(item);
        item->m_node.parent = nullptr;
    }
    refresh();
}

void TRmtMenu::forget(TRmtMenuItem* item) {
    // an entry is in the list once (addItem sees to that)
    if (const qsizetype i = m_items.indexOf(item); i >= 0) m_items.removeAt(i);
    item->m_node.topLevel = false;
    for (auto& row : m_rows)
        if (row->item() == item) row->setItem(nullptr);
    fillRows();
}

void TRmtMenu::clearItems() {
    for (TRmtMenuItem* item : std::as_const(m_items)) item->m_node.topLevel = false;
    m_items.clear();
}

QList<TRmtMenuItem*> TRmtMenu::flatten(bool visibleOnly) const {
    QList<TRmtMenuItem*> out;
    std::vector<TRmtMenuItem*> stack(m_items.rbegin(), m_items.rend());
    while (!stack.empty()) {
        TRmtMenuItem* item = stack.back();
        stack.pop_back();
        out.append(item);
        if (visibleOnly && item->isCollapsed()) continue;
        const auto& children = item->m_node.children;
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return out;
}

void TRmtMenu::collapseAll() {
    for (TRmtMenuItem* item : std::as_const(m_items)) item->setCollapsed(true);
    m_firstRow = 0;
    refresh();
}

void TRmtMenu::clearSelection() {
    for (TRmtMenuItem* item : flatten(false))
        if (item->isSelected()) item->setSelected(false);
}

void TRmtMenu::setFirstVisibleRow(int row) { m_firstRow = std::max(0, row); }

TRmtMenuItem* TRmtMenu::rowItem(int row) const {
    return row >= 0 && row < rowCount() ? m_rows[size_t(row)]->item() : nullptr;
}

QRect TRmtMenu::rowRect(int row) const { return row >= 0 && row < rowCount() ? m_rows[size_t(row)]->rect() : QRect(); }

int TRmtMenu::currentRow() const {
    if (!m_current) return -1;
    if (m_current == m_up.get()) return -2;
    if (m_current == m_down.get()) return -3;
    for (int i = 0; i < rowCount(); ++i)
        if (m_rows[size_t(i)].get() == m_current) return i;
    return -1;
}

void TRmtMenu::setCurrentRow(int row) {
    if (row == -2) m_current = m_up.get();
    else if (row == -3) m_current = m_down.get();
    else m_current = row >= 0 && row < rowCount() ? m_rows[size_t(row)].get() : nullptr;
    update();
}

void TRmtMenu::fillRows() {
    for (auto& row : m_rows) row->setItem(nullptr);
    m_up->setEnabled(m_firstRow > 0);
    // The walk stops at the first visible entry after the last row: a refill costs the rows shown
    // and those scrolled past, not the whole tree.
    struct Level {
        const QList<TRmtMenuItem*>* list;
        qsizetype next;
    };
    std::vector<Level> stack{{&m_items, 0}};
    int index = 0;
    size_t row = 0;
    bool more = false;
    while (!stack.empty() && !more) {
        Level& level = stack.back();
        if (level.next == level.list->size()) {
            stack.pop_back();
            continue;
        }
        TRmtMenuItem* item = level.list->at(level.next++);
        if (index++ >= m_firstRow) {
            if (row == m_rows.size()) more = true;
            else m_rows[row++]->setItem(item);
        }
        if (!item->isCollapsed() && !item->m_node.children.isEmpty()) stack.push_back({&item->m_node.children, 0});
    }
    m_down->setEnabled(more);
    update();
}

void TRmtMenu::refresh() {
    fillRows();
    show();
    update();
}

void TRmtMenu::scrollBy(int rows) {
    if (rows > 0 && !m_down->isEnabled()) return;
    if (rows < 0 && m_firstRow == 0) return;
    setFirstVisibleRow(m_firstRow + rows);
    refresh();
}

void TRmtMenu::layoutRows() {
    const int h = height();
    const int bottom = h >= StripHeight ? h - StripHeight : h;
    if (bottom == 0) return;
    const int right = width() - 1;
    m_up->setRect(QRect(QPoint(0, 0), QPoint(right, StripHeight - 1)));
    m_down->setRect(QRect(QPoint(0, bottom), QPoint(right, bottom + StripHeight - 1)));
    while (RowHeight * rowCount() < bottom) {
        const int top = RowHeight * rowCount() + StripHeight;
        m_rows.push_back(std::make_unique<TMenuItemButton>(this, QRect(QPoint(0, top), QPoint(right, top + RowHeight - 1))));
        if (top + 2 * RowHeight > bottom) break;
    }
    while (bottom < RowHeight * rowCount()) {
        if (m_current == m_rows.back().get()) m_current = nullptr;
        m_rows.pop_back();
    }
    refresh();
}

void TRmtMenu::setColors(const QColor& background, const QColor& highlight) {
    m_background = background;
    m_highlight = highlight;
    update();
}

void TRmtMenu::setStripPictures(const QString& up, const QString& upHighlighted, const QString& down,
                                const QString& downHighlighted) {
    m_upPicture = up;
    m_upHighlightPicture = upHighlighted;
    m_downPicture = down;
    m_downHighlightPicture = downHighlighted;
    update();
}

QString TRmtMenu::stripPicture(bool up, bool highlighted) const {
    if (up) return highlighted ? m_upHighlightPicture : m_upPicture;
    return highlighted ? m_downHighlightPicture : m_downPicture;
}

void TRmtMenu::setBackgroundPixmap(const QPixmap& picture) {
    if (picture.isNull()) return;
    QPalette p = palette();
    p.setBrush(QPalette::All, backgroundRole(), QBrush(picture));
    setPalette(p);
    setAutoFillBackground(true);
    setMaximumWidth(picture.width());
    refresh();
}

TMenuButton* TRmtMenu::buttonAt(const QPoint& p) const {
    if (m_up->rect().contains(p)) return m_up.get();
    if (m_down->rect().contains(p)) return m_down.get();
    for (const auto& row : m_rows)
        if (row->rect().contains(p)) return row.get();
    return nullptr;
}

bool TRmtMenu::clickMnemonic(char letter) {
    const QString wanted = QLatin1Char('&') + QChar::fromLatin1(letter);
    for (auto& row : m_rows) {
        TRmtMenuItem* item = row->item();
        if (item && item->text().contains(wanted, Qt::CaseInsensitive)) {
            row->click();
            return true;
        }
    }
    return false;
}

void TRmtMenu::ensureCurrent() {
    if (m_current && !m_current->isScrollStrip()) return;
    m_current = nullptr;
    for (auto& row : m_rows)
        if (row->item()) {
            m_current = row.get();
            break;
        }
}

void TRmtMenu::moveRow(int step) {
    // without a current row, the first key only makes the first entry current
    if (!m_current || m_current->isScrollStrip()) {
        ensureCurrent();
        update();
        announceCurrent();
        return;
    }
    const int row = currentRow();
    if (row < 0) return;
    // at the edge the menu scrolls instead; a neighbour row without an entry is not entered
    if (row == (step < 0 ? 0 : rowCount() - 1)) scrollBy(step);
    else if (rowItem(row + step)) setCurrentRow(row + step);
    announceCurrent();
}

void TRmtMenu::announceCurrent() {
    if (!QAccessible::isActive() || !hasFocus()) return;
    const int row = currentRow();
    if (row < 0 || !rowItem(row)) return;
    // only the client's tree interface has the rows as its children
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface* entry = tree && tree->role() == QAccessible::Tree ? tree->child(row) : nullptr;
    if (!entry) return;
    QAccessibleEvent focus(entry, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

// ---- events ----

bool TRmtMenu::event(QEvent* e) {
    // An Alt+letter combination reaches the focus widget first as a shortcut offer: the first
    // visible entry with that mnemonic is clicked, and the offer is left unaccepted so that the
    // window's own shortcuts still see the key. The application offers each key press once (its
    // filter takes the toolkit's second offer of a press the client sends itself, the replay of a
    // held key), so each offer is a press of its own: two held Alt+B are two clicks.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->modifiers() == Qt::AltModifier && key->key() > 0 && key->key() < 0x100)
            clickMnemonic(char(key->key() & 0xFF));
        e->ignore();
        return false;
    }
    return QWidget::event(e);
}

void TRmtMenu::paintEvent(QPaintEvent* e) {
    QPainter painter(this);
    painter.setFont(font());
    m_up->paint(painter, m_current == m_up.get());
    for (auto& row : m_rows)
        if (row->rect().intersects(e->rect())) row->paint(painter, m_current == row.get());
    m_down->paint(painter, m_current == m_down.get());
    if (hasFocus()) paintFocusMark(painter);
}

void TRmtMenu::paintFocusMark(QPainter& painter) {
    // Where the keys act: the current row's entry (Return clicks it, the arrows move from it), or
    // the whole menu while no entry is current (the first arrow key makes the first entry current).
    // Drawn whatever moved the focus here: a keyboard user who reaches the menu by Tab sees it.
    const TRmtMenuItem* item = m_current && !m_current->isScrollStrip() ? m_current->item() : nullptr;
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
    option.rect = item ? m_current->rect() : rect();
    option.backgroundColor = palette().color(backgroundRole());
    if (item && windowsLook()) {
        // around the row's highlight, in dots that stand out against it
        option.rect.setLeft(item->level() * indentStep());
        option.backgroundColor = kWindowsHighlight;
    }
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void TRmtMenu::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutRows();
}

void TRmtMenu::mouseMoveEvent(QMouseEvent* e) {
    TMenuButton* under = buttonAt(e->position().toPoint());
    if (under != m_current) {
        m_current = under;
        update();
        return;
    }
    if (!isZud12()) return;
    TRmtMenuItem* item = under ? under->item() : nullptr;
    if (item && item->elision == 1) QToolTip::showText(e->globalPosition().toPoint(), item->fullText, this);
    else QToolTip::hideText();
}

void TRmtMenu::leaveEvent(QEvent* e) {
    QWidget::leaveEvent(e);
    if (!isZud12()) return;
    m_current = nullptr;
    update();
}

void TRmtMenu::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    if (TMenuButton* b = buttonAt(e->position().toPoint())) b->click();
}

void TRmtMenu::wheelEvent(QWheelEvent* e) {
    scrollBy(e->angleDelta().y() <= 0 ? 1 : -1);
    e->accept();
}

void TRmtMenu::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Up: moveRow(-1); break;
    case Qt::Key_Down: moveRow(1); break;
    case Qt::Key_Left:
    case Qt::Key_Minus:
    case Qt::Key_Right:
    case Qt::Key_Plus: {
        TRmtMenuItem* item = m_current ? m_current->item() : nullptr;
        if (!item || !item->isItemEnabled() || item->children().isEmpty()) break;
        item->setCollapsed(e->key() == Qt::Key_Left || e->key() == Qt::Key_Minus);
        refresh();
        break;
    }
    case Qt::Key_Enter:
    case Qt::Key_Return:
        if (m_current && !m_current->isScrollStrip()) m_current->click();
        break;
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}
