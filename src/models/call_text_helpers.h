#pragma once

// The text rules of numbers and durations that the call records and the
// telephony store rely on.

#include <QString>

namespace softdesk::call_text {

// "MM min  SS sec " (minutes not capped at 59; negative counts as 0).
QString prettyDuration(qint64 seconds);
// Digits only; with a "*", only the piece after the first "*" up to the next.
QString clearedPhoneNumber(const QString& text);
// Contains a letter a-z, A-Z, а-я or А-Я.
bool isName(const QString& text);
// Begins with a Latin letter: a SIP name rather than a number.
bool isSipName(const QString& text);

}  // namespace softdesk::call_text
