#include "services/helpers/check_helpers.h"

#include <QRegularExpression>

namespace softdesk {

namespace {
// "$" in these patterns means the end of the text: PCRE's own "$" also
// matches before a final line break, so the patterns say "\z".
bool matches(const QRegularExpression& re, const QString& text) { return re.match(text).hasMatch(); }

// Letters of the name and text fields beyond a-z: Cyrillic (with the
// Ukrainian letters, ё and Ё) and the accented Latin letters.
#define SOFTDESK_NAME_LETTERS                                                                            \
    u"\u0430-\u044F\u0410-\u042Fa-zA-Z\u00C0-\u017D\u00E1-"                                              \
    u"\u017E\u0456\u0406\u0457\u0407\u0451\u0401\u0491\u0490"                                            \
    u"\u0404\u0454\u00E1\u00E4\u00E2\u00E0\u00E6\u00E3\u00E5\u0101\u00E7\u00E9\u00EB\u00EA\u00E8\u0119"  \
    u"\u0117"                                                                                            \
    u"\u0113\u00ED\u00EF\u00EC\u00EE\u012F\u012Bj\u0301\u00F1\u0144\u00F3\u00F6\u00F4\u00F2\u00F5\u0153" \
    u"\u00F8"                                                                                            \
    u"\u014D\u00FA\u00FC\u00FB\u00F9\u016B"
}  // namespace

bool checkIsName(const QString& text) {
    static const QRegularExpression re(
        QString::fromUtf16(u"(.*)([a-zA-Z\u0430-\u044F\u0410-\u042F]{1,})(.*)"));
    return matches(re, text);
}

bool checkIsEmail(const QString& text) {
    // Hyphens stand inside a domain label ("mail-demo", "t-online"), never
    // at its ends.
    static const QRegularExpression re(QStringLiteral(
        "^[a-zA-Z0-9.a-zA-Z0-9!#$%&'*+-/=?^_`{|}~]+@[a-zA-Z0-9]+(-+[a-zA-Z0-9]+)*\\.[a-zA-Z]+"));
    return matches(re, text);
}

bool checkContactNameIsValid(const QString& text) {
    static const QRegularExpression re(
        QString::fromUtf16(u"^[0-9" SOFTDESK_NAME_LETTERS u"\\s'\u02BC`-]*\\z"));
    return matches(re, text);
}

bool checkStringIsValid(const QString& text) {
    static const QRegularExpression re(
        QString::fromUtf16(u"^[" SOFTDESK_NAME_LETTERS u"\\d\\s().:_'\u02BC`/-]*\\z"));
    return matches(re, text);
}

bool checkNumberIsValid(const QString& text) {
    static const QRegularExpression re(QStringLiteral("(^[\\+]?[0-9\\-()\\s]+\\d{1,16}\\z)"));
    return matches(re, text);
}

bool checkNumberIsSip(const QString& text) {
    static const QRegularExpression re(QStringLiteral("^[a-zA-Z]+"));
    return matches(re, text);
}

bool checkNumberIsFull(const QString& text) {
    static const QRegularExpression re(QStringLiteral("(^\\+[1-9]\\d{1,14}\\z)"));
    return matches(re, text);
}

}  // namespace softdesk
