#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <exception>

namespace softdesk {

// A user text for a known server error text of the SMS service; some end with
// "contact " and are followed by a link to support.
struct TranslatableError {
    QString text;
    bool supportLink = false;

    bool operator==(const TranslatableError&) const = default;

    // The entry of ErrorMapper::errorMap whose key is the error's text form;
    // otherwise that text with no support link.
    static TranslatableError getErrorByException(const std::exception& error);
    static TranslatableError getErrorByText(const QString& text);
};

struct ErrorMapper {
    // Server text -> user text (a translation key, translated when looked up).
    static const QList<QPair<QString, TranslatableError>>& errorMap();
};

}  // namespace softdesk
