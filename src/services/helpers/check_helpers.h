#pragma once

#include <QString>

namespace softdesk {

// Input checks by regular expression; each says whether its pattern matches.
bool checkIsName(const QString& text);
bool checkIsEmail(const QString& text);
bool checkContactNameIsValid(const QString& text);
bool checkStringIsValid(const QString& text);
bool checkNumberIsValid(const QString& text);
bool checkNumberIsSip(const QString& text);
bool checkNumberIsFull(const QString& text);

}  // namespace softdesk
