/*
 * Declares a settings page that is itself the SettingsPage frame, so its controls must exist
 * before its base class is built. The public constructor therefore gets them from makeControls and
 * passes them, with a new controller, to the private one. From then on choices go to the
 * controller as events, and render puts its state back into the boxes.
 */
#pragma once

// The call-history settings page: how far back and how many calls the call
// history fetches.

#include "bloc/core/view/core_page_context.h"
#include "bloc/settings/view/settings_page.h"

#include <QWidget>

#include <memory>

namespace softdesk {

class CallHistorySettingsBloc;
class SettingsChoiceBox;
class SettingsRepository;

class CallHistorySettingsView : public SettingsPage {
    Q_OBJECT
public:
    static constexpr const char* kRouteName = "CallHistorySettingsView";
    static SettingsPageRoute route(CorePageContext shell, ReturnButtonHandler returnButtonHandler);

    CallHistorySettingsView(SettingsRepository* settingsRepository, ReturnButtonHandler returnButtonHandler,
                            QWidget* parent = nullptr);
    ~CallHistorySettingsView() override;

    CallHistorySettingsBloc* bloc() const { return _bloc.get(); }
    SettingsChoiceBox* periodInDays() const { return _periodInDays; }
    SettingsChoiceBox* callsLimit() const { return _callsLimit; }

private:
    // The controls, made before the frame that holds them.
    struct Controls {
        QList<QWidget*> sections;
        SettingsChoiceBox* periodInDays = nullptr;
        SettingsChoiceBox* callsLimit = nullptr;
    };
    // Static because it runs before any part of the view has been constructed.
    static Controls makeControls();
    CallHistorySettingsView(Controls controls, std::unique_ptr<CallHistorySettingsBloc> controller,
                            ReturnButtonHandler returnButtonHandler, QWidget* parent);
    void render();

    // The view owns its controller; the two box pointers below do not own their widgets, which sit
    // inside the section.
    std::unique_ptr<CallHistorySettingsBloc> _bloc;
    SettingsChoiceBox* _periodInDays = nullptr;
    SettingsChoiceBox* _callsLimit = nullptr;
};

}  // namespace softdesk
