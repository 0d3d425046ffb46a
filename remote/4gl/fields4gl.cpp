#include "remote/4gl/fields4gl.h"

#include "lib_base/assertion.h"
#include "lib_base/bounds.h"
#include "remote/4gl/actions4gl.h"
#include "remote/4gl/array4gl.h"
#include "remote/4gl/display4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/4gl/multiline4gl.h"
#include "remote/4gl/prompt4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/app/colorscheme4gl.h"
#include "remote/messages/all_messages.h"

#include <QBitmap>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>

namespace {

const QColor kWhite(255, 255, 255);

QWidget* pageOf(const t4JSFieldArgs& args) {
    return args.form ? args.form->fieldParent() : nullptr;
}

QSize cellsToSize(const t4JSInputAbs* field, int columns, int lines) {
    const t4JSWindow* window = field->fieldWindow();
    return window ? window->cellsToSize(columns, lines)
                  : t4JSWindow::cellsToSize(columns, lines);
}

// The field has the main window's focus (its id is the focused one).
bool focusedHere(const t4JSInputAbs* field) {
    t4JSMainWindow* mw = field->mainWindow();
    return mw && mw->focusedId() == field->id();
}

// Another field has the main window's focus (none has it while a request is being opened).
bool focusedElsewhere(const t4JSMainWindow* mw, const t4JSInputAbs* field) {
    return mw->focusedId() != 0 && mw->focusedId() != field->id();
}

void giveFocus(t4JSInputAbs* field, QWidget* widget) {
    if (t4JSWindow* window = field->fieldWindow()) window->setFieldFocusWidget(widget);
    widget->setEnabled(true);
    widget->setFocus(Qt::OtherFocusReason);
}

// The submit of a field that was clicked or entered while another had the focus: every form of
// every window of the main window takes input again first.
void startEveryForm(t4JSMainWindow* mw) {
    for (t4JSWindow* window : mw->windows())
        for (t4JSForm* form : window->forms().forms())
            form->startInput();
}

} // namespace

void paintFourGLFocusFrame(QWidget* widget) {
    if (!widget->hasFocus()) return;
    QPainter painter(widget);
    const QColor window = widget->palette().color(QPalette::Window);
    const QBrush brush(QColor(255 - window.red(), 255 - window.green(), 255 - window.blue()),
                       Qt::Dense4Pattern);
    const QRect r = widget->rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), brush);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), brush);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), brush);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), brush);
}

// ---- t4JSInputCheck ----

t4JSInputCheck::t4JSInputCheck(const t4JSFieldArgs& args)
    : QCheckBox(pageOf(args)), t4JSInputAbs(args.form, args.id, args.hook, args.name) {
    setKindWidget(fourgl::KindCheck, this);
    if (fourGLNamesWanted()) setObjectName(QStringLiteral("%1.chk").arg(args.name));
    setTristate(false);
    fillBackground(this, kWhite);
    QWidget::setEnabled(false);
    setFocusPolicy(Qt::NoFocus);
    setText(QStringLiteral(" "));
    connect(this, &QAbstractButton::toggled, this, &t4JSInputCheck::updateValue);
}

void t4JSInputCheck::setConfig(const QString& text) {
    const QString config = text.trimmed();
    const qsizetype firstBlank = config.indexOf(QLatin1Char(' '));
    if (firstBlank < 0) ThrowAssert("..\\remote\\t4jsinputcheck", 80, "Invalid CONFIG for check input.");
    const QString rest = config.mid(firstBlank + 1).trimmed();
    const qsizetype secondBlank = rest.indexOf(QLatin1Char(' '));
    auto word = [](const QString& w) { return w == QLatin1String("{}") ? QString() : w; };
    const QString first = word(config.left(firstBlank));
    const QString second = word(secondBlank < 0 ? rest : rest.left(secondBlank));
    m_third = word(secondBlank < 0 ? QString() : rest.mid(secondBlank + 1).trimmed());
    if (!m_third.isEmpty()) {
        // The label is the braced part of the third word; without braces it stays one blank.
        const qsizetype open = m_third.indexOf(QLatin1Char('{'));
        const qsizetype close = open < 0 ? -1 : m_third.indexOf(QLatin1Char('}'), open + 1);
        if (close > open) setText(m_third.mid(open + 1, close - open - 1));
    }
    m_checked = first;
    m_unchecked = second;
    setValueText(m_third);
}

void t4JSInputCheck::setValueText(const QString& text) {
    QString v = text;
    if (v.startsWith(QLatin1Char('{'))) v[0] = QLatin1Char(' ');
    if (v.endsWith(QLatin1Char('}'))) v[v.size() - 1] = QLatin1Char(' ');
    v = v.trimmed();
    if (v.isEmpty() || v == m_unchecked)
        setChecked(false);
    else if (v == m_checked)
        setChecked(true);
    m_value = v;
    // The value shown at the start of an input is reported once without an autonext submit; a
    // change after it is the user's.
    initValue();
}

void t4JSInputCheck::initValue() {
    if (m_valueSent) return;
    updateValue(isChecked());
    m_valueSent = true;
}

void t4JSInputCheck::markUnchanged() {
    if (!m_clickRecorded) return;
    setChecked(m_clickState);
    m_clickRecorded = false;
}

void t4JSInputCheck::resizeToCells() {
    const QSize cells = cellsToSize(this, fieldWidth() + 1, lines());
    resize(lfbounds::extent(int64_t(cells.width()) + 4), cells.height());
}

void t4JSInputCheck::setEnabled(bool on) {
    if (on)
        beginInput();
    else
        endInput();
}

void t4JSInputCheck::beginInput() {
    QWidget::setEnabled(true);
    setFocusPolicy(Qt::StrongFocus);
}

void t4JSInputCheck::endInput() {
    QWidget::setEnabled(false);
    setFocusPolicy(Qt::NoFocus);
}

void t4JSInputCheck::updateValue(bool checked) {
    if (isArrayField()) return;
    t4JSMainWindow* mw = mainWindow();
    if (!mw) return;
    mw->setValue(checked ? m_checked : m_unchecked);
    if (m_autoNext && m_valueSent) {
        repaint();
        mw->submit();
    }
}

void t4JSInputCheck::mousePressEvent(QMouseEvent* event) {
    t4JSMainWindow* mw = mainWindow();
    if (isArrayField() || !mw || mw->promptMode()) return;
    if (mw->focusedId() != id()) {
        // A click into the box while another field has the focus: the server moves the focus
        // first, and "unchanged" undoes the click if the box changed meanwhile.
        m_clickRecorded = true;
        m_clickState = isChecked();
        mw->setFocusedID(id());
        mw->submit();
    }
    QCheckBox::mousePressEvent(event);
}

void t4JSInputCheck::mouseReleaseEvent(QMouseEvent* event) {
    if (isArrayField()) return;
    if (focusedHere(this)) QCheckBox::mouseReleaseEvent(event);
}

void t4JSInputCheck::keyPressEvent(QKeyEvent* event) {
    if (isArrayField()) return;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        updateValue(isChecked());
        break;
    case Qt::Key_Space:
        setChecked(!isChecked());
        break;
    default:
        QCheckBox::keyPressEvent(event);
        break;
    }
}

void t4JSInputCheck::keyReleaseEvent(QKeyEvent* event) {
    if (isArrayField()) return;
    QCheckBox::keyReleaseEvent(event);
    if (!event->isAccepted()) return;
    if (t4JSMainWindow* mw = mainWindow()) mw->setValue(isChecked() ? m_checked : m_unchecked);
}

void t4JSInputCheck::focusInEvent(QFocusEvent* event) {
    t4JSMainWindow* mw = mainWindow();
    if (!isArrayField() && mw && !mw->menuMode() && !mw->promptMode() && focusedElsewhere(mw, this)) {
        mw->setFocusedID(id());
        if (event->reason() == Qt::MouseFocusReason) {
            mw->setLastKey(QStringLiteral("CLICK"));
            mw->setKey(QStringLiteral("CLICK"));
        }
        startEveryForm(mw);
        mw->submit();
    }
    QCheckBox::focusInEvent(event);
}

void t4JSInputCheck::paintEvent(QPaintEvent* event) {
    QPalette p = palette();
    p.setColor(backgroundRole(), fourGLScheme().formBackground());
    setPalette(p);
    setAutoFillBackground(true);
    QCheckBox::paintEvent(event);
    paintFourGLFocusFrame(this);
}

// ---- t4JSInputRadioItem ----

t4JSInputRadioItem::t4JSInputRadioItem(t4JSInputRadioList* list, const QString& value, const QString& label)
    : QRadioButton(label, list), m_value(value), m_label(label), m_list(list) {
    setFont(fourGLScheme().font());
    fillBackground(this, fourGLScheme().formBackground());
    setFocusPolicy(Qt::NoFocus);
    setEnabled(false);
}

void t4JSInputRadioItem::mousePressEvent(QMouseEvent* event) {
    t4JSInputRadio* radio = m_list->radio();
    t4JSMainWindow* mw = radio ? radio->mainWindow() : nullptr;
    if (!mw || event->button() == Qt::MiddleButton || mw->promptMode()) return;
    mw->setFocusedID(radio->id());
    mw->setValue(m_value);
    m_list->pendingValue() = m_value;
    m_list->setCurrent(this);
    QRadioButton::mousePressEvent(event);
}

void t4JSInputRadioItem::mouseReleaseEvent(QMouseEvent* event) {
    t4JSInputRadio* radio = m_list->radio();
    if (radio && focusedHere(radio))
        QRadioButton::mouseReleaseEvent(event);
    else
        setDown(false);
}

void t4JSInputRadioItem::focusInEvent(QFocusEvent* event) {
    t4JSInputRadio* radio = m_list->radio();
    t4JSMainWindow* mw = radio ? radio->mainWindow() : nullptr;
    if (mw && focusedElsewhere(mw, radio)) {
        // The focus came from another field: the server hears of the move first.
        mw->setFocusedID(radio->id());
        mw->submit();
    }
    if (t4JSWindow* window = radio ? radio->fieldWindow() : nullptr) {
        window->setFieldFocusWidget(this);
        window->setCurrentField(radio);
    }
    m_list->setCurrent(this);
    QRadioButton::focusInEvent(event);
}

void t4JSInputRadioItem::keyPressEvent(QKeyEvent* event) {
    m_list->setCurrent(this);
    if (event->key() == Qt::Key_Down) {
        m_list->nextItem();
        return;
    }
    if (event->key() == Qt::Key_Up) {
        m_list->previousItem();
        return;
    }
    QRadioButton::keyPressEvent(event);
    QString typed = event->text().toUpper();
    if (typed.isEmpty()) return;
    if (typed == QLatin1String(" ") || typed.startsWith(QLatin1Char('\r'))) typed = m_value;
    t4JSInputRadio* radio = m_list->radio();
    t4JSMainWindow* mw = radio ? radio->mainWindow() : nullptr;
    for (t4JSInputRadioItem* item : m_list->items()) {
        if (item->value() != typed) continue;
        item->setChecked(true);
        if (mw) {
            mw->setValue(item->value());
            mw->submit();
        }
        return;
    }
}

void t4JSInputRadioItem::paintEvent(QPaintEvent* event) {
    QRadioButton::paintEvent(event);
    paintFourGLFocusFrame(this);
}

// ---- t4JSInputRadioList ----

t4JSInputRadioList::t4JSInputRadioList(QWidget* parent, t4JSInputRadio* radio, const QString& name)
    : QGroupBox(parent), m_radio(radio), m_owned(radio), m_group(new QButtonGroup(this)), m_name(name) {
    m_group->setExclusive(true);
    setFlat(true);
}

t4JSInputRadioList::~t4JSInputRadioList() {
    if (t4JSInputRadio* radio = m_owned.release()) {
        radio->forgetList();
        delete radio;
    }
}

std::vector<t4JSInputRadioItem*> t4JSInputRadioList::items() const {
    std::vector<t4JSInputRadioItem*> out;
    for (QAbstractButton* b : m_group->buttons())
        out.push_back(static_cast<t4JSInputRadioItem*>(b));
    return out;
}

t4JSInputRadioItem* t4JSInputRadioList::item(int index) const {
    return static_cast<t4JSInputRadioItem*>(m_group->button(index));
}

int t4JSInputRadioList::indexOf(const QWidget* widget) const {
    for (QAbstractButton* b : m_group->buttons())
        if (b == widget) return m_group->id(b);
    return -1;
}

void t4JSInputRadioList::addItem(const QString& value, const QString& label) {
    auto* item = new t4JSInputRadioItem(this, value, label);
    const int index = int(m_group->buttons().size());
    m_group->addButton(item, index);
    m_values.push_back(value);
    if (fourGLNamesWanted())
        item->setObjectName(QStringLiteral("%1%2%3.rdo").arg(m_name, label).arg(index + 1));
    item->resize(20, t4JSWindow::kCellHeight);
    item->move(0, index * t4JSWindow::kCellHeight);
    item->show();
}

void t4JSInputRadioList::selectByValue(const QString& value) {
    const QString wanted = value.trimmed();
    for (size_t i = 0; i < m_values.size(); ++i)
        if (m_values[i] == wanted) {
            item(int(i))->setChecked(true);
            return;
        }
    if (QAbstractButton* checked = m_group->checkedButton()) {
        m_group->setExclusive(false);
        checked->setChecked(false);
        m_group->setExclusive(true);
    }
    m_pending.clear();
}

void t4JSInputRadioList::nextItem() {
    const int next = (m_current ? indexOf(m_current) : -1) + 1;
    if (t4JSInputRadioItem* target = item(next)) {
        target->setFocus(Qt::OtherFocusReason);
        m_current = target;
        return;
    }
    if (t4JSMainWindow* mw = m_radio ? m_radio->mainWindow() : nullptr) {
        mw->setKey(QStringLiteral("DOWN"));
        mw->submit();
    }
}

void t4JSInputRadioList::previousItem() {
    const int previous = (m_current ? indexOf(m_current) : 0) - 1;
    if (t4JSInputRadioItem* target = previous >= 0 ? item(previous) : nullptr) {
        giveFocus(m_radio, target);
        m_current = target;
        return;
    }
    if (t4JSMainWindow* mw = m_radio ? m_radio->mainWindow() : nullptr) {
        mw->setKey(QStringLiteral("UP"));
        mw->submit();
    }
}

// ---- t4JSInputRadio ----

t4JSInputRadio::t4JSInputRadio(const t4JSFieldArgs& args)
    : t4JSInputAbs(args.form, args.id, args.hook, args.name) {
    auto* list = new t4JSInputRadioList(pageOf(args), this, args.name);
    m_list = list;
    setKindWidget(fourgl::KindRadio, list);
}

t4JSInputRadio::~t4JSInputRadio() {
    // Deleted on its own (not by its box): the box goes too.
    if (t4JSInputRadioList* list = m_list.data()) {
        list->releaseRadio();
        delete list;
    }
}

bool t4JSInputRadio::handleArrowKey(const QKeySequence& key) {
    if (!m_list || key.isEmpty()) return false;
    const int k = key[0].key();
    if (k == Qt::Key_Up)
        m_list->previousItem();
    else if (k == Qt::Key_Down)
        m_list->nextItem();
    else
        return false;
    return true;
}

void t4JSInputRadio::setValueText(const QString& text) {
    if (m_list) m_list->selectByValue(text);
}

QString t4JSInputRadio::value() const {
    QAbstractButton* checked = m_list ? m_list->group()->checkedButton() : nullptr;
    return checked ? static_cast<t4JSInputRadioItem*>(checked)->value() : QString();
}

void t4JSInputRadio::prepareInput() {
    if (!m_list) return;
    const QString pending = m_list->pendingValue();
    if (!pending.isEmpty()) m_list->selectByValue(pending);
    m_list->pendingValue().clear();
}

QWidget* t4JSInputRadio::widget() const {
    t4JSInputRadioList* list = m_list.data();
    if (!list || !shown()) return list;
    QAbstractButton* checked = list->group()->checkedButton();
    if (checked) return checked;
    return list->item(0) ? static_cast<QWidget*>(list->item(0)) : list;
}

void t4JSInputRadio::resizeToCells() {
    if (!m_list) return;
    m_list->resize(cellsToSize(this, fieldWidth() + 1, int(m_list->values().size())));
    for (t4JSInputRadioItem* item : m_list->items())
        item->resize(m_list->width(), item->height());
}

void t4JSInputRadio::beginInput() {
    if (!m_list) return;
    m_list->setEnabled(true);
    m_list->setFocusPolicy(Qt::StrongFocus);
    for (t4JSInputRadioItem* item : m_list->items()) {
        item->setEnabled(true);
        item->setFocusPolicy(Qt::StrongFocus);
    }
}

void t4JSInputRadio::endInput() {
    if (!m_list) return;
    m_list->setEnabled(false);
    m_list->setFocusPolicy(Qt::NoFocus);
    for (t4JSInputRadioItem* item : m_list->items()) {
        item->setEnabled(false);
        item->setFocusPolicy(Qt::NoFocus);
    }
}

void t4JSInputRadio::setConfig(const QString& text) {
    if (!m_list) return;
    QStringList pair;
    QString braced;
    bool inBraces = false;
    // Each item is a widget: a configuration of a megabyte of pairs made hundreds of thousands.
    bool full = false;
    auto take = [&](const QString& part) {
        pair.append(part.trimmed());
        if (pair.size() < 2) return;
        if (int(m_list->values().size()) < lfbounds::kMax4GLOptions) m_list->addItem(pair[0], pair[1]);
        else full = true;
        pair.clear();
    };
    for (const QString& word : text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (full) break;
        if (!inBraces && word.startsWith(QLatin1Char('{'))) {
            inBraces = true;
            braced = word.mid(1);
        } else if (inBraces) {
            braced += QLatin1Char(' ') + word;
        } else {
            take(word);
            continue;
        }
        if (braced.endsWith(QLatin1Char('}'))) {
            braced.chop(1);
            inBraces = false;
            take(braced);
        }
    }
    if (full) lfbounds::logRefused("t4JSInputRadio", "ZR_4GLCREATEEDITALIAS radio items beyond 1,000 (the rest)");
}

void t4JSInputRadio::bringToFront() {
    t4JSInputRadioList* list = m_list.data();
    if (!list) return;
    const QRect geometry = list->geometry();
    list->setParent(list->parentWidget());
    list->setGeometry(geometry);
    list->show();
    resizeToCells();
}

// ---- t4JSInputImage ----

t4JSInputImage::t4JSInputImage(const t4JSFieldArgs& args)
    : QLabel(pageOf(args)), t4JSInputAbs(args.form, args.id, args.hook, args.name) {
    setKindWidget(fourgl::KindImage, this);
    if (fourGLNamesWanted()) setObjectName(QStringLiteral("%1.img").arg(args.name));
    fillBackground(this, kWhite);
    setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    setMidLineWidth(1);
    setCursor(Qt::PointingHandCursor);
    show();
    beginInput();
}

void t4JSInputImage::resizeToCells() {
    resize(cellsToSize(this, fieldWidth(), lines()));
}

void t4JSInputImage::setImage(const QPixmap& pixmap) {
    resize(pixmap.size());
    setPixmap(pixmap);
}

void t4JSInputImage::beginInput() {
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &t4JSInputImage::clicked, this, &t4JSInputImage::perform, Qt::UniqueConnection);
    setAttribute(Qt::WA_InputMethodEnabled, true);
}

void t4JSInputImage::endInput() {
    setFocusPolicy(Qt::NoFocus);
    disconnect(this, &t4JSInputImage::clicked, this, &t4JSInputImage::perform);
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void t4JSInputImage::perform() {
    t4JSMainWindow* mw = mainWindow();
    if (!mw) return;
    mw->setKey(actionKey());
    mw->submit();
}

void t4JSInputImage::mousePressEvent(QMouseEvent* event) {
    emit clicked();
    QLabel::mousePressEvent(event);
}

// ---- t4JSInputFieldBmp ----

namespace {
constexpr int kButtonWidth = 11;
}

t4JSInputFieldBmpBtn::t4JSInputFieldBmpBtn(QWidget* parent, t4JSInputFieldBmp* field, const QString& name)
    : QPushButton(parent), m_field(field) {
    if (fourGLNamesWanted()) setObjectName(QStringLiteral("%1.btn").arg(name));
    setAutoFillBackground(true);
    setEnabled(false);
    show();
}

void t4JSInputFieldBmpBtn::mousePressEvent(QMouseEvent* event) {
    t4JSMainWindow* mw = m_field->mainWindow();
    if (mw && mw->promptMode()) return;
    if (mw && mw->focusedId() != m_field->id()) {
        mw->setFocusedID(m_field->id());
        mw->submit();
    }
    QPushButton::mousePressEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}

t4JSInputFieldBmp::t4JSInputFieldBmp(const t4JSFieldArgs& args)
    : t4JSInputText(args.form, args.id, args.hook, args.name) {
    setKindWidget(fourgl::KindFieldButton, this, this);
    auto* button = new t4JSInputFieldBmpBtn(pageOf(args), this, args.name);
    m_button = button;
    connect(button, &QAbstractButton::clicked, this, &t4JSInputFieldBmp::perform);
    placeButton();
}

// The button is the field's: it goes with it.
t4JSInputFieldBmp::~t4JSInputFieldBmp() {
    delete m_button.data();
}

void t4JSInputFieldBmp::placeButton() {
    if (m_button) m_button->setGeometry(x() + QWidget::width(), y(), kButtonWidth, t4JSWindow::kCellHeight);
}

void t4JSInputFieldBmp::place() {
    t4JSInputText::place();
    placeButton();
}

void t4JSInputFieldBmp::resizeToCells() {
    t4JSInputText::resizeToCells();
    placeButton();
}

void t4JSInputFieldBmp::setImage(const QPixmap& pixmap) {
    if (!m_button) return;
    placeButton();
    QPixmap icon = pixmap;
    if (!icon.isNull()) icon.setMask(icon.createHeuristicMask());
    m_button->setIcon(QIcon(icon));
    m_button->setIconSize(pixmap.size());
    m_button->show();
}

void t4JSInputFieldBmp::setReadOnly(bool on) {
    t4JSInputText::setReadOnly(on);
    if (m_button) m_button->setEnabled(!on);
}

void t4JSInputFieldBmp::setEnabled(bool on) {
    t4JSInputText::setEnabled(on);
    if (m_button) m_button->setEnabled(on);
}

void t4JSInputFieldBmp::beginInput() {
    t4JSInputText::beginInput();
    buttonFollowsInput();
}

void t4JSInputFieldBmp::endInput() {
    t4JSInputText::endInput();
    buttonFollowsInput();
}

// The text field's input switches its read-only state itself: the button follows it here, and
// never takes the focus.
void t4JSInputFieldBmp::buttonFollowsInput() {
    if (!m_button) return;
    m_button->setFocusPolicy(Qt::NoFocus);
    m_button->setEnabled(!isReadOnly());
}

void t4JSInputFieldBmp::bringToFront() {
    t4JSInputText::bringToFront();
    t4JSInputFieldBmpBtn* button = m_button.data();
    if (!button) return;
    const QPoint at = button->pos();
    button->setParent(button->parentWidget());
    button->setGeometry(at.x(), at.y(), kButtonWidth, t4JSWindow::kCellHeight);
    button->show();
}

void t4JSInputFieldBmp::perform() {
    t4JSMainWindow* mw = mainWindow();
    if (!mw) return;
    mw->setKey(actionKey());
    mw->submit();
}

// ---- registration ----

void register4GLFieldKinds() {
    register4GLPromptHook();
    register4GLArrayHooks();
    register4GLMultiLineField();
    register4GLFieldMaker(fourgl::KindCheck,
                          [](const t4JSFieldArgs& a) -> t4JSInputAbs* { return new t4JSInputCheck(a); });
    register4GLFieldMaker(fourgl::KindRadio,
                          [](const t4JSFieldArgs& a) -> t4JSInputAbs* { return new t4JSInputRadio(a); });
    register4GLFieldMaker(fourgl::KindImage,
                          [](const t4JSFieldArgs& a) -> t4JSInputAbs* { return new t4JSInputImage(a); });
    register4GLFieldMaker(fourgl::KindFieldButton,
                          [](const t4JSFieldArgs& a) -> t4JSInputAbs* { return new t4JSInputFieldBmp(a); });
}
