#include "remote/windows/guicommand.h"

#include "lib_base/bounds.h"
#include "remote/app/builtinfonts.h"
#include "remote/app/imagerepository.h"
#include "remote/app/tapplication.h"
#include "remote/hooks/objecthook.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Qt's maximum length of a line edit that was given none.
constexpr int kNoMaxLength = 32767;

// A widget placed into a container it holds (or into itself) would make a loop of parents: Qt's
// walks up the parents would never end. True (with one log line) for such a placement.
bool placesIntoItself(const QWidget* widget, const QWidget* container, const char* what) {
    if (!widget || !container || !lfbounds::isSameOrBelow(container, widget)) return false;
    lfbounds::logRefused("TGUICommand", what);
    return true;
}

// Every widget a layout holds, its nested layouts' included.
void layoutWidgets(const QLayout* layout, std::vector<QWidget*>& out) {
    for (int i = 0; layout && i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (!item) continue;
        if (QWidget* w = item->widget()) out.push_back(w);
        else if (QLayout* inner = item->layout()) layoutWidgets(inner, out);
    }
}

// A grid layout's row or column: a grid keeps a record for every row and column up to the highest.
int layoutCell(int value) { return lfbounds::clampTo(value, 0, lfbounds::kMaxLayoutCell); }

enum Code : int {
    ShowWidget = 102, HideWidget = 103, SetText = 104, Resize = 105, Move = 106, SetLayout = 107,
    StyleSheet = 108, Accepted = 109, AutoFill = 110, Foreground = 111, Background = 112, MaximumSize = 113,
    SetFont = 114, SetFocus = 116, MinimumSize = 117, MoveBelow = 118, Enable = 119,
    ButtonBind = 1002, ButtonFlat = 1003,
    TabAdd = 1202, TabLabel = 1203, TabBind = 1204,
    BoxWidget = 1304, BoxStretch = 1305, BoxLayout = 1306, BoxSpacing = 1307,
    GridWidget = 1309, GridLayout = 1310, GridSpacer = 1311,
    FrameStyle = 1402, LabelPicture = 1502, EditEcho = 1602, EditBind = 1603,
    DialogDone = 1702, ListAdd = 1801, ListBind = 1802, TreeBind = 1902,
    CreateVBox = 10005, CreateVBox2 = 10006, CreateHBox = 10007, CreateList = 10008, CreateGrid = 10012,
    CreateLineEdit = 10065, CreateTabs = 10077, CreateWidget = 10101, CreateFrame = 10105, CreateTree = 10108,
    CreateTreeItem = 10109, CreateDialog = 10164, CreateLabel = 10205, CreateButton = 10233,
};

const char* const kClicked = "CLICKED";
const char* const kCurrentChanged = "CURRENTCHANGED";
const char* const kEditFinished = "EDITFINISHED";
const char* const kRowChanged = "ROWCHANGED";
const char* const kDoubleClicked = "DOUBLECLICKED";

}  // namespace

// ---- tWidgetInternal ----

tWidgetInternal::tWidgetInternal(QWidget* parent) : QWidget(parent) {}

void tWidgetInternal::closeEvent(QCloseEvent* event) {
    if (event->spontaneous()) event->ignore();
    else QWidget::closeEvent(event);
}

// ---- one command ----

// The command being run: its object and its arguments, read the way the commands read them.
class TGUICommand::Call {
public:
    Call(TGUICommand& owner, int id, int command, const QVariantList& arguments, QVariant& result)
        : owner(owner), id(id), command(command), result(result), object(owner.object(id)) {
        args = arguments.mid(0, 5);
    }
    template <class T>
    T* as() const { return qobject_cast<T*>(object); }
    // An argument counts as given when it holds a value.
    bool has(int i) const { return i < args.size() && args[i].isValid(); }
    QString text(int i) const { return has(i) ? args[i].toString() : QString(); }
    int integer(int i, int otherwise = 0) const { return has(i) ? args[i].toInt() : otherwise; }
    bool boolean(int i, bool otherwise = false) const { return has(i) ? args[i].toBool() : otherwise; }
    // The live widget an argument names (null when it names none).
    QWidget* widgetAt(int i) const { return has(i) ? owner.widget(args[i].toInt()) : nullptr; }
    template <class T>
    T* objectAt(int i) const { return has(i) ? qobject_cast<T*>(owner.object(args[i].toInt())) : nullptr; }
    // A create command: the id must be free.
    bool creates(int code) const { return command == code && !owner.inUse(id); }

    TGUICommand& owner;
    int id;
    int command;
    QVariantList args;
    QVariant& result;
    QObject* object;
};

// ---- the command object ----

TGUICommand::TGUICommand(QObject* parent) : QObject(parent) {}

TGUICommand::~TGUICommand() {
    // The tables stop following the objects first: what goes now must not call back.
    for (const QPointer<QObject>& p : m_made)
        if (p) disconnect(p.data(), nullptr, this, nullptr);
    // What nobody owns goes with the command object: windows of their own (posted, never deleted
    // under a running event), layouts never set on a widget.
    for (const QPointer<QObject>& p : m_made) {
        QObject* o = p.data();
        if (!o || o->parent()) continue;
        if (auto* w = qobject_cast<QWidget*>(o)) {
            if (w->parentWidget()) continue;
            w->hide();
            if (QCoreApplication* app = QCoreApplication::instance())
                QCoreApplication::postEvent(app, new TDeleteMeLaterEvent(w));
            else
                delete w;
        } else if (auto* l = qobject_cast<QLayout*>(o)) {
            delete l;
        }
    }
}

QObject* TGUICommand::object(int id) const { return m_objects.value(id).data(); }

QWidget* TGUICommand::widget(int id) const { return qobject_cast<QWidget*>(object(id)); }

QTreeWidgetItem* TGUICommand::item(int id) const {
    auto it = m_items.constFind(id);
    return it == m_items.constEnd() ? nullptr : it->item;
}

bool TGUICommand::inUse(int id) const { return object(id) != nullptr || m_items.contains(id); }

void TGUICommand::enter(int id, QObject* object) {
    connect(object, &QObject::destroyed, this, &TGUICommand::onDestroyObject);
    m_objects.insert(id, object);
    m_ids.insert(object, id);
    m_made.emplace_back(object);
    // Forget what is gone now and then, so that a long run of screens does not grow the list.
    if (m_made.size() > 64 && m_made.size() % 64 == 0)
        m_made.erase(std::remove_if(m_made.begin(), m_made.end(), [](const QPointer<QObject>& p) { return p.isNull(); }),
                     m_made.end());
}

template <class W>
W* TGUICommand::makeChild(Call& c) {
    QWidget* parent = c.widgetAt(0);
    if (!parent) return nullptr;
    auto* w = new W(parent);
    enter(c.id, w);
    return w;
}

template <class W, class Signal, class Slot>
bool TGUICommand::bind(Call& c, W* object, const char* event, Signal signal, Slot slot) {
    // The event name and the callback: the name is compared upper-cased.
    if (!c.has(1) || c.text(0).toUpper() != QLatin1String(event)) return false;
    bool first = true;
    for (auto it = m_bindings.constFind(object); it != m_bindings.constEnd() && it.key() == object; ++it)
        if (it->event == QLatin1String(event)) first = false;
    m_bindings.insert(object, Binding{c.id, QString::fromLatin1(event), c.text(1)});
    // One connection per object and event, whatever the number of bindings.
    if (first) connect(object, signal, this, slot);
    return true;
}

void TGUICommand::deliver(QObject* sender, const char* event, const QVariantList& values) {
    // Copied first: a slot of the server's answer may change the bindings.
    std::vector<Binding> matching;
    for (auto it = m_bindings.constFind(sender); it != m_bindings.constEnd() && it.key() == sender; ++it)
        if (it->event == QLatin1String(event)) matching.push_back(*it);
    // QMultiHash keeps the newest first: the bindings are reported in the order they were made.
    std::reverse(matching.begin(), matching.end());
    for (const Binding& b : matching) emit guiEvent(b.id, b.callback, values);
}

bool TGUICommand::execute(int id, int command, const QVariantList& arguments, QVariant& result) {
    Call c(*this, id, command, arguments, result);
    if (lineEdit(c) || label(c) || frame(c) || button(c) || tabWidget(c) || layout(c) || list(c) || tree(c) ||
        dialog(c) || anyWidget(c))
        return true;
    if (command == CommandNothing) return true;
    if (command == CommandClose) {
        closeWindows();
        return true;
    }
    return false;
}

bool TGUICommand::closeWindows() {
    std::vector<QPointer<QWidget>> modal, others;
    for (const QPointer<QObject>& p : m_made) {
        auto* w = qobject_cast<QWidget*>(p.data());
        if (!w || !w->isWindow() || !w->isVisible()) continue;
        (w->isModal() ? modal : others).emplace_back(w);
    }
    for (auto* group : {&modal, &others})
        for (const QPointer<QWidget>& w : *group)
            if (w && w->isVisible() && !w->close()) return false;
    return true;
}

// ---- the builders, tried in this order ----

bool TGUICommand::lineEdit(Call& c) {
    if (c.creates(CreateLineEdit)) {
        auto* edit = makeChild<QLineEdit>(c);
        if (!edit) return false;
        if (c.has(1)) edit->setText(c.text(1));
        if (c.has(2)) edit->setMaxLength(lfbounds::clampTo(c.integer(2), 0, kNoMaxLength));
        return true;
    }
    auto* edit = c.as<QLineEdit>();
    if (!edit) return false;
    switch (c.command) {
    case SetText:
        if (!c.has(0)) return false;
        edit->setText(c.text(0));
        return true;
    case EditEcho: {
        const int mode = c.integer(0, -1);
        if (mode < QLineEdit::Normal || mode > QLineEdit::PasswordEchoOnEdit) return false;
        edit->setEchoMode(static_cast<QLineEdit::EchoMode>(mode));
        return true;
    }
    case EditBind:
        return bind(c, edit, kEditFinished, &QLineEdit::editingFinished, &TGUICommand::onEditingFinished);
    default: return false;
    }
}

bool TGUICommand::label(Call& c) {
    if (c.creates(CreateLabel)) {
        auto* label = makeChild<QLabel>(c);
        if (!label) return false;
        if (c.has(1)) label->setText(c.text(1));
        return true;
    }
    auto* label = c.as<QLabel>();
    if (!label) return false;
    switch (c.command) {
    case SetText:
        if (!c.has(0)) return false;
        label->setText(c.text(0));
        return true;
    case LabelPicture: {
        if (!c.has(0)) return false;
        QPixmap picture;
        if (TImageRepository* images = imageRepository()) images->loadPixmap(&picture, c.text(0));
        label->setPixmap(picture);
        if (c.has(1)) label->setScaledContents(c.boolean(1));
        return true;
    }
    default: return false;
    }
}

bool TGUICommand::frame(Call& c) {
    if (c.creates(CreateFrame)) return makeChild<QFrame>(c) != nullptr;
    auto* frame = c.as<QFrame>();
    if (!frame || c.command != FrameStyle || !c.has(0)) return false;
    frame->setFrameStyle(c.integer(0));
    return true;
}

bool TGUICommand::button(Call& c) {
    if (c.creates(CreateButton)) {
        auto* button = makeChild<QPushButton>(c);
        if (!button) return false;
        if (c.has(1)) button->setText(c.text(1));
        return true;
    }
    auto* button = c.as<QPushButton>();
    if (!button) return false;
    switch (c.command) {
    case SetText:
        if (!c.has(0)) return false;
        button->setText(c.text(0));
        return true;
    case ButtonFlat:
        if (!c.has(0)) return false;
        button->setFlat(c.boolean(0));
        return true;
    case ButtonBind:
        return bind(c, button, kClicked, &QPushButton::clicked, &TGUICommand::onClicked);
    default: return false;
    }
}

bool TGUICommand::tabWidget(Call& c) {
    if (c.creates(CreateTabs)) return makeChild<QTabWidget>(c) != nullptr;
    auto* tabs = c.as<QTabWidget>();
    if (!tabs) return false;
    switch (c.command) {
    case TabAdd: {
        QWidget* page = c.widgetAt(0);
        if (!page || !c.has(1) || placesIntoItself(page, tabs, "1202 of a page holding the tabs")) return false;
        tabs->addTab(page, c.text(1));
        return true;
    }
    case TabLabel: {
        if (!c.has(0) || !c.has(1)) return false;
        const int index = c.integer(0) < 0 ? tabs->currentIndex() : c.integer(0);
        tabs->setTabText(index, c.text(1));
        return true;
    }
    case TabBind:
        return bind(c, tabs, kCurrentChanged, &QTabWidget::currentChanged, &TGUICommand::onCurrentChanged);
    default: return false;
    }
}

bool TGUICommand::layout(Call& c) {
    auto makeBox = [&](bool horizontal) {
        QBoxLayout* box = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout) : new QVBoxLayout;
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
        enter(c.id, box);
        return true;
    };
    if (c.creates(CreateVBox) || c.creates(CreateVBox2)) return makeBox(c.boolean(0, false));
    if (c.creates(CreateHBox)) return makeBox(c.boolean(0, true));
    if (c.creates(CreateGrid)) {
        auto* grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(0);
        enter(c.id, grid);
        return true;
    }
    // A layout to place: a live one other than the target, not placed anywhere yet.
    auto freeLayout = [&](QLayout* target) {
        auto* l = c.objectAt<QLayout>(0);
        if (!l || l->parent()) return static_cast<QLayout*>(nullptr);
        // The target inside the layout (or the layout itself) would make a loop of layouts.
        if (lfbounds::isSameOrBelow(target, l)) {
            lfbounds::logRefused("TGUICommand", "a layout placed into itself or a layout it holds");
            return static_cast<QLayout*>(nullptr);
        }
        return l;
    };
    if (auto* box = c.as<QBoxLayout>()) {
        switch (c.command) {
        case BoxWidget: {
            QWidget* w = c.widgetAt(0);
            if (!w || placesIntoItself(w, box->parentWidget(), "1304 of a widget holding the layout")) return false;
            box->addWidget(w, 0, Qt::Alignment(c.integer(1)));
            return true;
        }
        case BoxStretch: box->addStretch(lfbounds::clampTo(c.integer(0), 0, lfbounds::kMaxRowExtent)); return true;
        case BoxLayout: {
            QLayout* l = freeLayout(box);
            if (!l) return false;
            box->addLayout(l, 0);
            return true;
        }
        case BoxSpacing:
            if (!c.has(0)) return false;
            box->addSpacing(lfbounds::clampTo(c.integer(0), 0, lfbounds::kMaxRowExtent));
            return true;
        default: return false;
        }
    }
    if (auto* grid = c.as<QGridLayout>()) {
        switch (c.command) {
        case GridWidget: {
            QWidget* w = c.widgetAt(0);
            if (!w || placesIntoItself(w, grid->parentWidget(), "1309 of a widget holding the layout")) return false;
            grid->addWidget(w, layoutCell(c.integer(1)), layoutCell(c.integer(2)), Qt::Alignment(c.integer(3)));
            return true;
        }
        case GridLayout: {
            QLayout* l = freeLayout(grid);
            if (!l) return false;
            grid->addLayout(l, layoutCell(c.integer(1)), layoutCell(c.integer(2)));
            return true;
        }
        case GridSpacer: {
            if (!c.has(0) || !c.has(1) || !c.has(2)) return false;
            const int position = layoutCell(c.integer(1));
            const int size = lfbounds::clampTo(c.integer(2), 0, lfbounds::kMaxRowExtent);
            if (c.boolean(0))
                grid->addItem(new QSpacerItem(size, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), 0, position);
            else
                grid->addItem(new QSpacerItem(0, size, QSizePolicy::Minimum, QSizePolicy::Minimum), position, 0);
            return true;
        }
        default: return false;
        }
    }
    return false;
}

bool TGUICommand::list(Call& c) {
    if (c.creates(CreateList)) return makeChild<QListWidget>(c) != nullptr;
    auto* list = c.as<QListWidget>();
    if (!list) return false;
    switch (c.command) {
    case ListAdd:
        if (!c.has(0)) return false;
        list->addItem(c.text(0));
        return true;
    case ListBind:
        return bind(c, list, kRowChanged, &QListWidget::currentRowChanged, &TGUICommand::onCurrentRowChanged);
    default: return false;
    }
}

bool TGUICommand::tree(Call& c) {
    if (c.creates(CreateTree)) {
        auto* tree = makeChild<QTreeWidget>(c);
        if (!tree) return false;
        tree->setSortingEnabled(false);
        tree->setHeaderHidden(true);
        return true;
    }
    if (c.creates(CreateTreeItem)) {
        if (!c.has(0) || !c.has(1)) return false;
        const int parentId = c.integer(0);
        QTreeWidgetItem* item = nullptr;
        QObject* owner = nullptr;
        if (auto* tree = qobject_cast<QTreeWidget*>(object(parentId))) {
            item = new QTreeWidgetItem(tree);
            owner = tree;
        } else if (auto it = m_items.constFind(parentId); it != m_items.constEnd()) {
            item = new QTreeWidgetItem(it->item);
            owner = it->tree;
        } else {
            return false;
        }
        item->setText(0, c.text(1));
        item->setText(1, QString::number(c.id));
        item->setExpanded(true);
        m_items.insert(c.id, Item{item, owner});
        return true;
    }
    auto* tree = c.as<QTreeWidget>();
    if (!tree || c.command != TreeBind) return false;
    return bind(c, tree, kDoubleClicked, &QTreeWidget::itemDoubleClicked, &TGUICommand::onItemDoubleClicked);
}

bool TGUICommand::dialog(Call& c) {
    if (c.creates(CreateDialog)) {
        // No parent, or the id 0 standing for none, or a live widget.
        QWidget* parent = nullptr;
        if (c.has(0) && c.integer(0) != 0 && !(parent = c.widgetAt(0))) return false;
        auto* dialog = c.has(1) ? new QDialog(parent, Qt::WindowFlags(c.integer(1))) : new QDialog(parent);
        enter(c.id, dialog);
        return true;
    }
    auto* dialog = c.as<QDialog>();
    if (!dialog) return false;
    switch (c.command) {
    case DialogDone: dialog->done(c.integer(0)); return true;
    case CommandRunModal: {
        QPointer<QDialog> guard(dialog);
        const int code = dialog->exec();
        if (guard) guard->deleteLater();
        c.result = code;
        return true;
    }
    default: return false;
    }
}

bool TGUICommand::anyWidget(Call& c) {
    if (c.creates(CreateWidget)) {
        auto* w = new tWidgetInternal(c.widgetAt(0));
        w->hide();
        QPixmap icon;
        if (TImageRepository* images = imageRepository())
            if (images->loadBuiltinPixmap(&icon, QStringLiteral("korva.bmp")) && !icon.isNull())
                w->setWindowIcon(QIcon(icon));
        enter(c.id, w);
        return true;
    }
    if (c.command == StyleSheet && !c.object) {
        if (!c.has(0)) return false;
        QString sheet = c.text(0);
        if (TImageRepository* images = imageRepository()) images->resolveCssImages(sheet);
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setStyleSheet(sheet);
        return true;
    }
    auto* w = c.as<QWidget>();
    if (!w) return false;
    switch (c.command) {
    case ShowWidget:
        if (c.integer(0) != 0) w->showMaximized();
        else w->show();
        return true;
    case HideWidget: w->hide(); return true;
    case SetText:
        if (!c.has(0)) return false;
        w->setWindowTitle(c.text(0));
        return true;
    case Resize:
        if (!c.has(0) || !c.has(1)) return false;
        if (w->isWindow())
            w->resize(lfbounds::windowExtent(c.integer(0), "TGuiCommand", "resize width"),
                      lfbounds::windowExtent(c.integer(1), "TGuiCommand", "resize height"));
        else
            w->resize(lfbounds::extent(c.integer(0), "TGuiCommand", "resize width"),
                      lfbounds::extent(c.integer(1), "TGuiCommand", "resize height"));
        return true;
    case Move:
        if (!c.has(0) || !c.has(1)) return false;
        w->move(lfbounds::position(c.integer(0), "TGuiCommand", "move x"),
                lfbounds::position(c.integer(1), "TGuiCommand", "move y"));
        return true;
    case SetLayout: {
        auto* l = c.objectAt<QLayout>(0);
        if (!l || l->parent() || w->layout()) return false;
        std::vector<QWidget*> held;
        layoutWidgets(l, held);
        for (QWidget* inside : held)
            if (placesIntoItself(inside, w, "107 of a layout holding the widget")) return false;
        w->setLayout(l);
        return true;
    }
    case StyleSheet: {
        if (!c.has(0)) return false;
        QString sheet = c.text(0);
        if (TImageRepository* images = imageRepository()) images->resolveCssImages(sheet);
        w->setStyleSheet(sheet);
        return true;
    }
    case Accepted: return c.has(0) && c.has(1);
    case AutoFill:
        if (!c.has(0)) return false;
        w->setAutoFillBackground(c.boolean(0));
        return true;
    case Foreground:
    case Background: {
        if (!c.has(0)) return false;
        QPalette palette = w->palette();
        const QColor colour = TObjectHook::protocolColorToQColor(static_cast<uint32_t>(c.args[0].toLongLong()));
        palette.setColor(c.command == Foreground ? w->foregroundRole() : w->backgroundRole(), colour);
        w->setPalette(palette);
        return true;
    }
    case MaximumSize:
    case MinimumSize: {
        if (!c.has(0) || !c.has(1)) return false;
        // A window's minimum is bounded as its size is (its maximum may stay at a widget's bound).
        const bool window = w->isWindow() && c.command == MinimumSize;
        const int width = window ? lfbounds::windowExtent(c.integer(0), "TGuiCommand", "size width")
                                 : lfbounds::extent(c.integer(0), "TGuiCommand", "size width");
        const int height = window ? lfbounds::windowExtent(c.integer(1), "TGuiCommand", "size height")
                                  : lfbounds::extent(c.integer(1), "TGuiCommand", "size height");
        const bool maximum = c.command == MaximumSize;
        if (width > 0 && height > 0) maximum ? w->setMaximumSize(width, height) : w->setMinimumSize(width, height);
        else if (width > 0) maximum ? w->setMaximumWidth(width) : w->setMinimumWidth(width);
        else if (height > 0) maximum ? w->setMaximumHeight(height) : w->setMinimumHeight(height);
        return true;
    }
    case SetFont: {
        if (!c.has(0) || !c.has(1)) return false;
        useBuiltinFontFamily(c.text(0));
        QFont font(c.text(0), c.integer(1));
        font.setWeight(c.boolean(2) ? QFont::Bold : QFont::Normal);
        font.setItalic(c.boolean(3));
        w->setFont(font);
        return true;
    }
    case SetFocus: w->setFocus(); return true;
    case MoveBelow: {
        QWidget* other = c.widgetAt(0);
        if (!other) return false;
        const QRect g = other->geometry();
        const QPoint corner(g.left(), g.bottom());
        w->move(other->parentWidget() ? other->parentWidget()->mapToGlobal(corner) : corner);
        return true;
    }
    case Enable:
        if (!c.has(0)) return false;
        w->setEnabled(c.boolean(0));
        return true;
    default: return false;
    }
}

// ---- events ----

void TGUICommand::onDestroyObject(QObject* object) {
    auto id = m_ids.constFind(object);
    if (id != m_ids.constEnd()) {
        // The entry may already name a newer object of the same id only when this one was gone.
        auto entry = m_objects.find(*id);
        if (entry != m_objects.end() && (entry->isNull() || entry->data() == object)) m_objects.erase(entry);
        m_ids.erase(id);
    }
    m_bindings.remove(object);
    for (auto it = m_items.begin(); it != m_items.end();)
        it = it->tree == object ? m_items.erase(it) : std::next(it);
}

void TGUICommand::onClicked() { deliver(sender(), kClicked, {}); }

void TGUICommand::onEditingFinished() {
    auto* edit = qobject_cast<QLineEdit*>(sender());
    if (!edit || !QApplication::focusWidget() || !edit->isModified()) return;
    edit->setModified(false);
    QString text = edit->text();
    // Fixed-width fields travel at their full width; a field without a maximum as it is.
    const int width = edit->maxLength();
    if (width != kNoMaxLength && text.size() < width) text = text.leftJustified(width, QLatin1Char(' '));
    deliver(edit, kEditFinished, {text});
}

void TGUICommand::onCurrentRowChanged(int row) {
    if (!qobject_cast<QListWidget*>(sender())) return;
    deliver(sender(), kRowChanged, {row});
}

void TGUICommand::onItemDoubleClicked(QTreeWidgetItem* item, int) {
    if (!item || item->childCount() > 0) return;
    deliver(sender(), kDoubleClicked, {item->text(1).toInt()});
}

void TGUICommand::onCurrentChanged(int index) { deliver(sender(), kCurrentChanged, {index}); }
