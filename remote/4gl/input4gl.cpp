#include "remote/4gl/input4gl.h"

#include "lib_base/appseam.h"
#include "lib_base/bounds.h"
#include "lib_base/assertion.h"
#include "lib_base/cformat.h"
#include "lib_base/qtext.h"
#include "remote/4gl/display4gl.h"
#include "remote/4gl/window4gl.h"
#include "remote/app/colorscheme4gl.h"
#include "remote/app/imagerepository.h"
#include "remote/hooks/componentfactory.h"
#include "remote/messages/all_messages.h"
#include "remote/session/terminal_hook.h"

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpression>
#include <QTabWidget>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <utility>

// ---- kinds ----

int fourgl::fieldTypeOf(const QString& type) {
    static const std::pair<const char*, int> kinds[] = {
        {"RADIO", KindRadio}, {"BUTTON", KindButton}, {"CHECK", KindCheck}, {"FIELD_BMP", KindFieldButton},
        {"COMBO", KindCombo}, {"LABEL", KindLabel},   {"BMP", KindImage}};
    for (const auto& [text, kind] : kinds)
        if (type.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) return kind;
    return KindText;
}

int fourgl::widgetKindOf(int fieldType, int lineCount) {
    return fieldType == KindText && lineCount != 1 ? KindMultiLine : fieldType;
}

// ---- field makers ----

namespace {

struct MakerTable {
    std::mutex lock;
    std::map<int, t4JSFieldMaker> makers;
    std::set<int> logged;
};

MakerTable& makers() {
    static MakerTable table;
    return table;
}

t4JSFieldMaker makerOf(int kind) {
    std::lock_guard<std::mutex> guard(makers().lock);
    auto it = makers().makers.find(kind);
    return it == makers().makers.end() ? t4JSFieldMaker() : it->second;
}

// A kind whose widget has not arrived yet: one log line per kind and process.
void logMissingKind(int kind) {
    {
        std::lock_guard<std::mutex> guard(makers().lock);
        if (!makers().logged.insert(kind).second) return;
    }
    char line[200];
    cSnprintf(line, sizeof line,
              "[WARN ] [SERVER] ZR_4GLCREATEEDITALIAS (0x030E): 4GL field kind %d is not built yet; nothing "
              "created\n",
              kind);
    writeLocalLog(line, true);
}

} // namespace

void register4GLFieldMaker(int widgetKind, t4JSFieldMaker maker) {
    std::lock_guard<std::mutex> guard(makers().lock);
    if (maker)
        makers().makers[widgetKind] = std::move(maker);
    else
        makers().makers.erase(widgetKind);
}

bool has4GLFieldMaker(int widgetKind) {
    return bool(makerOf(widgetKind));
}

t4JSInputAbs* make4GLField(int widgetKind, const t4JSFieldArgs& args) {
    const t4JSFieldMaker maker = makerOf(widgetKind);
    return maker ? maker(args) : nullptr;
}

// ---- t4JSInputAbs ----

t4JSInputAbs::t4JSInputAbs(t4JSForm* form, uint16_t id, t4JSInputHook* hook, const QString& name)
    : m_hook(hook), m_name(name), m_form(form), m_id(id) {}

t4JSInputAbs::~t4JSInputAbs() {
    if (t4JSForm* f = m_form.data()) {
        if (t4JSWindow* w = f->window())
            for (t4JSFrame* page : w->pages())
                page->removeInput(this);
        f->removeInput(this);
    }
}

void t4JSInputAbs::setKindWidget(int kind, QWidget* self, QLineEdit* lineEdit) {
    m_kind = kind;
    m_self = self;
    m_lineEdit = lineEdit;
}

t4JSWindow* t4JSInputAbs::fieldWindow() const {
    t4JSForm* f = m_form.data();
    return f ? f->window() : nullptr;
}

t4JSMainWindow* t4JSInputAbs::mainWindow() const {
    t4JSWindow* w = fieldWindow();
    return w ? w->mainWindow() : nullptr;
}

bool t4JSInputAbs::handleArrowKey(const QKeySequence&) {
    return false;
}

void t4JSInputAbs::copyShiftFrom(t4JSInputAbs*) {}

// Positions and sizes in character cells are bounded before any arithmetic on them: no 4GL screen
// has more cells than a line edit's longest text, and the sums below must stay an int.
void t4JSInputAbs::setColumn(int n) {
    m_column = lfbounds::cellPosition(int64_t(n) - 1);
    place();
}

void t4JSInputAbs::setLine(int n) {
    m_line = lfbounds::cellPosition(n);
    place();
}

void t4JSInputAbs::setWidth(int n) {
    m_width = m_displayWidth = lfbounds::cellCount(n);
    resizeToCells();
}

void t4JSInputAbs::setLines(int n) {
    m_lines = lfbounds::cellCount(n);
    resizeToCells();
}

void t4JSInputAbs::place() {
    t4JSWindow* w = fieldWindow();
    if (m_self && w) m_self->move(w->cellToPoint(m_column, m_line));
}

void t4JSInputAbs::resizeToCells() {
    if (m_self) m_self->resize(t4JSWindow::cellsToSize(m_width + 1, m_lines));
}

void t4JSInputAbs::setMaxLength(int n) {
    setWidth(n);
    // Room for the value ahead of time; a length beyond any screen (a faulty message) gets none.
    constexpr int kMostReserved = 4096;
    if (n > 0 && n <= kMostReserved) m_value.reserve(n);
}

void t4JSInputAbs::setUpdatesEnabled(bool on) {
    if (m_self) m_self->setUpdatesEnabled(on);
}

void t4JSInputAbs::setBackgroundColor(const QColor& colour) {
    if (!m_self) return;
    QPalette p = m_self->palette();
    p.setColor(m_self->backgroundRole(), colour);
    m_self->setPalette(p);
    m_self->setAutoFillBackground(true);
}

void t4JSInputAbs::setForegroundColor(const QColor& colour) {
    if (!m_self) return;
    QPalette p = m_self->palette();
    p.setColor(QPalette::Active, QPalette::Text, colour);
    p.setColor(QPalette::Inactive, QPalette::Text, colour);
    m_self->setPalette(p);
}

void t4JSInputAbs::setUnderline() {
    if (!m_self) return;
    QFont font = fourGLScheme().font();
    font.setUnderline(true);
    m_self->setFont(font);
}

void t4JSInputAbs::bringToFront() {
    QWidget* w = m_self;
    if (!w) return;
    w->setUpdatesEnabled(false);
    const QRect r = w->geometry();
    // A widget given its own parent again goes above its siblings.
    w->setParent(w->parentWidget());
    w->setGeometry(r);
    w->setUpdatesEnabled(true);
    w->show();
}

void t4JSInputAbs::copySelection() {
    if ((m_kind == fourgl::KindText || m_kind == fourgl::KindFieldButton) && m_lineEdit) m_lineEdit->copy();
}

// ---- t4JSInputList, t4JSForm, t4JSFormList ----

t4JSInputAbs* t4JSInputList::findById(uint16_t id) const {
    const auto it = m_byId.find(id);
    return it == m_byId.end() || it->second.empty() ? nullptr : it->second.front();
}

void t4JSInputList::add(t4JSInputAbs* field) {
    m_fields.push_back(field);
    m_byId[field->id()].push_back(field);
}

void t4JSInputList::remove(t4JSInputAbs* field) {
    if (std::erase(m_fields, field) == 0) return;
    const auto holds = [field](const auto& entry) {
        return std::find(entry.second.begin(), entry.second.end(), field) != entry.second.end();
    };
    auto it = m_byId.find(field->id());
    // (a field whose id changed since it came is looked for under every id)
    if (it == m_byId.end() || !holds(*it)) it = std::find_if(m_byId.begin(), m_byId.end(), holds);
    if (it == m_byId.end()) return;
    std::erase(it->second, field);
    if (it->second.empty()) m_byId.erase(it);
}

t4JSForm::t4JSForm(t4JSWindow* window, const QString& name) : m_window(window), m_name(name) {}

QWidget* t4JSForm::fieldParent() const {
    t4JSWindow* w = window();
    if (!w) return nullptr;
    t4JSFrame* page = w->currentPage();
    return page ? static_cast<QWidget*>(page) : w;
}

t4JSWindow* t4JSForm::window() const { return m_window.data(); }

t4JSForm::~t4JSForm() {
    stopInput();
    for (t4JSInputAbs* field : m_inputs) {
        field->m_form.clear(); // the field must not come back to this list
        if (QWidget* w = field->fieldWidget()) w->deleteLater();
    }
    for (QLabel* label : m_labels)
        label->deleteLater();
}

void t4JSForm::addInput(t4JSInputAbs* field) {
    if (!field) return;
    if (QWidget* w = field->fieldWidget()) {
        w->setFont(fourGLScheme().font());
        QPalette p = w->palette();
        p.setColor(w->backgroundRole(), Qt::white);
        w->setPalette(p);
        w->setAutoFillBackground(true);
        if (t4JSWindow* win = window()) w->move(win->cellToPoint(field->column(), field->line()));
    }
    m_inputs.add(field);
}

void t4JSForm::removeInput(t4JSInputAbs* field) {
    m_inputs.remove(field);
    if (m_currentField == field) m_currentField = nullptr;
}

void t4JSForm::setCurrentField(t4JSInputAbs* field) {
    if (field) m_currentField = field;
}

void t4JSForm::startInput() {
    if (t4JSWindow* w = window(); w && !m_dblClick)
        m_dblClick = connect(w, &t4JSWindow::dblClick, this, &t4JSForm::dblClick);
    for (uint16_t id : m_inputOrder) {
        t4JSInputAbs* field = m_inputs.findById(id);
        if (!field) continue;
        // A text field already editable or already in input is left alone.
        if ((field->isReadOnly() && !field->isInInput()) || field->kind() != fourgl::KindText)
            field->beginInput();
    }
}

void t4JSForm::stopInput() {
    disconnect(std::exchange(m_dblClick, {}));
    for (t4JSInputAbs* field : m_inputs)
        if (field->isInInput()) field->endInput();
}

void t4JSForm::showAll() {
    for (QLabel* label : m_labels)
        if (label->isHidden()) label->show();
    for (t4JSInputAbs* field : m_inputs) {
        QWidget* w = field->fieldWidget();
        if (w && w->isHidden()) {
            w->show();
            field->markShown();
        }
    }
}

void t4JSForm::hideAll() {
    for (QLabel* label : m_labels)
        label->hide();
    for (t4JSInputAbs* field : m_inputs)
        if (QWidget* w = field->fieldWidget()) w->hide();
}

void t4JSForm::dblClick() {
    t4JSWindow* w = window();
    t4JSMainWindow* mw = w ? w->mainWindow() : nullptr;
    if (!mw) return;
    mw->setKey(QStringLiteral("DBLCLICK"));
    mw->submit();
}

QString t4JSForm::rewriteFormLine(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        const QChar prev = i > 0 ? out[i - 1] : QChar();                // as already rewritten
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar(); // as it stood
        const bool edge = c == u'+' || c == u'-';
        if (c == u'[' || c == u']' || (prev == u'-' && edge) || (edge && next == u'-')) out[i] = u' ';
    }
    return out;
}

void t4JSForm::displayFormLine(int line, int column, const QString& text) {
    if (t4JSWindow* w = window()) w->addText(column, line, rewriteFormLine(text));
}

t4JSFormList::~t4JSFormList() {
    clear();
}

t4JSForm* t4JSFormList::find(const QString& name) const {
    for (t4JSForm* form : m_forms)
        if (form->name().compare(name, Qt::CaseInsensitive) == 0) return form;
    return nullptr;
}

void t4JSFormList::clear() {
    // From the front, each form gone from the list before it is deleted (taken off the front one by
    // one, a window of a hundred thousand forms took a minute to go).
    const std::vector<t4JSForm*> forms = std::exchange(m_forms, {});
    for (t4JSForm* form : forms) delete form;
}

// ---- t4JSInputHook ----

namespace {

t4JSWindow* ownerWindow(TObjectHook* owner) {
    auto* hook = qobject_cast<t4JSWindowHook*>(owner);
    return hook ? hook->window() : nullptr;
}

// The checks that come before any field is made, in their order.
int checkedWidgetKind(TObjectHook* owner, MESSAGE_ZR_4GLCREATEEDITALIAS& m) {
    if (!owner) ThrowAssert("..\\remote\\t4jsinput", 18, "INVALID OWNER HANDLE");
    t4JSWindow* w = ownerWindow(owner);
    if (!w || !w->currentForm()) ThrowAssert("..\\remote\\t4jsinput", 19, "INVALID ACTIVE FORM");
    const int type = fourgl::fieldTypeOf(toQString(m.kind));
    if (type == fourgl::KindCombo || type == fourgl::KindButton || type == fourgl::KindLabel)
        ThrowAssert("..\\remote\\t4jsinput", 56, "Input nao implementado.");
    return fourgl::widgetKindOf(type, m.lines);
}

QString trimmedRight(const QString& s) {
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.left(n);
}

} // namespace

t4JSInputHook::t4JSInputHook(uint16_t id, TObjectHook* ownerHook, TTerminalMessageHook* session,
                             MESSAGE_ZR_4GLCREATEEDITALIAS& m)
    : TControlHook(id, ownerHook, session) {
    const int kind = checkedWidgetKind(ownerHook, m);
    t4JSWindow* w = ownerWindow(ownerHook);
    t4JSForm* form = w->currentForm();
    const int type = fourgl::fieldTypeOf(toQString(m.kind));
    int column = lfbounds::cellPosition(m.column);
    if (type == fourgl::KindText || type == fourgl::KindImage || type == fourgl::KindRadio ||
        type == fourgl::KindCheck || type == fourgl::KindFieldButton)
        ++column;
    QString name = form->name();
    name += toQString(m.name);
    m_field = make4GLField(kind, t4JSFieldArgs{form, id, this, name, &m});
    if (!m_field) {
        logMissingKind(kind);
        return;
    }
    m_fieldWidget = m_field->fieldWidget();
    if ((m_countedIn = w->mainWindow())) m_countedIn->countField(1);
    m_field->setUpdatesEnabled(false);
    m_field->setConfig(toQString(m.items));
    m_field->setColumn(column);
    m_field->setLine(m.row);
    m_field->setWidth(m.width);
    m_field->setLines(m.lines);
    m_field->setMaxLength(m.width);
    m_field->setActionKey(toQString(m.key));
    if (t4JSMainWindow* mw = w->mainWindow()) mw->fitWindow(w);
    form->addInput(m_field);
    if (w->isTabbed() && !w->pages().empty()) w->pages().back()->addInput(m_field);
    connect(this, &t4JSInputHook::toFront, w, &t4JSWindow::toFront);
    m_field->setUpdatesEnabled(true);
}

t4JSInputHook::~t4JSInputHook() {
    if (m_countedIn) m_countedIn->countField(-1);
    // The field (and with it its place in the form and the pages) goes with its hook.
    delete m_fieldWidget.data();
}

QWidget* t4JSInputHook::widget() const {
    return m_fieldWidget.data();
}

t4JSWindow* t4JSInputHook::window() const {
    return m_field && m_fieldWidget ? m_field->fieldWindow() : nullptr;
}

void t4JSInputHook::applyColours(t4JSInputAbs* field, int code, bool reverse) {
    if (!field || code == 0) return;
    // Codes 1 to 8 as RGBA; code 2 is brighter in reverse. Another code leaves opaque black.
    static const QColor colours[] = {
        QColor(46, 46, 46, 100), QColor(128, 128, 0, 80), QColor(255, 0, 255, 80), QColor(255, 0, 0, 80),
        QColor(0, 255, 255, 80), QColor(0, 255, 0, 80),   QColor(0, 0, 255, 80),   QColor(0, 0, 0, 80)};
    QColor c(0, 0, 0, 255);
    if (code >= 1 && code <= 8) c = code == 2 && reverse ? QColor(255, 255, 0, 80) : colours[code - 1];
    if (!reverse) {
        field->setForegroundColor(c);
        return;
    }
    QColor text(0, 0, 0, 255);
    if (c == QColor(0, 0, 0, 255))
        field->setBackgroundColor(QColor(46, 46, 46, 100));
    else
        field->setBackgroundColor(c);
    field->setForegroundColor(text);
}

void t4JSInputHook::ExecMessage(TReceiveMessage* message) {
    if (!message || !m_field || !m_fieldWidget || message->objectId != objectId()) {
        TObjectHook::ExecMessage(message);
        return;
    }
    t4JSInputAbs* f = m_field;
    switch (message->code) {
    case MESSAGE_ZR_SENDBMPBUFFER::Code: {
        auto* m = static_cast<MESSAGE_ZR_SENDBMPBUFFER*>(message);
        setImage(toQString(m->imageName), m->bytes.bytes, int(m->bytes.size));
        break;
    }
    case MESSAGE_ZR_4GLINPUT::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLINPUT*>(message);
        f->setValueText(trimmedRight(toQString(m->value)));
        f->setType(char(m->type));
        f->setArrayField(false);
        break;
    }
    case MESSAGE_ZR_4GLDISPLAYTO::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLDISPLAYTO*>(message);
        emit toFront();
        if (t4JSWindow* w = window(); w && w->isTabbed())
            if (t4JSFrame* page = w->pageOf(f->fieldWidget()); page && w->tabWidget()) {
                // The program shows the page: no folder key is pressed.
                const QSignalBlocker quiet(w->tabWidget());
                w->tabWidget()->setCurrentWidget(page);
            }
        f->setType(char(m->type));
        f->setValueText(trimmedRight(toQString(m->value)));
        if (m->hasLength) f->setMaxLength(m->length);
        break;
    }
    case MESSAGE_ZR_4GLATRIBUTE::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLATRIBUTE*>(message);
        applyColours(f, m->color, m->reverse);
        if (m->underline) f->setUnderline();
        if (m->hasLength && m->length > 0) f->setMaxLength(m->length);
        break;
    }
    case MESSAGE_ZR_4GLFORMPERATTR::Code: {
        auto* m = static_cast<MESSAGE_ZR_4GLFORMPERATTR*>(message);
        f->setGreyed(m->greyBackground);
        f->setInInput(!m->noEntry);
        if (m->noEntry) f->setReadOnly(true);
        f->setPassword(m->invisible);
        f->setUpshift(m->upperCase);
        f->setDownshift(m->lowerCase);
        f->setPicture(toQString(m->picture));
        f->setStoredFlag(m->kept);
        f->setComment(toQString(m->comment));
        f->setAutoNext(m->autoNext);
        break;
    }
    case MESSAGE_ZR_4GLWAITSUBMIT::Code:
        onWaitSubmit(message, true);
        break;
    case MESSAGE_ZR_SETTABFOCUS::Code:
        onWaitSubmit(message, false);
        break;
    case MESSAGE_ZR_4GLGETCURSORPOS::Code:
        static_cast<MESSAGE_ZR_4GLGETCURSORPOS*>(message)->position = cursorPosition();
        break;
    default:
        TObjectHook::ExecMessage(message);
        break;
    }
}

void t4JSInputHook::onWaitSubmit(TReceiveMessage* message, bool focus) {
    t4JSInputAbs* f = m_field;
    if (focus) f->beginInput();
    f->prepareInput();
    f->setValueText(f->value());
    t4JSWindow* w = window();
    t4JSMainWindow* mw = w ? w->mainWindow() : nullptr;
    if (w) w->setCurrentField(f);
    if (mw) {
        // The field takes the focus below, after it is marked unchanged: a paste waiting for it
        // then counts as a change.
        mw->waitSubmit(message, false);
        mw->setFocusedID(f->id());
        mw->setLastFocusedField(f);
    }
    f->selectOnEntry();
    if (w && !f->comment().isEmpty()) w->showComment(f->comment());
    if (mw) mw->setValue(f->value());
    if (!f->isArrayField()) f->markUnchanged();
    if (!focus) return;
    QWidget* target = f->widget();
    if (w) w->setFieldFocusWidget(target);
    if (target) {
        target->setEnabled(true);
        target->setFocus(Qt::OtherFocusReason);
    }
    if (mw) mw->setFocusedID(f->id());
}

int t4JSInputHook::cursorPosition() const {
    switch (m_field->kind()) {
    case fourgl::KindText:
        if (auto* edit = qobject_cast<QLineEdit*>(m_field->widget())) return edit->cursorPosition();
        return 0;
    case fourgl::KindMultiLine:
        return m_field->cursorProduct();
    default:
        return 0;
    }
}

void t4JSInputHook::setImage(const QString& name, const uint8_t* data, int size) {
    QPixmap pixmap;
    bool found = false;
    if (fourGLScheme().embedded) {
        QString mdi = name;
        mdi.replace(QRegularExpression(QStringLiteral("\\.bmp"), QRegularExpression::CaseInsensitiveOption),
                    QStringLiteral("_mdi.png"));
        if (TImageRepository* images = imageRepository()) found = images->loadPixmap(&pixmap, mdi);
    }
    if (!found && data && size > 0) pixmap.loadFromData(data, uint(size));
    m_field->setImage(pixmap);
}

void register4GLInputHook() {
    TComponentFactoryHook::registerCreator(ZR_4GLCREATEEDITALIAS,
                                           [](uint16_t id, TObjectHook* parent, TTerminalMessageHook& session,
                                              TReceiveMessage& message) -> TMessageHook* {
                                               auto& m = static_cast<MESSAGE_ZR_4GLCREATEEDITALIAS&>(message);
                                               const int kind = checkedWidgetKind(parent, m);
                                               // A new field within the program's total.
                                               t4JSMainWindow* mw = ownerWindow(parent)->mainWindow();
                                               if (mw && !mw->admits(t4JSMainWindow::Total::Fields, mw->fieldCount()))
                                                   return nullptr;
                                               // A kind whose widget has not arrived builds no hook at all.
                                               if (!has4GLFieldMaker(kind)) {
                                                   logMissingKind(kind);
                                                   return nullptr;
                                               }
                                               return new t4JSInputHook(id, parent, &session, m);
                                           });
}
