#pragma once

#include "models/contact_book/clients_data.h"
#include "models/contact_book/department.h"
#include "models/contact_book/employee.h"

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

namespace softdesk {

// Everything the contact book shows. Compared by identity (held through
// ContactBookPtr); the filters return copies and never change the book.
struct ContactBook {
    std::vector<Employee> employees;
    std::vector<Department> departments;
    ClientsData clientsData;

    ContactBook(std::vector<Employee> employees, std::vector<Department> departments, ClientsData clientsData)
        : employees(std::move(employees)),
          departments(std::move(departments)),
          clientsData(std::move(clientsData)) {}

    // The id that stands for "without department" in `onlyDepartments`.
    static constexpr const char* kNoDepartment = "none";

    std::vector<Employee> getEmployees(const QString& search = {}, bool onlyOnline = false,
                                       const QSet<QString>& onlyDepartments = {}) const;
    std::vector<Department> getDepartment(const QString& search = {}) const;
};

using ContactBookPtr = std::shared_ptr<const ContactBook>;

}  // namespace softdesk
