#include "lib_base/qvariantconv.h"

#include <QDate>

#include "lib_base/appseam.h"
#include "lib_base/datefunc.h"
#include "lib_base/qtext.h"
#include "lib_base/stringz.h"
#include "lib_base/variant.h"

void tVariantToQVariant(const tVariant& variant, QVariant& target) {
    switch (variant.Type()) {
    case 'C': target = toQString(variant.String()); break;
    case 'L': target = QVariant(variant.Logical()); break;
    case 'D': {
        int y = 0, m = 0, d = 0;
        decodeDate(variant.Double(), y, m, d, programLanguage() == 2);
        target = QDate(y, m, d);
        break;
    }
    case 'N': target = QVariant(variant.Double()); break;
    default: break;
    }
}

void qVariantToTVariant(const QVariant& value, tVariant& variant) {
    switch (value.typeId()) {
    case QMetaType::Bool: variant.SetLogical(value.toBool()); break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: variant.SetNumber(value.toDouble()); break;
    case QMetaType::QString: variant.SetString(fromQString(value.toString())); break;
    case QMetaType::QDate: {
        const QDate date = value.toDate();
        variant.SetDate(encodeDate(date.year(), date.month(), date.day(), 0, programLanguage() == 2));
        break;
    }
    default: break;
    }
}
