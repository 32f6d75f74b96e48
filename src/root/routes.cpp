#include "root/routes.h"

#include "bloc/splash/splash_page.h"
#include "root/qvd_app.h"

#include <QLabel>

namespace softdesk {

namespace {
QWidget* placeholderPage(const QString& name, const QString& text) {
    auto* page = new QLabel(text);
    page->setObjectName(name);
    page->setAlignment(Qt::AlignCenter);
    return page;
}
}  // namespace

QHash<QString, Navigator::Builder> getRoutes(QvdApp* /*app*/) {
    return {
        {"/", [](const QVariant&) { return new SplashPage(); }},
        {"/login", [](const QVariant&) { return placeholderPage("LoginView", QObject::tr("Log in")); }},
        {"/core", [](const QVariant&) { return placeholderPage("CorePage", "Vexmoor Softdesk"); }},
    };
}

}  // namespace softdesk
