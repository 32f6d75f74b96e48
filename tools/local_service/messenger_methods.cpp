// The JSON-RPC methods of the messenger service (tarn) that the shell's
// badge reads: the queue of dialogs nobody took and a manager's open
// dialogs. Each known messenger id starts with the demo figures; the
// messenger control replaces them.
#include "endpoints.h"
#include "local_service.h"

namespace local_service {

namespace {

Json demoDialog(const std::string& id, const std::string& name, const std::string& integration,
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

}  // namespace

MessengerFigures demoMessengerFigures() {
    MessengerFigures figures;
    figures.dialogsWithoutManager = 1;
    // The first waits for the manager's answer, the second does not.
    figures.dialogs = Json::array({demoDialog("d-501", "Olena", "telegram", "", "Is my order on its way?", 1),
                                   demoDialog("d-502", "Unknown User", "chat", "", "Thank you!", 0)});
    return figures;
}

MessengerFigures& messengerFiguresOf(LocalService& service, const std::string& managerId) {
    if (!service.data().knowsTarnId(managerId))
        throw RpcError{rpc_code::serverError, "Manager not found", Json()};
    auto& all = service.state().messenger;
    auto it = all.find(managerId);
    if (it == all.end()) it = all.emplace(managerId, demoMessengerFigures()).first;
    return it->second;
}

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
}

}  // namespace local_service
