#pragma once
// tVariant to QVariant and back, at the widget boundary. Texts use the thread's code page; dates use
// the date base of the program-language value (2: day 0 is 31 December 1899).
#include <QVariant>

class tVariant;

// 'C' a string, 'L' a bool, 'D' a QDate, 'N' a double; other types leave target unchanged.
void tVariantToQVariant(const tVariant& variant, QVariant& target);
// bool 'L', integers and doubles 'N', strings 'C', QDate 'D'; other types leave variant unchanged.
void qVariantToTVariant(const QVariant& value, tVariant& variant);
