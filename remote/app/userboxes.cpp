#include "remote/app/userboxes.h"

#include "lib_base/appseam.h"
#include "lib_base/buildinfo.h"
#include "remote/app/tapplication.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

namespace {

TBoxShower& shower() {
    static TBoxShower s;
    return s;
}

TBoxShower& defaultShower() {
    static TBoxShower s;
    return s;
}

TBoxTextChanger& textChanger() {
    static TBoxTextChanger c;
    return c;
}

const char* buttonCaption(int kind) {
    switch (kind) {
    case 1: return "&Ok";
    case 2: return "&Cancelar";
    case 3: return "&Sim";
    case 4: return "&Não";
    case 5: return "&Tentar novamente";
    default: return nullptr;
    }
}

int toolkitBox(TBoxKind kind, QWidget* parent, const QString& title, const QString& text, int button1, int button2) {
    QMessageBox box(kind == TBoxKind::Critical ? QMessageBox::Critical : QMessageBox::Information, title, text,
                    QMessageBox::NoButton, parent);
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    if (const char* c = buttonCaption(button1)) first = box.addButton(trText(c), QMessageBox::AcceptRole);
    if (const char* c = buttonCaption(button2)) second = box.addButton(trText(c), QMessageBox::RejectRole);
    if (!first && !second) first = box.addButton(QMessageBox::Ok);
    if (first) box.setDefaultButton(first);
    TBoxTextChanger outer = setShownBoxTextChanger([&box](const QString& changed) { box.setText(changed); });
    box.exec();
    setShownBoxTextChanger(std::move(outer));
    if (box.clickedButton() && box.clickedButton() == first) return button1 ? button1 : 1;
    if (box.clickedButton() && box.clickedButton() == second) return button2;
    return -1;
}

int show(TBoxKind kind, QWidget* parent, const QString& title, const QString& text, int button1, int button2) {
    if (shower()) return shower()(kind, parent, title, text, button1, button2);
    if (defaultShower()) return defaultShower()(kind, parent, title, text, button1, button2);
    return toolkitBox(kind, parent, title, text, button1, button2);
}

} // namespace

void setBoxShower(TBoxShower s) { shower() = std::move(s); }

void setDefaultBoxShower(TBoxShower s) { defaultShower() = std::move(s); }

TBoxTextChanger setShownBoxTextChanger(TBoxTextChanger changer) {
    TBoxTextChanger previous = std::move(textChanger());
    textChanger() = std::move(changer);
    return previous;
}

bool changeShownBoxText(const QString& text) {
    if (!textChanger()) return false;
    // A copy: the changer may be replaced while it runs.
    TBoxTextChanger changer = textChanger();
    changer(text);
    return true;
}

QString criticalDialogTitle() {
    TApplicationSeam* app = appSeam();
    const bool bar = app && (app->brandFlags() & appflags::BrandKorvaBar);
    return QString::fromUtf8(brandTitle("@BUILD Lumenfront").c_str()) +
           (bar ? QStringLiteral(" ") : QStringLiteral(" - ")) + QStringLiteral("build ") +
           QLatin1String(buildVersion());
}

int showCriticalDialog(QWidget* parent, const QString& text, int button1, int button2) {
    if (!parent) parent = QApplication::activeModalWidget();
    if (!parent)
        if (TApplication* app = application()) parent = app->mainWindow();
    const QString title = criticalDialogTitle();
    const QString line = QStringLiteral("Critical Dialog - [%1] %2\n").arg(title, text);
    writeLocalLog(line.toUtf8().constData(), true);
    return show(TBoxKind::Critical, parent, title, text, button1, button2);
}

void showInformationBox(const QString& title, const QString& text) {
    show(TBoxKind::Information, nullptr, title, text, 1, 0);
}

void showOptionsBox(const QString& title, const QString& text) { show(TBoxKind::Options, nullptr, title, text, 1, 0); }

void showCriticalBox(const QString& title, const QString& text) { show(TBoxKind::Critical, nullptr, title, text, 1, 0); }
