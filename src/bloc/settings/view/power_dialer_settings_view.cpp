/*
 * Builds the page with the power dialer's two number lists and one check box, and ties it to a
 * controller that holds their values. The controls are made first, because the base page wants its
 * sections at construction; the private constructor then keeps pointers to them. A user's change
 * goes to the controller as an event, and its stateChanged signal brings the values back through
 * render(). The page owns the controller and asks it to close when the page is destroyed.
 */
#include "bloc/settings/view/power_dialer_settings_view.h"

#include "base/app_logs.h"
#include "bloc/settings/power_dialer_settings_bloc.h"
#include "bloc/settings/view/settings_widget.h"
#include "ui/elements/tr_label.h"
#include "ui/painting/styles.h"

#include <QFrame>
#include <QVBoxLayout>

namespace softdesk {

SettingsPageRoute PowerDialerSettingsView::route(CorePageContext shell,
                                                 ReturnButtonHandler returnButtonHandler) {
    // The settings pointer is looked at when the page is built, not when the route is made. The
    // lambda keeps its own copies of the shell and the handler, so it can run after this call has
    // returned, and each run makes a new page.
    return {QString::fromUtf8(kRouteName), [shell, returnButtonHandler]() -> QWidget* {
                if (!shell.settings) {
                    // Only a shell without a settings record (a test of another part).
                    log.e("PowerDialerSettingsView:route", "no settings record");
                    return new SettingsPage({}, returnButtonHandler,
                                            QT_TRANSLATE_NOOP("softdesk", "Power Dialer settings"));
                }
                return new PowerDialerSettingsView(shell.settings, returnButtonHandler);
            }};
}

// Nothing here has a parent at first. The column gives its widgets to the section, and the base
// page later takes the section into its own column, so Qt's parent chain deletes them.
PowerDialerSettingsView::Controls PowerDialerSettingsView::makeControls() {
    Controls c;
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("PowerDialerSettingsSection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    c.timeoutBetweenCalls = new SettingsChoiceBox(SettingsChoiceBox::numbers({1, 10, 30, 60, 120, 180, 300}));
    c.timeoutBetweenCalls->setObjectName(QStringLiteral("PowerDialerTimeoutBetweenCalls"));
    c.dialingDuration = new SettingsChoiceBox(SettingsChoiceBox::numbers({20, 30, 45}));
    c.dialingDuration->setObjectName(QStringLiteral("PowerDialerDialingDuration"));
    c.isPriority = new SettingsCheckRow(
        QT_TRANSLATE_NOOP("softdesk", "Reject incoming calls while active Power Dialer"));
    c.isPriority->setObjectName(QStringLiteral("PowerDialerIsPriority"));
    column->addWidget(settingsSubtitle(QT_TRANSLATE_NOOP("softdesk", "Timeout between calls in seconds")));
    column->addWidget(c.timeoutBetweenCalls);
    // This adds to the column's own spacing: 8 + 8 = 16 pixels part the first list from the next
    // label, while a label and its list stay 8 apart.
    column->addSpacing(8);
    column->addWidget(settingsSubtitle(QT_TRANSLATE_NOOP("softdesk", "Dialing duration in seconds")));
    column->addWidget(c.dialingDuration);
    column->addSpacing(4);
    // A thin rule across the page between the lists and the box.
    auto* divider = new QFrame;
    divider->setObjectName(QStringLiteral("PowerDialerSettingsDivider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(styles::css(styles::kGrey)));
    column->addWidget(divider);
    column->addWidget(c.isPriority);

    c.sections = {section};
    return c;
}

PowerDialerSettingsView::PowerDialerSettingsView(SettingsRepository* settingsRepository,
                                                 ReturnButtonHandler returnButtonHandler, QWidget* parent)
    : PowerDialerSettingsView(makeControls(), std::make_unique<PowerDialerSettingsBloc>(settingsRepository),
                              std::move(returnButtonHandler), parent) {}

PowerDialerSettingsView::PowerDialerSettingsView(Controls c,
                                                 std::unique_ptr<PowerDialerSettingsBloc> controller,
                                                 ReturnButtonHandler returnButtonHandler, QWidget* parent)
    : SettingsPage(c.sections, std::move(returnButtonHandler),
                   QT_TRANSLATE_NOOP("softdesk", "Power Dialer settings"), parent),
      _bloc(std::move(controller)),
      _timeoutBetweenCalls(c.timeoutBetweenCalls),
      _dialingDuration(c.dialingDuration),
      _isPriority(c.isPriority) {
    PowerDialerSettingsBloc* bloc = _bloc.get();
    // The choice travels as text and isn't parsed here.
    connect(_timeoutBetweenCalls, &SettingsChoiceBox::chosen, this,
            [bloc](const QString& v) { bloc->add(PowerDialerSettingsUpdateTimeoutBetweenCallsEvent{v}); });
    connect(_dialingDuration, &SettingsChoiceBox::chosen, this,
            [bloc](const QString& v) { bloc->add(PowerDialerSettingsUpdateDialingDurationEvent{v}); });
    connect(_isPriority, &SettingsCheckRow::changedByUser, this,
            [bloc](bool v) { bloc->add(PowerDialerSettingsUpdateIsPriorityEvent{v}); });
    connect(bloc, &BlocBase::stateChanged, this, [this] { render(); });
    // The signal tells only of later changes, so the values the controller already holds need this
    // first call.
    render();
}

PowerDialerSettingsView::~PowerDialerSettingsView() {
    // A controller that was closed earlier is left alone, so close() isn't started a second time
    // from here.
    if (!_bloc->isClosed()) startTask(_bloc->close(), QStringLiteral("PowerDialerSettingsView:destructor"));
}

void PowerDialerSettingsView::render() {
    const PowerDialerSettingsState& s = _bloc->state();
    _timeoutBetweenCalls->setValue(s.timeoutBetweenCalls);
    _dialingDuration->setValue(s.dialingDuration);
    _isPriority->setValue(s.isPriority);
}

}  // namespace softdesk
