#include "models/contact_book/contact_book.h"

namespace softdesk {

std::vector<Employee> ContactBook::getEmployees(const QString& search, bool onlyOnline,
                                                const QSet<QString>& onlyDepartments) const {
    const QString needle = search.toLower();
    std::vector<Employee> out;
    out.reserve(employees.size());
    for (const Employee& e : employees) {
        // The extension number is compared as stored. Names and addresses
        // are compared without regard to case, without a lower-cased copy
        // of each (this runs on every keystroke over the whole staff).
        if (!needle.isEmpty() && !e.fio.contains(needle, Qt::CaseInsensitive) &&
            !e.extensionNumber.contains(needle) && !e.email.contains(needle, Qt::CaseInsensitive)) {
            continue;
        }
        if (onlyOnline && e.status != EmployeeStatus::online) continue;
        if (!onlyDepartments.isEmpty()) {
            bool keep = onlyDepartments.contains(kNoDepartment) && e.departments.isEmpty();
            for (const QString& id : e.departments)
                keep = keep || onlyDepartments.contains(id);
            if (!keep) continue;
        }
        out.push_back(e);
    }
    return out;
}

std::vector<Department> ContactBook::getDepartment(const QString& search) const {
    const QString needle = search.toLower();
    std::vector<Department> out;
    out.reserve(departments.size());
    for (const Department& d : departments) {
        if (!needle.isEmpty() && !d.name.contains(needle, Qt::CaseInsensitive) &&
            !d.extensionNumber.contains(needle))
            continue;
        out.push_back(d);
    }
    return out;
}

}  // namespace softdesk
