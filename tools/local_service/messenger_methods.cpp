// The messenger service (tarn) and the back end's SMS and messenger-data
// methods: each known messenger id starts with the demo dialogs, queue and
// closed dialogs; the actions change them and push the events they cause on
// that id's chat channel, after the answer. The messenger controls replace
// the figures and push the events other parties cause.
#include "endpoints.h"
#include "local_service.h"

#include <QDateTime>
#include <QTimer>

#include <stdexcept>

namespace local_service {

namespace {

// Registers JSON-RPC handlers on two endpoints and answers two control paths, working on the
// MessengerFigures that the service state keeps per manager id. Handlers reach them through
// messengerFiguresOf, which fills them on first use, mostly by way of a short-lived Messenger. An
// open dialog lives in two places, its list entry in `dialogs` and its content in `chats`, so a
// new phone or name must reach both. Closing moves the messages to `closed`, keyed by client id.
// Handlers queue their events for the event loop, while controls push at once and report the
// delivered count.
const DemoAccount* accountOfTarnId(const DemoData& data, const std::string& tarnId) {
    for (const auto& user : data.users)
        for (const auto& account : user.accounts)
            if (account.tarnId == tarnId) return &account;
    return nullptr;
}

// The service's stamp form: UTC, with microseconds.
Json stamp(qint64 secondsAgo) {
    // Times count back from now, so demo dialogs look recent whenever they are made. The fraction
    // is literal zeros: at 12:00:00 UTC, 60 gives 11:59:00.000000.
    const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
    return Json{{"date", at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.000000")).toStdString()},
                {"timezone_type", 3},
                {"timezone", "UTC"}};
}

// direction 0: the manager wrote it.
Json message(qint64 id, const std::string& text, int direction, qint64 secondsAgo, bool system = false) {
    return Json{{"id", id},
                {"text", text},
                {"system", system},
                {"timestamp", stamp(secondsAgo)},
                {"direction", direction}};
}

// Two ids derive from the dialog id: "d-501" gets "ext-d-501" and "gcid-d-501". The second is the
// one fillUpMessengerData matches on.
Json listEntry(const std::string& id, const std::string& name, const std::string& integration,
               const std::string& phone, const std::string& lastMessage, int direction) {
    Json d = Json::object();
    d["id"] = id;
    d["external_chat_id"] = "ext-" + id;
    d["userName"] = name;
    d["integrationName"] = integration;
    d["googleClientId"] = "gcid-" + id;
    d["fio"] = "";
    d["phone"] = phone;
    d["lastMessage"] = lastMessage;
    d["direction"] = direction;
    return d;
}

// Builds the content from a list entry, which must hold "id" (a text), "userName", "fio" and
// "phone": at() throws when one is absent. The client id derives from the dialog id, "d-501"
// giving "client-d-501", and is the key into the closed dialogs.
Json chatOfEntry(const Json& entry, Json messages, const Json& smsNumber, bool needIntroduce) {
    Json c = Json::object();
    c["dialog_id"] = entry.at("id");
    c["messages"] = std::move(messages);
    c["client"] = entry.at("userName");
    c["clientId"] = "client-" + entry.at("id").get<std::string>();
    c["fio"] = entry.at("fio");
    c["phone"] = entry.at("phone");
    c["smsNumber"] = smsNumber;
    c["showHistoryButton"] = false;
    c["needIntroduce"] = needIntroduce;
    return c;
}

Json closedDialog(const std::string& id, Json messages) {
    return Json{{"id", id}, {"external_chat_id", "ext-" + id}, {"messages", std::move(messages)}};
}

// A missing key, a value that is not a text and a `j` that is not an object all give an empty
// string, so callers can compare without checking first.
std::string text(const Json& j, const char* key) {
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string digitsOf(const std::string& phone) {
    std::string digits;
    for (char c : phone)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

// 0 (number or text) for the manager, 1 for anything else.
int directionOf(const Json& entry) {
    // dump() turns the number 0 into "0", so the number and the text compare alike. A missing
    // direction counts as the client's.
    const auto it = entry.find("direction");
    if (it == entry.end()) return 1;
    return (it->is_string() ? it->get<std::string>() : it->dump()) == "0" ? 0 : 1;
}

// [[noreturn]] lets functions such as entry() end with this call and no return value.
[[noreturn]] void fail(const std::string& message) { throw RpcError{rpc_code::serverError, message, Json()}; }

// Disabled entries stay in the list but cannot carry an SMS. The turbosms bot name doubles as the
// sender name that initiateNewSmsDialogByManager accepts.
Json demoIntegrations(qint64 projectId) {
    auto integration = [](const char* name, const char* bot, bool on) {
        return Json{{"integrationName", name}, {"botName", bot}, {"isEnabled", on}};
    };
    if (projectId == 1001)
        return Json::array({integration("telegram", "VexmoorBot", true),
                            integration("viber", "Vexmoor", false), integration("telnyx", "", true),
                            integration("turbosms", "Vexmoor", true), integration("didww", "", false)});
    if (projectId == 1002) return Json::array({integration("telegram", "VexmoorSupportBot", true)});
    return Json();  // none at all: "No integration found"
}

// A sender is accepted when both its alias and its integration match the request. Other projects
// get an empty list here, which is returned as it is and is not an error.
Json demoSmsNumbers(qint64 projectId) {
    if (projectId != 1001) return Json::array();
    return Json::array({Json{{"n_alias", "+380441234567"}, {"integration", "telnyx"}},
                        Json{{"n_alias", "+380447654321"}, {"integration", "telnyx"}}});
}

// Holds nothing but a reference to the service, so handlers make one per call. It is gone when
// that call returns, and nothing queued for later may refer to it.
class Messenger {
public:
    explicit Messenger(LocalService& service) : _s(service) {}

    MessengerFigures& of(const std::string& managerId) { return messengerFiguresOf(_s, managerId); }

    Json integrationsOf(qint64 projectId) {
        if (!_s.data().project(projectId)) fail("Project not found");
        const auto it = _s.state().messengerIntegrations.find(projectId);
        // A list set by the control replaces the demo one as a whole. Setting an empty list
        // therefore leads to the same error as a project without integrations.
        const Json list =
            it != _s.state().messengerIntegrations.end() ? it->second : demoIntegrations(projectId);
        if (!list.is_array() || list.empty()) fail("No integration found");
        return list;
    }

    // Does not check the project: callers must do so, or an unknown id gets an empty list.
    Json smsNumbersOf(qint64 projectId) {
        const auto it = _s.state().smsNumbers.find(projectId);
        return it != _s.state().smsNumbers.end() ? it->second : demoSmsNumbers(projectId);
    }

    // Dialogs and messages of all managers draw on this one counter, so their numbers do not
    // repeat. A counter of 0 gives 100001, well above the demo message ids such as 7201.
    qint64 nextId() { return 100000 + ++_s.state().messengerNextId; }

    // The open dialog's list entry; "Dialog not found" for any other id.
    Json& entry(MessengerFigures& figures, const std::string& dialogId) {
        // The reference points into the `dialogs` array, so it must not be used after an entry is
        // added or the array is replaced.
        for (Json& d : figures.dialogs)
            if (d.is_object() && text(d, "id") == dialogId) return d;
        fail("Dialog not found");
    }

    Json& chat(MessengerFigures& figures, const std::string& dialogId) {
        // Looked up even when the content exists, so an id without an open list entry fails here.
        Json& e = entry(figures, dialogId);
        auto it = figures.chats.find(dialogId);
        if (it == figures.chats.end()) {
            // A dialog a control listed: its last message is all it holds.
            Json messages = Json::array();
            if (e.contains("lastMessage"))
                messages.push_back(message(nextId(), text(e, "lastMessage"), directionOf(e), 60));
            // Stored on first access, so later calls see the same message id and time. There is no
            // SMS number and no request for contact details.
            it = figures.chats.emplace(dialogId, chatOfEntry(e, std::move(messages), Json(), false)).first;
        }
        return it->second;
    }

    void append(MessengerFigures& figures, const std::string& dialogId, Json m) {
        // The content must be fetched before the entry changes: if chat() has to build it, it
        // copies the entry's last message, and the new text would then appear twice.
        Json& c = chat(figures, dialogId);
        Json& e = entry(figures, dialogId);
        // System messages join the conversation but leave the list's last message and direction
        // alone.
        if (!m.value("system", false)) {
            e["lastMessage"] = m.at("text");
            e["direction"] = m.at("direction");
        }
        c["messages"].push_back(std::move(m));
    }

    // Moves an open dialog to the client's closed ones.
    void close(MessengerFigures& figures, const std::string& dialogId) {
        Json& c = chat(figures, dialogId);
        // Added at the end, so closed dialogs run from oldest to newest, which the history lookup
        // relies on. A client's first closed dialog turns a null value into an array. The messages
        // are copied before the erase below ends the life of `c`.
        figures.closed[text(c, "clientId")].push_back(closedDialog(dialogId, c.at("messages")));
        figures.chats.erase(dialogId);
        // Rebuilds the list without the dialog and keeps the order of the rest. References
        // obtained from entry() are invalid afterwards.
        Json kept = Json::array();
        for (const Json& d : figures.dialogs)
            if (text(d, "id") != dialogId) kept.push_back(d);
        figures.dialogs = std::move(kept);
    }

    int push(const std::string& managerId, const Json& event) {
        return _s.pushEvent(EventChannel::chat, QString::fromStdString(managerId),
                            QString::fromStdString(dumpJson(event)));
    }
    // After the answer to the call that caused it.
    void pushLater(const std::string& managerId, Json event) {
        // The timer fires when this Messenger no longer exists, so the lambda takes the service
        // pointer and not `this`. The service is also the timer's context: if it is destroyed
        // first, the event is dropped.
        LocalService* s = &_s;
        QTimer::singleShot(0, s, [s, managerId, event = std::move(event)] {
            s->pushEvent(EventChannel::chat, QString::fromStdString(managerId),
                         QString::fromStdString(dumpJson(event)));
        });
    }

    // Carries the one new message, not the whole conversation.
    static Json chatMessageEvent(const Json& chat, const Json& m) {
        return Json{{"eventid", "message_from_tarn"},
                    {"text",
                     {{"dialog_id", chat.at("dialog_id")},
                      {"client", chat.at("client")},
                      {"messages", Json::array({m})}}}};
    }
    // The key here is "dialogId", while message events use "dialog_id". The two spellings belong
    // to different events and must not be unified.
    static Json dialogEvent(const char* name, const std::string& dialogId) {
        return Json{{"eventid", name}, {"text", {{"dialogId", dialogId}}}};
    }

private:
    LocalService& _s;
};

}  // namespace

MessengerFigures demoMessengerFigures() {
    MessengerFigures figures;
    // One queued dialog: assignFreeDialogToManager succeeds once, then fails until a control
    // raises the count.
    figures.dialogsWithoutManager = 1;
    // The first waits for the manager's answer, the others do not.
    const Json olena = listEntry("d-501", "Olena", "telegram", "", "Is my order on its way?", 1);
    const Json visitor = listEntry("d-502", "Unknown User", "chat", "", "Thank you!", 0);
    // An SMS to this number over telnyx continues this dialog, because phone and integration both
    // match.
    const Json sms = listEntry("d-503", "+380501234567", "telnyx", "+380501234567", "Your order is ready", 0);
    figures.dialogs = Json::array({olena, visitor, sms});

    Json c = chatOfEntry(
        olena,
        Json::array({message(7001, "Dialog started", 1, 900, true), message(7002, "Hello!", 1, 840),
                     message(7003, "Hello, how can I help?", 0, 780),
                     message(7004, "Is my order on its way?", 1, 720)}),
        Json(), true);
    // chatOfEntry leaves the button off. It is turned on for this client because closed dialogs
    // follow below.
    c["showHistoryButton"] = true;
    figures.chats["d-501"] = c;
    // The key must equal the client id that chatOfEntry derives from "d-501". The older dialog,
    // about ten days back, stands before the one from about a day ago.
    figures.closed["client-d-501"] = Json::array(
        {closedDialog("h-301", Json::array({message(6001, "Do you deliver on Sundays?", 1, 864000),
                                            message(6002, "Yes, we do.", 0, 863900)})),
         closedDialog("h-401", Json::array({message(6101, "Dialog closed by the manager", 0, 86300, true),
                                            message(6102, "I would like to order a lamp", 1, 86400),
                                            message(6103, "It is on its way", 0, 86350)}))});
    figures.chats["d-502"] = chatOfEntry(
        visitor,
        Json::array({message(7101, "Where is your shop?", 1, 600), message(7102, "Thank you!", 0, 540)}),
        Json(), true);
    // The number the client sees as sender, one of the telnyx numbers of demo project 1001.
    c = chatOfEntry(sms, Json::array({message(7201, "Your order is ready", 0, 300)}), "+380441234567", false);
    c["contactId"] = 301;
    figures.chats["d-503"] = c;
    return figures;
}

MessengerFigures& messengerFiguresOf(LocalService& service, const std::string& managerId) {
    // Checked before the lookup, so an unknown id leaves no entry behind.
    if (!service.data().knowsTarnId(managerId))
        throw RpcError{rpc_code::serverError, "Manager not found", Json()};
    auto& all = service.state().messenger;
    // The first request for an id creates its figures, and message times count back from that
    // moment. The result is a reference, so changes made by handlers last for later calls.
    auto it = all.find(managerId);
    if (it == all.end()) it = all.emplace(managerId, demoMessengerFigures()).first;
    return it->second;
}

// Handlers keep a plain pointer to the service. They are stored in its own endpoints, so they do
// not outlive it.
void registerMessengerMethods(LocalService& service) {
    LocalService* s = &service;
    RpcEndpoint& rpc = service.rpc(endpoints::tarn);

    rpc.add("getDialogsWithOutManager", [s](const RpcCall& call) {
        const Params params(call.params);
        return Json(messengerFiguresOf(*s, params.text("managerId")).dialogsWithoutManager);
    });

    // In the order the dialogs were opened, the newest last.
    rpc.add("getOpenedDialogsByManager", [s](const RpcCall& call) {
        const Params params(call.params);
        return messengerFiguresOf(*s, params.text("managerId")).dialogs;
    });

    rpc.add("getOpennedDialog", [s](const RpcCall& call) {
        const Params params(call.params);
        Messenger m(*s);
        MessengerFigures& figures = m.of(params.text("managerId"));
        const bool history = params.flag("showHistoryButton");
        const bool introduce = params.flag("needIntroduce");
        // A copy: the flags set below shape this answer and leave the stored content as it was.
        Json c = m.chat(figures, params.text("dialogId"));
        // The button only where there is something to show; the request
        // for contact details only while the client has not given them.
        const auto closed = figures.closed.find(text(c, "clientId"));
        // All conditions must hold. With both flags requested, d-501 has closed dialogs and gets
        // the button, while d-502 has none and does not. The default of true applies to content
        // that lacks the field.
        c["showHistoryButton"] = history && closed != figures.closed.end() && !closed->second.empty() &&
                                 c.value("showHistoryButton", true);
        c["needIntroduce"] = introduce && c.value("needIntroduce", false);
        return c;
    });

    // Takes the oldest queued dialog: a new one from the queue.
    rpc.add("assignFreeDialogToManager", [s](const RpcCall& call) {
        const Params params(call.params);
        Messenger m(*s);
        const std::string managerId = params.text("managerId");
        MessengerFigures& figures = m.of(managerId);
        // The queue is a mere count. The dialog itself is made up below when it is taken.
        if (figures.dialogsWithoutManager <= 0) fail("No free dialogs");
        --figures.dialogsWithoutManager;
        // The dialog takes its number before its message does: from a counter of 0 they become
        // "d-100001" and 100002.
        const std::string id = "d-" + std::to_string(m.nextId());
        const Json e = listEntry(id, "Viber client", "viber", "", "Hello, is anyone there?", 1);
        figures.dialogs.push_back(e);
        figures.chats[id] = chatOfEntry(
            e, Json::array({message(m.nextId(), "Hello, is anyone there?", 1, 30)}), Json(), true);
        m.pushLater(managerId, Messenger::dialogEvent("dialog_taken_tarn", id));
        return Json{{"dialogId", id}};
    });

    // The demo client answers at once with its phone number.
    rpc.add("requestNeedIntroduce", [s](const RpcCall& call) {
        const Params params(call.params);
        Messenger m(*s);
        const std::string managerId = params.text("managerId");
        const std::string dialogId = params.text("dialogId");
        MessengerFigures& figures = m.of(managerId);
        Json& c = m.chat(figures, dialogId);
        // A phone already known is kept and sent again. A new one goes into both the content and
        // the list entry, since the SMS lookup and fillUpMessengerData work on the list.
        if (text(c, "phone").empty()) {
            c["phone"] = "+380671112233";
            m.entry(figures, dialogId)["phone"] = "+380671112233";
        }
        // From now on getOpennedDialog answers false for this flag, whatever the request asks.
        c["needIntroduce"] = false;
        m.pushLater(managerId,
                    Json{{"eventid", "receivedClientData"},
                         {"text", {{"dialogId", dialogId}, {"clientPhoneNumber", c.at("phone")}}}});
        return Json(true);
    });

    rpc.add("requestPhoneNumber", [s](const RpcCall& call) {
        const Params params(call.params);
        Messenger m(*s);
        const std::string managerId = params.text("managerId");
        const std::string dialogId = params.text("dialogId");
        const std::string request = params.text("text");
        MessengerFigures& figures = m.of(managerId);
        // The dialog has not been looked up yet, so an empty text gives false even for an unknown
        // dialog id. An unknown manager has already failed.
        if (request.empty()) return Json(false);
        // The request reaches the client as the service's own message.
        m.append(figures, dialogId, message(m.nextId(), request, 0, 0, true));
        Json& c = m.chat(figures, dialogId);
        if (text(c, "phone").empty()) {
            c["phone"] = "+380671112233";
            m.entry(figures, dialogId)["phone"] = "+380671112233";
        }
        // This event names its fields "dialog_id" and "phone", where receivedClientData has
        // "dialogId" and "clientPhoneNumber".
        m.pushLater(managerId, Json{{"eventid", "receivedPhoneNumber"},
                                    {"text", {{"dialog_id", dialogId}, {"phone", c.at("phone")}}}});
        return Json(true);
    });

    // The dialog moves to the other manager; false for a transfer to oneself.
    rpc.add("transferDialog", [s](const RpcCall& call) {
        const Params params(call.params);
        Messenger m(*s);
        const qint64 projectId = params.integer("projectId");
        const std::string dialogId = params.text("dialogId");
        const std::string from = params.text("fromManagerId");
        const std::string to = params.text("toManagerId");
        // The result is dropped: this text reaches neither the conversation nor an event.
        params.text("message");
        if (!s->data().project(projectId)) fail("Project not found");
        MessengerFigures& source = m.of(from);
        // Checks the receiver without creating its figures, so a transfer refused below leaves no
        // trace there.
        if (!s->data().knowsTarnId(to)) fail("Manager not found");
        // Called for its error alone: an unknown dialog fails even when both managers are the
        // same.
        m.entry(source, dialogId);
        if (to == from) return Json(false);
        // May insert new figures while `source` is in use, so the container must keep references
        // valid on insertion.
        MessengerFigures& target = m.of(to);
        // The dialog becomes the receiver's newest. Both copies must be made before the removal
        // below, because entry() and chat() need the dialog in the source's list.
        target.dialogs.push_back(m.entry(source, dialogId));
        target.chats[dialogId] = m.chat(source, dialogId);
        source.chats.erase(dialogId);
        Json kept = Json::array();
        for (const Json& d : source.dialogs)
            if (text(d, "id") != dialogId) kept.push_back(d);
        source.dialogs = std::move(kept);
        // The old manager sees a close, though nothing joins the closed dialogs. The new one gets
        // an event without the dialog's id.
        m.pushLater(from, Messenger::dialogEvent("dialog_closed_tarn", dialogId));
        m.pushLater(to, Json{{"eventid", "new_dialog_tarn"}});
        return Json(true);
    });

    rpc.add("closeDialog", [s](const RpcCall& call) {
        const Params params(call.params);
        Messenger m(*s);
        const std::string managerId = params.text("managerId");
        const std::string dialogId = params.text("dialogId");
        MessengerFigures& figures = m.of(managerId);
        // Throws for a dialog that is not open, so no event is queued in that case.
        m.close(figures, dialogId);
        m.pushLater(managerId, Messenger::dialogEvent("dialog_closed_tarn", dialogId));
        return Json(true);
    });

    // An empty message is not sent: false.
    rpc.add("sendMessage", [s](const RpcCall& call) {
        const Params params(call.params);
        Messenger m(*s);
        const std::string managerId = params.text("managerId");
        const std::string dialogId = params.text("dialogId");
        const std::string msg = params.text("msg");
        MessengerFigures& figures = m.of(managerId);
        // Called for its error alone: an unknown dialog fails even when the message is empty.
        m.entry(figures, dialogId);
        if (msg.empty()) return Json(false);
        // Made once and used twice, so the stored message and the pushed one share id and time.
        const Json sent = message(m.nextId(), msg, 0, 0);
        m.append(figures, dialogId, sent);
        m.pushLater(managerId, Messenger::chatMessageEvent(m.chat(figures, dialogId), sent));
        return Json(true);
    });

    // The client's closed dialog before `dialogId`: the newest one when
    // `dialogId` is not among them (the open dialog).
    rpc.add("getHistoryDialogsByClientId", [s](const RpcCall& call) {
        const Params params(call.params);
        Messenger m(*s);
        MessengerFigures& figures = m.of(params.text("managerId"));
        const std::string clientId = params.text("clientId");
        const std::string dialogId = params.text("dialogId");
        const auto it = figures.closed.find(clientId);
        if (it == figures.closed.end() || it->second.empty()) fail("Closed dialog not found");
        const Json& closed = it->second;
        // Starting at the size selects the newest when nothing matches. With h-301 and h-401
        // closed, "d-501" leaves 2 and gives h-401, "h-401" gives 1 and returns h-301, and "h-301"
        // gives 0 and fails.
        std::size_t before = closed.size();
        for (std::size_t i = 0; i < closed.size(); ++i)
            if (text(closed[i], "id") == dialogId) before = i;
        // Also keeps the index below from wrapping around, since it is unsigned.
        if (before == 0) fail("Closed dialog not found");
        return closed[before - 1];
    });

    // The phone is kept as "+" and its digits; an open SMS dialog with the
    // same digits gets the message instead of a second dialog.
    rpc.add("initiateNewSmsDialogByManager", [s](const RpcCall& call) {
        const Params params(call.params);
        Messenger m(*s);
        const qint64 projectId = params.integer("projectId");
        const std::string managerId = params.text("managerId");
        const std::string from = params.text("from");
        const std::string to = params.text("to");
        const std::string smsText = params.text("text");
        const std::string transport = params.text("transport");
        MessengerFigures& figures = m.of(managerId);
        bool carried = false;
        std::string botName;
        for (const Json& i : m.integrationsOf(projectId)) {
            // The transport must be listed and enabled. With the demo data, viber is listed for
            // project 1001 but switched off, so it is refused.
            if (text(i, "integrationName") == transport && i.value("isEnabled", false)) {
                carried = true;
                botName = text(i, "botName");
            }
        }
        if (!carried) fail("No integration found");
        // There are two kinds of sender: turbosms may send under its bot name, and any transport
        // may use a number listed for that same integration.
        bool sender = transport == "turbosms" && from == botName && !botName.empty();
        for (const Json& n : m.smsNumbersOf(projectId))
            sender = sender || (text(n, "n_alias") == from && text(n, "integration") == transport);
        if (!sender) fail("Invalid from");
        const std::string digits = digitsOf(to);
        // "+38 050 123 45 67" passes with 12 digits. "050-123-45-67" fails on the hyphens,
        // although its digits alone would be enough.
        if (digits.size() < 7 || digits.size() > 15 ||
            to.find_first_not_of("+0123456789 ") != std::string::npos)
            fail("Invalid to");
        if (smsText.empty()) fail("Validation error");
        // Counts UTF-8 bytes, not characters: 1600 Latin letters fit, but 800 Cyrillic ones
        // already reach the limit.
        if (smsText.size() > 1600) fail("Text too long");
        const std::string phone = "+" + digits;
        // The request is fully checked by now, so a refused one adds no dialog and uses up no id.
        const Json sent = message(m.nextId(), smsText, 0, 0);
        std::string id;
        // Transport counts as well as phone: the same client over another integration gets a
        // separate dialog. With several matches the last in the list wins.
        for (const Json& d : figures.dialogs)
            if (text(d, "phone") == phone && text(d, "integrationName") == transport) id = text(d, "id");
        if (id.empty()) {
            id = "sms-" + std::to_string(m.nextId());
            const Json e = listEntry(id, phone, transport, phone, smsText, 0);
            figures.dialogs.push_back(e);
            // Starts without messages because append() below adds the one sent. Leaving the
            // content to chat() would copy the last message from the entry and show the text
            // twice.
            figures.chats[id] = chatOfEntry(e, Json::array(), from, false);
        }
        m.append(figures, id, sent);
        m.pushLater(managerId, Messenger::chatMessageEvent(m.chat(figures, id), sent));
        return Json{{"dialogId", id}};
    });

    rpc.add("getActiveIntegrations", [s](const RpcCall& call) {
        const Params params(call.params);
        return Messenger(*s).integrationsOf(params.integer("projectId"));
    });

    // Adding a second endpoint leaves `rpc` valid, because endpoints sit in a std::map.
    RpcEndpoint& backend = service.rpc(endpoints::softdesk);

    backend.add("getNumbersForSms", [s](const RpcCall& call) {
        const Params params(call.params);
        const qint64 projectId = params.integer("projectId");
        Messenger m(*s);
        // Called for its check: an unknown manager id fails here, before the project is looked at.
        m.of(params.text("managerId"));
        if (!s->data().project(projectId)) fail("Project not found");
        return m.smsNumbersOf(projectId);
    });

    // Records the client's phone (and name, when given) on the project's
    // open dialogs of that visitor.
    backend.add("fillUpMessengerData", [s](const RpcCall& call) {
        const Params params(call.params);
        const std::string fio = params.text("fio");
        params.text("userName");
        const std::string phone = params.text("phone");
        if (params.text("type") != "messenger") Params::fail("\"type\" must be \"messenger\"");
        const qint64 projectId = params.integer("projectId");
        params.text("messengerName");
        params.integer("staffId");
        const std::string clientId = params.text("clientId");
        if (!s->data().project(projectId)) fail("Project not found");
        // Goes through managers whose figures exist already. One whose figures were not yet asked
        // for is skipped and later starts with the plain demo data.
        for (auto& [managerId, figures] : s->state().messenger) {
            const DemoAccount* account = accountOfTarnId(s->data(), managerId);
            if (!account || account->projectId != projectId) continue;
            for (Json& d : figures.dialogs) {
                // The request's client id is the entry's "gcid-d-501" form, not the "client-d-501"
                // that keys the closed dialogs.
                if (text(d, "googleClientId") != clientId) continue;
                // The phone is overwritten even by an empty text, while the name changes only when
                // one is given.
                d["phone"] = phone;
                if (!fio.empty()) d["fio"] = fio;
                const auto c = figures.chats.find(text(d, "id"));
                // Content not built yet needs no update: chat() will take phone and name from the
                // entry changed above.
                if (c == figures.chats.end()) continue;
                c->second["phone"] = phone;
                if (!fio.empty()) c->second["fio"] = fio;
            }
        }
        return Json();
    });
}

std::optional<HttpAnswer> answerMessengerControl(LocalService& service, const QString& path,
                                                 const Json& body) {
    if (path == QLatin1String("/control/messenger-push")) {
        // One event another party causes, on the manager's chat channel.
        const std::string managerId = body.value("managerId", std::string());
        if (!service.data().knowsTarnId(managerId))
            throw std::runtime_error("\"managerId\" must be a known messenger id");
        const std::string event = body.value("event", std::string());
        const std::string dialogId = body.value("dialogId", std::string());
        Messenger m(service);
        MessengerFigures& figures = m.of(managerId);
        // Run before a dialog is touched, so a wrong id is reported in the control's own words and
        // not by the RpcError of entry().
        auto needDialog = [&] {
            for (const Json& d : figures.dialogs)
                if (text(d, "id") == dialogId) return;
            throw std::runtime_error("\"dialogId\" must be an open dialog of that manager");
        };
        Json pushed;
        if (event == "message_from_tarn") {
            needDialog();
            // Direction 1 marks the message as the client's.
            const Json got = message(m.nextId(), body.value("text", std::string("Hello")), 1, 0);
            m.append(figures, dialogId, got);
            pushed = Messenger::chatMessageEvent(m.chat(figures, dialogId), got);
        } else if (event == "new_dialog_tarn") {
            // Raises the count alone; the dialog is created when a manager takes it from the
            // queue.
            ++figures.dialogsWithoutManager;
            pushed = Json{{"eventid", event}};
        } else if (event == "dialog_taken_tarn") {
            // The count stays at 0 when the queue is empty, yet the event is still sent. Its text
            // is an empty object, unlike the event after assignFreeDialogToManager, which names
            // the dialog.
            if (figures.dialogsWithoutManager > 0) --figures.dialogsWithoutManager;
            pushed = Json{{"eventid", event}, {"text", Json::object()}};
        } else if (event == "dialog_closed_tarn") {
            needDialog();
            m.close(figures, dialogId);
            pushed = Messenger::dialogEvent("dialog_closed_tarn", dialogId);
        } else if (event == "receivedClientData" || event == "receivedPhoneNumber") {
            needDialog();
            const bool phoneGiven = body.contains("phone") && body.at("phone").is_string();
            // A phone is required for this event but optional for receivedClientData, which then
            // carries just the dialog id.
            if (event == "receivedPhoneNumber" && !phoneGiven)
                throw std::runtime_error("\"phone\" must be a text");
            // Hides the text() helper until the end of this block.
            Json text = Json::object();
            text[event == "receivedClientData" ? "dialogId" : "dialog_id"] = dialogId;
            if (phoneGiven) {
                // chat() comes first, but the order does not matter here: both places get the same
                // phone.
                m.chat(figures, dialogId)["phone"] = body.at("phone");
                m.entry(figures, dialogId)["phone"] = body.at("phone");
                text[event == "receivedClientData" ? "clientPhoneNumber" : "phone"] = body.at("phone");
            }
            pushed = Json{{"eventid", event}, {"text", text}};
        } else {
            throw std::runtime_error(
                "\"event\" must be message_from_tarn, new_dialog_tarn, dialog_taken_tarn, "
                "dialog_closed_tarn, receivedClientData or receivedPhoneNumber");
        }
        // Pushed while the answer is being built, so the count can go into it. The figures have
        // changed by now even if no socket received the event.
        return HttpAnswer::json(200, Json{{"delivered", m.push(managerId, pushed)}, {"event", pushed}});
    }
    if (path == QLatin1String("/control/messenger-project")) {
        // A project's integrations and/or SMS senders from now on.
        const qint64 projectId = body.value("projectId", qint64(0));
        if (!service.data().project(projectId))
            throw std::runtime_error("\"projectId\" must be a known project id");
        Json answer = Json::object();
        for (const char* key : {"integrations", "smsNumbers"}) {
            if (!body.contains(key)) continue;
            if (!body.at(key).is_array())
                throw std::runtime_error(std::string("\"") + key + "\" must be a list");
            // Both containers must have the same type for the choice to bind to one reference.
            auto& target = std::string(key) == "integrations" ? service.state().messengerIntegrations
                                                              : service.state().smsNumbers;
            // Replaces the whole list and merges nothing. An empty list is stored too and hides
            // the demo one.
            target[projectId] = body.at(key);
            answer[key] = body.at(key).size();
        }
        // The answer gets one size per key handled, so an empty one means that neither key was
        // given.
        if (answer.empty()) throw std::runtime_error("give \"integrations\" and/or \"smsNumbers\"");
        return HttpAnswer::json(200, answer);
    }
    return std::nullopt;
}

}  // namespace local_service
