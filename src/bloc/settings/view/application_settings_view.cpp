/*
 * Builds the application settings page and ties its two controls to the page's own bloc. A user's
 * change becomes an event, the bloc publishes a new state, and onState writes that state back into
 * the controls, so they follow the bloc rather than each other. A language choice takes one more
 * step: after the bloc's event, the shell's core bloc is asked to apply the stored settings.
 */
#include "bloc/settings/view/application_settings_view.h"

#include "base/app_logs.h"
#include "base/task_helper.h"
#include "bloc/core/core_bloc.h"
#include "bloc/settings/application_settings_bloc.h"
#include "bloc/settings/view/settings_widget.h"
#include "ui/elements/tr_label.h"

#include <QVBoxLayout>

namespace softdesk {

SettingsPageRoute ApplicationSettingsView::route(CorePageContext shell,
                                                 ReturnButtonHandler returnButtonHandler) {
    // The page is built when the returned function is called, not here, so both arguments are
    // captured by copy.
    return {QString::fromUtf8(kRouteName),
            [shell, returnButtonHandler] { return new ApplicationSettingsView(shell, returnButtonHandler); }};
}

ApplicationSettingsView::ApplicationSettingsView(CorePageContext shell,
                                                 ReturnButtonHandler returnButtonHandler, QWidget* parent)
    : QWidget(parent), _shell(shell), _bloc(std::make_unique<ApplicationSettingsBloc>(shell.settings)) {
    setObjectName(QString::fromUtf8(kRouteName));

    // The sections start without a parent and are handed to the SettingsPage below, which is
    // placed in this widget's layout.
    auto* window = new QWidget;
    window->setObjectName(QStringLiteral("ApplicationSettingsWindowSection"));
    auto* windowColumn = new QVBoxLayout(window);
    windowColumn->setContentsMargins(0, 0, 0, 0);
    windowColumn->addWidget(
        settingsSectionTitle(QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Application window settings"))));
    // QT_TRANSLATE_NOOP marks the text for translation but leaves the source text in place, so the
    // row receives the untranslated key.
    _alwaysOnTop = new SettingsCheckRow(QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Always on top")));
    _alwaysOnTop->setObjectName(QStringLiteral("ApplicationSettingsAlwaysOnTop"));
    windowColumn->addWidget(_alwaysOnTop);
    connect(_alwaysOnTop, &SettingsCheckRow::changedByUser, this,
            [this](bool value) { _bloc->add(ApplicationSettingsUpdateAlwaysOnTopEvent{value}); });

    auto* language = new QWidget;
    language->setObjectName(QStringLiteral("ApplicationSettingsLanguageSection"));
    auto* languageColumn = new QVBoxLayout(language);
    languageColumn->setContentsMargins(0, 0, 0, 0);
    languageColumn->addWidget(settingsSubtitle(QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Language"))));
    QList<SettingsChoiceBox::Choice> choices;
    // The code is the value that `chosen` reports and that setValue looks for; the name is passed
    // beside it.
    for (const Language& l : applicationLanguages())
        choices.push_back({l.code, l.name, true});
    _language = new SettingsChoiceBox(choices);
    _language->setObjectName(QStringLiteral("ApplicationSettingsLanguage"));
    languageColumn->addWidget(_language, 0, Qt::AlignLeft);
    connect(_language, &SettingsChoiceBox::chosen, this,
            [this](const QString& code) { chooseLanguage(code); });

    _page = new SettingsPage({window, language}, std::move(returnButtonHandler),
                             QStringLiteral(QT_TRANSLATE_NOOP("softdesk", "Application settings")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_page);

    connect(_bloc.get(), &BlocBase::stateChanged, this, [this] { onState(); });
    // stateChanged reports later changes, so the controls are filled once by hand from the first
    // state.
    onState();
}

ApplicationSettingsView::~ApplicationSettingsView() {
    log.d("ApplicationSettingsView:destructor");
    // A destructor cannot wait, so closing is started as a task; the check avoids closing a bloc
    // that is already closed.
    if (_bloc && !_bloc->isClosed())
        startTask(_bloc->close(), QStringLiteral("ApplicationSettingsView:destructor"));
}

void ApplicationSettingsView::onState() {
    const ApplicationSettingsState& s = _bloc->state();
    _alwaysOnTop->setValue(s.alwaysOnTop);
    // A code the list does not know shows no entry.
    _language->setValue(s.lang);
}

void ApplicationSettingsView::chooseLanguage(const QString& code) {
    log.d("ApplicationSettingsView:chooseLanguage " + code);
    // Stored before the shell reads the record back: the language handler
    // writes without a waiting point, and events run in the order added.
    _bloc->add(ApplicationSettingsUpdateLangEvent{code});
    // The shell may have no core bloc, or one that is already closed. The language is then still
    // stored, but nothing is asked to apply it from here.
    if (_shell.core && !_shell.core->isClosed()) _shell.core->add(ApplyAppSettingsEvent{});
}

}  // namespace softdesk
