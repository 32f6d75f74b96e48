#pragma once

// Texts from outside (server, chats, visitors, CRM) that would spoof what is
// shown, legitimate right-to-left ones, and overlong ones: a QTest table
// shared by the tests of every place such a text enters a view model.

#include "services/helpers/outside_text.h"

#include <QString>
#include <QTest>

namespace softdesk::test {

// How a name shows each (bounded short) and how a message does (bounded at
// the channels' own limit).
inline void addOutsideTextRows() {
    QTest::addColumn<QString>("outside");
    QTest::addColumn<QString>("shownName");
    QTest::addColumn<QString>("shownMessage");
    const QString ellipsis(QChar(0x2026));
    const QString huge(30000, QLatin1Char('a'));
    const QString sms(1600, QLatin1Char('s'));
    // clang-format off
    QTest::newRow("override reverses the digits") << QString("Olena \u202E4321 567") << QString("Olena 4321 567") << QString("Olena 4321 567");
    QTest::newRow("embeddings and their pop") << QString("\u202Aabc\u202B def\u202C\u202D") << QString("abc def") << QString("abc def");
    QTest::newRow("isolates") << QString("\u2066+1 555\u2069 \u2067x\u2068y\u2069") << QString("+1 555 xy") << QString("+1 555 xy");
    QTest::newRow("marks") << QString("\u200E12\u200F 34\u061C") << QString("12 34") << QString("12 34");
    QTest::newRow("Arabic kept") << QString("\u0645\u0631\u062D\u0628\u0627 42") << QString("\u0645\u0631\u062D\u0628\u0627 42") << QString("\u0645\u0631\u062D\u0628\u0627 42");
    QTest::newRow("Hebrew kept") << QString("\u05E9\u05DC\u05D5\u05DD!") << QString("\u05E9\u05DC\u05D5\u05DD!") << QString("\u05E9\u05DC\u05D5\u05DD!");
    QTest::newRow("an SMS at the service's limit") << sms << sms.left(OutsideText::kMaxNameLength - 1) + ellipsis << sms;
    QTest::newRow("30000 characters") << huge << huge.left(OutsideText::kMaxNameLength - 1) + ellipsis << huge.left(OutsideText::kMaxMessageLength - 1) + ellipsis;
    // clang-format on
}

}  // namespace softdesk::test
