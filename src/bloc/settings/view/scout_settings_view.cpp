/*
 * Builds the Scout page from two sections, a grid with two number lists and a column with three
 * check boxes, and keeps them in step with a controller it owns. The route makes the page on
 * demand; the public constructor makes controls and controller and passes both to the private one,
 * which hands the sections to the base page and wires the signals. User changes become events for
 * the controller, and each stateChanged rewrites the five controls from its state. The page itself
 * stores no setting.
 */
#include "bloc/settings/view/scout_settings_view.h"

#include "base/app_logs.h"
#include "bloc/settings/scout_settings_bloc.h"
#include "bloc/settings/view/settings_widget.h"
#include "ui/elements/tr_label.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace softdesk {

SettingsPageRoute ScoutSettingsView::route(CorePageContext shell, ReturnButtonHandler returnButtonHandler) {
    // Without a settings record there is nothing for the controller to work on, so the builder
    // gives an empty page with the same title and return handler. The user can still leave it in
    // the usual way.
    return {QString::fromUtf8(kRouteName), [shell, returnButtonHandler]() -> QWidget* {
                if (!shell.settings) {
                    // Only a shell without a settings record (a test of another part).
                    log.e("ScoutSettingsView:route", "no settings record");
                    return new SettingsPage({}, returnButtonHandler,
                                            QT_TRANSLATE_NOOP("softdesk", "Scout settings"));
                }
                return new ScoutSettingsView(shell.settings, returnButtonHandler);
            }};
}

ScoutSettingsView::Controls ScoutSettingsView::makeControls() {
    Controls c;
    // Periods: two columns of equal width, each a label over its list.
    auto* periods = new QWidget;
    periods->setObjectName(QStringLiteral("ScoutSettingsPeriods"));
    auto* grid = new QGridLayout(periods);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    // Equal stretch shares the width left after the gap: with 416 pixels, (416 - 16) / 2 = 200 for
    // each column, as long as neither needs more.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    c.periodInDays = new SettingsChoiceBox(SettingsChoiceBox::numbers({1, 3, 7, 14, 28, 60}));
    c.periodInDays->setObjectName(QStringLiteral("ScoutPeriodInDays"));
    c.sessionsLimit = new SettingsChoiceBox(SettingsChoiceBox::numbers({5, 10, 20, 25}));
    c.sessionsLimit->setObjectName(QStringLiteral("ScoutSessionsLimit"));
    // Bottom alignment keeps both labels right above their lists even when one label is taller
    // than the other.
    grid->addWidget(settingsSubtitle(QT_TRANSLATE_NOOP("softdesk", "Term in days")), 0, 0, Qt::AlignBottom);
    grid->addWidget(settingsSubtitle(QT_TRANSLATE_NOOP("softdesk", "Sessions per period")), 0, 1,
                    Qt::AlignBottom);
    grid->addWidget(c.periodInDays, 1, 0);
    grid->addWidget(c.sessionsLimit, 1, 1);

    // Blocks of the site-sessions panel.
    auto* blocks = new QWidget;
    blocks->setObjectName(QStringLiteral("ScoutSettingsBlocks"));
    auto* column = new QVBoxLayout(blocks);
    // The top margin adds to the 12 pixels the base page puts between sections, so this block
    // starts 20 below the periods.
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(4);
    column->addWidget(
        settingsSubtitle(QT_TRANSLATE_NOOP("softdesk", "Information to be displayed in Vexmoor Scout")));
    c.generalInfo = new SettingsCheckRow(QT_TRANSLATE_NOOP("softdesk", "Section \"Summary\""));
    c.generalInfo->setObjectName(QStringLiteral("ScoutGeneralInfo"));
    c.allSessions = new SettingsCheckRow(QT_TRANSLATE_NOOP("softdesk", "All sessions for period"));
    c.allSessions->setObjectName(QStringLiteral("ScoutAllSessions"));
    c.topPages = new SettingsCheckRow(QT_TRANSLATE_NOOP("softdesk", "Top 5 pages for period"));
    c.topPages->setObjectName(QStringLiteral("ScoutTopPages"));
    for (SettingsCheckRow* row : {c.generalInfo, c.allSessions, c.topPages})
        column->addWidget(row);

    // The base page adds the sections in list order, so this is their order from top to bottom.
    c.sections = {periods, blocks};
    return c;
}

ScoutSettingsView::ScoutSettingsView(SettingsRepository* settingsRepository,
                                     ReturnButtonHandler returnButtonHandler, QWidget* parent)
    : ScoutSettingsView(makeControls(), std::make_unique<ScoutSettingsBloc>(settingsRepository),
                        std::move(returnButtonHandler), parent) {}

// The base is constructed before the members, so it receives the sections first. The members then
// copy pointers to widgets that the page already holds; they don't own them.
ScoutSettingsView::ScoutSettingsView(Controls c, std::unique_ptr<ScoutSettingsBloc> controller,
                                     ReturnButtonHandler returnButtonHandler, QWidget* parent)
    : SettingsPage(c.sections, std::move(returnButtonHandler),
                   QT_TRANSLATE_NOOP("softdesk", "Scout settings"), parent),
      _bloc(std::move(controller)),
      _periodInDays(c.periodInDays),
      _sessionsLimit(c.sessionsLimit),
      _generalInfo(c.generalInfo),
      _allSessions(c.allSessions),
      _topPages(c.topPages) {
    ScoutSettingsBloc* bloc = _bloc.get();
    connect(_periodInDays, &SettingsChoiceBox::chosen, this,
            [bloc](const QString& v) { bloc->add(ScoutSettingsUpdatePeriodInDaysEvent{v}); });
    connect(_sessionsLimit, &SettingsChoiceBox::chosen, this,
            [bloc](const QString& v) { bloc->add(ScoutSettingsUpdateSessionsLimitEvent{v}); });
    // The event's name speaks of a limit, but it carries the box's on or off value.
    connect(_generalInfo, &SettingsCheckRow::changedByUser, this,
            [bloc](bool v) { bloc->add(ScoutSettingsUpdateGeneralInfoLimitEvent{v}); });
    connect(_allSessions, &SettingsCheckRow::changedByUser, this,
            [bloc](bool v) { bloc->add(ScoutSettingsUpdateAllSessionsForPeriodEvent{v}); });
    connect(_topPages, &SettingsCheckRow::changedByUser, this,
            [bloc](bool v) { bloc->add(ScoutSettingsUpdateTopPagesForPeriodEvent{v}); });
    connect(bloc, &BlocBase::stateChanged, this, [this] { render(); });
    // Shows the state the controller starts with; the connection above covers only what changes
    // afterwards.
    render();
}

ScoutSettingsView::~ScoutSettingsView() {
    if (!_bloc->isClosed()) startTask(_bloc->close(), QStringLiteral("ScoutSettingsView:destructor"));
}

// Writes all five values whichever one changed, so a new control needs its line here as well as
// its connection in the constructor.
void ScoutSettingsView::render() {
    const ScoutSettingsState& s = _bloc->state();
    _periodInDays->setValue(s.periodInDays);
    _sessionsLimit->setValue(s.sessionsLimit);
    _generalInfo->setValue(s.enabledGeneralInfo);
    _allSessions->setValue(s.enabledAllSessionsForPeriod);
    _topPages->setValue(s.enabledTopPagesForPeriod);
}

}  // namespace softdesk
