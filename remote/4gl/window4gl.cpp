#include "remote/4gl/window4gl.h"

#include "lib_base/assertion.h"
#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "remote/4gl/display4gl.h"
#include "remote/4gl/textinput4gl.h"
#include "remote/app/colorscheme4gl.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QDebug>
#include <QEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QTabWidget>

#include <algorithm>
#include <iterator>

// ---- t4JSFrame ----

void t4JSFrame::eraseShape(Shapes::iterator it) {
    if (it->kind == 1 && it->line != t4JSDisplayItem::kNoCell) m_texts.erase({it->line, it->column});
    else if (it->kind != 1) m_drawn.erase(drawnPlace(*it));
    m_shapes.erase(it);
}

bool t4JSFrame::addShape(const t4JSDisplayItem& item, const Admit& admit) {
    if (item.kind == 1) {
        if (admit && !admit(int64_t(m_shapes.size()))) return false;
        m_shapes.push_back(item);
        update();
        return true;
    }
    // The same box or line drawn again where it stands: the new one (its colour) paints last.
    const Drawn place = drawnPlace(item);
    if (const auto same = m_drawn.find(place); same != m_drawn.end()) eraseShape(same->second);
    else if (admit && !admit(int64_t(m_shapes.size()))) return false;
    m_drawn[place] = m_shapes.insert(m_shapes.end(), item);
    update();
    return true;
}

bool t4JSFrame::putText(const t4JSDisplayItem& given, const Admit& admit) {
    if (given.line == t4JSDisplayItem::kNoCell) return addShape(given, admit);
    // Each character of a text takes the same pixels (its width over its length).
    const auto advance = [](const t4JSDisplayItem& t) {
        return t.text.isEmpty() ? 0 : t.width / int(t.text.size());
    };
    t4JSDisplayItem item = given;
    // What no frame shows is not kept (a line of a megabyte was laid out again at every paint).
    if (item.text.size() > kMostTextCells) {
        item.width = kMostTextCells * advance(item);
        item.text.truncate(kMostTextCells);
    }
    const int line = item.line;
    const int64_t first = item.column, end = first + item.text.size();
    if (item.text.isEmpty()) {
        // It covers no cell: only the text of its cell goes.
        if (const auto same = m_texts.find({line, int(first)}); same != m_texts.end()) eraseShape(same->second);
        update();
        return true;
    }
    // The texts of the line that hold a cell of [first, end): the one before `first` may reach
    // into it.
    std::vector<std::map<Cell, Shapes::iterator>::iterator> touched;
    auto it = m_texts.lower_bound({line, int(first)});
    if (it != m_texts.begin()) {
        const auto before = std::prev(it);
        if (before->first.first == line && before->first.second + before->second->text.size() > first)
            touched.push_back(before);
    }
    for (; it != m_texts.end() && it->first.first == line && it->first.second < end; ++it) touched.push_back(it);
    // What the frame will hold: one text more, less the ones that go, plus the far part of a text
    // the new one lands inside.
    int64_t after = int64_t(m_shapes.size()) + 1;
    for (const auto& t : touched) {
        const int64_t start = t->first.second, stop = start + t->second->text.size();
        if (start == first || (start >= first && stop <= end)) --after;
        else if (start < first && stop > end) ++after;
    }
    if (after > int64_t(m_shapes.size()) && admit && !admit(after - 1)) return false;
    for (const auto& t : touched) {
        const Shapes::iterator shape = t->second;
        const int64_t start = t->first.second, stop = start + shape->text.size();
        const int pixels = advance(*shape);
        if (start == first || (start >= first && stop <= end)) {
            eraseShape(shape);
            continue;
        }
        if (stop > end) {
            // The cells past the new text keep their characters, at their own place.
            t4JSDisplayItem rest = *shape;
            rest.column = int(end);
            rest.text = shape->text.mid(qsizetype(end - start));
            rest.x = lfbounds::position(int64_t(shape->x) + (end - start) * kCellWidth);
            rest.width = int(rest.text.size()) * pixels;
            const Shapes::iterator placed = m_shapes.insert(std::next(shape), rest);
            m_texts[{line, rest.column}] = placed;
        }
        if (start < first) {
            shape->text.truncate(qsizetype(first - start));
            shape->width = int(shape->text.size()) * pixels;
        } else {
            eraseShape(shape);
        }
    }
    m_texts[{line, int(first)}] = m_shapes.insert(m_shapes.end(), std::move(item));
    update();
    return true;
}

void t4JSFrame::clearShapes() {
    m_shapes.clear();
    m_texts.clear();
    m_drawn.clear();
    update();
}

void t4JSFrame::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (m_shapes.empty()) return;
    QPainter painter(this);
    painter.setFont(fourGLScheme().font());
    // A text's glyphs may reach a little past its rectangle: a cell's margin around what was exposed.
    const QRect exposed = event->rect().adjusted(-kCellWidth, -kCellHeight, kCellWidth, kCellHeight);
    for (const t4JSDisplayItem& s : m_shapes) {
        const QRect r(s.x, s.y, std::max(0, s.width), std::max(0, s.height));
        // (a line of no width or height still covers its pixels)
        if (!exposed.intersects(r.adjusted(0, 0, 1, 1))) continue;
        painter.save();
        switch (s.kind) {
        case 1:
            painter.fillRect(r, s.background.isValid() ? s.background : fourGLScheme().formBackground());
            painter.drawText(r, Qt::AlignJustify, s.text);
            break;
        case 2:
            painter.setPen(s.colour);
            painter.drawRect(s.x, s.y, s.width - 1, s.height - 1);
            break;
        case 3:
            painter.setPen(s.colour);
            if (s.height <= 0) painter.drawLine(s.x, s.y, s.x + s.width, s.y);
            else painter.drawLine(s.x, s.y, s.x, s.y + s.height);
            break;
        default: break;
        }
        painter.restore();
    }
}

// ---- t4JSWindow ----

namespace {

QLineEdit* makeLine(QWidget* parent) {
    auto* line = new QLineEdit(parent);
    line->setFont(fourGLScheme().font());
    QPalette p = line->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::Window, Qt::white);
    line->setPalette(p);
    line->setAutoFillBackground(true);
    line->setFrame(false);
    line->hide();
    return line;
}

// The characters of a message the message line shows.
constexpr int kMessageChars = 78;

}  // namespace

t4JSWindow::t4JSWindow(t4JSMainWindow* mainWindow, uint16_t id, int width, int height, int column, int line, bool tabbed)
    : t4JSFrame(mainWindow->content()),
      m_mainWindow(mainWindow),
      m_id(id),
      // Cells are bounded before the frame and the tab row are added (and line times width is an int).
      m_width(lfbounds::cellCount(width) <= 80 ? lfbounds::cellCount(width) + 2 : lfbounds::cellCount(width)),
      m_height(tabbed ? lfbounds::cellCount(height) + 1 : lfbounds::cellCount(height)),
      m_column(lfbounds::cellPosition(column)),
      m_line(lfbounds::cellPosition(line)),
      m_tabbed(tabbed) {
    if (id != 0) setObjectName(QString::number(id));
    mainWindow->countWindow(1);
    setFont(fourGLScheme().font());
    const QRect r = cellRect(m_column, m_line, m_width, m_height);
    setGeometry(r.x(), lfbounds::position(int64_t(r.y()) + mainWindow->windowOriginY()), r.width(), r.height());
    fillBackground(this, fourGLScheme().formBackground());
    m_messageLine = makeLine(this);
    m_menuLine = makeLine(this);
    // Made before the expanded input, which covers it while a long value is edited.
    m_commentLine = makeLine(this);
    m_commentLine->setReadOnly(true);
    m_commentLine->setFocusPolicy(Qt::NoFocus);
    connect(mainWindow, &t4JSMainWindow::submited, this, &t4JSWindow::cleanComment);
    if (tabbed) {
        m_tab = new QTabWidget(this);
        m_tab->setGeometry(rect());
        fillBackground(m_tab, fourGLScheme().formBackground());
        connect(m_tab, &QTabWidget::currentChanged, this, &t4JSWindow::checkTab);
        m_tab->show();
    } else {
        m_currentPage = this;
    }
    m_expanded = new t4JSExpandedInput(this);
}

t4JSFrame* t4JSWindow::currentPage() const { return m_currentPage.data(); }

void t4JSWindow::startTab(const QString& title) {
    if (!m_tab) ThrowAssert(__FILE__, __LINE__, "Cannot add Tab to a non-tab window");
    // The fields that follow go on the last page there is.
    t4JSMainWindow* mw = m_mainWindow.data();
    if (mw && !mw->admits(t4JSMainWindow::Total::Tabs, int64_t(m_pages.size()))) return;
    // Every tab's caption is laid out again whenever a page is added: one of a megabyte made each
    // later page take seconds.
    QString caption = title;
    if (caption.size() > lfbounds::kMaxCaptionChars) {
        lfbounds::logBounded("t4JSWindow", "ZR_4GLSTARTWINDOWTAB caption length", caption.size(),
                             lfbounds::kMaxCaptionChars);
        caption.truncate(lfbounds::kMaxCaptionChars);
    }
    auto* page = new t4JSFrame(nullptr);
    page->setFrameShape(QFrame::NoFrame);
    page->setFont(fourGLScheme().font());
    fillBackground(page, fourGLScheme().formBackground());
    page->resize(size());
    page->installEventFilter(this);
    m_currentPage = page;
    m_pages.push_back(page);
    const QSignalBlocker quiet(m_tab);  // a new page is not a page the user turned to
    m_tab->addTab(page, caption);
    m_tab->setTabEnabled(m_tab->count() - 1, true);
}

void t4JSWindow::restoreTab() {
    if (!m_tab || !m_savedPage || m_savedPage == m_currentPage) return;
    m_currentPage = m_savedPage;
    const QSignalBlocker quiet(m_tab);
    m_tab->setCurrentWidget(m_savedPage.data());
}

void t4JSWindow::checkTab(int index) {
    t4JSMainWindow* mw = m_mainWindow.data();
    if (!m_tab || !mw || mw->promptMode() || index < 0 || index >= int(m_pages.size())) return;
    t4JSFrame* page = m_pages[size_t(index)];
    m_currentPage = page;
    t4JSInputAbs* current = currentField();
    // Back on the page that had the focus: its field takes it again.
    if (page == m_focusPage && current && current->widget()) {
        m_focusWidget = current->widget();
        current->widget()->setFocus(Qt::OtherFocusReason);
    }
    TTerminalMessageHook* session = mw->hook() ? mw->hook()->terminalHook() : nullptr;
    if (session && !session->folderKeys().empty() && current && !page->fields().empty()) {
        // Turning back lands on the page's last field, turning forward on its first.
        const auto focusIndex = std::find(m_pages.begin(), m_pages.end(), m_focusPage.data());
        const bool before = focusIndex != m_pages.end() && index < focusIndex - m_pages.begin();
        t4JSInputAbs* target = before ? page->fields().back() : page->fields().front();
        if (t4JSForm* form = currentForm()) form->setCurrentField(target);
        mw->setFocusedID(target->id());
    }
    if (session) {
        const auto it = session->folderKeys().find(index + 1);
        if (it != session->folderKeys().end()) {
            t4JSActionManager* top = mw->topManager();
            if (t4JSAction* action = top ? top->findByName(it->second) : nullptr) action->trigger();
        }
    }
    if (m_messageLine->parentWidget() != page) {
        const bool hidden = m_messageLine->isHidden();
        m_messageLine->setParent(page);
        if (!hidden && !m_messagePlaced) placeMessageLine();
        else if (!hidden) m_messageLine->show();
    }
}

void t4JSWindow::registerFolderKeys() {
    t4JSMainWindow* mw = m_mainWindow.data();
    TTerminalMessageHook* session = mw && mw->hook() ? mw->hook()->terminalHook() : nullptr;
    if (!m_tab || !session) return;
    const std::map<int, QString>& keys = session->folderKeys();
    for (int page = 1;; ++page) {
        const auto it = keys.find(page);
        if (it == keys.end()) break;
        mw->registerAction(it->second, it->second, QString(), QString(), true);
    }
}

t4JSWindow::~t4JSWindow() {
    if (m_tab) disconnect(m_tab, nullptr, this, nullptr);
    m_forms.clear();
    if (t4JSMainWindow* mw = m_mainWindow.data()) {
        mw->countWindow(-1);
        mw->forgetWindow(this);
    }
}

t4JSForm* t4JSWindow::initForm(const QString& name) {
    // Beyond the window's total no form is made: the fields that follow go on the current one.
    if (t4JSMainWindow* mw = m_mainWindow.data();
        mw && !mw->admits(t4JSMainWindow::Total::Forms, int64_t(m_forms.forms().size())))
        return m_currentForm.data();
    auto* form = new t4JSForm(this, name);
    m_forms.append(form);
    if (t4JSForm* previous = m_currentForm.data()) {
        previous->stopInput();
        previous->hideAll();
    }
    m_currentForm = form;
    return form;
}

bool t4JSWindow::displayForm(const QString& name) {
    t4JSForm* form = m_forms.find(name);
    if (!form) return false;
    if (t4JSForm* previous = m_currentForm.data(); previous && previous != form) {
        previous->stopInput();
        previous->hideAll();
    }
    m_currentForm = form;
    form->showAll();
    return true;
}

t4JSInputAbs* t4JSWindow::currentField() const {
    t4JSForm* form = m_currentForm.data();
    return form ? form->currentField() : nullptr;
}

t4JSFrame* t4JSWindow::pageOf(const QWidget* w) const {
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (auto* frame = qobject_cast<const t4JSFrame*>(p)) return const_cast<t4JSFrame*>(frame);
    return nullptr;
}

void t4JSWindow::setCurrentField(t4JSInputAbs* field) {
    if (!field) return;
    if (t4JSForm* form = m_currentForm.data()) form->setCurrentField(field);
    if (!m_tab) return;
    t4JSFrame* page = pageOf(field->fieldWidget());
    const int index = m_tab->indexOf(page);
    if (index < 0) ThrowAssert(__FILE__, __LINE__, "Invalid Window Index.");
    m_focusPage = page;
    m_currentPage = page;
    const QSignalBlocker quiet(m_tab);  // the program moved there; no folder key is pressed
    m_tab->setCurrentIndex(index);
}

void t4JSWindow::loseScreen() {
    for (t4JSForm* form : m_forms.forms()) form->stopInput();
}

void t4JSWindow::regainScreen() {
    for (t4JSForm* form : m_forms.forms()) form->startInput();
}

void t4JSWindow::expandInput(t4JSInputAbs* field) {
    if (!field) return;
    if (m_tab) {
        if (t4JSFrame* page = pageOf(field->fieldWidget()); page && m_expanded->parentWidget() != page) {
            m_expanded->setParent(page);
            m_expanded->move(cellToPoint(1, m_height - 1) - QPoint(5, 5));
            m_expanded->show();
        }
    }
    m_expanded->expand(field);
}

void t4JSWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    t4JSFrame::mouseDoubleClickEvent(event);
    emit dblClick();
}

void t4JSWindow::showComment(const QString& text) {
    // On the page the input is on; the expanded input's place in a tab window (kept inside the
    // page, which the tab bar makes shorter than the window), the last line in any other.
    t4JSFrame* page = currentPage();
    if (m_tab && page) {
        if (m_commentLine->parentWidget() != page) m_commentLine->setParent(page);
        QRect r(cellToPoint(1, m_height - 1) - QPoint(5, 5), cellsToSize(m_width - 1, 1));
        r.moveTopLeft({std::max(0, r.left()), std::max(0, std::min(r.top(), page->height() - kCellHeight))});
        r.setWidth(std::max(0, std::min(r.width(), page->width() - r.left())));
        m_commentLine->setGeometry(r);
    } else {
        if (m_commentLine->parentWidget() != this) m_commentLine->setParent(this);
        // A border keeps its margin on the right as on the left.
        m_commentLine->setGeometry(cellRect(1, m_height, m_width - (m_bordered ? 2 : 1), 1));
    }
    m_commentLine->setText(text);
    m_commentLine->show();
}

void t4JSWindow::cleanComment() {
    m_commentLine->clear();
    m_commentLine->hide();
}

QRect t4JSWindow::cellRect(int column, int line, int columns, int lines) const {
    // In 64 bits and bounded to what a widget's geometry takes: the cells come from the server.
    return {lfbounds::position((int64_t(column) - 1) * kCellWidth + m_leftMargin),
            lfbounds::position((int64_t(line) - 1) * kCellHeight + m_topMargin),
            lfbounds::clampTo(int64_t(columns) * kCellWidth, -lfbounds::kMaxWidgetExtent, lfbounds::kMaxWidgetExtent),
            lfbounds::clampTo(int64_t(lines) * kCellHeight, -lfbounds::kMaxWidgetExtent, lfbounds::kMaxWidgetExtent)};
}

void t4JSWindow::applyBorder() {
    m_bordered = true;
    m_leftMargin = m_topMargin = 7;
    if (fourGLScheme().embedded) setFrameShape(QFrame::Box);
    else setFrameStyle(QFrame::Panel | QFrame::Raised);
    setGeometry(x(), y() - m_topMargin, width(), lfbounds::extent(int64_t(height()) + m_topMargin + 3));
}

void t4JSWindow::clear() {
    clearShapes();
    for (t4JSFrame* page : m_pages) page->clearShapes();
    cleanMessage();
}

void t4JSWindow::defineMessage(int column, int line, int width) {
    m_messageColumn = lfbounds::cellPosition(column);
    m_messageLine_ = lfbounds::cellPosition(line);
    m_messagePlaced = true;
    if (!m_messageLine->isHidden()) return;
    const QRect r = cellRect(1, m_messageLine_, std::max(0, lfbounds::cellCount(width) - 1), 1);
    m_messageLine->setGeometry(r.x() - 3, r.y(), r.width(), kCellHeight);
}

void t4JSWindow::drawBox(int height, int width, int line, int column, int colourCode) {
    // The box lives on the window itself, so that it moves, scrolls and closes with it. Its cells
    // are bounded before the column to its right and the sizes less one are taken.
    const QRect r = cellRect(lfbounds::cellPosition(column) + 1, line, lfbounds::cellPosition(width) - 1,
                             lfbounds::cellPosition(height) - 1);
    t4JSDisplayItem box;
    box.kind = 2;
    box.x = r.x();
    box.y = r.y() + 7;
    box.width = r.width();
    box.height = r.height();
    t4JSColorCode(colourCode, box.colour);
    addShape(box, admitShape());
}

void t4JSWindow::drawLine(int column, int line, int length) {
    length = lfbounds::cellPosition(length);
    const QRect r = cellRect(column, line, 0, 0);
    t4JSDisplayItem item;
    item.kind = 3;
    item.colour = fourGLScheme().lineColor();
    item.x = r.x() + 3;
    item.y = r.y() + 8;
    if (length >= 0) {
        item.x -= 3;
        item.width = length * kCellWidth + 4;
        item.height = 0;
    } else {
        item.x += 3;
        item.width = 0;
        item.height = -length * kCellHeight;
    }
    if (t4JSFrame* page = currentPage()) page->addShape(item, admitShape());
}

bool t4JSWindow::writeCell(int line, int column, const QString& text, int attributes) {
    // Line and column are checked each on its own: a column past the right edge must not land
    // in the next line's cell.
    if (line < 1 || line > m_height || column < 1 || column > m_width) return false;
    const QFont& font = fourGLScheme().font();
    const QFontMetrics metrics(font);
    const QRect r = cellRect(column, line, 0, 0);
    t4JSDisplayItem item;
    item.kind = 1;
    item.line = line;
    item.column = column;
    item.text = text;
    item.x = r.x();
    item.y = r.y() + (kCellHeight - metrics.height()) / 2;
    item.width = int(text.size()) * metrics.maxWidth();
    item.height = kCellHeight;
    if (attributes & 1) item.background = t4JSColorScheme::highlightColor();
    // Each page keeps its own grid.
    t4JSFrame* page = currentPage();
    if (!page || !page->putText(item, admitShape())) return false;
    show();
    return true;
}

void t4JSWindow::addText(int column, int line, const QString& text) {
    const QRect r = cellRect(column, line, 0, 0);
    const QFontMetrics metrics(fourGLScheme().font());
    t4JSDisplayItem item;
    item.kind = 1;
    item.line = lfbounds::cellPosition(line);
    item.column = lfbounds::cellPosition(column);
    item.text = text;
    item.x = r.x() + 1;
    item.y = r.y() + (kCellHeight - metrics.height()) / 2;
    item.width = int(text.size()) * metrics.averageCharWidth();
    item.height = kCellHeight;
    // On a tabbed window the text belongs to the page being built, like its fields.
    t4JSFrame* page = currentPage();
    (page ? page : this)->putText(item, admitShape());
}

t4JSFrame::Admit t4JSWindow::admitShape() const {
    return [mw = m_mainWindow](int64_t count) {
        return !mw || mw->admits(t4JSMainWindow::Total::Shapes, count);
    };
}

void t4JSWindow::showError(const QString& text) {
    if (t4JSMainWindow* mw = m_mainWindow.data()) mw->showError(text);
}

void t4JSWindow::cleanError() {
    if (t4JSMainWindow* mw = m_mainWindow.data()) mw->cleanError();
}

void t4JSWindow::showMessage(const QString& text) {
    if (!text.isEmpty() && m_mainWindow) m_mainWindow->repaintAll();
    m_messageLine->setText(text.left(kMessageChars));
    // A text wider than its line shows its beginning (the line would follow its cursor to the end).
    m_messageLine->setCursorPosition(0);
    if (!m_messagePlaced) {
        placeMessageLine();
        return;
    }
    m_messageLine->show();
    m_messageLine->raise();
}

bool t4JSWindow::eventFilter(QObject* watched, QEvent* event) {
    // A tab page gets its size from the tab widget only once the window shows: a message line the
    // server has not placed is placed again on the page's new size.
    if (event->type() == QEvent::Resize && watched == m_messageLine->parentWidget() && !m_messagePlaced &&
        !m_messageLine->isHidden())
        placeMessageLine();
    return t4JSFrame::eventFilter(watched, event);
}

int t4JSWindow::freeMessageRow() const {
    const QWidget* page = m_messageLine->parentWidget();
    if (!page) return m_height;
    const auto* frame = qobject_cast<const t4JSFrame*>(page);
    const std::vector<t4JSDisplayItem> shapes = frame ? frame->shapes() : std::vector<t4JSDisplayItem>();
    const QWidget* const own[] = {m_messageLine, m_menuLine, m_commentLine, m_expanded};
    const auto covered = [&](const QRect& row) {
        for (const QObject* o : page->children()) {
            const auto* w = qobject_cast<const QWidget*>(o);
            if (w && !w->isHidden() && std::find(std::begin(own), std::end(own), w) == std::end(own) &&
                w->geometry().intersects(row))
                return true;
        }
        const auto crosses = [&](int y) { return y >= row.top() && y <= row.bottom(); };
        for (const t4JSDisplayItem& shape : shapes) {
            // texts wherever they lie; boxes by their top and bottom edges, lines when they run across
            if (shape.kind == 1 &&
                QRect(shape.x, shape.y, std::max(0, shape.width), std::max(0, shape.height)).intersects(row))
                return true;
            if (shape.kind == 2 && (crosses(shape.y) || crosses(shape.y + shape.height - 1))) return true;
            if (shape.kind == 3 && shape.height <= 0 && crosses(shape.y)) return true;
        }
        return false;
    };
    // Lines 1 and 2 hold the form's title and, in menu mode, the menu line; the page's last row
    // the comment line and the expanded input.
    for (int line = m_height; line >= 3; --line) {
        const QRect row(0, cellToPoint(1, line).y(), page->width(), kCellHeight);
        if (row.bottom() < page->height() - kCellHeight && !covered(row)) return line;
    }
    return m_height;
}

void t4JSWindow::placeMessageLine() {
    // in a tab window, on the current page
    if (t4JSFrame* page = currentPage(); m_tab && page && m_messageLine->parentWidget() != page)
        m_messageLine->setParent(page);
    const QString text = m_messageLine->text();
    QWidget* page = m_messageLine->parentWidget();
    if (text.isEmpty() || !page) {
        m_messageLine->hide();
        return;
    }
    const int line = freeMessageRow();
    const QPoint cell = cellToPoint(1, line);
    // where the server's place would put it, cell 1 moved 3 pixels left, inside the page
    const QPoint at(std::max(0, cell.x() - 3), std::clamp(cell.y(), 0, std::max(0, page->height() - kCellHeight)));
    // up to the window's frame on the right (the border's margin too: a long message needs it)
    const int room = page->contentsRect().right() + 1 - at.x();
    // the text with the line's margins (its own 2 pixels a side besides the text margins), one
    // pixel and the cursor's width: a narrower line scrolls its text
    const QMargins margins = m_messageLine->textMargins();
    const int cursor = m_messageLine->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, m_messageLine);
    const int need =
        m_messageLine->fontMetrics().horizontalAdvance(text) + margins.left() + margins.right() + 2 * 2 + 1 + cursor;
    m_messageLine->setGeometry(at.x(), at.y(), std::max(0, std::min(need, room)), kCellHeight);
    m_messageLine->show();
    m_messageLine->raise();
    // on the comment line's row (no other was free) the field's comment and the expanded input,
    // shown while a field takes input, stay on top
    if (line == m_height) {
        m_messageLine->stackUnder(m_commentLine);
        m_expanded->raise();
    }
}

void t4JSWindow::showMenuMessage(const QString& text) {
    m_menuLine->setText(text);
    m_menuLine->show();
    m_menuLine->raise();
}

void t4JSWindow::cleanMessage() {
    m_messageLine->clear();
    // an empty line the server has not placed takes no room (a white strip otherwise)
    if (!m_messagePlaced) m_messageLine->hide();
}

void t4JSWindow::cleanMenuMessage() { m_menuLine->clear(); }

void t4JSWindow::toFront() {
    t4JSMainWindow* mw = m_mainWindow.data();
    if (!m_raised && mw)
        for (t4JSWindow* w : mw->windows()) w->setRaised(w == this);
    raise();
    show();
}

// ---- t4JSWindowHook ----

t4JSWindowHook::t4JSWindowHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session, int line,
                               int column, int height, int width, bool bordered, bool tabbed)
    : TControlHook(id, parentHook, session) {
    auto* owner = qobject_cast<t4JSMainWindowHook*>(parentHook);
    if (!owner || !owner->mainWindow()) ThrowAssert(__FILE__, __LINE__, "Invalid main hook.");
    m_window = owner->mainWindow()->openWindow(line, column, height, width, id, bordered, tabbed);
}

t4JSWindowHook::~t4JSWindowHook() { delete m_window.data(); }

void t4JSWindowHook::ExecMessage(TReceiveMessage* message) {
    t4JSWindow* w = m_window.data();
    if (!message || !w || message->objectId != objectId()) {
        TControlHook::ExecMessage(message);
        return;
    }
    switch (message->code) {
    case MESSAGE_ZR_FREE::Code:
        delete w;
        TControlHook::ExecMessage(message);
        break;
    case MESSAGE_ZR_4GLCLEARWINDOW::Code:
        w->clear();
        static_cast<MESSAGE_ZR_4GLCLEARWINDOW*>(message)->result = false;
        break;
    case MESSAGE_ZR_4GLSETWINMESSAGE::Code:
        w->showMessage(joinedUpTo(static_cast<MESSAGE_ZR_4GLSETWINMESSAGE*>(message)->pieces, kMessageChars));
        break;
    case MESSAGE_ZR_4GLSETWINERROR::Code:
        // Addressed to a window, the error still goes on its main window's error line.
        w->showError(joinedUpTo(static_cast<MESSAGE_ZR_4GLSETWINERROR*>(message)->pieces, lfbounds::kMaxCaptionChars));
        break;
    case MESSAGE_ZR_4GLDEFINEWINMESSAGE::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLDEFINEWINMESSAGE*>(message);
        w->defineMessage(m->kept, m->row, m->width);
        break;
    }
    case MESSAGE_ZR_4GLDRAWBOX::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLDRAWBOX*>(message);
        w->drawBox(m->height, m->width, m->top, m->left, m->color);
        break;
    }
    case MESSAGE_ZR_4GLDRAWLINE::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLDRAWLINE*>(message);
        w->drawLine(m->column, m->row, m->length);
        break;
    }
    case MESSAGE_ZR_4GLSETWINBUF::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLSETWINBUF*>(message);
        if (t4JSMainWindow* mw = w->mainWindow()) mw->repaintAll();
        w->writeCell(m->row, m->column, toQString(m->text), m->attributes);
        break;
    }
    case MESSAGE_ZR_4GLSTARTWINDOWTAB::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLSTARTWINDOWTAB*>(message);
        w->startTab(toQString(m->caption));
        m->result = true;
        break;
    }
    case MESSAGE_ZR_4GLSAVETAB::Code: w->saveTab(); break;
    case MESSAGE_ZR_4GLRESTORETAB::Code: w->restoreTab(); break;
    case MESSAGE_ZR_4GLINITFORM::Code: w->initForm(toQString(static_cast<MESSAGE_ZR_4GLINITFORM*>(message)->formName)); break;
    case MESSAGE_ZR_4GLDISPLAYFORM::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLDISPLAYFORM*>(message);
        w->displayForm(toQString(m->formName));
        m->result = false;
        break;
    }
    case MESSAGE_ZR_4GLDISPLAYFORMLINE::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLDISPLAYFORMLINE*>(message);
        if (t4JSForm* form = w->currentForm()) form->displayFormLine(m->row, m->column, toQString(m->text));
        break;
    }
    case MESSAGE_ZR_4GLENDDISPLAYFORMLINE::Code:
        if (t4JSForm* form = w->currentForm()) {
            for (t4JSInputAbs* field : form->inputs())
                if (field->kind() == fourgl::KindRadio) field->finishDisplay();
            form->showAll();
        }
        if (w->tabWidget() && w->tabWidget()->count() > 0) {
            const QSignalBlocker quiet(w->tabWidget());
            w->tabWidget()->setCurrentIndex(0);
        }
        break;
    case MESSAGE_ZR_4GLINPUTORDER::Code: {
        const tStringList& ids = static_cast<MESSAGE_ZR_4GLINPUTORDER*>(message)->fieldIds;
        t4JSForm* form = w->currentForm();
        if (!form) break;
        // A field takes input once: an id already in the order is not added again, so that the
        // order holds each id at most once whatever a program repeats, and no more ids than a main
        // window holds fields (every form of the window takes its whole order at each change).
        std::vector<bool> present(0x10000);
        std::vector<uint16_t>& order = form->inputOrder();
        for (uint16_t id : order) present[id] = true;
        t4JSMainWindow* mw = w->mainWindow();
        for (int i = 0; i < ids.Count(); ++i) {
            bool ok = false;
            const uint id = toQString(ids.Get(i)).trimmed().toUInt(&ok);
            if (!ok || id > 0xFFFF || present[id]) continue;
            if (mw && !mw->admits(t4JSMainWindow::Total::InputOrder, int64_t(order.size()))) break;
            present[id] = true;
            order.push_back(uint16_t(id));
        }
        for (t4JSForm* f : w->forms().forms()) f->startInput();
        break;
    }
    case MESSAGE_ZR_4GLCLEARINPUTORDER::Code:
        if (t4JSForm* form = w->currentForm()) form->inputOrder().clear();
        break;
    case MESSAGE_ZR_4GLLASTKEY::Code:
    case MESSAGE_ZR_4GLDEFINEWINCOMMENT::Code:
    case MESSAGE_ZR_4GLDEFINEWINPROMPT::Code:
    case MESSAGE_ZR_4GLENDDISPLAYTO::Code: break;
    default:
        // The generic properties (hint, show, hide, bounds...) are the object hook's.
        TControlHook::ExecMessage(message);
        break;
    }
}

void register4GLWindowHook() {
    TComponentFactoryHook::registerCreator(
        ZR_4GLCREATEWINDOW,
        [](uint16_t id, TObjectHook* parent, TTerminalMessageHook& session, TReceiveMessage& message) -> TMessageHook* {
            auto& m = static_cast<MESSAGE_ZR_4GLCREATEWINDOW&>(message);
            // An id still open is reused; a new window within the program's total.
            auto* owner = qobject_cast<t4JSMainWindowHook*>(parent);
            if (t4JSMainWindow* mw = owner ? owner->mainWindow() : nullptr;
                mw && !mw->findWindow(id) && !mw->admits(t4JSMainWindow::Total::Windows, mw->windowCount()))
                return nullptr;
            return new t4JSWindowHook(id, parent, &session, m.top, m.left, m.height, m.width, m.border, m.tabs);
        });
}
