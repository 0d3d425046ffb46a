#include "remote/utils/guiutils.h"

#include "lib_base/qtext.h"
#include "lib_base/stringlist.h"
#include "lib_base/stringz.h"
#include "platform/printers.h"

#include <QApplication>
#include <QColor>
#include <QMetaClassInfo>
#include <QFile>
#include <QPageSize>
#include <QStringList>
#include <QStyle>
#include <QWidget>

#include <cstring>

int windowsPaperCode(const QPageSize& size) {
    return size.isValid() ? size.windowsId() : 0;
}

int getPrinterPaperSize(const QString& printerName) {
    if (printerName.size() > 255) return 0;
    const platform::PaperSize paper = platform::defaultPaper(printerName.toStdString());
    if (!paper.valid) return 0;
    const auto id = static_cast<QPageSize::PageSizeId>(paper.pageSizeId);
    return windowsPaperCode(id == QPageSize::Custom
                                ? QPageSize(QSizeF(paper.widthPoints, paper.heightPoints), QPageSize::Point)
                                : QPageSize(id));
}

bool copyFile(const QString& source, const QString& target) { return QFile::copy(source, target); }

int colorToRgb(const QColor& color) { return color.red() * 65536 + color.green() * 256 + color.blue(); }

const char* styleClassName(const QWidget* widget) {
    if (!widget) return "";
    // The program's stand-ins for the styles Qt 6 dropped name the class they stand for.
    const QMetaObject* meta = widget->style()->metaObject();
    const int info = meta->indexOfClassInfo("StyleClass");
    return info >= 0 ? meta->classInfo(info).value() : meta->className();
}

bool isWindowsStyle(const QWidget* widget) {
    if (!widget) return false;
    const char* name = styleClassName(widget);
    return std::strcmp(name, "QWindowsStyle") == 0 || std::strcmp(name, "QWindowsXPStyle") == 0;
}

bool hasStyleSheet(const QWidget* widget) {
    return !qApp->styleSheet().isEmpty() || (widget && !widget->styleSheet().isEmpty());
}

void nameChildWidgets(const QString& prefix, QWidget* widget) {
    if (!widget) return;
    const QString pattern = prefix + QStringLiteral("_child_%1");
    const QObjectList children = widget->children();
    for (qsizetype i = 0; i < children.size(); ++i) {
        QObject* child = children.at(i);
        if (!child) continue;
        const QString name = pattern.arg(i);
        child->setObjectName(name);
        if (child->isWidgetType()) {
            QWidget* w = static_cast<QWidget*>(child);
            w->setAccessibleName(name);
            nameChildWidgets(pattern, w);
        }
    }
}

void qStringListToTStringList(const QStringList& list, tStringList& target) {
    if (list.isEmpty()) return;
    target.Clear();
    for (const QString& item : list) target.Add(fromQString(item));
}
