#include "models/messenger/messenger_dialog_chat_message.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace softdesk {

namespace {

const QString kNoText = QStringLiteral("This is not text message");

// A member as text, whatever its JSON type; "null" when it is missing.
std::string anyAsText(const Json& object, const char* key) {
    if (!object.is_object()) return "null";
    const auto it = object.find(key);
    if (it == object.end()) return "null";
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

QString toString(MessengerDialogChatMessageDirection direction) {
    return direction == MessengerDialogChatMessageDirection::fromManager
               ? QStringLiteral("MessengerDialogChatMessageDirection.fromManager")
               : QStringLiteral("MessengerDialogChatMessageDirection.fromClient");
}

MessengerDialogChatMessageDirection messengerDirectionFromJson(const Json& object, const char* key) {
    return anyAsText(object, key) == "0" ? MessengerDialogChatMessageDirection::fromManager
                                         : MessengerDialogChatMessageDirection::fromClient;
}

QDateTime MessengerDialogChatMessageTimestamp::localDateTime() const {
    // The service writes "2026-01-15 10:00:00.000000": a space for the "T"
    // and microseconds, which Qt's reader does not take; trim to
    // milliseconds and read the rest as ISO-8601.
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}(?::\d{2})?)(?:[.,](\d+))?\s*(Z|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch m = form.match(date.trimmed());
    if (!m.hasMatch()) return {};
    QString text = m.captured(1) + u'T' + m.captured(2);
    if (m.capturedLength(3) > 0) text += u'.' + (m.captured(3) + QStringLiteral("00")).left(3);
    const QString zone = m.captured(4);
    QDateTime moment;
    if (zone.isEmpty()) {
        moment = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!moment.isValid()) return {};
        moment.setTimeZone(QTimeZone::utc());
    } else {
        moment = QDateTime::fromString(text + zone, Qt::ISODateWithMs);
        if (!moment.isValid()) return {};
    }
    // toLocalTime() takes the offset in force at that moment (DST included).
    return moment.toLocalTime();
}

MessengerDialogChatMessageTimestamp MessengerDialogChatMessageTimestamp::fromJson(const Json& j) {
    constexpr const char* r = "MessengerDialogChatMessageTimestamp";
    MessengerDialogChatMessageTimestamp t;
    t.date = json::requireString(j, r, "date");
    t.timezoneType = json::requireInt(j, r, "timezone_type");
    t.timezone = json::requireString(j, r, "timezone");
    return t;
}

MessengerDialogChatMessage MessengerDialogChatMessage::fromJson(const Json& j) {
    constexpr const char* r = "MessengerDialogChatMessage";
    if (!j.is_object()) throw ModelError(std::string(r) + ": not a JSON object");
    MessengerDialogChatMessage m;
    m.id = QString::fromStdString(anyAsText(j, "id"));
    // The whole text as sent: the chat view bounds and cleans what it draws,
    // a copy takes the text itself.
    const QString text = json::optionalString(j, r, "text").value_or(QString());
    m.text = text.isEmpty() ? kNoText : text;
    m.system = json::requireBool(j, r, "system");
    m.timestamp = MessengerDialogChatMessageTimestamp::fromJson(json::requireObject(j, r, "timestamp"));
    m.direction = messengerDirectionFromJson(j, "direction");
    return m;
}

QList<MessengerDialogChatMessage> messengerMessagesFromJson(const Json& j, const char* record,
                                                            const char* key) {
    QList<MessengerDialogChatMessage> messages;
    for (const Json& item : json::requireArray(j, record, key)) {
        MessengerDialogChatMessage message = MessengerDialogChatMessage::fromJson(item);
        if (!message.system) messages.append(std::move(message));
    }
    return messages;
}

}  // namespace softdesk
