/*
 * Reads a department from JSON; all four members are required texts, the ids and the extension
 * number included.
 */
#include "models/contact_book/department.h"

namespace softdesk {

Department Department::fromJson(const Json& j) {
    Department d;
    d.id = json::requireString(j, "Department", "id");
    d.name = json::requireString(j, "Department", "name");
    d.projectId = json::requireString(j, "Department", "project_id");
    d.extensionNumber = json::requireString(j, "Department", "extension_number");
    return d;
}

}  // namespace softdesk
