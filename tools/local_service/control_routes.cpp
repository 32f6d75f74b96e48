// The test controls on the control port: JSON over HTTP, never recorded.
#include "local_service.h"

namespace local_service {

namespace {

// Every refusal made in this file for bad input has this one shape: status 400 and an object with
// the reason under "error".
HttpAnswer badControl(const std::string& text) { return HttpAnswer::json(400, Json{{"error", text}}); }

}  // namespace

// Sends one reply per request, also when answerControl throws. The JSON calls there throw on a
// wrong value type, for example "abort": "yes", and the catch turns that into a 400 with the
// library's text, so the routes need not check every type themselves.
void LocalService::onControlRequest(HttpRequest request, ReplyHandle reply) {
    HttpAnswer answer;
    try {
        answer = answerControl(request);
    } catch (const std::exception& failure) {
        answer = badControl(failure.what());
    }
    logLine(QStringLiteral("control %1 %2 -> %3")
                .arg(QString::fromLatin1(request.method), request.path())
                .arg(answer.status));
    reply.send(answer);
}

// The routes are tried from top to bottom and the first match returns. Path and method must both
// fit, so a GET on a path that takes only POST runs down to the 404 at the end.
HttpAnswer LocalService::answerControl(const HttpRequest& request) {
    const QString path = request.path();
    const bool post = request.method == "POST";
    Json body = Json::object();
    // A blank POST body counts as an empty object, so a command without parameters, such as
    // /control/reset, can be sent with no body. The body of a GET is not looked at.
    if (post && !request.body.trimmed().isEmpty()) {
        try {
            body = Json::parse(request.body.begin(), request.body.end());
        } catch (const std::exception&) {
            return badControl("the body is not JSON");
        }
        // The routes below read fields with value(), which throws on a list or a plain number.
        // Checking here gives a readable reason instead.
        if (!body.is_object()) return badControl("the body must be a JSON object");
    }

    // Both filters are optional in the query; one that is absent reaches the log as an empty
    // string.
    if (path == QLatin1String("/control/requests") && request.method == "GET") {
        const QUrlQuery query = request.query();
        return HttpAnswer::json(
            200,
            Json{{"requests", _log.toJson(query.queryItemValue(QStringLiteral("rpcMethod")).toStdString(),
                                          query.queryItemValue(QStringLiteral("path")))}});
    }
    if (path == QLatin1String("/control/events") && post) {
        // A missing "channel" becomes an empty name, which channelFromName rejects, so it gets the
        // same answer as a misspelt one.
        const auto channel = EventHub::channelFromName(body.value("channel", std::string()));
        if (!channel) return badControl("\"channel\" must be \"notify\" or \"chat\"");
        if (!body.contains("id"))
            return badControl("give \"id\": the project id (notify) or messenger id (chat)");
        const Json& id = body.at("id");
        // The hub compares ids as text, so a number is turned into its JSON text: 42 and "42"
        // reach the same sockets.
        const std::string idText = id.is_string() ? id.get<std::string>() : dumpJson(id);
        std::string text;
        // If several of the three are given, "raw" wins over "message" and "message" over "demo".
        // "raw" goes out as it stands, so a test can also send text that is not JSON.
        if (body.contains("raw")) {
            text = body.at("raw").get<std::string>();
        } else if (body.contains("message")) {
            text = dumpJson(body.at("message"));
        } else if (body.contains("demo")) {
            // A demo event of the notify channel's project, e.g. "live".
            bool ok = false;
            // Demo events need a numeric project id. An id such as "abc" leaves ok false, and
            // demoEvent is then not called.
            const qint64 projectId = QString::fromStdString(idText).toLongLong(&ok);
            const auto event = ok ? demoEvent(body.at("demo").get<std::string>(), projectId) : std::nullopt;
            if (!event) return badControl("no such demo event for this id");
            text = dumpJson(*event);
        } else {
            return badControl("give \"message\" (JSON), \"raw\" (text) or \"demo\" (an event name)");
        }
        // Having no matching socket is not an error: the answer is still 200, with "delivered" 0.
        const int delivered =
            _events->push(*channel, QString::fromStdString(idText), QString::fromStdString(text));
        return HttpAnswer::json(200, Json{{"delivered", delivered}});
    }
    if (path == QLatin1String("/control/fail") && post) {
        _failures.arm(Failure::fromJson(body));
        return HttpAnswer::json(200, Json{{"armed", _failures.toJson()}});
    }
    if (path == QLatin1String("/control/fail") && request.method == "GET") {
        return HttpAnswer::json(200, Json{{"armed", _failures.toJson()}});
    }
    if (path == QLatin1String("/control/sockets/drop") && post) {
        const int refuseMs = body.value("refuseMs", 0);
        if (refuseMs < 0) return badControl("\"refuseMs\" must not be negative");
        // Refuse first, so a client that reconnects at once is turned away.
        refuseSocketsFor(refuseMs);
        // Without "abort" the sockets get a normal close with a code; with true they are cut off
        // at once.
        const int dropped = _events->dropAll(body.value("abort", false));
        return HttpAnswer::json(200, Json{{"dropped", dropped}, {"refuseMs", refuseMs}});
    }
    if (path == QLatin1String("/control/sockets") && request.method == "GET") {
        // "accepting" is separate from the list: it can be true while no socket is open, and false
        // while older ones still are.
        return HttpAnswer::json(
            200, Json{{"sockets", _events->snapshot()}, {"accepting", bool(_socketConnection)}});
    }
    if (path == QLatin1String("/control/messenger") && post) {
        // The figures of one manager: "managerId", and "queued" and/or
        // "dialogs" (the open dialogs in the server's order).
        const std::string managerId = body.value("managerId", std::string());
        if (!_data.knowsTarnId(managerId)) return badControl("\"managerId\" must be a known messenger id");
        // The changes go into a local copy that is stored only after both fields have passed their
        // checks. A good "queued" with a bad "dialogs" therefore stores neither. A field that is
        // not given keeps the figure fetched here.
        MessengerFigures figures = messengerFiguresOf(*this, managerId);
        if (body.contains("queued")) {
            // Any whole number, so tests can send counts a real server should not.
            if (!body.at("queued").is_number_integer())
                return badControl("\"queued\" must be a whole number");
            figures.dialogsWithoutManager = body.at("queued").get<std::int64_t>();
        }
        if (body.contains("dialogs")) {
            if (!body.at("dialogs").is_array()) return badControl("\"dialogs\" must be a list");
            figures.dialogs = body.at("dialogs");
            figures.chats.clear();  // the opened dialogs follow the new list
        }
        _state.messenger[managerId] = figures;
        return HttpAnswer::json(
            200, Json{{"queued", figures.dialogsWithoutManager}, {"dialogs", figures.dialogs.size()}});
    }
    // An empty result means the path is not one of the messenger controls, and the search goes on
    // below.
    if (post) {
        if (auto answer = answerMessengerControl(*this, path, body)) return *answer;
    }
    if (path == QLatin1String("/control/power-dialer") && post) {
        // A staff's queue of campaign rows ("rows", served from the first
        // again) and/or one of the three power-dialer server events for a
        // SIP login ("event", "sipname") on the project's notify channel.
        const qint64 projectId = body.value("projectId", qint64(0));
        if (!_data.project(projectId)) return badControl("\"projectId\" must be a known project id");
        Json answer = Json::object();
        if (body.contains("rows")) {
            const Json& rows = body.at("rows");
            if (!rows.is_array() || !body.contains("staffId") || !body.at("staffId").is_number_integer())
                return badControl("\"rows\" must be a list, with \"staffId\" a whole number");
            const qint64 staffId = body.at("staffId").get<qint64>();
            // Rows and cursor share the key of project and staff and must be set together. A
            // cursor left from a longer list could point past the end of the new one.
            _state.dialerRows[{projectId, staffId}] = rows;
            _state.dialerCursor[{projectId, staffId}] = 0;
            answer["rows"] = rows.size();
        }
        if (body.contains("event")) {
            const std::string event = body.value("event", std::string());
            if (event != "powerDialerHasNewNumbers" && event != "staffWasAddedToPowerDialer" &&
                event != "staffWasRemovedFromPowerDialer")
                return badControl("\"event\" must name a power-dialer server event");
            const Json message{{"eventid", event}, {"sipname", body.value("sipname", std::string())}};
            // Notify sockets are keyed by the project id as text, hence the conversion. Each
            // socket of the project gets the event, whatever its "sipname".
            answer["delivered"] = _events->push(EventChannel::notify, QString::number(projectId),
                                                QString::fromStdString(dumpJson(message)));
        }
        // The answer also records what was done: if it is still empty, neither part was given.
        if (answer.empty()) return badControl("give \"rows\" (with \"staffId\") and/or \"event\"");
        return HttpAnswer::json(200, answer);
    }
    if (path == QLatin1String("/control/minicrm-clients") && post) {
        // More clients for paging: "projectId" and "count" generated ones.
        const qint64 projectId = body.value("projectId", qint64(0));
        if (!_data.project(projectId)) return badControl("\"projectId\" must be a known project id");
        // The type is tested before the value is read, because get() would cut 2.5 down to 2
        // instead of refusing it.
        if (!body.contains("count") || !body.at("count").is_number_integer() ||
            body.at("count").get<qint64>() < 0)
            return badControl("\"count\" must be a whole number, 0 or more");
        const QString name = QString::fromStdString(body.value("fullName", std::string("Added client %1")));
        // Without the placeholder the generated clients would all carry the same name.
        if (!name.contains(QLatin1String("%1"))) return badControl("\"fullName\" must hold %1 (the id)");
        return HttpAnswer::json(
            200,
            Json{{"clients", addGeneratedClients(*this, projectId, body.at("count").get<qint64>(), name)}});
    }
    if (path == QLatin1String("/control/reset") && post) {
        _log.clear();
        _failures.clear();
        _state.reset();
        // The timer is stopped before sockets are accepted again, so a period still running cannot
        // time out after the reset. Sockets that are open are not dropped by a call here.
        _refuseTimer->stop();
        setSocketsAccepted(true);
        return HttpAnswer::json(200, Json{{"reset", true}});
    }
    return HttpAnswer::json(404, Json{{"error", "unknown control"}});
}

}  // namespace local_service
