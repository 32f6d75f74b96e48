#pragma once

#include "data_providers/events_data_providers/base_events_data_provider.h"
#include "data_providers/events_data_providers/events_web_socket_channel.h"
#include "models/user/user.h"

#include <QObject>

#include <memory>

namespace softdesk {

// The two server-event channels (the project's notifications, the user's
// messenger) feeding one dispatcher. Each channel is made at its first setup
// and kept.
class DesktopEventsDataProvider : public QObject, public BaseEventsDataProvider {
    Q_OBJECT
public:
    // Empty base URLs mean Env.wssMessageNotify and Env.wssMessageChat.
    explicit DesktopEventsDataProvider(QString notifyBaseUrl = {}, QString chatBaseUrl = {},
                                       QObject* parent = nullptr);
    ~DesktopEventsDataProvider() override;

    void setup(const User& user);
    QCoro::Task<> connect();
    QCoro::Task<> dispose(bool needReset = false);

    // Decodes one server message and calls every listener's callback.
    void onData(const QString& message);
    // The longest message decoded: many times a chat message with its
    // dialog; a longer one is logged by its length and dropped.
    static constexpr qsizetype kMaxMessageSize = 1024 * 1024;

    NotificationsEventsWebSocketChannel* notificationsChannel() const { return _notifications; }
    MessengerEventsWebSocketChannel* messengerChannel() const { return _messenger; }

    // For tests: applied to both channels, now and when they are made.
    void setChannelTiming(std::chrono::milliseconds ping, std::chrono::milliseconds firstRetry,
                          std::chrono::milliseconds maxRetry);

protected:
    QString className() const override { return "DesktopEventsDataProvider"; }

private:
    void configure(EventsWebSocketChannel* channel) const;

    QString _notifyBaseUrl;
    QString _chatBaseUrl;
    QPointer<NotificationsEventsWebSocketChannel> _notifications;
    QPointer<MessengerEventsWebSocketChannel> _messenger;
    std::optional<std::tuple<std::chrono::milliseconds, std::chrono::milliseconds, std::chrono::milliseconds>>
        _timing;
};

// The "message_from_tarn" payload; system messages dropped. Throws ModelError.
MessengerWSSDialogChat messengerWssDialogChatFromJson(const Json& j);

}  // namespace softdesk
