/*
 * Starts the built program as a separate process on a small SQLite school and checks its exit
 * status, its output and the rows it leaves behind. init() builds a fresh school before each test
 * and each data row, sabt() runs the program, and rows() reads a table back as one string that can
 * be compared. The tests tell three endings apart: status 0 for work done or previewed, 1 for
 * codes that are refused, and 2 for arguments that don't fit the command.
 */
#include "support/HandMadeSchool.h"
#include "support/RunSabt.h"
#include "support/TestRegistry.h"

#include "connect/SchoolConnection.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;
using test::HandMadeSchool;

// sabt merge and sabt national-codes run as a user would: the preview
// changes nothing, --yes changes what the preview showed, bad input changes
// nothing.
class MergeCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test method and every data row, so no row sees changes made
    // by another.
    void init();
    void previewThenYes_data();
    void previewThenYes();
    void textOutput();
    void refused_data();
    void refused();
    void wrongArguments_data();
    void wrongArguments();

private:
    test::SabtRun sabt(const QStringList &args);
    QString rows(const QString &sql);

    // Replaced in init(); that deletes the previous folder together with the database in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Lies inside m_dir, so the path is good only until the next init().
    QString m_file;
};

test::SabtRun MergeCommandsTest::sabt(const QStringList &args)
{
    // Starts from the full system environment and overrides two entries, so the program still
    // finds what else it needs, such as its library paths.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The change log goes to the test's own folder.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir->filePath(QStringLiteral("data")));
    // Covers paths that are derived from the home folder and not from XDG_DATA_HOME.
    environment.insert(QStringLiteral("HOME"), m_dir->path());
    return test::runSabt(args, environment, m_dir->path());
}

// Joins columns with "|" and rows with ";", for example "9|94|1;9|95|1". No rows give an empty
// string.
QString MergeCommandsTest::rows(const QString &sql)
{
    // Opened anew in each call, so the result is what the program's process left in the file.
    auto connection = SchoolConnection::openFile(m_file);
    auto q = connection->prepare(sql);
    QStringList result;
    while (q->next()) {
        QStringList columns;
        for (int i = 0; i < q->columnCount(); ++i)
            columns << q->text(i);
        result << columns.join(QLatin1Char('|'));
    }
    return result.join(QLatin1Char(';'));
}

// The fixed order makes two results comparable as plain strings.
const QString kStudents
    = QStringLiteral("SELECT StudentCode, NationalCode FROM dbo.Students ORDER BY StudentCode");
const QString kHistories = QStringLiteral(
    "SELECT StudentCode, Timeyear, TimeDore FROM dbo.Histories ORDER BY StudentCode, Timeyear");

// A Niro school in year 95, period 1: student 7 (national code 4012345678)
// and student 9, both enrolled in 95-1, student 7 in 94-1 too.
void MergeCommandsTest::init()
{
    // When this fails, Qt Test doesn't run the test method, so a missing program is reported by
    // this message and not by odd statuses later.
    QVERIFY2(QFile::exists(qEnvironmentVariable("SABT_BINARY")), "SABT_BINARY names the built program");
    m_dir = std::make_unique<QTemporaryDir>();
    m_file = m_dir->filePath(QStringLiteral("Niro12345.sqlite"));
    HandMadeSchool(m_file, Family::Niro).school(12345, QStringLiteral("دبيرستان")).current(95, 1);
    auto connection = SchoolConnection::openFile(m_file);
    // The primary key of Histories matters: once 7 becomes 9, its row for 95-1 collides with the
    // one 9 already has, while 94-1 is free to move. Student 9 has a national code equal to its
    // code, which leaves only student 7 to convert. The names aren't ASCII, hence fromUtf8()
    // below.
    for (const char *sql : {
             "CREATE TABLE dbo.Students (StudentCode bigint PRIMARY KEY, FirstName nvarchar(100),"
             " LastName nvarchar(100), NationalCode nvarchar(11))",
             "CREATE TABLE dbo.Histories (StudentCode bigint NOT NULL, Timeyear int NOT NULL,"
             " TimeDore int NOT NULL, PRIMARY KEY (StudentCode, Timeyear, TimeDore))",
             "INSERT INTO dbo.Students VALUES (7, 'مریم', 'کیانی', '4012345678'), (9, 'علی', 'کیانی', '9')",
             "INSERT INTO dbo.Histories VALUES (7, 94, 1), (7, 95, 1), (9, 95, 1)",
         })
        connection->db().execute(QString::fromUtf8(sql));
}

void MergeCommandsTest::previewThenYes_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("json"); // without "preview"
    QTest::addColumn<QString>("students");
    QTest::addColumn<QString>("histories");

    // Student 7 is merged into 9. The history for 94-1 moves, the one for 95-1 is deleted because
    // 9 has that period, and the student row of 7 is deleted because 9 has its own. The second
    // code is typed as a Persian digit and reported as "9".
    QTest::newRow("merge") << QStringList { QStringLiteral("merge"), QStringLiteral("7"),
        QStringLiteral("۹") }
                           << QStringLiteral(R"({"incorrect":"7","correct":"9","tables":[)"
                                             R"({"table":"Histories","deleted":1,"moved":1},)"
                                             R"({"table":"Students","deleted":1,"moved":0}]})")
                           << QStringLiteral("9|9") << QStringLiteral("9|94|1;9|95|1");
    // Student 7 takes 4012345678 as its code, and both of its histories follow, the one from year
    // 94 included. The new code is beyond the signed 32-bit range, and it sorts after 9 because
    // the column is numeric.
    QTest::newRow("national codes") << QStringList { QStringLiteral("national-codes") }
                                    << QStringLiteral(
                                           R"({"year":95,"period":1,"students":1,"converted":1,)"
                                           R"("tables":[{"table":"Histories","deleted":0,"moved":2},)"
                                           R"({"table":"Students","deleted":0,"moved":1}]})")
                                    << QStringLiteral("9|9;4012345678|4012345678")
                                    << QStringLiteral("9|95|1;4012345678|94|1;4012345678|95|1");
}

void MergeCommandsTest::previewThenYes()
{
    QFETCH(QStringList, args);
    QFETCH(QString, json);
    QFETCH(QString, students);
    QFETCH(QString, histories);
    const QString studentsBefore = rows(kStudents);
    const QString historiesBefore = rows(kHistories);
    args << QStringLiteral("--db") << m_file << QStringLiteral("--json");

    QJsonObject expected = QJsonDocument::fromJson(json.toUtf8()).object();
    // The operation is the command word itself, still the first argument. Comparing parsed objects
    // makes key order and spacing irrelevant.
    expected.insert(QStringLiteral("operation"), args.first());
    const test::SabtRun preview = sabt(args);
    QCOMPARE(preview.status, 0);
    expected.insert(QStringLiteral("preview"), true);
    QCOMPARE(QJsonDocument::fromJson(preview.out).object(), expected);
    QCOMPARE(rows(kStudents), studentsBefore);
    QCOMPARE(rows(kHistories), historiesBefore);

    // The << extends args in place, so this is the previewed command plus one word, and only the
    // "preview" flag may differ in the answer.
    const test::SabtRun done = sabt(args << QStringLiteral("--yes"));
    QCOMPARE(done.status, 0);
    expected.insert(QStringLiteral("preview"), false);
    QCOMPARE(QJsonDocument::fromJson(done.out).object(), expected);
    QCOMPARE(rows(kStudents), students);
    QCOMPARE(rows(kHistories), histories);
}

void MergeCommandsTest::textOutput()
{
    // --db stands before the codes here, so options are also accepted ahead of them.
    const test::SabtRun preview = sabt({ QStringLiteral("merge"), QStringLiteral("--db"), m_file,
        QStringLiteral("7"), QStringLiteral("9") });
    QCOMPARE(preview.status, 0);
    // Dropping empty parts makes last() the closing text line and not the empty piece after the
    // final line break.
    const QStringList lines = QString::fromUtf8(preview.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // These are matched with their padding. The total adds up the columns: 1 + 1 deleted, 1 + 0
    // moved.
    QVERIFY2(lines.contains(QStringLiteral("Histories        1        1")), preview.out.constData());
    QVERIFY2(lines.contains(QStringLiteral("Students         1        0")), preview.out.constData());
    QVERIFY2(lines.contains(QStringLiteral("total            2        1")), preview.out.constData());
    QVERIFY2(lines.last().startsWith(QStringLiteral("preview:")), preview.out.constData());

    const test::SabtRun done = sabt({ QStringLiteral("merge"), QStringLiteral("--db"), m_file,
        QStringLiteral("7"), QStringLiteral("9"), QStringLiteral("--yes") });
    QCOMPARE(done.status, 0);
    // With --yes the output is the preview without its last line. The cut is counted in bytes,
    // because out is a byte array: the UTF-8 length of that line plus 1 for its line break.
    QCOMPARE(done.out, preview.out.left(preview.out.size() - lines.last().toUtf8().size() - 1));
}

void MergeCommandsTest::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const auto merge = [](const char *incorrect, const char *correct) {
        return QStringList { QStringLiteral("merge"), QString::fromUtf8(incorrect),
            QString::fromUtf8(correct) };
    };
    QTest::newRow("equal codes") << merge("7", "7") << QStringLiteral("يكي است");
    // An ASCII zero, a Persian zero and a 7 read as the number 7, so the codes are compared by
    // value and not as text.
    QTest::newRow("equal as numbers") << merge("7", "0۰7") << QStringLiteral("يكي است");
    QTest::newRow("not digits") << merge("7a", "9") << QStringLiteral("معتبر نيست");
    // The empty text still counts as an argument, so this is a refused code with status 1 and not
    // a missing one with status 2.
    QTest::newRow("empty") << merge("", "9") << QStringLiteral("معتبر نيست");
    QTest::newRow("blank") << merge("7", "  ") << QStringLiteral("معتبر نيست");
    QTest::newRow("plus sign") << merge("+7", "9") << QStringLiteral("معتبر نيست");
    // One more than 9223372036854775807, the largest signed 64-bit value.
    QTest::newRow("too long for bigint") << merge("7", "9223372036854775808") << QStringLiteral("بزرگ");
}

void MergeCommandsTest::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const QString students = rows(kStudents);
    const QString histories = rows(kHistories);
    // Preview and real run must refuse alike. args is copied in each pass, since << on the
    // original would carry the options of the first pass into the second.
    for (const bool yes : { false, true }) {
        const test::SabtRun r
            = sabt(QStringList(args) << QStringLiteral("--db") << m_file
                                     << (yes ? QStringLiteral("--yes") : QStringLiteral("--json")));
        QCOMPARE(r.status, 1);
        // Even with --json nothing is printed to standard output; the message goes to standard
        // error.
        QVERIFY(r.out.isEmpty());
        QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
    }
    QCOMPARE(rows(kStudents), students);
    QCOMPARE(rows(kHistories), histories);
}

void MergeCommandsTest::wrongArguments_data()
{
    QTest::addColumn<QStringList>("args");
    const auto args = [](std::initializer_list<const char *> list) {
        QStringList result;
        for (const char *a : list)
            result << QString::fromLatin1(a);
        return result;
    };
    QTest::newRow("merge without the correct code") << args({ "merge", "7" });
    QTest::newRow("merge with a third code") << args({ "merge", "7", "9", "11" });
    // A leading minus makes this a wrong argument with status 2, whereas "+7" in refused_data() is
    // a refused code with status 1.
    QTest::newRow("merge with a minus sign") << args({ "merge", "-7", "9" });
    QTest::newRow("merge with an unknown option") << args({ "merge", "7", "9", "--force" });
    QTest::newRow("national codes with a code") << args({ "national-codes", "7" });
}

void MergeCommandsTest::wrongArguments()
{
    QFETCH(QStringList, args);
    const QString students = rows(kStudents);
    // --yes is added to every row, so a run that went ahead by mistake would show in the student
    // rows.
    const test::SabtRun r = sabt(args << QStringLiteral("--db") << m_file << QStringLiteral("--yes"));
    QCOMPARE(r.status, 2);
    QVERIFY(r.out.isEmpty());
    QVERIFY2(r.err.contains("usage: sabt"), r.err.constData());
    QCOMPARE(rows(kStudents), students);
}

SABT_TEST(MergeCommandsTest)
#include "tst_mergecommands.moc"
