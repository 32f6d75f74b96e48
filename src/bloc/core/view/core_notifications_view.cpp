/*
 * Shows lasting conditions as fading banners and one-time results as snack bars. When a bloc's
 * state changes, its one-shot results are first copied into queues; rebuild then sets the banners
 * from the current states and schedules afterFrame. That runs on a later turn of the event loop,
 * shows the queued messages and sends the events that follow them. The do-not-disturb and session
 * notices each appear at most once in the life of the view.
 */
#include "bloc/core/view/core_notifications_view.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "bloc/core/core_bloc.h"
#include "bloc/voip/voip_bloc.h"
#include "env/env.h"
#include "ui/elements/tr_label.h"
#include "ui/helpers/uri_helper.h"
#include "ui/notifications/snack_bar.h"
#include "ui/notifications/top_notification.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>

#include <stdexcept>
#include <utility>

namespace softdesk {

// ---- one banner place ------------------------------------------------------

CoreBannerSlot::CoreBannerSlot(QWidget* content, QWidget* parent) : QWidget(parent), _content(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    auto* effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0);
    setGraphicsEffect(effect);
    _fade = new QPropertyAnimation(effect, "opacity", this);
    // Runs after fades in both directions, so it checks _shown: a finished fade-in leaves the slot
    // visible, a finished fade-out hides it and gives its space back to the layout.
    connect(_fade, &QPropertyAnimation::finished, this, [this] {
        if (!_shown) hide();
    });
    hide();
}

// The cast relies on the effect set in the constructor; replacing it with another kind would break
// this.
double CoreBannerSlot::opacity() const {
    return static_cast<QGraphicsOpacityEffect*>(graphicsEffect())->opacity();
}

void CoreBannerSlot::setShown(bool shown) {
    if (shown == _shown) return;
    _shown = shown;
    _fade->stop();
    // Starts from the opacity reached so far, so a reversal does not jump. Shown again 1000 ms
    // into the 2000 ms fade-out, the slot goes from 0.5 to 1 in 100 ms.
    _fade->setStartValue(opacity());
    _fade->setEndValue(shown ? 1.0 : 0.0);
    _fade->setDuration(shown ? kFadeInMs : kFadeOutMs);
    // Showing must come before the fade-in for it to be seen; hiding waits for the finished
    // handler, or the fade-out would be cut off.
    if (shown) show();
    _fade->start();
}

// ---- the version banner ----------------------------------------------------

CoreUpdateBanner::CoreUpdateBanner(QWidget* parent)
    : QWidget(parent),
      _icon(new QLabel(this)),
      _text(new TrLabel(QStringLiteral("There is a newer version available for downloading"), this)),
      _link(new TrLabel(QStringLiteral("by link"), this)) {
    setObjectName(QStringLiteral("CoreUpdateBanner"));
    // A plain QWidget subclass paints a style sheet background only with this attribute. The sheet
    // in setColor finds the banner by the object name set above, so the two must match.
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    _icon->setObjectName(QStringLiteral("CoreUpdateBannerIcon"));
    _text->setObjectName(QStringLiteral("CoreUpdateBannerText"));
    _link->setObjectName(QStringLiteral("CoreUpdateBannerLink"));
    _text->setWordWrap(true);
    _text->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _link->setCursor(Qt::PointingHandCursor);
    // The link's mouse events go through eventFilter, which turns a left-button release into
    // activateLink.
    _link->installEventFilter(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);
    row->addWidget(_icon, 0, Qt::AlignVCenter);
    row->addWidget(_text, 1, Qt::AlignVCenter);
    row->addWidget(_link, 0, Qt::AlignVCenter);
    followDisplay(this, [this] {
        QFont f = styles::font("Open Sans", styles::getFontSizeMedium());
        _text->setFont(f);
        // Underlined after _text has taken its copy of the font, so the underline stays on the
        // link.
        f.setUnderline(true);
        _link->setFont(f);
        const int s = qRound(styles::getSizeIconSize());
        _icon->setPixmap(kitIcon(QStringLiteral("download"), Qt::white, s).pixmap(s, s));
    });
    // _color is still an invalid QColor here, so this first call passes the equality check and
    // installs the style sheet.
    setColor(CoreNotificationsView::minorColor());
}

void CoreUpdateBanner::setColor(QColor color) {
    if (color == _color) return;
    _color = color;
    setStyleSheet(QStringLiteral("#CoreUpdateBanner { background: %1; } QLabel { color: white; }")
                      .arg(styles::css(color)));
}

void CoreUpdateBanner::activateLink() {
    log.d("CoreUpdateBanner:activateLink");
    // A std::invalid_argument from reading the address or launching it ends as a log warning
    // instead of leaving the event handler.
    try {
        UriHelper::launch(this, Env::downloadNewVersionUrl());
    } catch (const std::invalid_argument& e) {
        log.w(QStringLiteral("CoreUpdateBanner:activateLink: ") + e.what());
    }
}

// Returning true consumes the release, so the label does not handle it as well; other buttons and
// events take the normal path.
bool CoreUpdateBanner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _link && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        activateLink();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the view --------------------------------------------------------------

QColor CoreNotificationsView::minorColor() { return QColor::fromRgba(0xFF4CAF50); }
QColor CoreNotificationsView::majorColor() { return QColor::fromRgba(0xFFFF9800); }
QColor CoreNotificationsView::criticalColor() { return QColor::fromRgba(0xFFF44336); }

CoreNotificationsView::CoreNotificationsView(CorePageContext context, QWidget* parent)
    : QWidget(parent), _context(context) {
    setObjectName(QStringLiteral("CoreNotificationsView"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* place = new QGridLayout(this);
    place->setContentsMargins(0, 0, 0, 0);
    place->setSpacing(0);
    // One cell for the three: each later one is drawn over the earlier.
    _connection = new CoreBannerSlot(
        new TopNotification(QStringLiteral("Unable to establish connection with PBX servers"),
                            QStringLiteral("signal_off"), QColor::fromRgba(0xFFCC561E)),
        this);
    _connection->setObjectName(QStringLiteral("CoreConnectionBanner"));
    // Made without a parent: adding it to the slot's layout makes the slot its owner, as with the
    // two TopNotification widgets.
    _updateBanner = new CoreUpdateBanner();
    _update = new CoreBannerSlot(_updateBanner, this);
    _update->setObjectName(QStringLiteral("CoreVersionBanner"));
    _audio = new CoreBannerSlot(
        new TopNotification(QStringLiteral("The speakers or microphone are not detected or are not working"),
                            QStringLiteral("mic_off"), QColor::fromRgba(0xFFB3261E)),
        this);
    _audio->setObjectName(QStringLiteral("CoreAudioBanner"));
    for (CoreBannerSlot* slot : {_connection, _update, _audio}) {
        place->addWidget(slot, 0, 0);
        slot->raise();
    }

    if (_context.core) {
        // The results are taken before rebuild, because afterFrame runs later and reads the state
        // as it is by then.
        connect(_context.core, &BlocBase::stateChanged, this, [this] {
            takeCoreOneShots();
            rebuild();
        });
    }
    if (_context.voip) {
        connect(_context.voip, &BlocBase::stateChanged, this, [this] {
            takeVoipOneShots();
            rebuild();
        });
    }
    // The state the page starts with counts as the first one.
    takeCoreOneShots();
    takeVoipOneShots();
    rebuild();
}

void CoreNotificationsView::takeCoreOneShots() {
    if (!_context.core) return;
    const CoreState& s = _context.core->state();
    // Tests that a result is present, not that it is true: a stored false is queued too and later
    // becomes the failure message.
    if (s.isSaveSettingsToCloudSuccess) _saveResults << *s.isSaveSettingsToCloudSuccess;
    // This error carries no details, so a count is enough to show one message for each.
    if (s.isSelectAudioDeviceError) ++_audioDeviceErrors;
}

void CoreNotificationsView::takeVoipOneShots() {
    if (!_context.voip) return;
    if (const std::optional<VoIPError> error = _context.voip->state().voIPError) _voipErrors << *error;
}

void CoreNotificationsView::rebuild() {
    // An absent bloc raises no alarm: without core the view counts as online, and without voip the
    // transport does not count as down.
    const bool online = !_context.core || _context.core->state().isInternetAvailable;
    const bool transportDown = _context.voip && _context.voip->state().kamailioTransportStatus ==
                                                    KamailioTransportStatus::disconnected;
    _connection->setShown(!online || transportDown);

    const NewVersionSeverity severity =
        _context.core ? _context.core->state().newVersionSeverity : NewVersionSeverity::none;
    // For none the colour is left alone, so a banner that is fading out keeps its last colour for
    // those 2000 ms.
    switch (severity) {
    case NewVersionSeverity::minor: _updateBanner->setColor(minorColor()); break;
    case NewVersionSeverity::major: _updateBanner->setColor(majorColor()); break;
    case NewVersionSeverity::critical:
    case NewVersionSeverity::block: _updateBanner->setColor(criticalColor()); break;
    case NewVersionSeverity::none: break;
    }
    _update->setShown(severity != NewVersionSeverity::none);

    _audio->setShown(_context.core && _context.core->state().mediaDeviceAccessError);
    if (_dndNotice && _context.core && _context.core->state().appStatus == AppStatus::online) {
        log.d("CoreNotificationsView:rebuild: online again, dnd notice withdrawn");
        // The pointer is emptied before dismiss, so a later rebuild does not dismiss the same
        // notice twice. _dndNoticeShown stays true, so a return to do-not-disturb brings no second
        // notice.
        std::exchange(_dndNotice, nullptr)->dismiss();
    }
    scheduleAfterFrame();
}

void CoreNotificationsView::scheduleAfterFrame() {
    // Several state changes in one turn of the event loop share a single afterFrame call.
    if (_afterFramePending) return;
    _afterFramePending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the call, so a state change that afterFrame sets off can schedule another
        // pass.
        _afterFramePending = false;
        afterFrame();
    });
}

void CoreNotificationsView::afterFrame() {
    // A closed bloc is treated as absent, since events are added to it below. Its queued results
    // then stay in their lists unshown.
    CoreBloc* core = _context.core && !_context.core->isClosed() ? _context.core : nullptr;
    VoIPBloc* voip = _context.voip && !_context.voip->isClosed() ? _context.voip : nullptr;
    if (core && core->state().appStatus == AppStatus::dnd && !_dndNoticeShown) {
        log.d("CoreNotificationsView:afterFrame: dnd notice");
        _dndNoticeShown = true;
        // The snack bar's action can be pressed after the bloc is gone, so it holds a QPointer and
        // checks it, and isClosed(), at the time of the press.
        QPointer<CoreBloc> bloc(core);
        _dndNotice = SnackBarAlert::show(
            this, trKey("You are in Do Not Disturb mode"),
            SnackBarAction{trKey("Disable"),
                           [bloc] {
                               if (bloc && !bloc->isClosed())
                                   bloc->add(UserSetAppStatusCoreEvent{AppStatus::online});
                           }},
            {}, {}, true);
    }
    // A session this computer could not keep (a full disk): told once, as a
    // failed settings save is; it stays until dismissed.
    if (core && !core->state().isSessionSavedLocally && !_sessionNoticeShown) {
        log.d("CoreNotificationsView:afterFrame: session not saved notice");
        _sessionNoticeShown = true;
        SnackBarAlert::show(
            this,
            trKey("Your sign-in could not be saved on this computer. You will have to sign in "
                  "again at the next start."),
            std::nullopt, {}, {}, false, true);
    }
    // Shown, and cleared in the controller, only while it runs.
    if (core) {
        // The list is emptied before the loop, so a result queued while the messages are shown
        // waits for the next pass and does not alter the list being walked.
        for (const bool saved : std::exchange(_saveResults, {})) {
            log.d("CoreNotificationsView:afterFrame: settings upload result");
            if (saved)
                SnackBarInfo::show(this, trKey("Settings saved successfully"));
            else
                SnackBarAlert::show(this, trKey("Oops! Something went wrong while saving the settings"));
            // takeCoreOneShots queues the result once more for every further state that still
            // carries it, hence the reset event right after the message.
            core->add(CoreResetSaveSettingsToCloudSuccessEvent{});
        }
        for (; _audioDeviceErrors > 0; --_audioDeviceErrors) {
            log.d("CoreNotificationsView:afterFrame: audio device error");
            SnackBarAlert::show(this, trKey("An error occurred while changing one of the audio devices"));
            core->add(CoreResetSaveSettingsToCloudSuccessEvent{});
        }
    }
    if (voip) {
        for (const VoIPError error : std::exchange(_voipErrors, {})) {
            log.d("CoreNotificationsView:afterFrame: call engine error");
            // voIPErrorText supplies the translation key, not the finished text.
            SnackBarAlert::show(this, trKey(QString::fromUtf8(voIPErrorText(error))));
            voip->add(SetVoIPErrorEvent{});
        }
    }
}

}  // namespace softdesk
