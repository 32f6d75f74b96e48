#pragma once

#include "bloc/scout_info_qvd/scout_info_qvd_state.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace softdesk {

class EventsRepository;
class ScoutInfoQVDBloc;
class ScoutInfoRepository;
class SettingsRepository;

// The site-sessions panel of one web visitor: location, devices, the calls
// of the period, the current page (green with "NOW" while live), traffic,
// the top pages and every visit, each section as the Scout settings allow.
// Owns its controller for as long as it is shown.
class ScoutInfoQVDView : public QWidget {
    Q_OBJECT
public:
    ScoutInfoQVDView(ScoutInfoRepository* scoutInfoRepository, SettingsRepository* settingsRepository,
                     EventsRepository* eventsRepository, QString clientId, QWidget* parent = nullptr);
    ~ScoutInfoQVDView() override;

    ScoutInfoQVDBloc* bloc() const { return _bloc.get(); }
    const QString& clientId() const { return _clientId; }
    // The parent's rebuild with another visitor id.
    void setClientId(const QString& clientId);
    QWidget* content() const { return _content; }

private:
    void build();
    QWidget* buildLoaded(const ScoutInfoQVDLoadedState& state);

    std::unique_ptr<ScoutInfoQVDBloc> _bloc;
    QString _clientId;
    std::optional<ScoutInfoQVDState> _previousState;
    QPointer<QWidget> _content;
    QVBoxLayout* _layout = nullptr;
};

}  // namespace softdesk
