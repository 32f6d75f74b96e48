#pragma once

// The power-dialer settings page: the pause between the dialer's calls, how
// long each may ring, and whether other incoming calls are rejected while
// the dialer runs.

#include "bloc/core/view/core_page_context.h"
#include "bloc/settings/view/settings_page.h"

#include <QWidget>

#include <memory>

namespace softdesk {

class PowerDialerSettingsBloc;
class SettingsCheckRow;
class SettingsChoiceBox;
class SettingsRepository;

class PowerDialerSettingsView : public SettingsPage {
    Q_OBJECT
public:
    static constexpr const char* kRouteName = "PowerDialerSettingsView";
    static SettingsPageRoute route(CorePageContext shell, ReturnButtonHandler returnButtonHandler);

    PowerDialerSettingsView(SettingsRepository* settingsRepository, ReturnButtonHandler returnButtonHandler,
                            QWidget* parent = nullptr);
    ~PowerDialerSettingsView() override;

    PowerDialerSettingsBloc* bloc() const { return _bloc.get(); }
    SettingsChoiceBox* timeoutBetweenCalls() const { return _timeoutBetweenCalls; }
    SettingsChoiceBox* dialingDuration() const { return _dialingDuration; }
    SettingsCheckRow* isPriority() const { return _isPriority; }

private:
    // The controls, made before the frame that holds them.
    struct Controls {
        QList<QWidget*> sections;
        SettingsChoiceBox* timeoutBetweenCalls = nullptr;
        SettingsChoiceBox* dialingDuration = nullptr;
        SettingsCheckRow* isPriority = nullptr;
    };
    static Controls makeControls();
    PowerDialerSettingsView(Controls controls, std::unique_ptr<PowerDialerSettingsBloc> controller,
                            ReturnButtonHandler returnButtonHandler, QWidget* parent);
    void render();

    std::unique_ptr<PowerDialerSettingsBloc> _bloc;
    SettingsChoiceBox* _timeoutBetweenCalls = nullptr;
    SettingsChoiceBox* _dialingDuration = nullptr;
    SettingsCheckRow* _isPriority = nullptr;
};

}  // namespace softdesk
