#pragma once
// The client's accessibility factory. The toolkit asks it for the interface of each object, with
// the names of the object's classes from the most derived up; a client widget class name selects
// the client's interface for it. The controls register their interfaces here ("TGet", "TSay",
// "TButton", "TBtnBmp", "TComboBox", "TWindow", "TWorkspaceFolder", "QWorkspace", "TModalDialog",
// "TRmtMenu", "TRadioButtonItem", "TListBox", "QMenu"); the classes that use the toolkit's own
// interfaces are registered from the start ("TPanel", "TCBrowse", "TGetDados", "TBitmap",
// "TCheckBox", "TRadMenu"). A browse keeps the toolkit's item-view interface (whose role is Table),
// so that its rows and cells are not lost.
class QAccessibleInterface;
class QObject;
class QString;
class QWidget;

// Makes the interface of a widget of that class (a new object, which the toolkit takes over), or
// null to leave the widget to the toolkit's own interface.
using AccessibleMaker = QAccessibleInterface* (*)(QWidget* widget, const QString& className);

// Registers (or replaces; null removes) the maker of a class name. Any thread, any time,
// static initialisers included.
void registerAccessible(const QString& className, AccessibleMaker maker);

// The interface for the object under that class name: none for objects that are not widgets and
// for names without a maker (the toolkit's default then applies).
QAccessibleInterface* accessibleFactory(const QString& className, QObject* object);

// Installs accessibleFactory as the toolkit's accessibility factory (once).
void installAccessibleFactory();
