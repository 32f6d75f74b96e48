/*
 * Turns a click on a row into an outgoing call: it checks that the telephony controller can dial,
 * cleans the number, queues the call event, then shows the call screen or closes the enclosing
 * sheet. The file also holds the picture cache that other tile buttons draw from.
 */
#include "bloc/contact_book/tile/tile_call_button.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/contact_book/tile/tile_call_rules.h"
#include "bloc/core/view/core_call_bar.h"
#include "bloc/voip/voip_bloc.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/transformer_helper.h"
#include "ui/navigation/navigator.h"
#include "ui/notifications/snack_bar.h"
#include "ui/painting/icons.h"
#include "ui/widgets/modal_overlay.h"

#include <QHash>
#include <QPixmap>

#include <memory>

namespace softdesk {

namespace {
// Read when a button is created, so a new delay affects later buttons and not existing ones.
int tooltipDelayMs = 2000;
constexpr int kIconSize = 28;
}  // namespace

QIcon tilePicture(const QString& name, bool active) {
    // Drawn once per picture: a list makes these for every row it shows.
    static QHash<QString, QIcon> drawn;
    // The state is part of the key: "call" is kept as "call:active" and "call:inactive", since the
    // two differ in colour.
    const QString key = name + (active ? QStringLiteral(":active") : QStringLiteral(":inactive"));
    if (const auto it = drawn.constFind(key); it != drawn.constEnd()) return *it;
    const std::unique_ptr<SvgPicture> picture(
        AppIcons::popupMenuIcon(name, active ? QColor(Qt::black) : kTileInactive));
    // Rendered at twice the shown size, 56 for 28, to stay sharp on dense screens.
    const QIcon icon(QPixmap::fromImage(picture->render(QSize(kIconSize, kIconSize) * 2)));
    drawn.insert(key, icon);
    return icon;
}

void TileCallButton::setTooltipDelayMs(int ms) { tooltipDelayMs = ms; }

TileCallButton::TileCallButton(VoIPBloc* voip, std::optional<QString> clientId, QString number,
                               bool isDisabled, bool closeOnCall, QWidget* parent)
    : QToolButton(parent),
      _voip(voip),
      _clientId(clientId.value_or(QString())),
      _number(std::move(number)),
      _isDisabled(isDisabled),
      _closeOnCall(closeOnCall) {
    setObjectName(QStringLiteral("TileCallButton"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setEnabled(!isDisabled);
    setIcon(tilePicture(QStringLiteral("call"), !isDisabled));
    setIconSize(QSize(kIconSize, kIconSize));
    // A row under the pointer while a list scrolls shows no tooltip at once.
    _tooltip.setSingleShot(true);
    _tooltip.setInterval(tooltipDelayMs);
    // The text is empty until this fires, once, counted from the button's creation and not from
    // the pointer's arrival.
    connect(&_tooltip, &QTimer::timeout, this, [this] { setToolTip(trKey("Call")); });
    _tooltip.start();
    connect(this, &QToolButton::clicked, this, [this] { onPressed(); });
}

// The cleaned result can be empty, which the caller has to check before dialling.
QString TileCallButton::dialledNumber(const QString& number) {
    // Only a SIP name (beginning with a Latin letter) goes as written.
    if (checkNumberIsSip(number)) return number;
    return TransformerHelper::clearedPhoneNumber(number);
}

void TileCallButton::onPressed() {
    log.d("TileCallButton:onPressed");
    // The controller may be absent or already closed while the row is still on screen.
    if (_isDisabled || !_voip || _voip->isClosed()) return;
    if (!tile_call_rules::canDial(_voip->state())) {
        SnackBarAlert::show(this, trKey("You have reached maximum active calls"));
        return;
    }
    const QString number = dialledNumber(_number);
    if (number.isEmpty()) {
        log.w("TileCallButton:onPressed", "the row's number has no digits: not dialled");
        SnackBarAlert::show(this, trKey("Contact has no number"));
        return;
    }
    // Queued before any navigation, so the call goes out even when no navigator is found.
    _voip->add(CallTheNumberVoipEvent{number, _clientId, ExtendedCallTypes::outgoing});
    Navigator* navigator = Navigator::of(this);
    if (!navigator) return;
    // With no page to go back to, the call screen is pushed and `_closeOnCall` is not consulted.
    if (!navigator->canPop()) {
        call_bars::pushCallView(this, number);
        return;
    }
    if (!_closeOnCall) return;
    // Climbs from the parent and closes the nearest overlay, leaving outer ones open. It returns
    // at once because closing may take this button with it.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* sheet = qobject_cast<ModalOverlay*>(w)) {
            sheet->close();
            return;
        }
    }
}

}  // namespace softdesk
