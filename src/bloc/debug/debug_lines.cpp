/*
 * Turns a DebugState into name and value texts, one list for each tab. The user, the settings and
 * the application record go through their JSON form: maskIn copies it with the secret members
 * replaced, then each member becomes one line. The devices and the checks are read straight from
 * the state's optional fields, where an unset one reads as "null". Nothing here keeps state
 * between calls, so the same input gives the same lines.
 */
#include "bloc/debug/debug_lines.h"

#include "bloc/debug/debug_bloc.h"
#include "services/log_mask.h"

#include <QStringList>

namespace softdesk {

namespace {
// Not secret to the log, but not for a screen a user may share either.
bool isPersonalName(const QString& name) {
    // Case does not matter: "PushTokens" and "pushtokens" both match, but a longer name that
    // merely contains one of these does not.
    return name.compare(QLatin1String("userSocialNetworkId"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("pushTokens"), Qt::CaseInsensitive) == 0;
}

// Builds a new value from the top down, so the caller's record stays as it was. A secret name
// replaces its whole value without entering it: {"pushTokens": ["a", "b"]} comes out with one
// mask, not with an array of two.
Json maskIn(const Json& value) {
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            const QString name = QString::fromStdString(it.key());
            // A null under a secret name takes the other branch and stays null, so the screen
            // still tells an unset secret from a hidden one.
            if ((isSecretName(name) || isPersonalName(name)) && !it.value().is_null()) {
                out[it.key()] = kMaskedValue;
            } else {
                out[it.key()] = maskIn(it.value());
            }
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const Json& item : value)
            out.push_back(maskIn(item));
        return out;
    }
    return value;
}

// The lines of one record: one per member, in the record's order.
QList<DebugLine> memberLines(const Json& record) {
    QList<DebugLine> lines;
    // Masking comes before any text is made; a record that is not a JSON object gives no lines.
    const Json masked = debugMasked(record);
    if (!masked.is_object()) return lines;
    for (auto it = masked.begin(); it != masked.end(); ++it)
        lines << DebugLine::line(QString::fromStdString(it.key()), debugText(it.value()));
    return lines;
}

// These overloads test whether a value is there, not what it is: a loaded false gives "false" and
// a loaded 0 gives "0", while an unset field gives "null".
QString optionalText(const std::optional<bool>& v) {
    return v ? QString(*v ? "true" : "false") : QStringLiteral("null");
}
QString optionalText(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("null"); }
QString optionalText(const std::optional<AudioDevice>& v) {
    return v ? v->toString() : QStringLiteral("null");
}
QString optionalText(const std::optional<QList<AudioDevice>>& v) {
    // An unset list and a loaded empty one differ: "null" against "[]".
    if (!v) return QStringLiteral("null");
    QStringList items;
    for (const AudioDevice& d : *v)
        items << "{" + d.toString() + "}";
    return "[" + items.join(", ") + "]";
}
}  // namespace

Json debugMasked(const Json& value) { return maskIn(value); }

QString debugJson(const Json& value) {
    // JSON with a space after each separator, so a narrow window can wrap it.
    if (value.is_object()) {
        QStringList members;
        // The name is dumped as a JSON string too, which adds its quotes and escapes: {"a":[1,2]}
        // becomes {"a": [1, 2]}.
        for (auto it = value.begin(); it != value.end(); ++it)
            members << QString::fromUtf8(json::dump(Json(it.key()))) + ": " + debugJson(it.value());
        return "{" + members.join(", ") + "}";
    }
    if (value.is_array()) {
        QStringList items;
        for (const Json& item : value)
            items << debugJson(item);
        return "[" + items.join(", ") + "]";
    }
    return QString::fromUtf8(json::dump(value));
}

QString debugText(const Json& value) {
    if (value.is_null()) return QStringLiteral("null");
    // A string loses its quotes at the top level alone: "en" shows as en, but ["en"] keeps them
    // because debugJson writes it.
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return debugJson(value);
}

QList<DebugLine> debugUserLines(const DebugState& state) {
    if (!state.user) return {};
    return memberLines(state.user->toJson());
}

QList<DebugLine> debugSettingsLines(const DebugState& state) {
    QList<DebugLine> lines;
    // Unlike memberLines, this function writes the values with debugJson, so a string setting
    // shows in quotes and the text "null" can be told from a null value.
    const Json masked = debugMasked(state.settings.toJson());
    for (auto it = masked.begin(); it != masked.end(); ++it)
        lines << DebugLine::line(QString::fromStdString(it.key()), debugJson(it.value()));
    return lines;
}

QList<DebugLine> debugDeviceLines(const DebugState& s) {
    return {DebugLine::line("defaultInputDevice", optionalText(s.defaultInputDevice)),
            DebugLine::line("inputDevices", optionalText(s.inputDevices)), DebugLine::separator(),
            DebugLine::line("defaultOutputDevice", optionalText(s.defaultOutputDevice)),
            DebugLine::line("outputDevices", optionalText(s.outputDevices))};
}

QList<DebugLine> debugAppInfoLines(const DebugState& state) { return memberLines(state.appInfo.toJson()); }

QList<DebugLine> debugPermissionLines(const DebugState& s, const Json& debugFlags,
                                      const QString& logFilePath) {
    QList<DebugLine> lines{
        DebugLine::line("checkIsNotificationsAllowed", optionalText(s.checkIsNotificationsAllowed)),
        DebugLine::line("checkIsFullScreenIntentsAllowed", optionalText(s.checkIsFullScreenIntentsAllowed)),
        DebugLine::line("checkLockScreenAllowPrivateNotify",
                        optionalText(s.checkLockScreenAllowPrivateNotify)),
        DebugLine::line("checkLockScreenShowNotify", optionalText(s.checkLockScreenShowNotify)),
        DebugLine::line("soundEventsVisibility", optionalText(s.soundEventsVisibility)),
        DebugLine::line("mutedEventsVisibility", optionalText(s.mutedEventsVisibility)),
        DebugLine::line("callsEventsVisibility", optionalText(s.callsEventsVisibility)),
        DebugLine::separator(),
        DebugLine::line("PushToken", s.pushToken ? *s.pushToken : QStringLiteral("null")),
        DebugLine::separator()};
    // One line per flag; anything but an object adds none, and the dividers around the flags stay.
    if (debugFlags.is_object()) {
        for (auto it = debugFlags.begin(); it != debugFlags.end(); ++it)
            lines << DebugLine::line(QString::fromStdString(it.key()), debugText(it.value()));
    }
    lines << DebugLine::separator();
    lines << DebugLine::line("Log file", logFilePath.isEmpty() ? DebugBloc::notSet() : logFilePath);
    return lines;
}

}  // namespace softdesk
