// Contacts, mini CRM and caller information: the staff and department calls
// (apiV3), the web-site visitors and the CRM lookup (platformIntegration),
// the site data (analyticsApi) and the mini CRM's JSON-LD REST service
// (miniCRM), from the built-in data/contacts.json.
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>

#include "endpoints.h"
#include "local_service.h"

namespace local_service {

namespace {

constexpr int kNotFoundCode = 32404;  // the analytics' "no data" code (positive)

// The file is read and parsed at the first call and kept until the program ends, so pointers and
// references into it stay valid. If reading or parsing throws, the static stays unset and the next
// call tries again.
const Json& contactsData() {
    static const Json data = [] {
        QFile file(QStringLiteral(":/local_service/contacts.json"));
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("contacts.json is missing");
        const QByteArray text = file.readAll();
        return Json::parse(text.begin(), text.end());
    }();
    return data;
}

// Projects are keyed by their number as text, so 42 is looked up as "42". The result is null for a
// project without data, which member() below accepts.
const Json* projectData(qint64 projectId) {
    const Json& projects = contactsData().at("projects");
    const auto it = projects.find(std::to_string(projectId));
    return it == projects.end() ? nullptr : &*it;
}

// Gives a shared null value when the project or the key is absent, so callers can go straight to
// is_object() or is_array() without checking a pointer. It returns a reference, hence the static
// null rather than a temporary.
const Json& member(const Json* project, const char* key) {
    static const Json none;
    if (!project || !project->contains(key)) return none;
    return project->at(key);
}

RpcError notFound(const char* what) { return RpcError{rpc_code::serverError, what, Json()}; }

// Negative numbers under these keys are seconds before now.
Json withRecentDates(Json value, qint64 now) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string& key = it.key();
            Json& item = it.value();
            // Zero and positive numbers are left as fixed dates. With now at 1700000000, a "date"
            // of -3600 becomes 1699996400, an hour earlier.
            if ((key == "date" || key == "dateOfSession" || key == "lastIner") && item.is_number_integer() &&
                item.get<qint64>() < 0) {
                item = now + item.get<qint64>();
            } else {
                // Nested objects and lists go through the same conversion; moving the item out and
                // assigning the result back avoids copying whole subtrees.
                item = withRecentDates(std::move(item), now);
            }
        }
    } else if (value.is_array()) {
        for (auto& item : value)
            item = withRecentDates(std::move(item), now);
    }
    return value;
}

// The header's name is a parameter because the calls differ in it: the staff calls send "auth-key"
// and the site data call "apikey". An unknown key and a key of another project get the same
// refusal.
const DemoProject& projectByHeader(LocalService& service, const HttpRequest& http, const char* header,
                                   qint64 projectId) {
    const DemoProject* project = service.data().projectByKey(http.header(header).toStdString());
    if (!project || project->id != projectId) throw unauthorized();
    return *project;
}

// The staff calls check the key and that the SIP login is one of the project's.
const DemoProject& staffCaller(LocalService& service, const RpcCall& call) {
    const Params params(call.params);
    const qint64 projectId = params.integer("projectId");
    const std::string sip = params.text("sip");
    const DemoProject& project = projectByHeader(service, call.http, "auth-key", projectId);
    const DemoUser* user = service.data().userBySip(sip);
    const DemoAccount* account = user ? user->account(projectId) : nullptr;
    // Finding the user by SIP login is not enough: the login must also be listed in that user's
    // account for this very project. A user without such an account gets the same answer as an
    // unknown login.
    if (!account ||
        std::find(account->sipForQvd.begin(), account->sipForQvd.end(), sip) == account->sipForQvd.end())
        throw notFound("SIP account not found");
    return project;
}

// ---- the mini CRM ----

const QString crmBase = endpoints::miniCrm;

std::string contactIri(qint64 id) { return (crmBase + QStringLiteral("/contacts/%1").arg(id)).toStdString(); }
// savedDirection compares the "@id" a client sends back with this text, so a change of format here
// also changes which directions a save recognises.
std::string directionIri(qint64 id) {
    return (crmBase + QStringLiteral("/contact_directions/%1").arg(id)).toStdString();
}

HttpAnswer ldJson(int status, const Json& body) {
    HttpAnswer answer = HttpAnswer::json(status, body);
    // Assigns the whole header list, so the JSON-LD content type replaces whatever headers the
    // plain JSON answer had.
    answer.headers = {
        qMakePair(QByteArray("Content-Type"), QByteArray("application/ld+json; charset=utf-8"))};
    return answer;
}

// Refusals of the service carry "message", as its clients expect.
HttpError crmRefusal(int status, const std::string& message) {
    return HttpError{ldJson(status, Json{{"code", status}, {"message", message}})};
}

Json organizationJson(const Json* project, qint64 projectId, qint64 id) {
    const Json& organizations = member(project, "organizations");
    const auto it = organizations.is_object() ? organizations.find(std::to_string(id)) : organizations.end();
    // An id with no entry falls back to an empty object, not null, because value() throws on null.
    // The organization is then still listed, with an empty name and null for the other optional
    // fields.
    const Json source = (organizations.is_object() && it != organizations.end()) ? *it : Json::object();
    Json out = Json::object();
    out["@id"] = (crmBase + QStringLiteral("/organizations/%1").arg(id)).toStdString();
    out["@type"] = "Organization";
    out["id"] = id;
    out["projectId"] = projectId;
    out["name"] = source.value("name", std::string());
    out["deleted"] = source.value("deleted", false);
    out["externalId"] = source.value("externalId", Json());
    out["origin"] = source.value("origin", Json());
    return out;
}

// Turns a stored direction into the form sent to clients. The contact's id is passed in because
// the stored direction does not hold it, and the answer needs it for the link back.
Json directionJson(const Json& source, qint64 contactId) {
    Json out = Json::object();
    out["@id"] = directionIri(source.at("id").get<qint64>());
    out["@type"] = "ContactDirections";
    out["id"] = source.at("id");
    out["type"] = source.at("type");
    out["name"] = source.at("name");
    out["value"] = source.at("value");
    // A constant, since a removed direction is dropped from the stored list rather than marked.
    out["deleted"] = false;
    out["contact"] = contactIri(contactId);
    return out;
}

// Converts a stored client into the JSON-LD form shared by the list, single-client and save
// answers. The id, "fullName" and "directions" must be present in the stored record, as at()
// throws without them.
Json clientJson(const Json* project, qint64 projectId, const Json& source) {
    const qint64 id = source.at("id").get<qint64>();
    Json out = Json::object();
    out["@context"] = (crmBase + QStringLiteral("/contexts/Contact")).toStdString();
    out["@id"] = contactIri(id);
    out["@type"] = "Contact";
    out["id"] = id;
    out["projectId"] = projectId;
    out["fullName"] = source.at("fullName");
    // These fields are optional in the stored record; missing ones go out as null, so clients find
    // the same keys in every contact.
    for (const char* key : {"contactLink", "leadLink", "dealLink", "responsible", "externalId", "leadId",
                            "staffId", "googleClientId", "origin", "syncedAt"}) {
        out[key] = source.value(key, Json());
    }
    Json directions = Json::array();
    for (const Json& direction : source.at("directions"))
        directions.push_back(directionJson(direction, id));
    out["contactDirections"] = std::move(directions);
    Json organizations = Json::array();
    // The stored record holds organization ids only; the details come from the project's own
    // organizations.
    for (const Json& orgId : source.value("organizations", Json::array()))
        organizations.push_back(organizationJson(project, projectId, orgId.get<qint64>()));
    out["organizations"] = std::move(organizations);
    return out;
}

// The project's clients as the service holds them now (seeded from the demo
// data at the first use after start or reset).
Json& clientsOf(LocalService& service, qint64 projectId) {
    auto& store = service.state().miniCrmContacts;
    // Once a project is seeded, its stored list is returned as it is, so saved and removed
    // contacts stay that way, and so does a list that has been emptied.
    const auto found = store.find(projectId);
    if (found != store.end()) return found->second;
    const Json* project = projectData(projectId);
    // This is a copy, so later edits change the service's state and leave the built-in data as it
    // was for the next seeding.
    Json clients =
        member(project, "miniCrmContacts").is_array() ? member(project, "miniCrmContacts") : Json::array();
    const Json& generated = member(project, "generatedClients");
    if (generated.is_object()) {
        const qint64 first = generated.at("firstId").get<qint64>();
        const QString name = QString::fromStdString(generated.at("fullName").get<std::string>());
        const QString prefix = QString::fromStdString(generated.at("phonePrefix").get<std::string>());
        for (qint64 i = 0; i < generated.at("count").get<qint64>(); ++i) {
            // The name is numbered from 1 while the id counts from "firstId". With a "firstId" of
            // 1000, the first client gets id 1000, name number 1, direction id 101000 and a phone
            // made of the prefix and "01000".
            const qint64 id = first + i;
            clients.push_back(Json{
                {"id", id},
                {"fullName", name.arg(i + 1).toStdString()},
                {"directions",
                 Json::array({Json{
                     {"id", 100000 + id},
                     {"type", "phone"},
                     {"name", "work"},
                     {"value",
                      QStringLiteral("%1%2").arg(prefix).arg(id, 5, 10, QLatin1Char('0')).toStdString()}}})},
                {"organizations", Json::array()}});
        }
    }
    // Returns a reference to the stored list, not to the local one. Adding or erasing clients
    // through it can invalidate pointers to single clients.
    return store[projectId] = std::move(clients);
}

qint64 nextCrmId(LocalService& service) {
    qint64& next = service.state().miniCrmNextId;
    // Zero stands for a counter not used yet. The first id handed out is 500001, and contacts and
    // directions of all projects draw from the same sequence.
    if (next == 0) next = 500000;
    return ++next;
}

// The bearer token and the project id must belong together.
qint64 crmProject(LocalService& service, const HttpRequest& request) {
    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("Bearer ")) throw crmRefusal(401, "JWT Token not found");
    // Skips the seven characters of "Bearer ", space included, and looks up the rest among the
    // tokens that crmLogin has stored.
    const auto session = service.state().miniCrmTokens.find(authorization.mid(7).toStdString());
    bool ok = false;
    const qint64 projectId = QString::fromLatin1(request.header("x-project-id")).toLongLong(&ok);
    // The token is judged before the project: an unknown token gives 401 even if the project
    // header is bad too, and 403 means a known token with a missing, malformed or different
    // project id.
    if (session == service.state().miniCrmTokens.end()) throw crmRefusal(401, "Invalid JWT Token");
    if (!ok || session->second.projectId != projectId) throw crmRefusal(403, "Access denied to this project");
    return projectId;
}

// Turns a parser failure into the service's own 400 answer. It accepts whatever valid JSON comes,
// a bare number included, so callers check for an object themselves.
Json parsedBody(const HttpRequest& request) {
    try {
        return Json::parse(request.body.begin(), request.body.end());
    } catch (const std::exception&) {
        throw crmRefusal(400, "Syntax error");
    }
}

HttpAnswer crmLogin(LocalService& service, const HttpRequest& request) {
    const Json body = parsedBody(request);
    if (!body.is_object() || !body.contains("id") || !body.at("id").is_string() ||
        !body.contains("apitoken") || !body.at("apitoken").is_string()) {
        throw crmRefusal(400, "Give \"id\" (text) and \"apitoken\" (text)");
    }
    bool ok = false;
    const qint64 userId = QString::fromStdString(body.at("id").get<std::string>()).toLongLong(&ok);
    // An id that is not a number leaves the user null and ends in the same 401 as a wrong
    // "apitoken".
    const DemoUser* user = ok ? service.data().userById(userId) : nullptr;
    const std::string apiToken = body.at("apitoken").get<std::string>();
    if (user) {
        // The request names no project: the account whose "apitoken" matches decides it, and the
        // new token is bound to that account's project.
        for (const DemoAccount& account : user->accounts) {
            if (account.apiToken && *account.apiToken == apiToken) {
                const std::string token =
                    "crm-" + QString::number(QRandomGenerator::global()->generate64(), 16).toStdString();
                service.state().miniCrmTokens[token] = {userId, account.projectId};
                return HttpAnswer::json(200, Json{{"token", token}});
            }
        }
    }
    throw crmRefusal(401, "Invalid credentials.");
}

// Looks for the text anywhere in the name or in a direction's value, ignoring case, so "050" finds
// the phone "+380501234567".
bool matches(const Json& client, const QString& search) {
    if (QString::fromStdString(client.at("fullName").get<std::string>())
            .contains(search, Qt::CaseInsensitive))
        return true;
    for (const Json& direction : client.at("directions")) {
        if (QString::fromStdString(direction.at("value").get<std::string>())
                .contains(search, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// An absent or empty parameter takes the fallback, while zero, negative numbers and other text are
// refused with 400. crmList relies on a result of at least 1 when it divides by the page size.
qint64 positiveNumber(const QUrlQuery& query, const char* key, qint64 fallback) {
    const QString text = query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
    if (text.isEmpty()) return fallback;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < 1)
        throw crmRefusal(400, std::string("\"") + key + "\" must be a positive whole number");
    return value;
}

HttpAnswer crmList(LocalService& service, const HttpRequest& request) {
    const qint64 projectId = crmProject(service, request);
    const QUrlQuery query = request.query();
    const qint64 perPage = positiveNumber(query, "itemsPerPage", 30);
    const qint64 page = positiveNumber(query, "page", 1);
    const QString search = query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded);
    const Json* project = projectData(projectId);

    std::vector<const Json*> found;
    // The pointers gathered here refer to the stored clients, so the list must not change before
    // the answer has been built.
    for (const Json& client : clientsOf(service, projectId)) {
        if (search.isEmpty() || matches(client, search)) found.push_back(&client);
    }
    Json members = Json::array();
    // Pages count from 1: page 2 with 30 per page covers indexes 30 to 59. A page past the end
    // gives an empty list, not an error.
    for (qint64 i = (page - 1) * perPage; i < qint64(found.size()) && i < page * perPage; ++i)
        members.push_back(clientJson(project, projectId, *found[i]));

    const auto pageLink = [&](qint64 number) {
        QUrlQuery link;
        link.addQueryItem(QStringLiteral("itemsPerPage"), QString::number(perPage));
        // QUrlQuery expects its items to be percent-encoded already. Without this step a search
        // for "a&b" would be split into two parameters in the link; here it goes in as "a%26b".
        if (!search.isEmpty())
            link.addQueryItem(QStringLiteral("search"), QString::fromLatin1(QUrl::toPercentEncoding(search)));
        link.addQueryItem(QStringLiteral("page"), QString::number(number));
        return (crmBase + QStringLiteral("/contacts?") + link.query(QUrl::FullyEncoded)).toStdString();
    };
    // Rounds up: 61 clients at 30 per page give (61 + 29) / 30 = 3 pages. With nothing found the
    // division gives 0, which is raised to 1 so that the last page link stays valid.
    const qint64 lastPage = std::max<qint64>(1, (qint64(found.size()) + perPage - 1) / perPage);
    Json view = Json::object();
    view["@id"] = pageLink(page);
    view["@type"] = "hydra:PartialCollectionView";
    view["hydra:first"] = pageLink(1);
    view["hydra:last"] = pageLink(lastPage);
    // The previous and next links are left out at the ends, which is how a client can tell there
    // is nothing further that way.
    if (page > 1) view["hydra:previous"] = pageLink(page - 1);
    if (page < lastPage) view["hydra:next"] = pageLink(page + 1);

    Json answer = Json::object();
    answer["@context"] = (crmBase + QStringLiteral("/contexts/Contact")).toStdString();
    answer["@id"] = (crmBase + QStringLiteral("/contacts")).toStdString();
    answer["@type"] = "hydra:Collection";
    // Counts every match, not just those on this page.
    answer["hydra:totalItems"] = found.size();
    answer["hydra:member"] = std::move(members);
    answer["hydra:view"] = std::move(view);
    return ldJson(200, answer);
}

// Text that is not a number, empty text included, gives null just like an unknown id. The result
// points into the stored list, so use it before clients are added or erased.
Json* clientById(LocalService& service, qint64 projectId, const QString& idText) {
    bool ok = false;
    const qint64 id = idText.toLongLong(&ok);
    if (!ok) return nullptr;
    for (Json& client : clientsOf(service, projectId)) {
        if (client.at("id").get<qint64>() == id) return &client;
    }
    return nullptr;
}

// One direction of a save: {"@id"} (kept, "value" may change it) or a new
// one with "value", "name", "@type" and "type".
Json savedDirection(LocalService& service, const Json& given, const Json* existing) {
    if (!given.is_object()) throw crmRefusal(422, "contactDirections: every entry must be an object");
    if (given.contains("@id")) {
        // A direction can be kept only if the client being saved already has it. An "@id" in a new
        // contact, or one taken from another contact, ends in the 400 below.
        if (existing) {
            for (const Json& direction : existing->at("directions")) {
                if (given.at("@id") == directionIri(direction.at("id").get<qint64>())) {
                    // Starts from the stored direction, so its id, type and name stay as they were
                    // whatever the request says about them; "value" alone is taken over.
                    Json kept = direction;
                    if (given.contains("value")) {
                        if (!given.at("value").is_string())
                            throw crmRefusal(422, "contactDirections: \"value\" must be a text");
                        kept["value"] = given.at("value");
                    }
                    return kept;
                }
            }
        }
        throw crmRefusal(400, "contactDirections: unknown direction " + given.at("@id").dump());
    }
    for (const char* key : {"value", "name", "type"}) {
        if (!given.contains(key) || !given.at(key).is_string())
            throw crmRefusal(422, std::string("contactDirections: \"") + key + "\" must be a text");
    }
    // Reached when no "@id" was given. The direction gets a fresh id and is returned in the stored
    // form, without the "@id" and "@type" that directionJson adds for answers.
    return Json{{"id", nextCrmId(service)},
                {"type", given.at("type")},
                {"name", given.at("name")},
                {"value", given.at("value")}};
}

// Sends the ready-made event of the built-in data, which does not depend on what was changed. A
// project without that event gets no announcement, and the save or removal goes through all the
// same.
void announceSync(LocalService& service, qint64 projectId) {
    const Json& event = member(projectData(projectId), "events");
    if (event.is_object() && event.contains("contactsSyncedMiniCrm")) {
        service.pushEvent(EventChannel::notify, QString::number(projectId),
                          QString::fromStdString(dumpJson(event.at("contactsSyncedMiniCrm"))));
    }
}

// Serves both creating and changing: empty id text means a new contact, other text must name an
// existing one. Access, content type and body are checked before anything is stored.
HttpAnswer crmSave(LocalService& service, const HttpRequest& request, const QString& idText) {
    const qint64 projectId = crmProject(service, request);
    // Comparing the beginning only lets parameters such as "; charset=utf-8" follow the type.
    if (!request.header("Content-Type").startsWith("application/ld+json"))
        throw crmRefusal(415, "The content-type must be application/ld+json");
    const Json body = parsedBody(request);
    if (!body.is_object() || !body.contains("fullName") || !body.at("fullName").is_string() ||
        body.at("fullName").get<std::string>().empty()) {
        throw crmRefusal(422, "fullName: This value should not be blank.");
    }
    if (!body.contains("projectId") || !body.at("projectId").is_number_integer() ||
        body.at("projectId").get<qint64>() != projectId) {
        throw crmRefusal(422, "projectId: must be the project of the request");
    }
    if (!body.contains("contactDirections") || !body.at("contactDirections").is_array())
        throw crmRefusal(422, "contactDirections: must be a list");

    Json* existing = nullptr;
    if (!idText.isEmpty()) {
        existing = clientById(service, projectId, idText);
        if (!existing) throw crmRefusal(404, "Not Found");
    }
    // The new list is built completely before the contact is touched, so a refused entry leaves
    // the stored contact unchanged. The existing pointer stays valid meanwhile, because
    // savedDirection draws ids but does not alter the list of clients.
    Json directions = Json::array();
    for (const Json& given : body.at("contactDirections")) {
        // Empty slots in the list are skipped rather than refused.
        if (given.is_null()) continue;
        directions.push_back(savedDirection(service, given, existing));
    }
    // A save replaces the list: directions left out are deleted.
    Json* saved = existing;
    if (!saved) {
        // The id is drawn after those of the directions: on a fresh counter, a new contact with
        // one new direction gets 500002 and the direction 500001.
        Json created = Json{{"id", nextCrmId(service)}, {"organizations", Json::array()}};
        clientsOf(service, projectId).push_back(std::move(created));
        // The pointer is taken after the insertion, since growing the list can move its elements.
        // "existing" stays null on purpose: it selects 201 rather than 200 at the end.
        saved = &clientsOf(service, projectId).back();
    }
    (*saved)["fullName"] = body.at("fullName");
    (*saved)["directions"] = std::move(directions);
    (*saved)["syncedAt"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    // Built from the stored record, so the client gets the ids and the sync time just assigned.
    const Json answer = clientJson(projectData(projectId), projectId, *saved);
    announceSync(service, projectId);
    return ldJson(existing ? 200 : 201, answer);
}

HttpAnswer crmClient(LocalService& service, const HttpRequest& request, const QString& idText) {
    const qint64 projectId = crmProject(service, request);
    // The search covers just the project the token belongs to, so a contact of another project is
    // answered with 404.
    const Json* client = clientById(service, projectId, idText);
    if (!client) throw crmRefusal(404, "Not Found");
    return ldJson(200, clientJson(projectData(projectId), projectId, *client));
}

HttpAnswer crmRemove(LocalService& service, const HttpRequest& request, const QString& idText) {
    const qint64 projectId = crmProject(service, request);
    Json* client = clientById(service, projectId, idText);
    if (!client) throw crmRefusal(404, "Not Found");
    // The service answers some refusals with 200 and a message.
    if (client->contains("refuseRemoval")) return ldJson(200, Json{{"message", client->at("refuseRemoval")}});
    Json& clients = clientsOf(service, projectId);
    // The id is copied out first, because the client pointer is no longer usable once the element
    // has been erased.
    const qint64 id = client->at("id").get<qint64>();
    for (auto it = clients.begin(); it != clients.end(); ++it) {
        if (it->at("id").get<qint64>() == id) {
            // Erasing invalidates the iterator, so the loop has to stop right here.
            clients.erase(it);
            break;
        }
    }
    announceSync(service, projectId);
    return HttpAnswer::noContent();
}

// ---- JSON-RPC ----

Json staffList(LocalService& service, const RpcCall& call) {
    const DemoProject& project = staffCaller(service, call);
    const Json& staff = member(projectData(project.id), "staff");
    // A project without staff data gives an empty object, so clients get a map rather than null.
    return staff.is_null() ? Json::object() : staff;
}

Json departments(LocalService& service, const RpcCall& call) {
    const DemoProject& project = staffCaller(service, call);
    return member(projectData(project.id), "departments");
}

Json realtimeUsers(LocalService& service, const RpcCall& call) {
    const qint64 projectId = Params(call.params).integer("projectId");
    if (!service.data().project(projectId)) throw notFound("Project not found");
    const Json& visitors = member(projectData(projectId), "visitors");
    if (!visitors.is_object() || visitors.empty())
        return Json::array();  // the server writes an empty map as []
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    Json out = Json::object();
    for (const auto& [key, source] : visitors.items()) {
        Json visitor = source;
        visitor.erase("calldateSecondsAgo");
        // The data stores an age; the answer needs a time, written as text. With now at
        // 1700000000, an age of 90 gives "1699999910", and a visitor without an age counts as
        // arriving now.
        visitor["calldate"] = std::to_string(now - source.value("calldateSecondsAgo", 0));
        out[key] = std::move(visitor);
    }
    return out;
}

Json scoutData(LocalService& service, const RpcCall& call) {
    const Params params(call.params);
    const qint64 projectId = params.decimalText("projectId");
    // Called for its refusal: it throws unless the key belongs to the project, and the returned
    // project is not needed.
    projectByHeader(service, call.http, "apikey", projectId);
    const std::string clientId = params.text("clientId");
    // Text that is not a number converts to 0, which the check for at least one day below catches,
    // so no separate flag is needed.
    const qint64 days = QString::fromStdString(params.text("periodInDays")).toLongLong();
    const std::string limitText = params.text("allSessionsLimit");
    bool ok = false;
    const qint64 limit = QString::fromStdString(limitText).toLongLong(&ok);
    if (!ok || limit < 0 || days < 1)
        Params::fail("\"periodInDays\" and \"allSessionsLimit\" must be decimal texts");
    const qint64 offset = params.integer("allSessionsOffset");
    const Json& scout = member(projectData(projectId), "scout");
    if (!scout.is_object() || !scout.contains(clientId))
        throw RpcError{kNotFoundCode, "No data for this client", Json()};
    // Works on a copy, so the offsets in the shared data stay relative and are counted from the
    // current time again at the next call.
    Json info = withRecentDates(scout.at(clientId), QDateTime::currentSecsSinceEpoch());
    Json sessions = Json::array();
    const Json& all = info.at("allSessions");
    for (qint64 i = offset; i < qint64(all.size()) && i < offset + limit; ++i)
        sessions.push_back(all.at(i));
    // Must come after the loop: this replaces the very list that "all" refers to. With offset 20
    // and limit 10, sessions 20 to 29 remain.
    info["allSessions"] = std::move(sessions);
    return info;
}

Json callerData(LocalService& service, const RpcCall& call) {
    const Params params(call.params);
    const qint64 projectId = params.decimalText("projectId");
    const DemoProject* project = service.data().project(projectId);
    if (!project) throw notFound("Project not found");
    // "callerId" must be present even when there is no number: an explicit null is what switches
    // the search to the lead and contact ids.
    if (!call.params.contains("callerId")) Params::fail("callerId");
    const Json& callerId = call.params.at("callerId");
    if (!callerId.is_null() && !callerId.is_string()) Params::fail("\"callerId\" must be a text or null");
    const std::string leadId = params.text("leadId");
    const std::string contactId = params.text("contactId");
    const Json& cards = member(projectData(projectId), "crmCards");
    for (const Json& entry : cards.is_array() ? cards : Json::array()) {
        // The checks for empty text matter: a card without a "leadId" reads as empty, so a request
        // with an empty one would otherwise match it. Either id is enough, and the first matching
        // card in the list is returned.
        const bool byIds =
            callerId.is_null() && ((!leadId.empty() && entry.value("leadId", "") == leadId) ||
                                   (!contactId.empty() && entry.value("contactId", "") == contactId));
        const bool byNumber =
            callerId.is_string() && entry.value("callerId", "") == callerId.get<std::string>();
        if (byIds || byNumber) return entry.at("card");
    }
    // No matching card is a normal result, not an error; the answer still tells whether the
    // project has a CRM integration.
    return Json{{"id", nullptr},
                {"integrationIsActive", project->crmIntegrationExists},
                {"crmDataIsPresent", false},
                {"organizations", Json::array()}};
}

}  // namespace

// Returns the size of the project's whole list afterwards, not the number added. The first id from
// a fresh counter, 500001, gives direction id 600001 and phone "+380900500001"; the id also fills
// the name template.
qint64 addGeneratedClients(LocalService& service, qint64 projectId, qint64 count,
                           const QString& nameTemplate) {
    Json& clients = clientsOf(service, projectId);
    for (qint64 i = 0; i < count; ++i) {
        const qint64 id = nextCrmId(service);
        clients.push_back(
            Json{{"id", id},
                 {"fullName", QString(nameTemplate).arg(id).toStdString()},
                 {"directions",
                  Json::array({Json{
                      {"id", 100000 + id},
                      {"type", "phone"},
                      {"name", "work"},
                      {"value", QStringLiteral("+3809%1").arg(id, 8, 10, QLatin1Char('0')).toStdString()}}})},
                 {"organizations", Json::array()}});
    }
    return qint64(clients.size());
}

// An unknown project, a project without events and an unknown event name all give an empty
// optional, so the caller needs one check.
std::optional<Json> demoEvent(const std::string& name, qint64 projectId) {
    const Json& events = member(projectData(projectId), "events");
    if (!events.is_object() || !events.contains(name)) return std::nullopt;
    return events.at(name);
}

void registerContactsRoutes(LocalService& service) {
    LocalService* s = &service;
    contactsData();  // a broken built-in file fails at start, not at the first call
    service.rpc(endpoints::apiV3).add("getProjectStaffList", [s](const RpcCall& call) {
        return staffList(*s, call);
    });
    service.rpc(endpoints::apiV3).add("getDepartments", [s](const RpcCall& call) {
        return departments(*s, call);
    });
    service.rpc(endpoints::platform).add("getRealtimeUsers", [s](const RpcCall& call) {
        return realtimeUsers(*s, call);
    });
    service.rpc(endpoints::platform).add("getCallerDataFromCRM", [s](const RpcCall& call) {
        return callerData(*s, call);
    });
    service.rpc(endpoints::analytics).add("getQvdScoutData", [s](const RpcCall& call) {
        return scoutData(*s, call);
    });

    service.addRoute("POST", crmBase + QStringLiteral("/login"),
                     [s](const HttpRequest& request, const QString&) { return crmLogin(*s, request); });
    service.addRoute("GET", crmBase + QStringLiteral("/contacts"),
                     [s](const HttpRequest& request, const QString&) { return crmList(*s, request); });
    // Posting to the collection passes empty id text, which crmSave takes as a request to create a
    // contact.
    service.addRoute(
        "POST", crmBase + QStringLiteral("/contacts"),
        [s](const HttpRequest& request, const QString&) { return crmSave(*s, request, QString()); });
    service.addRoute(
        "GET", crmBase + QStringLiteral("/contacts/"),
        [s](const HttpRequest& request, const QString& id) { return crmClient(*s, request, id); });
    service.addRoute("PUT", crmBase + QStringLiteral("/contacts/"),
                     [s](const HttpRequest& request, const QString& id) {
                         // Without this check, a PUT with nothing after the slash would reach
                         // crmSave with empty id text and create a contact instead of changing
                         // one.
                         if (id.isEmpty()) throw crmRefusal(404, "Not Found");
                         return crmSave(*s, request, id);
                     });
    service.addRoute(
        "DELETE", crmBase + QStringLiteral("/contacts/"),
        [s](const HttpRequest& request, const QString& id) { return crmRemove(*s, request, id); });
}

}  // namespace local_service
