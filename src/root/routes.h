#pragma once

#include "ui/navigation/navigator.h"

namespace softdesk {

class QvdApp;

// The root routes: "/" (splash), "/login" and "/core".
QHash<QString, Navigator::Builder> getRoutes(QvdApp* app);

}  // namespace softdesk
