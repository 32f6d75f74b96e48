// The contact book's tabs with a large book (not a test; run by hand):
//
//   QT_QPA_PLATFORM=offscreen contact_book_benchmark [rounds=3]
//
// (a) 10,000 employees and 10,000 departments: each keystroke's state (the
//     search text growing and shrinking, as the controller hands it to the
//     tabs) is set on the Employees and on the Departments tab; timed is
//     the tab's whole widget work: the local filter, the list's reset, the
//     rows built for the view, the layout and a synchronous repaint.
// (b) 10,000 clients arriving 50 a page (200 pages): each page's state is
//     set on the Clients tab, which is then scrolled to its end and
//     repainted; timed per page.
// Prints the median and the maximum of each, in milliseconds.

#include "bloc/contact_book/components/clients/clients_list_widget.h"
#include "bloc/contact_book/components/clients/clients_view.h"
#include "bloc/contact_book/components/departments/departments_list_widget.h"
#include "bloc/contact_book/components/departments/departments_view.h"
#include "bloc/contact_book/components/employees/employees_list_widget.h"
#include "bloc/contact_book/components/employees/employees_view.h"
#include "ui/painting/styles.h"

#include <QApplication>
#include <QElapsedTimer>

#include <time.h>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace softdesk;

namespace {

constexpr int kEntries = 10000;
constexpr int kPageSize = 50;

std::vector<Employee> employees() {
    std::vector<Employee> out;
    out.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        Employee e;
        e.staffId = QString::number(3000 + i);
        e.status = i % 3 == 0 ? EmployeeStatus::offline : EmployeeStatus::online;
        e.fio = QStringLiteral("Employee %1 Surname%2").arg(i).arg(i % 97);
        e.email = QStringLiteral("employee%1@sales.softdesk.local").arg(i);
        e.extensionNumber = QString::number(1000 + i);
        e.departments = {QString::number(i % 50)};
        e.isCurrentUser = i == 0;
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<Department> departments() {
    std::vector<Department> out;
    out.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i)
        out.push_back(Department{QString::number(i), QStringLiteral("Department %1").arg(i), "1001",
                                 QString::number(20000 + i)});
    return out;
}

Client client(int i) {
    Client c;
    c.id = i;
    c.projectId = 1001;
    c.fullName = QStringLiteral("Client %1").arg(i);
    c.googleClientId = QStringLiteral("GA1.2.%1.1").arg(i);
    ClientContact phone;
    phone.type = ClientContactType::phone;
    phone.name = QStringLiteral("work");
    phone.value = QStringLiteral("38050%1").arg(1000000 + i);
    c.contactDirections.phones.push_back(phone);
    return c;
}

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Wall time and the thread's CPU time of each step: on a loaded machine the
// wall figure includes the time other processes had the CPU.
struct Timer {
    QElapsedTimer wall;
    double cpuStart = threadCpuMs();
    Timer() { wall.start(); }
};

struct Figures {
    std::vector<double> wall, cpu;
    void add(const Timer& t) {
        wall.push_back(double(t.wall.nsecsElapsed()) / 1e6);
        cpu.push_back(threadCpuMs() - t.cpuStart);
    }
    void print(const char* what) {
        std::sort(wall.begin(), wall.end());
        std::sort(cpu.begin(), cpu.end());
        const auto p95 = [](const std::vector<double>& v) {
            return v[std::min(v.size() - 1, v.size() * 95 / 100)];
        };
        std::printf(
            "%-50s n=%-4zu wall median %6.2f p95 %6.2f max %7.2f | cpu median %6.2f p95 %6.2f max %6.2f ms\n",
            what, wall.size(), wall[wall.size() / 2], p95(wall), wall.back(), cpu[cpu.size() / 2], p95(cpu),
            cpu.back());
    }
};

// What one turn of the event loop does after a change: the posted events
// (layouts, polish, deletions) and the window drawn.
void settle(QWidget* window) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window->repaint();
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(600, 800);
    DisplayMetrics::instance().setWindow(&window);

    SearchTextController search;
    ContactBookTabArgs args;
    args.searchController = &search;
    args.hostContext = &window;

    ContactBookLoadedState state;
    state.extensionNumber = QStringLiteral("1000");
    state.host = QStringLiteral("sales.softdesk.local");
    state.onlyOnline = false;
    state.contactBook = std::make_shared<ContactBook>(employees(), departments(), ClientsData{});

    // Typing "Employee 12" and deleting it again, then the digits of an
    // extension; every text is one keystroke's state.
    QStringList texts;
    const QString word = QStringLiteral("Employee 12");
    for (int n = 0; n <= word.size(); ++n)
        texts << word.left(n);
    for (int n = word.size() - 1; n >= 0; --n)
        texts << word.left(n);
    for (const QString digits : {"1", "10", "104", "1042", "104", "10", "1", ""})
        texts << digits;

    auto* employeesView = new EmployeesView(args);
    auto* departmentsView = new DepartmentsView(args);
    layout->addWidget(employeesView);
    layout->addWidget(departmentsView);
    window.show();
    departmentsView->hide();
    employeesView->setState(state);
    settle(&window);

    Figures employeeKeys, employeeOnline, departmentKeys, warmUp;
    // Round 0 warms up (first fonts, first pictures) and is not counted.
    for (int round = 0; round <= rounds; ++round) {
        Figures& keys = round == 0 ? warmUp : employeeKeys;
        for (const QString& text : texts) {
            Timer t;
            employeesView->setState(state.copyWith(std::nullopt, std::nullopt, std::nullopt, text));
            settle(&window);
            keys.add(t);
        }
        for (const bool online : {true, false}) {
            Timer t;
            employeesView->setState(state.copyWith(std::nullopt, std::nullopt, online, QString()));
            settle(&window);
            (round == 0 ? warmUp : employeeOnline).add(t);
        }
    }
    employeesView->hide();
    departmentsView->show();
    departmentsView->setState(state);
    settle(&window);
    for (int round = 0; round <= rounds; ++round) {
        for (const QString& text : texts) {
            Timer t;
            departmentsView->setState(state.copyWith(std::nullopt, std::nullopt, std::nullopt, text));
            settle(&window);
            (round == 0 ? warmUp : departmentKeys).add(t);
        }
    }
    departmentsView->hide();

    auto* clientsView = new ClientsView(args);
    layout->addWidget(clientsView);
    clientsView->show();
    Figures pages;
    const int pageCount = kEntries / kPageSize;
    ClientsData data;
    data.totalItems = kEntries;
    for (int page = 1; page <= pageCount; ++page) {
        // The controller's part (not timed): the page appended to the list.
        for (int i = 0; i < kPageSize; ++i)
            data.clients.push_back(client((page - 1) * kPageSize + i));
        data.currentPage = page;
        data.nextPage = page < pageCount ? page + 1 : page;
        ContactBookLoadedState paged = state;
        paged.contactBook =
            std::make_shared<ContactBook>(std::vector<Employee>{}, std::vector<Department>{}, data);
        Timer t;
        clientsView->setState(paged);

        clientsView->list()->scrollToEnd();

        settle(&window);
        pages.add(t);
    }

    std::printf("contact book tabs, 600x800, %d rounds after one warm-up round\n", rounds);
    employeeKeys.print("(a) Employees tab, 10,000: one keystroke");
    employeeOnline.print("(a) Employees tab, 10,000: \"Online\" ticked/unticked");
    departmentKeys.print("(a) Departments tab, 10,000: one keystroke");
    pages.print("(b) Clients tab: one page of 50 appended (to 10,000)");
    std::printf("rows made at the end: clients %d of %d\n", clientsView->list()->builtRowCount(),
                clientsView->list()->rowCount());
    return 0;
}
