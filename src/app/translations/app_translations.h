#pragma once

#include "base/app.h"

#include <QStringList>
#include <QTranslator>

#include <memory>

namespace softdesk {

// The English text is the key. The tables keep every key in the one context
// "softdesk"; a lookup under a class's own context falls back to it, so
// tr("Log in") anywhere finds its translation.
class AppTranslator : public QTranslator {
public:
    static constexpr const char* kContext = "softdesk";
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
};

// The localisation layer: loads the table of the settings' language from
// the application's assets and switches it at run time.
class AppTranslations : public App {
public:
    static const QStringList& supportedLanguages();

    AppTranslations();
    ~AppTranslations() override;

    // Installs the table of `code`; an unsupported code falls back to "en".
    // Widgets hear QEvent::LanguageChange and translate their texts again.
    bool setLanguage(const QString& code);
    QString language() const { return _language; }

    static AppTranslations& instance();

protected:
    QCoro::Task<bool> initialization() override;
    QString serviceName() const override { return "AppTranslations"; }

private:
    std::unique_ptr<AppTranslator> _translator;
    QString _language;
};

AppTranslations& appTranslations();

// Translates a key given at run time (a page title, a message passed in).
QString trKey(const QString& key);

}  // namespace softdesk
