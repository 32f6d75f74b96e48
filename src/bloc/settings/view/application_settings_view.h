#pragma once

// The application settings page: always on top and the display language.
// It makes its own ApplicationSettingsBloc; a language choice also asks
// the shell to apply the stored application settings again.

#include "bloc/core/view/core_page_context.h"
#include "bloc/settings/view/settings_page.h"

#include <memory>

namespace softdesk {

class ApplicationSettingsBloc;
class SettingsCheckRow;
class SettingsChoiceBox;

class ApplicationSettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kRouteName = "ApplicationSettingsView";
    static SettingsPageRoute route(CorePageContext shell, ReturnButtonHandler returnButtonHandler);

    ApplicationSettingsView(CorePageContext shell, ReturnButtonHandler returnButtonHandler,
                            QWidget* parent = nullptr);
    ~ApplicationSettingsView() override;

    ApplicationSettingsBloc* bloc() const { return _bloc.get(); }
    SettingsPage* page() const { return _page; }
    SettingsCheckRow* alwaysOnTop() const { return _alwaysOnTop; }
    SettingsChoiceBox* language() const { return _language; }

private:
    void onState();
    void chooseLanguage(const QString& code);

    CorePageContext _shell;
    std::unique_ptr<ApplicationSettingsBloc> _bloc;
    SettingsPage* _page = nullptr;
    SettingsCheckRow* _alwaysOnTop = nullptr;
    SettingsChoiceBox* _language = nullptr;
};

}  // namespace softdesk
