#pragma once

#include <QCoroTask>

#include <memory>

namespace softdesk {

class LocalStorage;
class QvdApp;
class RepositoryProviders;

// What start-up leaves running for the life of the process.
struct Application {
    // Declared first, so it outlives the repositories that use it.
    std::unique_ptr<LocalStorage> localStorage;
    std::unique_ptr<RepositoryProviders> repositories;
    std::unique_ptr<QvdApp> root;
    ~Application();
};

// The start-up sequence, each step finished before the next. A failing step
// ends start-up: its exception reaches the caller.
QCoro::Task<std::shared_ptr<Application>> bootstrap();

}  // namespace softdesk
