// The severity of a newer version, read from the version check's word.

#include "models/new_version_severity.h"
#include "support/test_main.h"

#include <QTest>

using namespace softdesk;

// Each data row gives a word, whether that exact word is known, and the severity expected for it.
// Qt runs the test function once per row, so a failing row names the word at fault.
class NewVersionSeverityTest : public QObject {
    Q_OBJECT
private slots:
    void readsTheWord_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("severity");
        // The enum travels as int because the column is declared as int; the test function casts
        // its result the same way before comparing.
        const auto s = [](NewVersionSeverity v) { return int(v); };
        // clang-format off
        QTest::newRow("none") << "none" << true << s(NewVersionSeverity::none);
        QTest::newRow("minor") << "minor" << true << s(NewVersionSeverity::minor);
        QTest::newRow("major") << "major" << true << s(NewVersionSeverity::major);
        QTest::newRow("critical") << "critical" << true << s(NewVersionSeverity::critical);
        QTest::newRow("block") << "block" << true << s(NewVersionSeverity::block);
        // A word the application does not know is taken as critical.
        QTest::newRow("new level") << "urgent" << false << s(NewVersionSeverity::critical);
        // Matching is exact: no trimming and no case folding, so "Block" ends as critical, not
        // block.
        QTest::newRow("empty") << "" << false << s(NewVersionSeverity::critical);
        QTest::newRow("other case") << "Block" << false << s(NewVersionSeverity::critical);
        QTest::newRow("blank around") << " minor" << false << s(NewVersionSeverity::critical);
        // clang-format on
    }
    void readsTheWord() {
        QFETCH(QString, word);
        QFETCH(bool, known);
        QFETCH(int, severity);
        QCOMPARE(int(newVersionSeverityOf(word)), severity);
        // The optional tells the real word "critical" from the fallback, which has the same
        // severity. The guard below keeps an empty optional from being dereferenced.
        QCOMPARE(newVersionSeverityByName(word).has_value(), known);
        if (known) QCOMPARE(toString(*newVersionSeverityByName(word)), word);
    }
};

SOFTDESK_TEST_MAIN(NewVersionSeverityTest)
#include "new_version_severity_test.moc"
