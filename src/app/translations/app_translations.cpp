/*
 * Keeps one translator installed in the application and replaces it when setLanguage() succeeds,
 * starting with "en". trKey() asks Qt, which calls the installed AppTranslator.
 */
#include "app/translations/app_translations.h"

#include "base/app_logs.h"

#include <QCoreApplication>

namespace softdesk {

QString AppTranslator::translate(const char* context, const char* sourceText, const char* disambiguation,
                                 int n) const {
    QString found = QTranslator::translate(context, sourceText, disambiguation, n);
    // Skips the second lookup when the first already used the shared context. If both find
    // nothing, Qt falls back to the source text.
    if (found.isEmpty() && qstrcmp(context, kContext) != 0)
        found = QTranslator::translate(kContext, sourceText, disambiguation, n);
    return found;
}

const QStringList& AppTranslations::supportedLanguages() {
    static const QStringList languages{"en", "ru", "uk", "bg", "pl"};
    return languages;
}

AppTranslations::AppTranslations() = default;
AppTranslations::~AppTranslations() = default;

AppTranslations& AppTranslations::instance() {
    static AppTranslations service;
    return service;
}

AppTranslations& appTranslations() { return AppTranslations::instance(); }

QCoro::Task<bool> AppTranslations::initialization() {
    log.d("AppTranslations:initialization");
    co_return setLanguage("en");
}

bool AppTranslations::setLanguage(const QString& code) {
    log.d("AppTranslations:setLanguage " + code);
    const QString lang = supportedLanguages().contains(code) ? code : QString("en");
    // Loaded into a new object first, so a failed load leaves the current language in place.
    auto translator = std::make_unique<AppTranslator>();
    if (!translator->load(":/assets/translations/softdesk_" + lang + ".qm")) {
        log.w("AppTranslations:setLanguage no table for " + lang);
        return false;
    }
    // Taken out of the application before the assignment below deletes it.
    if (_translator) QCoreApplication::removeTranslator(_translator.get());
    _translator = std::move(translator);
    QCoreApplication::installTranslator(_translator.get());
    // Holds the language really loaded: after setLanguage("de") it is "en".
    _language = lang;
    return true;
}

QString trKey(const QString& key) {
    // The temporary UTF-8 bytes live until the call returns, so the pointer stays valid.
    return QCoreApplication::translate(AppTranslator::kContext, key.toUtf8().constData());
}

}  // namespace softdesk
