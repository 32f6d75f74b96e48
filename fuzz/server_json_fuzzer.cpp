// A server answer body read as the API client reads it, then through every
// record reader. A reader either gives a record or fails with an error the
// API layer classifies as "Unable to process the data"; a record that is
// also stored (toJson) reads back equal from its stored text.

#include "api/api_exception.h"
#include "api/api_response.h"
#include "fuzz_check.h"
#include "models/client_on_site.h"
#include "models/contact_book/client.h"
#include "models/contact_book/client_contact.h"
#include "models/contact_book/department.h"
#include "models/contact_book/employee.h"
#include "models/crm_call_data.h"
#include "models/scout_info.h"
#include "models/settings/settings.h"
#include "models/user/mini_crm_access.h"
#include "models/user/user.h"

#include <cstddef>
#include <cstdint>
#include <typeinfo>

using namespace softdesk;
using softdesk::fuzz::show;

namespace {

template <typename T>
concept Stored = requires(const T& r) {
    { r.toJson() } -> std::same_as<Json>;
};

QString currentError() {
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(typeid(e).name()) + ": " + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("not a std::exception");
    }
}

void checkFailure(const char* reader) {
    const auto exception = ApiException::handleException(std::current_exception());
    FUZZ_CHECK(dynamic_cast<const UnableToProcess*>(exception.get()),
               QString(reader) + " failed with an error the API layer does not classify: " + currentError());
}

template <typename T, typename Read>
void read(const char* reader, const Json& value, Read readRecord) {
    try {
        const T record = readRecord(value);
        if constexpr (Stored<T>) {
            const QByteArray text = json::dump(record.toJson());
            const T again = readRecord(json::parse(text));
            FUZZ_CHECK(again == record, QString(reader) + " reads back another record from " + show(text));
            FUZZ_CHECK(json::dump(again.toJson()) == text, QString(reader) + " writes another text");
        }
    } catch (...) {
        checkFailure(reader);
    }
}

template <typename T>
void read(const char* reader, const Json& value) {
    read<T>(reader, value, [](const Json& j) { return T::fromJson(j); });
}

void readAll(const Json& value) {
    read<Settings>("Settings", value);
    read<AccountsSettings>("AccountsSettings", value);
    read<ApplicationSettings>("ApplicationSettings", value);
    read<NotificationsAndSoundsSettings>("NotificationsAndSoundsSettings", value);
    read<VoIPSettings>("VoIPSettings", value);
    read<PowerDialerSettings>("PowerDialerSettings", value);
    read<AudioDevice>("AudioDevice", value);
    read<User>("User", value);
    read<Account>("Account", value);
    read<AccountDepartment>("AccountDepartment", value);
    read<MiniCrmAccess>("MiniCrmAccess", value);
    read<Client>("Client", value);
    read<ClientContacts>("ClientContacts", value);
    read<Organizations>("Organizations", value);
    read<Department>("Department", value);
    read<ClientOnSite>("ClientOnSite", value);
    read<CRMCallData>("CRMCallData", value);
    read<Employee>("Employee", value, [](const Json& j) { return Employee::fromJson(j, 42); });
    read<ScoutInfo>("ScoutInfo", value, [](const Json& j) {
        return ScoutInfo::fromJson(j, QStringLiteral("7"), QStringLiteral("c1"),
                                   QStringLiteral("https://r.test/"));
    });
    try {
        (void)EmployeeContacts::fromJson(value);
    } catch (...) {
        checkFailure("EmployeeContacts");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    // Refused unread, as the API client refuses it ("Unable to process the
    // data"); whatever it lets through must be safe to copy and write.
    if (json::nestsDeeperThan(text, text + size)) return 0;
    Json body;
    try {
        body = Json::parse(text, text + size);
    } catch (...) {
        // Not JSON (or a number out of range): the client's failure, not a reader's.
        return 0;
    }
    const ApiResponse response(body);
    readAll(response.data);
    const Json result = response.result();
    if (!result.is_null()) readAll(result);
    // Lists of records come as arrays of objects.
    if (result.is_array() && !result.empty()) readAll(result.front());
    return 0;
}
