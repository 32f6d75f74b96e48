#pragma once

// The Scout settings page: how many days back and how many of the caller's
// web-site visits the caller-information panels fetch, and which blocks the
// site-sessions panel shows.

#include "bloc/core/view/core_page_context.h"
#include "bloc/settings/view/settings_page.h"

#include <QWidget>

#include <memory>

namespace softdesk {

class ScoutSettingsBloc;
class SettingsCheckRow;
class SettingsChoiceBox;
class SettingsRepository;

class ScoutSettingsView : public SettingsPage {
    Q_OBJECT
public:
    static constexpr const char* kRouteName = "ScoutSettingsView";
    // The page the menu row pushes; the controller works on the shell's
    // settings record.
    static SettingsPageRoute route(CorePageContext shell, ReturnButtonHandler returnButtonHandler);

    ScoutSettingsView(SettingsRepository* settingsRepository, ReturnButtonHandler returnButtonHandler,
                      QWidget* parent = nullptr);
    ~ScoutSettingsView() override;

    ScoutSettingsBloc* bloc() const { return _bloc.get(); }
    SettingsChoiceBox* periodInDays() const { return _periodInDays; }
    SettingsChoiceBox* sessionsLimit() const { return _sessionsLimit; }
    SettingsCheckRow* generalInfo() const { return _generalInfo; }
    SettingsCheckRow* allSessions() const { return _allSessions; }
    SettingsCheckRow* topPages() const { return _topPages; }

private:
    // The controls, made before the frame that holds them.
    struct Controls {
        QList<QWidget*> sections;
        SettingsChoiceBox* periodInDays = nullptr;
        SettingsChoiceBox* sessionsLimit = nullptr;
        SettingsCheckRow* generalInfo = nullptr;
        SettingsCheckRow* allSessions = nullptr;
        SettingsCheckRow* topPages = nullptr;
    };
    static Controls makeControls();
    ScoutSettingsView(Controls controls, std::unique_ptr<ScoutSettingsBloc> controller,
                      ReturnButtonHandler returnButtonHandler, QWidget* parent);
    void render();

    std::unique_ptr<ScoutSettingsBloc> _bloc;
    SettingsChoiceBox* _periodInDays = nullptr;
    SettingsChoiceBox* _sessionsLimit = nullptr;
    SettingsCheckRow* _generalInfo = nullptr;
    SettingsCheckRow* _allSessions = nullptr;
    SettingsCheckRow* _topPages = nullptr;
};

}  // namespace softdesk
