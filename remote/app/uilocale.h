#pragma once
// The locale of the interface language: the day and month names the toolkit's calendars draw
// follow the program's one language rule (platform/locale.h), like every text of ours.
#include "platform/locale.h"

#include <QLocale>

class QCalendarWidget;

QLocale interfaceLocale(platform::UiLanguage language);
// The program's language as it stands.
QLocale interfaceLocale();
// The calendar's day and month names in that language (Cyrillic weeks begin on Monday).
void applyInterfaceLanguage(QCalendarWidget* calendar, platform::UiLanguage language);
void applyInterfaceLanguage(QCalendarWidget* calendar);
