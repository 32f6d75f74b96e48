/*
 * Builds the VoIP page and ties its controls to a VoIPSettingsBloc. Edits go to the bloc as
 * events, and each stateChanged runs render(), which writes the check box, the STUN verdict and
 * the visibility of the apply button back from the state. Pressing that button reconnects the call
 * engine at once or, while calls are live, after a confirmation. The base page takes finished
 * sections, so the controls and the bloc are made first and handed over through Controls.
 */
#include "bloc/settings/view/voip_settings_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/core/view/lost_connection_modal.h"
#include "bloc/settings/view/settings_widget.h"
#include "bloc/settings/voip_settings_bloc.h"
#include "bloc/voip/voip_bloc.h"
#include "env/env.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/tr_label.h"
#include "ui/form/stun_server_field.h"
#include "ui/painting/styles.h"
#include "ui/widgets/modal_overlay.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace softdesk {

namespace {

// QT_TRANSLATE_NOOP only marks a text for extraction. The constant stays the untranslated key,
// which trKey() or TrLabel looks up when the text is shown.
const char* const kHint =
    QT_TRANSLATE_NOOP("softdesk", "Provide custom STUN server like stun.example.com:3478");
const char* const kHelp =
    QT_TRANSLATE_NOOP("softdesk",
                      "Built-in STUN servers: %1. A server entered above is used first, "
                      "with the highest priority.");

const char* const kConfirm = QT_TRANSLATE_NOOP(
    "softdesk", "Applying the changes now reconnects the phone line and ends all ongoing calls. Continue?");

// Returns nullopt for an acceptable text. It builds the same STUNServer(text, false) as the bloc's
// handler, so the field's verdict and the decision to store follow one rule.
std::optional<QString> errorTextOf(const QString& text) {
    const std::optional<STUNServerValidationError> error = STUNServer(text, false).error();
    if (!error) return std::nullopt;
    return stunServerValidationErrorText(*error);
}

// The key is translated with its %1 still in place and the server list is put in afterwards; the
// other way round the lookup would not find the key.
QString helpText() { return trKey(kHelp).arg(Env::stunServers().join(QStringLiteral(", "))); }

// The help text, which carries the built-in list and so is no TrLabel.
class HelpLabel : public QLabel {
public:
    HelpLabel() : QLabel(helpText()) {}

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) setText(helpText());
        QLabel::changeEvent(event);
    }
};

}  // namespace

// The page is built when the returned function is called, not here, so the shell context and the
// handler are captured by value.
SettingsPageRoute VoIPSettingsView::route(CorePageContext shell, ReturnButtonHandler returnButtonHandler) {
    return {QString::fromUtf8(kRouteName), [shell, returnButtonHandler]() -> QWidget* {
                if (!shell.settings) {
                    // Only a shell without a settings record (a test of another part).
                    log.e("VoIPSettingsView:route", "no settings record");
                    // The bloc's constructor reads the settings through the repository pointer, so
                    // a null one must not get that far. A page with no sections keeps the title
                    // and the return handler.
                    return new SettingsPage({}, returnButtonHandler,
                                            QT_TRANSLATE_NOOP("softdesk", "VoIP settings"));
                }
                return new VoIPSettingsView(shell.settings, shell.voip, returnButtonHandler);
            }};
}

// Static because it runs before the page object's base exists. The callbacks capture the raw bloc
// pointer, which stays valid when the unique_ptr is moved into Controls and on into the page: the
// move changes the owner, not the object's address.
VoIPSettingsView::Controls VoIPSettingsView::makeControls(std::unique_ptr<VoIPSettingsBloc> controller) {
    Controls c;
    c.bloc = std::move(controller);
    VoIPSettingsBloc* bloc = c.bloc.get();
    auto* callControl = new QWidget;
    callControl->setObjectName(QStringLiteral("VoIPSettingsCallControl"));
    auto* top = new QVBoxLayout(callControl);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(4);
    top->addWidget(settingsSectionTitle(QT_TRANSLATE_NOOP("softdesk", "Call control")));
    c.declineInbound = new SettingsCheckRow(
        QT_TRANSLATE_NOOP("softdesk", "Reject incoming calls while active conversation"));
    c.declineInbound->setObjectName(QStringLiteral("VoIPDeclineInbound"));
    top->addWidget(c.declineInbound);

    auto* connection = new QWidget;
    connection->setObjectName(QStringLiteral("VoIPSettingsConnection"));
    auto* column = new QVBoxLayout(connection);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(8);
    column->addWidget(settingsSectionTitle(QT_TRANSLATE_NOOP("softdesk", "Connection settings")));
    const STUNServer& initial = bloc->state().stunServer;
    // The last argument is the verdict on the stored text, so a stored address that fails
    // validation shows its error from the start; an empty string stands for no error.
    c.stunServer = new STUNServerField(
        initial.value(), trKey(kHint), trKey("STUN server"), 253, &errorTextOf,
        [bloc](const QString& text) {
            if (!bloc->isClosed()) bloc->add(VoIPSettingsUpdateUserSTUNServerEvent{text});
        },
        errorTextOf(initial.value()).value_or(QString()));
    c.stunServer->setObjectName(QStringLiteral("VoIPStunServer"));
    column->addWidget(c.stunServer);
    c.help = new HelpLabel;
    c.help->setObjectName(QStringLiteral("VoIPStunHelp"));
    c.help->setWordWrap(true);
    // Addresses are long words: let them break anywhere rather than widen
    // the page.
    c.help->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Captures the label pointer itself, since `c` is a local that is gone when the callback runs
    // later.
    followDisplay(c.help, [help = c.help] {
        help->setFont(styles::font("Open Sans", styles::getFontSizeSmall()));
        help->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kGrey)));
    });
    column->addWidget(c.help);
    c.apply = new WarningButton(trKey("Apply changes now"), {}, 220);
    c.apply->setObjectName(QStringLiteral("VoIPApplyChangesNow"));
    column->addWidget(c.apply, 0, Qt::AlignHCenter);

    c.sections = {callControl, connection};
    return c;
}

// Delegates so that the result of makeControls() has a name: the base needs its sections and the
// members need the bloc and the control pointers from that same object.
VoIPSettingsView::VoIPSettingsView(SettingsRepository* settingsRepository, VoIPBloc* voip,
                                   ReturnButtonHandler returnButtonHandler, QWidget* parent)
    : VoIPSettingsView(makeControls(std::make_unique<VoIPSettingsBloc>(settingsRepository)), voip,
                       std::move(returnButtonHandler), parent) {}

VoIPSettingsView::VoIPSettingsView(Controls c, VoIPBloc* voip, ReturnButtonHandler returnButtonHandler,
                                   QWidget* parent)
    : SettingsPage(c.sections, std::move(returnButtonHandler), QT_TRANSLATE_NOOP("softdesk", "VoIP settings"),
                   parent),
      _bloc(std::move(c.bloc)),
      _voip(voip),
      _declineInbound(c.declineInbound),
      _stunServer(c.stunServer),
      _help(c.help),
      _apply(c.apply) {
    VoIPSettingsBloc* bloc = _bloc.get();
    _apply->setOnPressed([this] { apply(); });
    connect(_declineInbound, &SettingsCheckRow::changedByUser, this,
            [bloc](bool v) { bloc->add(VoIPSettingsUpdateDeclineInboundEvent{v}); });
    // stateChanged reports later changes only, so the state the bloc starts with is drawn by the
    // direct render() call below.
    connect(bloc, &BlocBase::stateChanged, this, [this] { render(); });
    render();
}

VoIPSettingsView::~VoIPSettingsView() {
    // _confirm is a QPointer and turns null once the overlay is deleted, so this closes only a
    // dialog that still exists.
    if (_confirm) _confirm->close();
    if (!_bloc->isClosed()) startTask(_bloc->close(), QStringLiteral("VoIPSettingsView:destructor"));
}

void VoIPSettingsView::render() {
    const VoIPSettingsState& s = _bloc->state();
    // setValue() emits nothing, so drawing the state does not come back to the bloc as a new edit.
    _declineInbound->setValue(s.declineInbound);
    // The field keeps what the user typed; only its verdict follows the state.
    const std::optional<STUNServerValidationError> error = s.stunServer.error();
    _stunServer->setErrorText(error ? stunServerValidationErrorText(*error) : QString());
    // The bloc sets success for a valid edit it has stored and canceled for an invalid one. The
    // button therefore appears after a valid address and goes away again if further typing makes
    // the text invalid.
    _apply->setVisible(s.formStatus == VoIPSettingsFormStatus::success);
}

void VoIPSettingsView::apply() {
    log.d("VoIPSettingsView:apply");
    // A confirmation is already open; a second press must not stack another one on it.
    if (_confirm) return;
    // The reconnect ends every call; the user decides while any is live.
    if (_voip && !_voip->state().calls->isEmpty()) {
        // Nothing is sent yet: the dialog's Yes calls reconnect(), and No only closes it.
        openConfirmDialog();
        return;
    }
    reconnect();
}

// No address is passed along, because the bloc stored it when the edit came in. The second event
// makes the bloc rebuild its state from the stored settings, and it is sent even when there is no
// call engine.
void VoIPSettingsView::reconnect() {
    log.d("VoIPSettingsView:reconnect");
    if (_voip && !_voip->isClosed()) _voip->add(ReconnectVoIPEvent{});
    if (!_bloc->isClosed()) _bloc->add(ResetUserSTUNServerFormEvent{});
}

void VoIPSettingsView::openConfirmDialog() {
    log.d("VoIPSettingsView:openConfirmDialog");
    auto* card = new CoreDialogCard();
    card->setObjectName(QStringLiteral("VoIPApplyConfirmDialog"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 24, 16, 24);
    column->setSpacing(24);
    auto* text = new TrLabel(kConfirm, card);
    text->setObjectName(QStringLiteral("VoIPApplyConfirmText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(styles::kText)));
    column->addWidget(text);
    auto* buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    buttons->setSpacing(8);
    // The button callbacks hold a QPointer, not `this`: it turns null when the page is deleted,
    // and a later press then does nothing.
    QPointer<VoIPSettingsView> self(this);
    auto* yes = new PrimaryButton(trKey("Yes"), [self] {
        if (!self) return;
        log.d("VoIPSettingsView:confirm yes");
        // The dialog is closed first, then the same reconnect() runs as for a press with no live
        // calls.
        if (self->_confirm) self->_confirm->close();
        self->reconnect();
    });
    yes->setObjectName(QStringLiteral("VoIPApplyConfirmYes"));
    auto* no = new CancelButton(trKey("No"), [self] {
        if (!self) return;
        log.d("VoIPSettingsView:confirm no");
        if (self->_confirm) self->_confirm->close();
    });
    no->setObjectName(QStringLiteral("VoIPApplyConfirmNo"));
    buttons->addStretch(1);
    buttons->addWidget(yes, 0, Qt::AlignHCenter);
    buttons->addWidget(no, 0, Qt::AlignHCenter);
    buttons->addStretch(1);
    column->addLayout(buttons);
    // The text and the button row both belong to the card. A display width of 399 stacks the
    // buttons, 400 already puts them side by side.
    followDisplay(card, [text, buttons] {
        text->setFont(styles::font("Open Sans", styles::getFontSizeExtraLarge()));
        // Two 160 px buttons side by side need a wider window than the smallest.
        buttons->setDirection(styles::displayWidth() < 400 ? QBoxLayout::TopToBottom
                                                           : QBoxLayout::LeftToRight);
    });
    // This pointer is what apply() checks for an open question. It clears itself when the overlay
    // is deleted, so the next press can ask again.
    _confirm = ModalOverlay::open(this, card, ModalOverlay::Placement::dialog, false);
}

}  // namespace softdesk
