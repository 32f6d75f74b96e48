/*
 * Receives server events over up to two web sockets, one for notifications and one for the
 * messenger, and hands them to the registered listeners. setup creates the channels and gives them
 * the user's ids; connect and dispose then work on whichever channels exist, so setup has to come
 * first. Both channels feed the same onData, which parses a message once and lets deliver pick the
 * callback for each listener. Failures in these steps are logged here and not passed on.
 */
#include "data_providers/events_data_providers/desktop_events_data_provider.h"

#include "env/env.h"

#include <stdexcept>

namespace softdesk {

MessengerWSSDialogChat messengerWssDialogChatFromJson(const Json& j) {
    return MessengerWSSDialogChat::fromJson(j);
}

DesktopEventsDataProvider::DesktopEventsDataProvider(QString notifyBaseUrl, QString chatBaseUrl,
                                                     QObject* parent)
    : QObject(parent), _notifyBaseUrl(std::move(notifyBaseUrl)), _chatBaseUrl(std::move(chatBaseUrl)) {}

DesktopEventsDataProvider::~DesktopEventsDataProvider() = default;

// The values are kept as well as applied: existing channels get them now, and one created later
// gets them from configure in setup.
void DesktopEventsDataProvider::setChannelTiming(std::chrono::milliseconds ping,
                                                 std::chrono::milliseconds firstRetry,
                                                 std::chrono::milliseconds maxRetry) {
    _timing = std::make_tuple(ping, firstRetry, maxRetry);
    if (_notifications) configure(_notifications);
    if (_messenger) configure(_messenger);
}

// Until a timing has been set, the channel keeps its own.
void DesktopEventsDataProvider::configure(EventsWebSocketChannel* channel) const {
    if (_timing) channel->setTiming(std::get<0>(*_timing), std::get<1>(*_timing), std::get<2>(*_timing));
}

// May be called again for another user: a channel is created once, and later calls only give it
// the new id.
void DesktopEventsDataProvider::setup(const User& user) {
    try {
        // The callback holds a bare pointer to this provider, so a channel must not outlive it;
        // each one is given the provider as its parent.
        auto onData = [this](const QString& message) { this->onData(message); };
        if (!_notifications) {
            const QString base = _notifyBaseUrl.isEmpty() ? Env::wssMessageNotify() : _notifyBaseUrl;
            _notifications = new NotificationsEventsWebSocketChannel(base, onData, this);
            configure(_notifications);
        }
        _notifications->setup(QString::number(user.id));
        // Only a user with a tarnId gets a messenger channel; for others the notifications channel
        // works alone.
        if (user.tarnId) {
            if (!_messenger) {
                const QString base = _chatBaseUrl.isEmpty() ? Env::wssMessageChat() : _chatBaseUrl;
                _messenger = new MessengerEventsWebSocketChannel(base, onData, this);
                configure(_messenger);
            }
            _messenger->setup(*user.tarnId);
        }
    } catch (...) {
        log.e("DesktopEventsDataProvider:setup", ErrorInfo::fromCurrentException());
    }
}

QCoro::Task<> DesktopEventsDataProvider::connect() {
    // The provider can be destroyed while a channel is awaited. The guarded pointer then turns
    // null, and it must be tested before _messenger, which is a member, is touched.
    QPointer<DesktopEventsDataProvider> self(this);
    try {
        if (_notifications) {
            // The channels connect one after the other: an exception from this one goes to the log
            // and the messenger is not tried.
            auto notificationsTask = _notifications->connect();
            co_await std::move(notificationsTask);
        }
        if (self && _messenger) {
            auto messengerTask = _messenger->connect();
            co_await std::move(messengerTask);
        }
    } catch (...) {
        log.e("DesktopEventsDataProvider:connect", ErrorInfo::fromCurrentException());
    }
}

// Closes the channels in the order connect opened them, with the same guard after the first wait;
// needReset goes to both unchanged.
QCoro::Task<> DesktopEventsDataProvider::dispose(bool needReset) {
    QPointer<DesktopEventsDataProvider> self(this);
    try {
        if (_notifications) {
            auto notificationsTask = _notifications->dispose(needReset);
            co_await std::move(notificationsTask);
        }
        if (self && _messenger) {
            auto messengerTask = _messenger->dispose(needReset);
            co_await std::move(messengerTask);
        }
    } catch (...) {
        log.e("DesktopEventsDataProvider:dispose", ErrorInfo::fromCurrentException());
    }
}

namespace {

constexpr const char* kRecord = "server event";

// The payload of most events. It throws when "text" is absent or not an object, so an event that
// needs no payload must not call it.
const Json& textOf(const Json& message) { return json::requireObject(message, kRecord, "text"); }
QString textMember(const Json& message, const char* key) {
    return json::requireString(textOf(message), kRecord, key);
}

// Calls the listener's callback for the event; an absent callback skips the
// listener except where the event must be handled.
void deliver(EventsListener& l, const std::string& event, const Json& message) {
    // Names the absent callback in the error, as in "listener has no onChatMessage", instead of
    // calling it unset.
    auto required = [](bool present, const char* name) {
        if (!present) throw std::runtime_error(std::string("listener has no ") + name);
    };
    if (event == "message_from_tarn") {
        required(bool(l.onChatMessage), "onChatMessage");
        l.onChatMessage(messengerWssDialogChatFromJson(textOf(message)));
    } else if (event == "receivedClientData") {
        // Tested before the payload is read, here and in the branches below, so a listener that
        // ignores the event is not failed by an incomplete message.
        if (!l.onReceivedClientData) return;
        const QString dialogId = textMember(message, "dialogId");
        // The dialog id is required, the phone number may be absent.
        l.onReceivedClientData(dialogId, json::optionalString(textOf(message), kRecord, "clientPhoneNumber"));
    } else if (event == "new_dialog_tarn") {
        required(bool(l.onNewDialogEvent), "onNewDialogEvent");
        l.onNewDialogEvent();
    } else if (event == "dialog_taken_tarn") {
        if (l.onDialogTakenEvent) l.onDialogTakenEvent();
    } else if (event == "dialog_closed_tarn") {
        if (l.onDialogClosedEvent) l.onDialogClosedEvent();
    } else if (event == "call") {
        if (!l.onCallEvent) return;
        // Read into locals because C++ leaves the order of argument evaluation open; this way the
        // first missing field in the order clientId, caller, to is the one reported.
        const QString clientId = textMember(message, "clientId");
        const QString caller = textMember(message, "caller");
        l.onCallEvent(clientId, caller, textMember(message, "to"));
    } else if (event == "outboundCall") {
        if (!l.onOutBoundCallEvent) return;
        const QString to = textMember(message, "to");
        l.onOutBoundCallEvent(to, textMember(message, "from"));
    } else if (event == "live") {
        if (!l.onLiveEvent) return;
        // The id sits one level deeper than in the other events: {"text": {"data": {"clientId":
        // "7"}}}.
        l.onLiveEvent(
            json::requireString(json::requireObject(textOf(message), kRecord, "data"), kRecord, "clientId"));
    } else if (event == "crmData") {
        if (!l.onCrmData) return;
        // The listener gets the whole payload as well as the caller taken from it.
        l.onCrmData(textMember(message, "caller"), textOf(message));
    } else if (event == "transferCall") {
        if (!l.onTransferCall) return;
        const QString origin = textMember(message, "originClid");
        l.onTransferCall(origin, textMember(message, "caller"));
    } else if (event == "powerDialerHasNewNumbers") {
        // In this event and the two staff events below, sipname stands beside eventid at the top
        // level, not under "text".
        if (l.onPowerDialerHasNewNumbers)
            l.onPowerDialerHasNewNumbers(json::requireString(message, kRecord, "sipname"));
    } else if (event == "staffWasAddedToPowerDialer") {
        if (l.onStaffWasAddedToPowerDialer) {
            l.onStaffWasAddedToPowerDialer(json::requireString(message, kRecord, "sipname"));
        }
    } else if (event == "staffWasRemovedFromPowerDialer") {
        if (l.onStaffWasRemovedFromPowerDialer) {
            l.onStaffWasRemovedFromPowerDialer(json::requireString(message, kRecord, "sipname"));
        }
    } else if (event == "contactsSyncedMiniCrm") {
        if (l.onContactsSyncedMiniCrm) l.onContactsSyncedMiniCrm();
    } else if (event == "receivedPhoneNumber") {
        if (!l.onReceivedPhoneNumber) return;
        // The key is spelled dialog_id in this event but dialogId in receivedClientData; the two
        // are not interchangeable.
        const QString dialogId = textMember(message, "dialog_id");
        l.onReceivedPhoneNumber(dialogId, textMember(message, "phone"));
    } else {
        // Runs once per listener, so an unknown event is warned about as often as there are
        // listeners, and not at all without one.
        log.w("DesktopEventsDataProvider:onData Unknown event:" + QString::fromStdString(event));
    }
}

}  // namespace

void DesktopEventsDataProvider::onData(const QString& message) {
    // A message of exactly kMaxMessageSize characters still passes. A longer one is logged by its
    // size alone, so its content does not fill the log.
    if (message.size() > kMaxMessageSize) {
        log.e("DesktopEventsDataProvider:onData data:",
              "a message of " + QString::number(message.size()) + " characters, dropped unread");
        return;
    }
    try {
        const Json decoded = json::parse(message.toUtf8());
        const std::string event = json::requireString(decoded, kRecord, "eventid").toStdString();
        // A missing "text" is no error at this point and is logged as null: {"eventid":
        // "contactsSyncedMiniCrm"} is still delivered.
        const auto text = decoded.find("text");
        log.d("DesktopEventsDataProvider:onData event:" + QString::fromStdString(event) +
              " text:" + QString::fromStdString(text == decoded.end() ? "null" : text->dump()) +
              " listeners:" + QString::number(_listeners.size()));
        // Over a snapshot: a callback may add or remove listeners.
        _listeners.dispatch("DesktopEventsDataProvider:onData:listeners data:" + message,
                            [&](EventsListener& l) { deliver(l, event, decoded); });
    } catch (...) {
        // Broken JSON or a missing eventid ends here, before a listener is called, and does not
        // reach the channel that delivered the message.
        log.e("DesktopEventsDataProvider:onData data:" + message, ErrorInfo::fromCurrentException());
    }
}

}  // namespace softdesk
