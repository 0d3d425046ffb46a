#include "remote/4gl/array4gl.h"

#include "lib_base/appseam.h"
#include "lib_base/assertion.h"
#include "lib_base/bounds.h"
#include "lib_base/qtext.h"
#include "lib_base/stringlist.h"
#include "remote/4gl/actions4gl.h"
#include "remote/4gl/display4gl.h"
#include "remote/4gl/input4gl.h"
#include "remote/4gl/mainwindow4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/app/colorscheme4gl.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace {

const QColor kWhite(255, 255, 255);

constexpr const char* kNotFound = "Input n\xC3\xA3o encontrado.";

// The number a field id's text names: decimal, with blanks around it. A text of digits alone (what
// a server sends) is read as it stands; a line of a million ids made a string of each one.
bool idOf(const char* text, uint& id) {
    uint value = 0;
    int digits = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9' || ++digits > 9) {
            digits = 0;
            break;
        }
        value = value * 10 + uint(*c - '0');
    }
    if (digits > 0) {
        id = value;
        return true;
    }
    bool ok = false;
    id = toQString(text).trimmed().toUInt(&ok);
    return ok;
}

} // namespace

// ---- t4JSScrollBar ----

t4JSScrollBar::t4JSScrollBar(QWidget* parent, t4JSDisplayArray* array)
    : QScrollBar(Qt::Vertical, parent), m_array(array) {
    if (fourGLNamesWanted() && array->window())
        setObjectName(QStringLiteral("%1.scroll").arg(array->window()->objectName()));
    setTracking(true);
    hide();
    connect(this, &QAbstractSlider::actionTriggered, this, &t4JSScrollBar::mousePressing);
    connect(this, &QAbstractSlider::sliderPressed, this, &t4JSScrollBar::sliderwasPressed);
    connect(this, &QAbstractSlider::sliderReleased, this, &t4JSScrollBar::sliderwasReleased);
}

t4JSMainWindow* t4JSScrollBar::mainWindow() const {
    t4JSWindow* window = m_array ? m_array->window() : nullptr;
    return window ? window->mainWindow() : nullptr;
}

void t4JSScrollBar::send(const QString& key) {
    t4JSMainWindow* mw = mainWindow();
    if (!mw) return;
    if (!key.isEmpty()) mw->setKey(key);
    mw->submit();
}

void t4JSScrollBar::sliderwasPressed() {
    m_dragging = true;
}

void t4JSScrollBar::mousePressing(int action) {
    // A button that has the focus would keep the mouse: it is let go first.
    if (qobject_cast<QAbstractButton*>(QApplication::focusWidget())) {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), QPointF(0, 0), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(this, &release);
    }
    if (m_dragging) return;
    static const char* const names[] = {"DOWN", "UP", "NEXTPAGE", "PREVPAGE"};
    switch (action) {
    case SliderSingleStepAdd:
    case SliderSingleStepSub:
    case SliderPageStepAdd:
    case SliderPageStepSub:
        m_lastKey = QString::fromLatin1(names[action - SliderSingleStepAdd]);
        send(m_lastKey);
        break;
    case SliderNoAction:
        send(m_lastKey);
        break;
    default:
        send(QString());
        break;
    }
}

void t4JSScrollBar::mousePressEvent(QMouseEvent* event) {
    t4JSMainWindow* mw = mainWindow();
    if (!m_active || (mw && mw->promptMode())) return;
    QScrollBar::mousePressEvent(event);
    m_valueAtPress = value();
}

void t4JSScrollBar::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_active) return;
    QScrollBar::mouseReleaseEvent(event);
    if (!m_dragging) return;
    m_dragging = false;
    const int v = value();
    const char* key = v == 1               ? "CONTROL-HOME"
                      : v == maximum()     ? "CONTROL-END"
                      : v > m_valueAtPress ? "NEXTPAGE"
                                           : "PREVPAGE";
    send(QString::fromLatin1(key));
    m_valueAtPress = v;
}

void t4JSScrollBar::paintEvent(QPaintEvent* event) {
    if (m_active) {
        QScrollBar::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QColor background = fourGLScheme().formBackground();
    painter.setPen(background);
    painter.setBrush(background);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- t4JSDisplayArray ----

t4JSDisplayArray::t4JSDisplayArray(t4JSWindow* window) : m_window(window) {
    if (window) connect(this, &t4JSDisplayArray::toFront, window, &t4JSWindow::toFront);
}

t4JSWindow* t4JSDisplayArray::window() const { return m_window.data(); }

t4JSDisplayArray::~t4JSDisplayArray() {
    delete m_scroll.data();
}

t4JSFieldRef::t4JSFieldRef(t4JSInputAbs* field)
    : m_field(field), m_guard(field ? field->fieldWidget() : nullptr) {}

std::vector<t4JSInputAbs*> t4JSArrayLine::fields() const {
    std::vector<t4JSInputAbs*> out;
    for (const t4JSFieldRef& ref : entries)
        if (t4JSInputAbs* field = ref.get()) out.push_back(field);
    return out;
}

std::vector<t4JSInputAbs*> t4JSDisplayArray::fields() const {
    std::vector<t4JSInputAbs*> out;
    for (const t4JSArrayLine& line : m_lines) {
        const std::vector<t4JSInputAbs*> some = line.fields();
        out.insert(out.end(), some.begin(), some.end());
    }
    return out;
}

void t4JSDisplayArray::addLine(const tStringList& ids) {
    t4JSArrayLine line;
    line.index = int(m_lines.size());
    t4JSForm* form = m_window ? m_window->currentForm() : nullptr;
    // A field is on a line once (the layout walks the line's fields for each field of it): an id
    // names one field, so each id is taken once. The ids the form does not hold are told in one line
    // of the log, the first of them named.
    std::vector<bool> taken(0x10000);
    int missing = 0;
    QString firstMissing;
    for (int i = 0; i < ids.Count(); ++i) {
        const char* text = ids.Get(i);
        uint id = 0;
        const bool ok = idOf(text, id);
        t4JSInputAbs* field = ok && form && id <= 0xFFFF ? form->inputs().findById(uint16_t(id)) : nullptr;
        if (!field) {
            if (missing++ == 0) firstMissing = toQString(text).left(lfbounds::kMaxCaptionChars);
            continue;
        }
        if (taken[id]) continue;
        taken[id] = true;
        field->setArrayField(true);
        line.entries.emplace_back(field);
    }
    if (missing > 0) {
        // The server named fields the form does not hold: the line goes on without them.
        const QByteArray log = QStringLiteral("[WARN ] [4GL] array line %1: no field %2 in the current form%3\n")
                                   .arg(line.index)
                                   .arg(firstMissing)
                                   .arg(missing > 1 ? QStringLiteral(" (nor %1 more)").arg(missing - 1) : QString())
                                   .toUtf8();
        writeLocalLog(log.constData(), true);
    }
    m_lines.push_back(std::move(line));
}

void t4JSDisplayArray::layOut() {
    bool first = true, buttonRightmost = false;
    int bottom = 0, rightmostColumn = 0;
    for (const t4JSArrayLine& line : m_lines) {
        const std::vector<t4JSInputAbs*> lineFields = line.fields();
        for (t4JSInputAbs* field : lineFields) {
            field->setEnabled(true);
            field->setReadOnly(true);
            const int column = field->column(), end = column + field->fieldWidth();
            if (first) {
                m_left = column;
                m_top = field->line();
                m_right = end;
                bottom = field->line();
                rightmostColumn = column;
                first = false;
            } else {
                m_left = std::min(m_left, column);
                m_top = std::min(m_top, field->line());
                m_right = std::max(m_right, end);
                bottom = std::max(bottom, field->line());
                rightmostColumn = std::max(rightmostColumn, column);
            }
            field->bringToFront();
            if (field->kind() != 5) continue;
            // The button right of the field covers the start of its neighbour: the neighbour
            // starts where the field ends and shows its value in its old width.
            if (line.index == 1 && rightmostColumn == column) buttonRightmost = true;
            for (t4JSInputAbs* other : lineFields) {
                const int c = other->column();
                if (other == field || c <= column || c >= end) continue;
                const int oldWidth = other->fieldWidth();
                other->setWidth(oldWidth + c - end);
                other->setDisplayWidth(oldWidth);
                other->setColumn(end);
                break;
            }
        }
    }
    m_right += buttonRightmost ? 3 : 1;
    m_height = first ? 0 : bottom - m_top + 1;
}

void t4JSDisplayArray::setCurrentRow(int row) {
    t4JSMainWindow* mw = m_window ? m_window->mainWindow() : nullptr;
    for (const t4JSArrayLine& line : m_lines)
        for (t4JSInputAbs* field : line.fields()) {
            if (line.index == row) {
                field->setBackgroundColor(t4JSColorScheme::currentRowColor());
                if (mw) mw->setLastFocusedField(field);
            } else {
                field->setBackgroundColor(kWhite);
            }
        }
}

void t4JSDisplayArray::endArrays() {
    for (t4JSInputAbs* field : fields()) {
        field->setEnabled(false);
        field->setBackgroundColor(kWhite);
    }
}

void t4JSDisplayArray::scroll(int rowCount, int topRow) {
    t4JSWindow* window = m_window.data();
    if (!window) return;
    if (!m_scroll) {
        m_scroll = new t4JSScrollBar(
            window->currentPage() ? static_cast<QWidget*>(window->currentPage()) : window, this);
        connect(m_scroll.data(), &QObject::destroyed, this, &t4JSDisplayArray::onDeletedScroll);
    }
    m_scrollPlaced = true;
    m_scroll->setActive(int(m_lines.size()) < rowCount);
    for (const t4JSArrayLine& line : m_lines)
        for (t4JSInputAbs* field : line.fields())
            field->setEnabled(line.index < rowCount);
    const QPoint cell = window->cellToPoint(m_right, m_top);
    m_scroll->setGeometry(cell.x(), cell.y(), 17, t4JSWindow::cellsToSize(0, m_height).height());
    m_scroll->setSingleStep(1);
    m_scroll->setMinimum(1);
    m_scroll->show();
    // The range and the value come from the server: no action of the user. The top row counts
    // from 0 and the bar from 1, taken without overflow; the bar keeps its value within its range.
    const QSignalBlocker quiet(m_scroll.data());
    m_scroll->setMaximum(rowCount);
    m_scroll->setValue(lfbounds::clampTo(int64_t(topRow) + 1, m_scroll->minimum(), m_scroll->maximum()));
}

// ---- t4JSDisplayArrayHook ----

t4JSDisplayArrayHook::t4JSDisplayArrayHook(uint16_t id, TObjectHook* parentHook,
                                           TTerminalMessageHook* session)
    : TControlHook(id, parentHook, session) {
    auto* owner = qobject_cast<t4JSWindowHook*>(parentHook);
    if (!owner || !owner->window()) ThrowAssert(__FILE__, __LINE__, "INVALID OWNER HANDLE");
    m_array = new t4JSDisplayArray(owner->window());
    connect(m_array, &QObject::destroyed, this, &t4JSDisplayArrayHook::onDetroyWidget);
}

t4JSDisplayArrayHook::~t4JSDisplayArrayHook() {
    if (!m_array) return;
    disconnect(m_array, nullptr, this, nullptr);
    delete m_array;
}

t4JSInputHook* t4JSDisplayArrayHook::fieldHook(uint16_t fieldId, const char* file, int line) {
    TObjectHook* owner = objectParentHook();
    auto* hook = qobject_cast<t4JSInputHook*>(owner ? owner->findObjectHook(fieldId) : nullptr);
    if (!hook || !hook->field()) ThrowAssert(file, line, kNotFound);
    return hook;
}

t4JSInputAbs* t4JSDisplayArrayHook::takeInput(MESSAGE_ZR_4GLINPUT* message, const char* file, int line) {
    t4JSInputAbs* field = fieldHook(message->fieldId, file, line)->field();
    field->setEnabled(true);
    field->setReadOnly(false);
    field->setValueText(toQString(message->value));
    field->setType(message->type);
    return field;
}

void t4JSDisplayArrayHook::waitOnField(t4JSInputAbs* field, TReceiveMessage* message) {
    if (field && field->hook()) {
        field->hook()->onWaitSubmit(message, true);
        return;
    }
    t4JSWindow* window = m_array ? m_array->window() : nullptr;
    if (t4JSMainWindow* mw = window ? window->mainWindow() : nullptr) mw->waitSubmit(message);
}

void t4JSDisplayArrayHook::ExecMessage(TReceiveMessage* message) {
    t4JSDisplayArray* array = m_array;
    if (!message || message->objectId != objectId() || !array) {
        TControlHook::ExecMessage(message);
        return;
    }
    switch (message->code) {
    case MESSAGE_ZR_4GLINPUT::Code: {
        // The assertion names the place the program's own error reports have always named.
        t4JSInputAbs* field = takeInput(static_cast<MESSAGE_ZR_4GLINPUT*>(message), "..\\remote\\t4jsdisplayarray", 67);
        m_current = field;
        field->setArrayField(true);
        break;
    }
    case MESSAGE_ZR_4GLSETARRAYROW::Code:
        array->setCurrentRow(static_cast<MESSAGE_ZR_4GLSETARRAYROW*>(message)->row);
        break;
    case MESSAGE_ZR_4GLARRAYIDSINPUTS::Code:
        array->addLine(static_cast<MESSAGE_ZR_4GLARRAYIDSINPUTS*>(message)->fieldIds);
        break;
    case MESSAGE_ZR_4GLENDARRAYIDSINPUTS::Code:
        array->layOut();
        break;
    case MESSAGE_ZR_4GLENDARRAYS::Code:
        array->endArrays();
        break;
    case MESSAGE_ZR_4GLARRAYSCROLL::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLARRAYSCROLL*>(message);
        array->scroll(m->rowCount, m->firstRow);
        break;
    }
    case MESSAGE_ZR_4GLWAITSUBMIT::Code:
        emit array->toFront();
        waitOnField(m_current.get(), message);
        break;
    default:
        TControlHook::ExecMessage(message);
        break;
    }
}

int t4JSDisplayArrayHook::cursorPositionOf(t4JSInputAbs* field) const {
    return field && field->hook() ? field->hook()->cursorPosition() : 0;
}

// ---- t4JSInputArrayHook ----

t4JSInputArrayHook::t4JSInputArrayHook(uint16_t id, TObjectHook* parentHook, TTerminalMessageHook* session)
    : t4JSDisplayArrayHook(id, parentHook, session) {}

void t4JSInputArrayHook::ExecMessage(TReceiveMessage* message) {
    t4JSDisplayArray* array = m_array;
    if (!message || message->objectId != objectId() || !array) {
        t4JSDisplayArrayHook::ExecMessage(message);
        return;
    }
    switch (message->code) {
    case MESSAGE_ZR_4GLINPUT::Code:
        m_inputCurrent = takeInput(static_cast<MESSAGE_ZR_4GLINPUT*>(message), "..\\remote\\t4jsinputarray", 74);
        break;
    case MESSAGE_ZR_4GLFORMPERATTR::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLFORMPERATTR*>(message);
        t4JSInputAbs* field = fieldHook(m->fieldId, "..\\remote\\t4jsinputarray", 102)->field();
        m_inputCurrent = field;
        field->setGreyed(m->greyBackground);
        field->setInInput(!m->noEntry);
        field->setPassword(m->invisible);
        if (field->type() == 'C') {
            field->setUpshift(m->upperCase);
            field->setDownshift(m->lowerCase);
            field->setPicture(toQString(m->picture));
            field->setStoredFlag(m->kept);
            field->setComment(toQString(m->comment));
            field->setAutoNext(m->autoNext);
        }
        break;
    }
    case MESSAGE_ZR_4GLINPUTARRAYINSERT::Code:
        static_cast<MESSAGE_ZR_4GLINPUTARRAYINSERT*>(message)->result = true;
        break;
    case MESSAGE_ZR_4GLINPUTARRAYDELETE::Code:
        static_cast<MESSAGE_ZR_4GLINPUTARRAYDELETE*>(message)->result = true;
        break;
    case MESSAGE_ZR_4GLWAITSUBMIT::Code:
        emit array->toFront();
        if (t4JSInputAbs* field = m_inputCurrent.get()) field->setArrayField(false);
        waitOnField(m_inputCurrent.get(), message);
        break;
    case MESSAGE_ZR_4GLGETCURSORPOS::Code:
        static_cast<MESSAGE_ZR_4GLGETCURSORPOS*>(message)->position = cursorPositionOf(m_inputCurrent.get());
        break;
    default:
        t4JSDisplayArrayHook::ExecMessage(message);
        break;
    }
}

void register4GLArrayHooks() {
    TComponentFactoryHook::registerCreator(
        ZR_4GLCREATEDISPLAYARRAY,
        [](uint16_t id, TObjectHook* parent, TTerminalMessageHook& session,
           TReceiveMessage&) -> TMessageHook* { return new t4JSDisplayArrayHook(id, parent, &session); });
    TComponentFactoryHook::registerCreator(
        ZR_4GLCREATEINPUTARRAY,
        [](uint16_t id, TObjectHook* parent, TTerminalMessageHook& session,
           TReceiveMessage&) -> TMessageHook* { return new t4JSInputArrayHook(id, parent, &session); });
}
