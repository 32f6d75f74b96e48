/*
 * Reads the JSON licence list from the Qt resources into Package values, once per run. Parsing is
 * all or nothing: an exception from one entry abandons the whole list, and the loader logs it and
 * hands out an empty one, so its callers never see the exception.
 */
#include "bloc/license/licenses_list.h"

#include "base/app_logs.h"

#include <QFile>

namespace softdesk {

Package Package::fromJson(const Json& j) {
    Package p;
    p.name = json::requireString(j, "Package", "name");
    p.description = json::optionalString(j, "Package", "description").value_or(QString());
    p.homepage = json::optionalString(j, "Package", "homepage").value_or(QString());
    p.repository = json::optionalString(j, "Package", "repository").value_or(QString());
    // A missing key leaves the list empty; elements that are not strings are skipped, so ["A", 3,
    // "B"] gives A and B.
    if (j.contains("authors")) {
        for (const Json& a : json::requireArray(j, "Package", "authors"))
            if (a.is_string()) p.authors << QString::fromStdString(a.get<std::string>());
    }
    p.version = json::optionalString(j, "Package", "version").value_or(QString());
    p.license = json::requireString(j, "Package", "license");
    p.isMarkdown = json::optionalBool(j, "Package", "isMarkdown").value_or(false);
    p.isSdk = json::optionalBool(j, "Package", "isSdk").value_or(false);
    if (j.contains("dependencies")) {
        for (const Json& d : json::requireArray(j, "Package", "dependencies"))
            if (d.is_string()) p.dependencies << PackageRef{QString::fromStdString(d.get<std::string>())};
    }
    return p;
}

QList<Package> parseLicensesList(const QByteArray& text) {
    const Json list = json::parse(text);
    if (!list.is_array()) throw ModelError("the licence list is not a list");
    QList<Package> packages;
    for (const Json& item : list)
        packages << Package::fromJson(item);
    return packages;
}

const QList<Package>& licensesList() {
    // Filled on the first call and kept until the program ends, so the returned reference stays
    // valid. An empty list after a failure is kept as well: the file is not tried again.
    static const QList<Package> packages = [] {
        QFile file(QStringLiteral(":/licenses/licenses.json"));
        if (!file.open(QIODevice::ReadOnly)) {
            log.e("licensesList", "the licence list is not in the build");
            return QList<Package>{};
        }
        try {
            return parseLicensesList(file.readAll());
        } catch (...) {
            log.e("licensesList", ErrorInfo::fromCurrentException());
            return QList<Package>{};
        }
    }();
    return packages;
}

}  // namespace softdesk
