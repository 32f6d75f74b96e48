/*
 * Builds the page with the two drop-downs that limit the call history, and joins them to its
 * controller. The controls are made first, because the base class needs the finished section in
 * its constructor. A choice then travels as an event to the bloc, which publishes a new state, and
 * render copies that state back into both boxes.
 */
#include "bloc/settings/view/call_history_settings_view.h"

#include "base/app_logs.h"
#include "bloc/settings/call_history_settings_bloc.h"
#include "bloc/settings/view/settings_widget.h"
#include "ui/elements/tr_label.h"

#include <QVBoxLayout>

namespace softdesk {

SettingsPageRoute CallHistorySettingsView::route(CorePageContext shell,
                                                 ReturnButtonHandler returnButtonHandler) {
    // The return type is spelled out because the two branches give pointers to different classes,
    // which a lambda cannot deduce as one type.
    return {QString::fromUtf8(kRouteName), [shell, returnButtonHandler]() -> QWidget* {
                if (!shell.settings) {
                    // Only a shell without a settings record (a test of another part).
                    log.e("CallHistorySettingsView:route", "no settings record");
                    // The fallback has the same title and return handler but no sections, and it
                    // makes no controller.
                    return new SettingsPage({}, returnButtonHandler,
                                            QT_TRANSLATE_NOOP("softdesk", "Call history settings"));
                }
                return new CallHistorySettingsView(shell.settings, returnButtonHandler);
            }};
}

// Makes the section and its boxes without needing an object of this class. Adding the boxes to the
// column makes them children of the section, so whoever takes the section takes them too.
CallHistorySettingsView::Controls CallHistorySettingsView::makeControls() {
    Controls c;
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("CallHistorySettingsSection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // These are the periods on offer, in days. A stored value outside the list, such as 30, has no
    // entry here.
    c.periodInDays = new SettingsChoiceBox(SettingsChoiceBox::numbers({1, 3, 7, 14, 28, 60}));
    c.periodInDays->setObjectName(QStringLiteral("CallHistoryPeriodInDays"));
    c.callsLimit = new SettingsChoiceBox(SettingsChoiceBox::numbers({25, 50, 100}));
    c.callsLimit->setObjectName(QStringLiteral("CallHistoryCallsLimit"));
    column->addWidget(settingsSubtitle(QT_TRANSLATE_NOOP("softdesk", "Days period")));
    column->addWidget(c.periodInDays);
    column->addSpacing(8);
    column->addWidget(settingsSubtitle(QT_TRANSLATE_NOOP("softdesk", "Maximum number of calls per period")));
    column->addWidget(c.callsLimit);

    c.sections = {section};
    return c;
}

// Delegates so that the controls exist before the SettingsPage base is constructed; the private
// constructor then keeps the pointers to them.
CallHistorySettingsView::CallHistorySettingsView(SettingsRepository* settingsRepository,
                                                 ReturnButtonHandler returnButtonHandler, QWidget* parent)
    : CallHistorySettingsView(makeControls(), std::make_unique<CallHistorySettingsBloc>(settingsRepository),
                              std::move(returnButtonHandler), parent) {}

// The base receives the section list, while the box pointers are copied into members. They keep
// pointing at the widgets inside that section.
CallHistorySettingsView::CallHistorySettingsView(Controls c,
                                                 std::unique_ptr<CallHistorySettingsBloc> controller,
                                                 ReturnButtonHandler returnButtonHandler, QWidget* parent)
    : SettingsPage(c.sections, std::move(returnButtonHandler),
                   QT_TRANSLATE_NOOP("softdesk", "Call history settings"), parent),
      _bloc(std::move(controller)),
      _periodInDays(c.periodInDays),
      _callsLimit(c.callsLimit) {
    CallHistorySettingsBloc* bloc = _bloc.get();
    connect(_periodInDays, &SettingsChoiceBox::chosen, this,
            [bloc](const QString& v) { bloc->add(CallHistorySettingsUpdatePeriodInDaysEvent{v}); });
    connect(_callsLimit, &SettingsChoiceBox::chosen, this,
            [bloc](const QString& v) { bloc->add(CallHistorySettingsUpdateCallsLimitEvent{v}); });
    connect(bloc, &BlocBase::stateChanged, this, [this] { render(); });
    // The boxes need this first filling, because the signal connected above tells of later states
    // and not of the present one.
    render();
}

CallHistorySettingsView::~CallHistorySettingsView() {
    // Closing runs as a started task because a destructor cannot wait for it; a bloc closed
    // earlier is left alone.
    if (!_bloc->isClosed()) startTask(_bloc->close(), QStringLiteral("CallHistorySettingsView:destructor"));
}

// Sets both boxes from the state, whichever of them changed.
void CallHistorySettingsView::render() {
    const CallHistorySettingsState& s = _bloc->state();
    _periodInDays->setValue(s.periodInDays);
    _callsLimit->setValue(s.callsLimit);
}

}  // namespace softdesk
