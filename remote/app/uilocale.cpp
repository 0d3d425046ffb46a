#include "remote/app/uilocale.h"

#include <QCalendarWidget>

QLocale interfaceLocale(platform::UiLanguage language) {
    switch (language) {
    case platform::UiLanguage::English: return QLocale(QLocale::English, QLocale::UnitedStates);
    case platform::UiLanguage::Spanish: return QLocale(QLocale::Spanish, QLocale::Spain);
    case platform::UiLanguage::Cyrillic: return QLocale(QLocale::Russian, QLocale::Russia);
    case platform::UiLanguage::Portuguese: break;
    }
    return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

QLocale interfaceLocale() { return interfaceLocale(platform::uiLanguage()); }

void applyInterfaceLanguage(QCalendarWidget* calendar, platform::UiLanguage language) {
    if (!calendar) return;
    calendar->setLocale(interfaceLocale(language));
    calendar->setFirstDayOfWeek(language == platform::UiLanguage::Cyrillic ? Qt::Monday : Qt::Sunday);
}

void applyInterfaceLanguage(QCalendarWidget* calendar) { applyInterfaceLanguage(calendar, platform::uiLanguage()); }
