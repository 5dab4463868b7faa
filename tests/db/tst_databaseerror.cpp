// What a driver's failure reads as: the Persian sentence of its SQLSTATE,
// then the driver's text without the names of the driver manager, the driver
// and the server; the change log keeps those names.
#include "support/TestRegistry.h"

#include "changelog/ChangeLog.h"
#include "changelog/LoggedChange.h"
#include "db/DatabaseError.h"
#include "support/SchoolFixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace sabt;

// The first two tests look at DatabaseError and its texts alone. The last one sends such an error
// through runLoggedChange() and compares what the caller catches with what the log stored.
class DatabaseErrorTest : public QObject {
    Q_OBJECT
private slots:
    void readsWithoutTheDriversNames_data();
    void readsWithoutTheDriversNames();
    void everyStateHasASentence_data();
    void everyStateHasASentence();
    void changeLogKeepsTheDriversNames();
};

// The rows fix the rule for cutting: closed bracket groups go only from the start of a line, on
// each line, together with the blanks after them. All else stays as the driver wrote it, line
// breaks included.
void DatabaseErrorTest::readsWithoutTheDriversNames_data()
{
    QTest::addColumn<QString>("driverText");
    QTest::addColumn<QString>("shown");
    QTest::newRow("FreeTDS and the server") << QStringLiteral("[FreeTDS][SQL Server]Invalid object name 'x'.")
                                            << QStringLiteral("Invalid object name 'x'.");
    QTest::newRow("the driver manager too")
        << QStringLiteral("[unixODBC][FreeTDS][SQL Server]Unable to connect to data source")
        << QStringLiteral("Unable to connect to data source");
    QTest::newRow("names with blanks, Microsoft's driver")
        << QStringLiteral("[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Login failed for user 'x'.")
        << QStringLiteral("Login failed for user 'x'.");
    QTest::newRow("every line of several records")
        << QStringLiteral("[FreeTDS][SQL Server]Violation of PRIMARY KEY constraint 'PK_x'.\n"
                          "[FreeTDS][SQL Server]The statement has been terminated.")
        << QStringLiteral("Violation of PRIMARY KEY constraint 'PK_x'.\nThe statement has been terminated.");
    // Only the leading groups are names; '[a]' comes after other text and belongs to the message.
    QTest::newRow("brackets inside the text stay")
        << QStringLiteral("[FreeTDS][SQL Server]Invalid column name '[a]'.")
        << QStringLiteral("Invalid column name '[a]'.");
    QTest::newRow("blanks after the names go with them")
        << QStringLiteral("[FreeTDS][SQL Server] \tInvalid object name 'x'.\n[FreeTDS] The statement has "
                          "been terminated.")
        << QStringLiteral("Invalid object name 'x'.\nThe statement has been terminated.");
    // [FreeTDS] is closed and goes. The next bracket never closes, so the cutting stops there and
    // keeps the rest whole.
    QTest::newRow("an unclosed bracket stays")
        << QStringLiteral("[FreeTDS][SQL Server\nInvalid object name 'x'.")
        << QStringLiteral("[SQL Server\nInvalid object name 'x'.");
    QTest::newRow("a text without names is kept")
        << QStringLiteral("no such table: x (1)") << QStringLiteral("no such table: x (1)");
    QTest::newRow("Persian text of the server")
        << QStringLiteral("[FreeTDS][SQL Server]جدول «دانش آموزان» پيدا نشد")
        << QStringLiteral("جدول «دانش آموزان» پيدا نشد");
}

void DatabaseErrorTest::readsWithoutTheDriversNames()
{
    QFETCH(QString, driverText);
    QFETCH(QString, shown);
    const db::DatabaseError error(QStringLiteral("42S02"), driverText);
    // The sentence is asked for rather than written out, so a change of its wording doesn't break
    // this test.
    const QString sentence = db::DatabaseError::explanation(QStringLiteral("42S02"));
    QCOMPARE(error.message(), sentence + QLatin1Char('\n') + shown);
    QCOMPARE(errorText(error), error.message());
    // The log text has the same sentence in front but ends in the driver's text uncut, names and
    // blanks included.
    QCOMPARE(errorLogText(error), sentence + QLatin1Char('\n') + driverText);
}

void DatabaseErrorTest::everyStateHasASentence_data()
{
    QTest::addColumn<QString>("state");
    // A state that must share its sentence with the first one; this tests the fallback without
    // repeating any wording.
    QTest::addColumn<QString>("sameAs");
    QTest::newRow("timeout") << QStringLiteral("HYT00") << QStringLiteral("HYT01");
    // The first two characters of an SQLSTATE are its class: 23505 has no sentence of its own and
    // takes that of 23000.
    QTest::newRow("unknown state of a known class") << QStringLiteral("23505") << QStringLiteral("23000");
    // If the class is unknown too, the general error HY000 answers, as it does for an empty state.
    QTest::newRow("unknown class") << QStringLiteral("ZZ999") << QStringLiteral("HY000");
    QTest::newRow("no state") << QString() << QStringLiteral("HY000");
}

void DatabaseErrorTest::everyStateHasASentence()
{
    QFETCH(QString, state);
    QFETCH(QString, sameAs);
    const QString sentence = db::DatabaseError::explanation(state);
    QVERIFY(!sentence.isEmpty());
    // A bracket here would look like one of the names that are cut from the driver's text.
    QVERIFY2(!sentence.contains(QLatin1Char('[')), qPrintable(sentence));
    QCOMPARE(sentence, db::DatabaseError::explanation(sameAs));
    const QString timeout = db::DatabaseError::explanation(QStringLiteral("HYT00"));
    // Without this check an explanation() with one sentence for all states would pass each row
    // above.
    QVERIFY(timeout != db::DatabaseError::explanation(QStringLiteral("HY000")));
}

// A failed change shows the text without the names and logs it whole.
void DatabaseErrorTest::changeLogKeepsTheDriversNames()
{
    test::SchoolFixture school(1);
    QTemporaryDir folder;
    ChangeLog log(folder.path());
    const QString driverText = QStringLiteral("[FreeTDS][SQL Server]Invalid object name 'dbo.Histories'.");
    try {
        // The lambda only throws, so its return type must be written out; it would otherwise be
        // deduced as void and not fit a change that returns a ChangeRecord.
        runLoggedChange(
            school.connection(), QStringLiteral("merge"), {}, false,
            [&](ChangeGate &) -> ChangeRecord { throw db::DatabaseError(QStringLiteral("42S02"), driverText); }, log);
        // Reached only if runLoggedChange() swallows the error; it has to log the failure and
        // still let it through to the caller.
        QFAIL("the change did not fail");
    } catch (const Error &error) {
        QVERIFY2(!error.message().contains(QLatin1String("[FreeTDS]")), qPrintable(error.message()));
    }
    const std::vector<JournalEntry> entries = log.entries();
    // The folder is new, so the single entry is the failed change: a failure is logged once, not
    // skipped or doubled.
    QCOMPARE(entries.size(), size_t(1));
    const QString logged = entries.front().error;
    // Tested by its end, because the sentence for the state comes before the driver's text.
    QVERIFY2(logged.endsWith(driverText), qPrintable(logged));
}

SABT_TEST(DatabaseErrorTest)
#include "tst_databaseerror.moc"
