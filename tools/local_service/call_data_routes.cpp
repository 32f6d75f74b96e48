// Call data: the user's calls list (REST), the missed-calls report
// (JSON-RPC on the reports endpoint) and the power dialer's campaign rows.
#include <QDate>

#include <algorithm>

#include "endpoints.h"
#include "local_service.h"

namespace local_service {

namespace {

// Builds the error without raising it, so callers have to write "throw badRequest(...)"; a bare
// call would let the request carry on.
HttpError badRequest(const std::string& text) { return HttpError{HttpAnswer::restError(400, text)}; }

// Doubles as the list of fields a client may ask for and, through its first nine entries, as the
// default selection. A new column placed before the last one would therefore change the default
// answer.
const QStringList callColumns = {QStringLiteral("client_id"),       QStringLiteral("calldate"),
                                 QStringLiteral("caller"),          QStringLiteral("dst"),
                                 QStringLiteral("disposition"),     QStringLiteral("billsec"),
                                 QStringLiteral("call_type"),       QStringLiteral("client_name"),
                                 QStringLiteral("vxmr_contact_id"), QStringLiteral("employee_number")};

// GET <api>/calls/list?from=YYYY-MM-DD&filters=employee_number=N&auth-key=K
//     &fields=a,b,c&limit=N&order=calldate desc
HttpAnswer callsList(LocalService& service, const HttpRequest& request) {
    const QUrlQuery query = request.query();
    // Percent escapes are decoded here, so "calldate%20desc" is compared below as "calldate desc".
    // A missing parameter reads as empty text, the same as one given without a value.
    const auto value = [&](const char* key) {
        return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    };
    const DemoProject* project = service.data().projectByKey(value("auth-key").toStdString());
    if (!project) throw unauthorized();

    const QDate from = QDate::fromString(value("from"), QStringLiteral("yyyy-MM-dd"));
    if (!from.isValid()) throw badRequest("\"from\" must be a date YYYY-MM-DD");
    // The day starts at local midnight, and a call at exactly that second is kept, because the
    // loop below skips smaller times only.
    const qint64 fromTime = from.startOfDay().toSecsSinceEpoch();

    QString employee;
    const QString filters = value("filters");
    if (!filters.isEmpty()) {
        if (!filters.startsWith(QLatin1String("employee_number="))) throw badRequest("unknown filter");
        // Keeps what follows the equals sign: "employee_number=12" gives "12". With nothing after
        // the sign the text is empty, which means no filtering by employee.
        employee = filters.mid(int(qstrlen("employee_number=")));
    }

    QStringList fields = value("fields").split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Without "fields" the answer has the first nine columns; employee_number is the tenth, so a
    // client has to name it to get it.
    if (fields.isEmpty()) fields = callColumns.mid(0, 9);
    for (const QString& field : fields) {
        if (!callColumns.contains(field)) throw badRequest("unknown field " + field.toStdString());
    }

    bool limitOk = false;
    const int limit = value("limit").toInt(&limitOk);
    // The limit is required: a missing one is empty text, which does not convert and is refused.
    // Zero is accepted and gives an empty list.
    if (!limitOk || limit < 0) throw badRequest("\"limit\" must be a whole number");

    const QString order = value("order").isEmpty() ? QStringLiteral("calldate desc") : value("order");
    if (order != QLatin1String("calldate desc") && order != QLatin1String("calldate asc")) {
        throw badRequest("\"order\" must be calldate desc or calldate asc");
    }

    // Has to run before the pointers below are gathered, since they point into the learned calls'
    // lists and would dangle if those grew afterwards.
    learnKamailioCalls(service);
    std::vector<const DemoCall*> rows;
    std::vector<const DemoCall*> candidates;
    for (const DemoCall& call : project->calls)
        candidates.push_back(&call);
    for (const DemoCall& call : service.state().learnedCalls.calls[project->id])
        candidates.push_back(&call);
    for (const DemoCall* candidate : candidates) {
        const DemoCall& call = *candidate;
        if (call.unixTime < fromTime) continue;
        // A call without an employee number counts as having an empty one, so it drops out as soon
        // as a filter is given.
        if (!employee.isEmpty() && call.row.value("employee_number", std::string()) != employee.toStdString())
            continue;
        rows.push_back(&call);
    }
    const bool descending = order.endsWith(QLatin1String("desc"));
    // The stable sort keeps calls of the same second in the order they were gathered, built-in
    // ones before learned ones, so repeated requests list them alike.
    std::stable_sort(rows.begin(), rows.end(), [descending](const DemoCall* a, const DemoCall* b) {
        return descending ? a->unixTime > b->unixTime : a->unixTime < b->unixTime;
    });
    // Cutting after the sort makes the limit keep the newest calls for "desc" and the oldest for
    // "asc". The cast relies on the check above that the limit is not negative.
    if (rows.size() > std::size_t(limit)) rows.resize(limit);

    Json list = Json::array();
    for (const DemoCall* call : rows) {
        Json row = Json::object();
        for (const QString& field : fields) {
            const std::string key = field.toStdString();
            // A column the call lacks becomes null, so every row carries the full set of requested
            // keys.
            row[key] = call->row.value(key, Json());
        }
        list.push_back(std::move(row));
    }
    return HttpAnswer::json(200, list);
}

// JSON-RPC "getDataForMissedCallsForQVD" with the header "apikey".
Json missedCalls(LocalService& service, const RpcCall& call) {
    const DemoProject* project = service.data().projectByKey(call.http.header("apikey").toStdString());
    if (!project) throw unauthorized();
    const Params params(call.params);
    // A valid key of another project is refused in the same way as an unknown key.
    if (params.integer("projectId") != project->id) throw unauthorized();
    const qint64 userId = params.integer("userId");

    const Json& date = params.array("date");
    if (date.size() != 2 || !date[0].is_number_integer() || !date[1].is_number_integer()) {
        Params::fail("\"date\" must be a list of two whole numbers");
    }
    const qint64 from = date[0].get<qint64>();
    const qint64 to = date[1].get<qint64>();

    const Params orderBy(params.object("orderBy"));
    if (orderBy.text("column") != "calldate") Params::fail("\"orderBy\".\"column\" must be calldate");
    // Upper-casing first lets clients write the direction in either case.
    const QString direction = QString::fromStdString(orderBy.text("direction")).toUpper();
    if (direction != QLatin1String("ASC") && direction != QLatin1String("DESC")) {
        Params::fail("\"orderBy\".\"direction\" must be ASC or DESC");
    }

    const Json& limit = params.array("limit");
    if (limit.size() != 2 || !limit[0].is_number_integer() || !limit[1].is_number_integer() ||
        limit[0].get<qint64>() < 0 || limit[1].get<qint64>() < 0) {
        Params::fail("\"limit\" must be a list of two whole numbers [offset, count]");
    }
    const std::size_t offset = limit[0].get<std::size_t>();
    const std::size_t count = limit[1].get<std::size_t>();

    learnKamailioCalls(service);
    std::vector<const DemoCall*> rows;
    std::vector<const DemoCall*> candidates;
    for (const DemoCall& missed : project->missedCalls)
        candidates.push_back(&missed);
    for (const DemoCall& missed : service.state().learnedCalls.missed[project->id])
        candidates.push_back(&missed);
    for (const DemoCall* candidate : candidates) {
        const DemoCall& missed = *candidate;
        // Both ends of the period are included, in seconds since the epoch.
        if (missed.unixTime < from || missed.unixTime > to) continue;
        // The caller's own id is the fallback, so a missed call stored without "userId" is shown
        // to whichever user asks.
        if (missed.row.value("userId", userId) != userId) continue;
        rows.push_back(&missed);
    }
    const bool descending = direction == QLatin1String("DESC");
    std::stable_sort(rows.begin(), rows.end(), [descending](const DemoCall* a, const DemoCall* b) {
        return descending ? a->unixTime > b->unixTime : a->unixTime < b->unixTime;
    });

    Json list = Json::array();
    // Subtracting the offset, rather than adding it to the count, avoids overflow with huge
    // counts; i starts at the offset, so the difference cannot wrap. With 12 rows, [10, 5] gives
    // rows 10 and 11, and an offset past the end gives an empty list.
    for (std::size_t i = offset; i < rows.size() && i - offset < count; ++i) {
        Json row = rows[i]->row;
        // The id serves the filter above and is not part of the answer; it is erased from a copy,
        // so the stored call keeps it.
        row.erase("userId");
        list.push_back(std::move(row));
    }
    return list;
}

// GET <powerDialer>/campaign-rows/staffs/<staffId> with "x-project-id" and
// "auth-key": the staff's next campaign row; each call hands out the next.
HttpAnswer campaignRow(LocalService& service, const HttpRequest& request, const QString& staffText) {
    const DemoProject* project = service.data().projectByKey(request.header("auth-key").toStdString());
    bool ok = false;
    const qint64 projectId = QString::fromLatin1(request.header("x-project-id")).toLongLong(&ok);
    if (!project || !ok || projectId != project->id) throw unauthorized();
    const qint64 staffId = staffText.toLongLong(&ok);
    if (!ok) return HttpAnswer::restError(404, "Staff not found");

    const DemoAccount* account = nullptr;
    for (const auto& user : service.data().users) {
        for (const auto& candidate : user.accounts) {
            // A staff id counts only together with the project, so the accounts of every user are
            // searched for the pair.
            if (candidate.projectId == project->id && candidate.staffId == staffId) account = &candidate;
        }
    }
    if (!account) return HttpAnswer::restError(404, "Staff not found");
    if (!account->hasAccessToPowerDialer)
        return HttpAnswer::restError(403, "The staff is not in the power dialer");

    const Json* rows = campaignRowsOf(service, *project, staffId);
    // A reference, so the increment below moves the stored position. The position is kept per
    // project and staff member, and a pair seen for the first time starts at row 0.
    std::size_t& next = service.state().dialerCursor[{project->id, staffId}];
    if (!rows || next >= rows->size()) {
        return HttpAnswer::restError(404, "No numbers left in the campaigns");
    }
    const Json row = rows->at(next);
    ++next;
    // The position has already moved on here: with three rows the third call makes it 3 and
    // reports the last number, and the fourth call gets the 404 above.
    return HttpAnswer::json(200, Json{{"campaignRow", row}, {"isLastNumber", next == rows->size()}});
}

}  // namespace

// Rows held in the service's state replace the built-in ones entirely, even when that list is
// empty. The result is null if neither place knows the staff member, and it points into the
// service's own storage, so callers must not free it.
const Json* campaignRowsOf(LocalService& service, const DemoProject& project, qint64 staffId) {
    const auto loaded = service.state().dialerRows.find({project.id, staffId});
    if (loaded != service.state().dialerRows.end()) return &loaded->second;
    const auto rows = project.campaignRows.find(staffId);
    return rows == project.campaignRows.end() ? nullptr : &rows->second;
}

void registerCallDataRoutes(LocalService& service) {
    // The handlers keep this plain pointer, so the service must outlive the routes registered on
    // it.
    LocalService* s = &service;
    service.addRoute("GET", endpoints::calls + QStringLiteral("/calls/list"),
                     [s](const HttpRequest& request, const QString&) { return callsList(*s, request); });
    service.rpc(endpoints::reports).add("getDataForMissedCallsForQVD", [s](const RpcCall& call) {
        return missedCalls(*s, call);
    });
    // The path ends in a slash because the staff id follows it; that remainder reaches campaignRow
    // as its staff text.
    service.addRoute(
        "GET", endpoints::powerDialer + QStringLiteral("/campaign-rows/staffs/"),
        [s](const HttpRequest& request, const QString& rest) { return campaignRow(*s, request, rest); });
}

}  // namespace local_service
