#pragma once
// Client utilities over the widgets and printing.
#include <QtContainerFwd> // QStringList

class QColor;
class QPageSize;
class QString;
class QWidget;
class tStringList;

// The Windows paper code (DMPAPER_*: A4 9, Letter 1, Legal 5, a custom size 256) of the printer's
// default paper; an empty name means the default printer. 0 when there is no such printer or its
// name is longer than 255 characters.
int getPrinterPaperSize(const QString& printerName);
// The Windows paper code of a page size; 0 for an invalid one.
int windowsPaperCode(const QPageSize& size);

// Qt's file copy (an existing target is not replaced); its result.
bool copyFile(const QString& source, const QString& target);

// red * 65536 + green * 256 + blue.
int colorToRgb(const QColor& color);

// True when the class of the widget's style is "QWindowsStyle" or "QWindowsXPStyle" (for the
// program's stand-in styles: the class they stand for, their class information "StyleClass").
bool isWindowsStyle(const QWidget* widget);
// The class the widget's style is, or stands for ("QPlastiqueStyle", ...).
const char* styleClassName(const QWidget* widget);
// True when a style sheet applies to the widget (the application's or its own): the controls'
// own painting stands back then.
bool hasStyleSheet(const QWidget* widget);

// Names every child of the widget (index i among its children) prefix + "_child_i", and gives
// child widgets that text as accessible name too; the children of a child widget are named with
// the prefix prefix + "_child_%1", in which every %1 stands for the grandchild's own index.
void nameChildWidgets(const QString& prefix, QWidget* widget);

// An empty list leaves the target as it is; otherwise the target is cleared and gets every item
// as 8-bit text of the thread's code page, in order.
void qStringListToTStringList(const QStringList& list, tStringList& target);
