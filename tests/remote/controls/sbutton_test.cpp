// The standard button: every type's caption, short caption, tool tip and image under a Windows
// style and under the "FLAT" theme, the type kept when sent again, the flat theme's narrower
// bounds and the typed buttons' accessible name.
#include "controlstest.h"

#include "remote/app/imagerepository.h"
#include "remote/app/styles.h"
#include "remote/controls/sbutton.h"
#include "remote/messages/all_messages.h"
#include "remote/utils/accessible.h"
#include "remote/utils/guiutils.h"
#include "remote/windows/helpdialogs.h"

#include <QAccessible>
#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

struct TypeRow {
    int type;
    const char* toolTip;  // UTF-8; empty for a type without look
    const char* shortCaption;
    const char* image;    // empty: none
};

const TypeRow kRows[] = {
    {0, "", "", ""},
    {1, "Ok", "Ok", "S4WB018N"},
    {2, "Cancelar", "Cancelar", "S4WB019N"},
    {3, "Excluir", "Excluir", "S4WB021N"},
    {4, "Incluir", "Incluir", "S4WB020N"},
    {5, "Parâmetros", "Parâmetros", "S4WB022N"},
    {6, "Imprimir", "Imprimir", "S4WB050N"},
    {7, "Suspender impressão", "Susp.Impr.", "S4WB051N"},
    {8, "Cancela impressão", "Canc.Impr.", "S4WB052N"},
    {9, "Ordem", "Ordem", "S4WB053N"},
    {10, "Prioridade", "Prioridade", "S4WB054N"},
    {11, "Editar", "Editar", "S4WB055N"},
    {12, "Ouvir", "Ouvir", "S4WB056N"},
    {13, "Salvar", "Salvar", "S4WB057N"},
    {14, "Abrir", "Abrir", "S4WB058N"},
    {15, "Visualizar", "Visualizar", "S4WB059N"},
    {16, "Condição negociada", "Cond.Neg.", "S4WB060N"},
    {17, "Filtrar", "Filtrar", "S4WB061N"},
    {18, "Financiamento", "Financ.", "S4WB062N"},
    {19, "Avançar", "Avançar", "AVANCAR"},
    {20, "Voltar", "Voltar", "VOLTAR"},
    {21, "Avançar", "Avançar", "AVANCAR2"},
    {22, "Voltar", "Voltar", "VOLTAR2"},
    {23, "Gráfico", "Gráfico", "GRAFICO1"},
    {24, "", "", ""},
    {99, "", "", ""},
    {-3, "", "", ""},
};

QImage repositoryImage(const char* name) {
    QPixmap p;
    if (!imageRepository() || !imageRepository()->loadPixmap(&p, QString::fromLatin1(name))) return {};
    return p.toImage();
}

struct StandardButton : ::testing::Test {
    TApplication& app = testApp();
    std::unique_ptr<QStyle> windows{new TWindowsBaseStyle()};
    std::unique_ptr<QStyle> other{new TPlastiqueStyle()};
    QWidget form;
    void TearDown() override { app.setTheme("WINDOWS"); }
    SButton* make(bool flat, QStyle* style) {
        app.setTheme(flat ? "FLAT" : "WINDOWS");
        auto* b = new SButton(&form);
        b->setStyle(style);
        return b;
    }
};

TEST_F(StandardButton, EveryTypeUnderTheWindowsStyleAndTheFlatTheme) {
    for (bool flat : {false, true}) {
        for (const TypeRow& row : kRows) {
            SCOPED_TRACE(std::string(flat ? "FLAT " : "Windows ") + std::to_string(row.type));
            SButton* b = make(flat, windows.get());
            ASSERT_TRUE(isWindowsStyle(b));
            const QSize before = b->size();
            b->setType(row.type);
            EXPECT_EQ(b->type(), row.type);
            EXPECT_EQ(b->typeName(), QStringLiteral("SBUTTON_TYPE_%1").arg(row.type));
            EXPECT_EQ(b->toolTip(), QString::fromUtf8(row.toolTip));
            // the Windows style shows the face alone, the flat theme the short caption beside it
            EXPECT_EQ(b->text(), flat ? QString::fromUtf8(row.shortCaption) : QString());
            if (*row.image) {
                ASSERT_NE(b->image(), nullptr);
                const QImage expected = repositoryImage(row.image);
                ASSERT_FALSE(expected.isNull());
                EXPECT_EQ(b->image()->toImage(), expected);
                EXPECT_EQ(b->minimumSize(), expected.size());
                EXPECT_EQ(b->maximumSize(), expected.size());
            } else {
                EXPECT_EQ(b->pixmapSize(), QSize(0, 0));
                EXPECT_EQ(b->size(), before);
            }
            delete b;
        }
    }
}

TEST_F(StandardButton, CaptionsOutsideTheImageOnlyLook) {
    // a caption of the caller: its tool tip loses the ampersands
    SButton* b = make(false, windows.get());
    b->setType(13, QStringLiteral("&Salvar"));
    EXPECT_EQ(b->toolTip(), QStringLiteral("Salvar"));
    EXPECT_EQ(b->text(), QString());
    b->setText(QStringLiteral("Outro"));  // ignored while only the image shows
    EXPECT_EQ(b->text(), QString());

    // another style: the text and the image, whatever the theme
    SButton* plain = make(false, other.get());
    ASSERT_FALSE(isWindowsStyle(plain));
    plain->setType(7);
    EXPECT_EQ(plain->text(), QStringLiteral("Susp.Impr."));
    EXPECT_EQ(plain->pixmapSize(), repositoryImage("S4WB051N").size());
    plain->setText(QStringLiteral("Outro"));
    EXPECT_EQ(plain->text(), QStringLiteral("Outro"));

    // a style sheet of its own: the text too
    SButton* styled = make(false, windows.get());
    styled->setStyleSheet(QStringLiteral("QPushButton { color: navy; }"));
    styled->setType(1);
    EXPECT_EQ(styled->text(), QStringLiteral("Ok"));

    // type 5 outside the Windows styles: a font 2 pixels smaller
    SButton* parameters = make(false, other.get());
    const int pixels = QFontInfo(parameters->font()).pixelSize();
    parameters->setType(5);
    EXPECT_EQ(QFontInfo(parameters->font()).pixelSize(), pixels - 2);
}

TEST_F(StandardButton, SameTypeAgainChangesNothing) {
    HookUnderTest<TSButtonHook> hook;
    auto* b = static_cast<SButton*>(hook.build(&form));
    b->setStyle(windows.get());
    MESSAGE_ZR_SETBTNTYPE m(7);
    m.btnType = 2;
    hook.ExecMessage(&m);
    EXPECT_EQ(b->toolTip(), QStringLiteral("Cancelar"));
    b->setToolTip(QStringLiteral("mudado"));
    b->setFixedSize(80, 30);
    hook.ExecMessage(&m);
    EXPECT_EQ(b->toolTip(), QStringLiteral("mudado"));
    EXPECT_EQ(b->size(), QSize(80, 30));
    m.btnType = 1;
    hook.ExecMessage(&m);
    EXPECT_EQ(b->toolTip(), QStringLiteral("Ok"));
}

TEST_F(StandardButton, FlatThemeNarrowsTheBounds) {
    for (bool flat : {false, true}) {
        app.setTheme(flat ? "FLAT" : "WINDOWS");
        HookUnderTest<TSButtonHook> hook;
        QWidget* b = hook.build(&form);
        hook.setBounds(10, 20, 100, 30, false);
        EXPECT_EQ(b->geometry(), QRect(10, 20, flat ? 98 : 100, 30)) << flat;
    }
}

TEST_F(StandardButton, ServerImageOnlyUnderTheWindowsStyle) {
    for (bool flat : {false, true}) {
        app.setTheme(flat ? "FLAT" : "WINDOWS");
        HookUnderTest<TSButtonHook> hook;
        auto* b = static_cast<SButton*>(hook.build(&form));
        b->setStyle(windows.get());
        hook.setBitmap(QStringLiteral("S4WB057N"));
        EXPECT_EQ(b->pixmapSize(), flat ? QSize(0, 0) : repositoryImage("S4WB057N").size()) << flat;
    }
}

TEST_F(StandardButton, AccessibleNameOfTypedButtons) {
    installAccessibleFactory();
    registerStandardButtonHooks();
    SButton* typed = make(false, windows.get());
    typed->setType(99);
    auto* plain = new TButton(&form);
    plain->setObjectName(QStringLiteral("BTN_GRAVAR"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(typed);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("SBUTTON_TYPE_99"));
    QAccessibleInterface* p = QAccessible::queryAccessibleInterface(plain);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->text(QAccessible::Name), QStringLiteral("BTN_GRAVAR"));
}

TEST_F(StandardButton, HelpDialogClosesWithATypeOneStandardButton) {
    registerStandardButtonHooks();
    app.setTheme("WINDOWS");
    THelpDialog dialog(&form);
    auto* close = qobject_cast<SButton*>(dialog.closeButton());
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->type(), 1);
    EXPECT_EQ(close->toolTip(), QStringLiteral("Ok"));
    EXPECT_TRUE(close->isDefault());
}

}  // namespace
