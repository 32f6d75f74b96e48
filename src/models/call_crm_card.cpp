/*
 * Joins a card's name parts into one display name and merges another card's links into a copy,
 * leaving both originals unchanged.
 */
#include "models/call_crm_card.h"

#include <QRegularExpression>

namespace softdesk {

std::optional<QString> CallCrmCard::getClientName() const {
    QString name = (firstName + QLatin1Char(' ') + patronymic + QLatin1Char(' ') + lastName);
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // An empty patronymic leaves two blanks in a row: "Ann  Lee" becomes "Ann Lee" here.
    name = name.replace(blanks, QStringLiteral(" ")).trimmed();
    if (name.isEmpty()) return std::nullopt;
    return name;
}

CallCrmCard CallCrmCard::withLinksFrom(const CallCrmCard& other) const {
    CallCrmCard out = *this;
    if (!other.contact.isEmpty()) out.contact = other.contact;
    if (!other.deal.isEmpty()) out.deal = other.deal;
    if (!other.lead.isEmpty()) out.lead = other.lead;
    return out;
}

}  // namespace softdesk
