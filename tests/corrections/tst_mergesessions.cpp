#include "support/TestRegistry.h"

#include "changelog/LoggedChange.h"
#include "corrections/CodeMerge.h"
#include "db/DatabaseError.h"
#include "support/SchoolFixture.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <thread>

using namespace sabt;
using sabt::test::SchoolFixture;

namespace {

// Students 7 and 9; 7 has two enrolments, 9 one.
void addTwoStudents(SchoolFixture &school)
{
    school.addStudent(7);
    school.addStudent(9);
    school.exec(QStringLiteral("INSERT INTO dbo.Histories (StudentCode, Timeyear, TimeDore, Grade) VALUES"
                               " (7, 94, 1, 1), (7, 95, 1, 2), (9, 95, 1, 3)"));
}

// The catalog is read beforehand, so that what waits is the merge itself.
LoggedChange merge7Into9(SchoolConnection &connection, const StudentCodeTables &tables, ChangeLog &log)
{
    return runLoggedChange(
        connection, QStringLiteral("merge"), {}, false,
        [&](ChangeGate &gate) {
            return mergeStudentCodes(connection, tables, StudentCode::fromText(QStringLiteral("7")),
                StudentCode::fromText(QStringLiteral("9")), gate);
        },
        log);
}

std::unique_ptr<SchoolConnection> openWithTimeout(SchoolFixture &school, int seconds)
{
    ConnectionSettings settings = school.database().settings();
    settings.queryTimeoutSeconds = seconds;
    return SchoolConnection::open(settings);
}

qsizetype indexOf(const QStringList &names, const QString &name)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The Histories years the journal says the merge took from code 7.
QSet<qint64> journaledYears(const ChangeLog &log, std::int64_t entry)
{
    QSet<qint64> years;
    for (const JournalBlock &block : log.blocks(entry)) {
        if (block.table.compare(QStringLiteral("Histories"), Qt::CaseInsensitive) != 0)
            continue;
        const qsizetype year
            = indexOf(block.kind == TableRows::Kind::Moved ? block.keyColumns : block.columns,
                QStringLiteral("Timeyear"));
        for (const auto &row : block.rows)
            years.insert(row.at(size_t(year)).toLongLong());
    }
    return years;
}

} // namespace

// Two sessions on one SQL Server database at once.
class MergeSessionsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void blockedPastTheTimeoutChangesNothing();
    void rowAddedDuringTheMergeIsJournaledOrRefused();
};

void MergeSessionsTest::init()
{
    if (!test::schoolProviders().contains(QStringLiteral("mssql")))
        QSKIP("needs the test server (SABT_TEST_MSSQL)");
}

// A merge that waits on another session's lock past its timeout reports the
// timeout, and its session is ended: when the lock goes, nothing of the
// merge is committed.
void MergeSessionsTest::blockedPastTheTimeoutChangesNothing()
{
    SchoolFixture school(1, QStringLiteral("mssql"));
    addTwoStudents(school);
    std::unique_ptr<SchoolConnection> locker = school.database().open();
    locker->db().begin();
    locker->db().execute(QStringLiteral("UPDATE dbo.Histories SET Grade = Grade WHERE StudentCode = 7"));

    QTemporaryDir dir;
    ChangeLog log(dir.path());
    const StudentCodeTables tables = StudentCodeTables::read(school.connection());
    std::unique_ptr<SchoolConnection> merger = openWithTimeout(school, 2);
    try {
        merge7Into9(*merger, tables, log);
        QFAIL("the merge went past the lock");
    } catch (const Error &error) {
        QVERIFY2(error.message().contains(db::DatabaseError::explanation(QStringLiteral("HYT00"))),
            qPrintable(error.message()));
        QVERIFY2(
            !error.message().contains(QStringLiteral("Invalid cursor state")), qPrintable(error.message()));
    }
    QVERIFY(!merger->db().isOpen());
    locker->db().rollback();
    // A server that ignored the cancel goes on with the batch once the lock
    // is gone; its session has ended, so it can commit nothing.
    QTest::qWait(3000);
    QCOMPARE(school.value(QStringLiteral("SELECT count(*) FROM dbo.Histories WHERE StudentCode = 7")),
        QStringLiteral("2"));
    QCOMPARE(school.value(QStringLiteral("SELECT count(*) FROM dbo.Students WHERE StudentCode = 7")),
        QStringLiteral("1"));
    QCOMPARE(log.entries().at(0).state, QStringLiteral("failed"));

    // The next action opens the session again.
    merger->reopenIfClosed();
    QVERIFY(merger->db().isOpen());
    QCOMPARE(merge7Into9(*merger, tables, log).record.outcome, ChangeRecord::Outcome::Done);
}

// Another session adds a row for the incorrect code while the merge waits on
// its lock: either the merge moved it, and every row it moved is in the
// journal with none left at the incorrect code, or the row slipped past its
// statements, and the merge is refused naming the table, with nothing of it
// committed.
void MergeSessionsTest::rowAddedDuringTheMergeIsJournaledOrRefused()
{
    SchoolFixture school(1, QStringLiteral("mssql"));
    addTwoStudents(school);
    std::unique_ptr<SchoolConnection> other = school.database().open();
    other->db().begin();
    other->db().execute(
        QStringLiteral("UPDATE dbo.Histories SET Grade = Grade WHERE StudentCode = 7 AND Timeyear = 94"));
    other->db().execute(QStringLiteral(
        "INSERT INTO dbo.Histories (StudentCode, Timeyear, TimeDore, Grade) VALUES (7, 96, 1, 4)"));

    QTemporaryDir dir;
    ChangeLog log(dir.path());
    const StudentCodeTables tables = StudentCodeTables::read(school.connection());
    std::unique_ptr<SchoolConnection> merger = school.database().open();
    LoggedChange done;
    QString failure;
    std::thread merging([&] {
        try {
            done = merge7Into9(*merger, tables, log);
        } catch (const std::exception &error) {
            failure = errorText(error);
        }
    });
    QTest::qWait(1500);
    other->db().commit();
    merging.join();
    if (!failure.isEmpty()) {
        QVERIFY2(failure.contains(QStringLiteral("histories"), Qt::CaseInsensitive), qPrintable(failure));
        QCOMPARE(school.value(
                     QStringLiteral("SELECT Timeyear FROM dbo.Histories WHERE StudentCode = 7 ORDER BY 1")),
            QStringLiteral("94;95;96"));
        return;
    }

    QSet<qint64> movedYears;
    for (const QString &year :
        school
            .value(
                QStringLiteral("SELECT Timeyear FROM dbo.Histories WHERE StudentCode = 9 AND Timeyear <> 95"))
            .split(QLatin1Char(';')))
        movedYears.insert(year.toLongLong());
    QSet<qint64> left;
    for (const QString &year :
        school.value(QStringLiteral("SELECT Timeyear FROM dbo.Histories WHERE StudentCode = 7"))
            .split(QLatin1Char(';')))
        if (year != QLatin1String("<no row>"))
            left.insert(year.toLongLong());
    const QSet<qint64> journaled = journaledYears(log, done.entry);
    // 94 and 96 moved, 95 collided with 9's and was deleted.
    QVERIFY(journaled.contains(95));
    for (qint64 year : movedYears)
        QVERIFY2(journaled.contains(year),
            qPrintable(QStringLiteral("year %1 moved without its row kept").arg(year)));
    QVERIFY2(left.isEmpty(), "a row was left at the incorrect code");
    QCOMPARE(movedYears.size(), 2);
}

SABT_TEST(MergeSessionsTest)
#include "tst_mergesessions.moc"
