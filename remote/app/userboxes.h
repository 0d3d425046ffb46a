#pragma once
// The client's own message boxes at start-up: the critical error dialog, the information boxes of
// the command line and the broker messages. Tests replace the box shower to record the boxes
// instead of waiting for a user.
#include <functional>

class QString;
class QWidget;

// Options: an information box whose first line heads it and whose every further line is an option
// and its text ("-P  = Programa inicial"), shown side by side in two columns.
enum class TBoxKind { Critical, Information, Options };

// Button kinds: 1 "&Ok", 2 "&Cancelar", 3 "&Sim", 4 "&Não", 5 "&Tentar novamente"; 0 none.
// The shower answers the kind of the button pressed, -1 when the box was closed otherwise.
using TBoxShower = std::function<int(TBoxKind kind, QWidget* parent, const QString& title, const QString& text,
                                     int button1, int button2)>;

// The box of the client: the windows library installs its message box here (until then, and in
// programs without it, the toolkit's modal box shows).
void setDefaultBoxShower(TBoxShower shower);
// Replaces the shower for a while (tests record the boxes); an empty one restores the default.
void setBoxShower(TBoxShower shower);

// The modal critical dialog over the parent (the active modal widget when none is given, else the
// main window). Its
// title is criticalDialogTitle(); the box is noted in the client log as
// "Critical Dialog - [title] text" first.
int showCriticalDialog(QWidget* parent, const QString& text, int button1 = 1, int button2 = 0);

// While a box is on screen its shower may offer a way to change its text (the windows library's box
// does, and the toolkit's); the failures that come while an error box is up are counted in it so.
using TBoxTextChanger = std::function<void(const QString& text)>;
// Installs the changer of the box now shown; answers the one it replaces (a box shown inside another
// puts it back when it closes).
TBoxTextChanger setShownBoxTextChanger(TBoxTextChanger changer);
// Changes the text of the box on screen; false when no box offers it.
bool changeShownBoxText(const QString& text);

// The product name as the brand gives it ("KORVA | Lumenfront" for this program's own name), then
// " " (brand with the bar) or " - ", "build " and the version.
QString criticalDialogTitle();

// A modal information box without parent.
void showInformationBox(const QString& title, const QString& text);
// A modal information box of options (TBoxKind::Options) without parent.
void showOptionsBox(const QString& title, const QString& text);
// A modal critical box without parent and without the client log's note (the start refused
// before there is a log).
void showCriticalBox(const QString& title, const QString& text);
