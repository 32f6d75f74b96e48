#pragma once

// The open-source packages the application is built with, as the build
// found them (tools/licenses/licenses.py): one per package that owns a
// linked library, each with its licence text.

#include "base/json_helpers.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace softdesk {

struct PackageRef {
    QString name;

    bool operator==(const PackageRef&) const = default;
};

struct Package {
    QString name;
    QString description;
    QString homepage;
    QString repository;
    QStringList authors;
    QString version;
    QString license;
    bool isMarkdown = false;
    bool isSdk = false;
    QList<PackageRef> dependencies;

    bool operator==(const Package&) const = default;
    // Throws ModelError when a member is missing or mistyped.
    static Package fromJson(const Json& j);
};

// The list of this build, in its generated order; read once.
const QList<Package>& licensesList();

// A list from the generated JSON text; throws ModelError when it cannot be read.
QList<Package> parseLicensesList(const QByteArray& text);

}  // namespace softdesk
