#include "remote/controls/sbutton.h"

#include "remote/app/tapplication.h"
#include "remote/hooks/componentfactory.h"
#include "remote/hooks/ensurevisible.h"
#include "remote/messages/all_messages.h"
#include "remote/utils/accessible.h"
#include "remote/utils/guiutils.h"
#include "remote/windows/helpdialogs.h"
#include "remote/session/terminal_hook.h"

#include <QApplication>
#include <QFontInfo>

namespace {

const SButton::TypeEntry kTypes[] = {
    {1, "Ok", nullptr, "S4WB018N"},
    {2, "Cancelar", nullptr, "S4WB019N"},
    {3, "Excluir", nullptr, "S4WB021N"},
    {4, "Incluir", nullptr, "S4WB020N"},
    {5, "Parâmetros", nullptr, "S4WB022N"},
    {6, "Imprimir", nullptr, "S4WB050N"},
    {7, "Suspender impressão", "Susp.Impr.", "S4WB051N"},
    {8, "Cancela impressão", "Canc.Impr.", "S4WB052N"},
    {9, "Ordem", nullptr, "S4WB053N"},
    {10, "Prioridade", nullptr, "S4WB054N"},
    {11, "Editar", nullptr, "S4WB055N"},
    {12, "Ouvir", nullptr, "S4WB056N"},
    {13, "Salvar", nullptr, "S4WB057N"},
    {14, "Abrir", nullptr, "S4WB058N"},
    {15, "Visualizar", nullptr, "S4WB059N"},
    {16, "Condição negociada", "Cond.Neg.", "S4WB060N"},
    {17, "Filtrar", nullptr, "S4WB061N"},
    {18, "Financiamento", "Financ.", "S4WB062N"},
    {19, "Avançar", nullptr, "AVANCAR"},
    {20, "Voltar", nullptr, "VOLTAR"},
    {21, "Avançar", nullptr, "AVANCAR2"},
    {22, "Voltar", nullptr, "VOLTAR2"},
    {23, "Gráfico", nullptr, "GRAFICO1"},
};

bool flatTheme() { return currentThemeId() == 1; }

}  // namespace

const SButton::TypeEntry* SButton::typeEntry(int type) {
    for (const TypeEntry& e : kTypes)
        if (e.type == type) return &e;
    return nullptr;
}

SButton::SButton(QWidget* parent) : TButton(parent) {}

SButton::~SButton() { setToolTip(QString()); }

QString SButton::typeName() const { return QStringLiteral("SBUTTON_TYPE_%1").arg(m_type); }

bool SButton::imageOnly() const { return !flatTheme() && isWindowsStyle(this); }

void SButton::setType(int type, const QString& caption) {
    if (type == m_type) return;
    m_type = type;
    if (type == 5 && !isWindowsStyle(this)) {
        QFont f = font();
        f.setPixelSize(QFontInfo(f).pixelSize() - 2);
        setFont(f);
    }
    const TypeEntry* entry = typeEntry(type);
    if (!entry) return;
    const QString text = caption.isNull() ? QString::fromUtf8(entry->caption) : caption;
    const QString shortText = entry->shortCaption ? QString::fromUtf8(entry->shortCaption) : text;
    const QString image = QString::fromLatin1(entry->image);
    QString tip = text;
    tip.remove(QLatin1Char('&'));
    setToolTip(tip);
    if (imageOnly() && qApp->styleSheet().isEmpty() && styleSheet().isEmpty()) {
        setTypeImage(image, false, true);
        return;
    }
    QPushButton::setText(shortText);
    setTypeImage(image, true, true);
}

void SButton::setTypeImage(const QString& name, bool forced, bool themeVariant) {
    if (!forced && !imageOnly()) return;
    setImage(name, themeVariant);
    // An image that cannot be found keeps the button's size rather than shrinking it to nothing.
    const QSize size = pixmapSize();
    if (!size.isEmpty()) setFixedSize(size);
}

void SButton::setText(const QString& text) {
    if (imageOnly()) return;
    QPushButton::setText(text);
}

// ---- TAcessibleButton ----

TAcessibleButton::TAcessibleButton(QWidget* button) : QAccessibleWidget(button, QAccessible::Button) {}

QRect TAcessibleButton::rect() const {
    TScrollBoxEnsureVisibleEvent event(widget());
    QCoreApplication::sendEvent(widget(), &event);
    return QAccessibleWidget::rect();
}

QString TAcessibleButton::text(QAccessible::Text t) const {
    if (t != QAccessible::Name) return QAccessibleWidget::text(t);
    auto* button = qobject_cast<TButton*>(widget());
    if (!button) return QAccessibleWidget::text(t);
    if (button->isTypedButton())
        if (auto* typed = qobject_cast<SButton*>(button)) return typed->typeName();
    return button->objectName();
}

// ---- TSButtonHook ----

TSButtonHook::TSButtonHook(uint16_t id, TObjectHook* window, TTerminalMessageHook* session)
    : TButtonHook(id, window, session) {}

SButton* TSButtonHook::standardButton() const { return qobject_cast<SButton*>(m_widget.data()); }

QWidget* TSButtonHook::createWidget() { return new SButton(containerWidget()); }

void TSButtonHook::ExecMessage(TReceiveMessage* message) {
    if (message->code == MESSAGE_ZR_SETBTNTYPE::Code) {
        if (SButton* b = standardButton()) b->setType(static_cast<MESSAGE_ZR_SETBTNTYPE*>(message)->btnType);
        return;
    }
    TButtonHook::ExecMessage(message);
}

void TSButtonHook::setBounds(int x, int y, int width, int height, bool flag) {
    // The flat theme draws a border of its own around the button.
    if (flatTheme()) width -= 2;
    TButtonHook::setBounds(x, y, width, height, flag);
}

void TSButtonHook::setBitmap(const QString& name) {
    if (SButton* b = standardButton()) b->setTypeImage(name, false, false);
}

void registerStandardButtonHooks() {
    TComponentFactoryHook::registerCreator(MESSAGE_ZR_CREATEBUTTON::Code, hookCreator<TSButtonHook>());
    registerAccessible(QStringLiteral("TButton"),
                       [](QWidget* w, const QString&) -> QAccessibleInterface* { return new TAcessibleButton(w); });
    // The client's own dialogs (the help dialog's close button) use the typed buttons too.
    setStandardButtonMaker([](int type, QWidget* parent) -> QAbstractButton* {
        auto* button = new SButton(parent);
        button->setType(type);
        return button;
    });
}
