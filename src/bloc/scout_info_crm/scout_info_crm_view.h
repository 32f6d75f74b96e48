#pragma once

#include "bloc/scout_info/scout_info_repositories.h"
#include "bloc/scout_info_crm/scout_info_crm_state.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace softdesk {

class ScoutInfoCRMBloc;

// The CRM card of one number: name, organisations, the number and the
// buttons into the CRM ("Lead", "Deal", "Contact"); "Retry" when nothing
// could be shown. Without a number it shows nothing and looks nothing up.
class ScoutInfoCRMView : public QWidget {
    Q_OBJECT
public:
    // `crmCallData`: the card that the live call already holds.
    ScoutInfoCRMView(ScoutInfoRepositories repositories, QString number,
                     std::optional<QString> id = std::nullopt, std::optional<QString> leadId = std::nullopt,
                     std::optional<QString> externalId = std::nullopt,
                     std::optional<CRMCallData> crmCallData = std::nullopt, QWidget* parent = nullptr);
    ~ScoutInfoCRMView() override;

    ScoutInfoCRMBloc* bloc() const { return _bloc.get(); }
    const QString& number() const { return _number; }
    // The parent's rebuild for another call (or the same call's newer card).
    void setNumber(const QString& number, std::optional<CRMCallData> crmCallData = std::nullopt);

    QWidget* content() const { return _content; }
    // What the loaded content shows (none in another state).
    QLabel* title() const;
    QLabel* organizations() const;
    QLabel* numberLine() const;
    // The link buttons in their order, by their texts.
    QList<QPushButton*> linkButtons() const;
    QPushButton* retryButton() const;

private:
    void ensureBloc();
    void build();
    QWidget* buildLoaded(const ScoutInfoCRMLoadedState& state);

    ScoutInfoRepositories _repositories;
    QString _number;
    std::optional<QString> _id;
    std::optional<QString> _leadId;
    std::optional<QString> _externalId;
    std::optional<CRMCallData> _crmCallData;
    std::unique_ptr<ScoutInfoCRMBloc> _bloc;
    std::optional<ScoutInfoCRMState> _previousState;
    QPointer<QWidget> _content;
    QPointer<QLabel> _title;
    QPointer<QLabel> _organizations;
    QPointer<QLabel> _numberLine;
    QPointer<QPushButton> _retry;
    QVBoxLayout* _layout = nullptr;
};

}  // namespace softdesk
