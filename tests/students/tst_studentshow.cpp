/*
 * Runs the sabt program as a separate process on generated demo databases and checks its exit
 * code, JSON and text output. Expected values come from direct SQL on the same file or from the
 * boxes of a RegistrationTab that looks up the same student. The databases are generated once,
 * before the other tests, into a temporary directory that they share. A test first picks a student
 * code by an SQL condition, then passes it to the program, so no code is tied to the generated
 * data.
 */
#include "support/TestRegistry.h"

#include "connect/ContextDetection.h"
#include "connect/SchoolConnection.h"
#include "demo/DemoGenerator.h"
#include "students/RegistrationTab.h"
#include "widgets/CodeComboWidget.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;

// "sabt student show" run as a user would, on the demo databases.
class StudentShowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void niroStudentWithEnrolment();
    void rahnamaeeStudentAddressFromStudentInfos();
    void tabShowsWhatTheCommandLineShows_data();
    void tabShowsWhatTheCommandLineShows();
    void failures_data();
    void failures();

private:
    // Status starts at -1, which differs from the exit codes 0, 1 and 2 expected here, so a run
    // that never finished fails the status check.
    struct Result {
        int status = -1;
        QString out;
        QString err;
    };
    Result sabt(const QStringList &args);
    QString firstCode(const QString &file, const QString &where);
    QString database(const QString &file) { return m_dir.filePath(file); }

    // Removes its files when the test object is destroyed, so the databases last for all tests of
    // the class.
    QTemporaryDir m_dir;
};

// Takes the program's path from the environment variable SABT_BINARY, which has to be set for
// these tests. Arguments go as a list without a shell, so blanks inside one reach the program
// unchanged.
StudentShowTest::Result StudentShowTest::sabt(const QStringList &args)
{
    QProcess process;
    process.start(qEnvironmentVariable("SABT_BINARY"), args);
    Result result;
    // False from waitForFinished covers both a program that could not start and one still running
    // after 60 seconds. A crash is caught by exitStatus. Each case returns the untouched result
    // with status -1.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The condition is appended as SQL and may call the student row s. The lowest matching code is
// taken, so the choice is repeatable for the same data. Callers check for an empty result before
// using it.
QString StudentShowTest::firstCode(const QString &file, const QString &where)
{
    auto connection = SchoolConnection::openFile(database(file));
    auto q
        = connection->prepare(QStringLiteral("select min(StudentCode) from dbo.Students s where ") + where);
    return q->next() ? q->text(0) : QString();
}

// Qt Test calls this once before the first test. The tests open the generated files by fixed names
// such as Niro12345.sqlite, so those names have to stay in step with the generator.
void StudentShowTest::initTestCase()
{
    DemoOptions options;
    options.directory = m_dir.path();
    options.students = 40;
    generateDemo(options);
}

void StudentShowTest::niroStudentWithEnrolment()
{
    const QString file = QStringLiteral("Niro12345.sqlite");
    // Year * 10 + period puts both into one sortable number: year 95, period 2 gives 952, which
    // lies below 961. The student must be enrolled in the latest period that has StartYear 1.
    const QString code = firstCode(file,
        QStringLiteral("exists (select * from dbo.Histories h where h.StudentCode = s.StudentCode and "
                       "h.Timeyear*10+h.TimeDore ="
                       " (select max(timeyear*10+timedore) from dbo.Status where StartYear = 1))"));
    QVERIFY(!code.isEmpty());
    auto connection = SchoolConnection::openFile(database(file));
    // Newest enrolment first, so the single row read below is the one the program should show. The
    // left join keeps that row even when its major has no entry in Majors.
    auto q = connection->prepare(QStringLiteral("select s.FirstName, s.NationalCode, h.Grade, h.MajorCode, "
                                                "m.Name from dbo.Students s join dbo.Histories h"
                                                " on h.StudentCode = s.StudentCode left join dbo.Majors m on "
                                                "m.MajorCode = h.MajorCode where s.StudentCode = ?"
                                                " order by h.Timeyear desc, h.TimeDore desc"));
    q->bindAll(code);
    QVERIFY(q->next());

    const Result json = sabt({ QStringLiteral("student"), QStringLiteral("show"), QStringLiteral("--db"),
        database(file), code, QStringLiteral("--json") });
    QCOMPARE(json.status, 0);
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    QCOMPARE(object.value(QStringLiteral("FirstName")).toString(), q->text(QStringLiteral("FirstName")));
    QCOMPARE(
        object.value(QStringLiteral("NationalCode")).toString(), q->text(QStringLiteral("NationalCode")));
    QCOMPARE(object.value(QStringLiteral("Grade")).toInteger(), q->int64(QStringLiteral("Grade")));
    QCOMPARE(object.value(QStringLiteral("MajorCode")).toInteger(), q->int64(QStringLiteral("MajorCode")));
    // These keys are checked for presence, not value, so a field that has no value must still
    // appear in the JSON.
    for (const char *key :
        { "StudentCode", "LastName", "FatherName", "IDno", "IssuePlace", "sal", "mah", "ruz", "Nationality",
            "Religion", "BirthPlace", "Sex", "FamilyState", "StudentType", "StudentState", "SchoolCode",
            "EntranceTimeYear", "Address", "Telephone", "SeriID", "SerialID", "RadifID", "NiroStudentCode" })
        QVERIFY2(object.contains(QLatin1String(key)), key);

    // Blanks around the code, as a shell passes " 123 ".
    const Result text = sabt({ QStringLiteral("student"), QStringLiteral("show"), QStringLiteral("--db"),
        database(file), QLatin1Char(' ') + code + QLatin1Char(' ') });
    QCOMPARE(text.status, 0);
    QVERIFY(text.out.contains(QStringLiteral("FirstName: ") + q->text(QStringLiteral("FirstName"))));
    QVERIFY(text.out.contains(QStringLiteral("MajorName: ") + q->text(QStringLiteral("Name"))));
}

void StudentShowTest::rahnamaeeStudentAddressFromStudentInfos()
{
    const QString file = QStringLiteral("Rahnamaee10002.sqlite");
    // Asks for a non-empty address, since two empty strings would compare equal even if the
    // program read the wrong table.
    const QString code = firstCode(file,
        QStringLiteral("exists (select * from dbo.StudentInfos i where i.StudentCode = s.StudentCode and "
                       "i.Address <> '')"));
    QVERIFY(!code.isEmpty());
    const Result json = sabt({ QStringLiteral("student"), QStringLiteral("show"), QStringLiteral("--db"),
        database(file), code, QStringLiteral("--json") });
    QCOMPARE(json.status, 0);
    const QJsonObject object = QJsonDocument::fromJson(json.out.toUtf8()).object();
    auto connection = SchoolConnection::openFile(database(file));
    auto q
        = connection->prepare(QStringLiteral("select Address from dbo.StudentInfos where StudentCode = ?"));
    q->bindAll(code);
    QVERIFY(q->next());
    QCOMPARE(object.value(QStringLiteral("Address")).toString(), q->text(0));
    // A missing key gives an undefined value, for which isNull() is false. Grade must therefore be
    // present and null.
    QVERIFY(object.value(QStringLiteral("Grade")).isNull());
    // The set of keys depends on the school family: LastTimeYear appears here, and NiroStudentCode
    // is left out altogether.
    QVERIFY(object.contains(QStringLiteral("LastTimeYear")));
    QVERIFY(!object.contains(QStringLiteral("NiroStudentCode")));
}

void StudentShowTest::tabShowsWhatTheCommandLineShows_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("where");
    QTest::newRow("Niro, enrolled in the current period")
        << QStringLiteral("Niro12345.sqlite")
        << QStringLiteral("exists (select * from dbo.Histories h where h.StudentCode = s.StudentCode and "
                          "h.Timeyear*10+h.TimeDore = (select max(timeyear*10+timedore) from dbo.Status"
                          " where StartYear = 1))");
    QTest::newRow("Rahnamaee, address in StudentInfos")
        << QStringLiteral("Rahnamaee10002.sqlite") << QStringLiteral("s.StudentCode > 0");
    QTest::newRow("Tosifi") << QStringLiteral("Tosifi123.sqlite") << QStringLiteral("s.StudentCode > 0");
}

// The same student through the registration tab and through "sabt student
// show --json": one lookup, the same fields.
void StudentShowTest::tabShowsWhatTheCommandLineShows()
{
    QFETCH(QString, file);
    QFETCH(QString, where);
    const QString code = firstCode(file, where);
    QVERIFY(!code.isEmpty());
    const Result json = sabt({ QStringLiteral("student"), QStringLiteral("show"), QStringLiteral("--db"),
        database(file), code, QStringLiteral("--json") });
    QCOMPARE(json.status, 0);
    const QJsonObject shown = QJsonDocument::fromJson(json.out.toUtf8()).object();
    // Brings a JSON value to the text a box would show: 95 becomes "95", and a null or missing key
    // becomes an empty string. This lets the NiroStudentCode box be compared for families whose
    // JSON lacks that key.
    const auto field = [&shown](const char *key) {
        const QJsonValue value = shown.value(QLatin1String(key));
        return value.isDouble() ? QString::number(value.toInteger()) : value.toString();
    };

    auto connection = SchoolConnection::openFile(database(file));
    WorkingContext context;
    detectContext(*connection, context);
    // The lambda holds connection by reference, so connection is declared before the tab and
    // outlives it.
    RegistrationTab tab([&connection] { return connection.get(); });
    tab.setContext(context);
    // insertstu() takes the code from this box, so the text has to be set first; 1 is the result
    // expected for a student that was found.
    tab.findChild<QLineEdit *>(QStringLiteral("StudentCode"))->setText(code);
    QCOMPARE(tab.insertstu(), 1);

    const auto edit
        = [&tab](const char *name) { return tab.findChild<QLineEdit *>(QLatin1String(name))->text(); };
    // Object names of the boxes and JSON keys differ in places, such as salt and sal or idno and
    // IDno, hence the pairs. A box name that does not exist would make findChild return null and
    // crash the test.
    const struct {
        const char *box;
        const char *key;
    } edits[] = { { "FirstName", "FirstName" }, { "LastName", "LastName" }, { "FatherName", "FatherName" },
        { "NationalCode", "NationalCode" }, { "idno", "IDno" }, { "BirthPlace", "BirthPlace" },
        { "IssuePlace", "IssuePlace" }, { "salt", "sal" }, { "maht", "mah" }, { "ruzt", "ruz" },
        { "schoolcode", "SchoolCode" }, { "Telephone", "Telephone" }, { "Address", "Address" },
        { "SerialID", "SerialID" }, { "RadifID", "RadifID" }, { "NiroStudentCode", "NiroStudentCode" },
        { "majorcode", "MajorCode" } };
    for (const auto &[box, key] : edits)
        QVERIFY2(edit(box) == field(key), box);
    for (const char *name :
        { "sex", "Nationality", "Religion", "SeriID", "StudentType", "StudentState", "Grade" }) {
        // A combo without a chosen code counts as an empty string, which matches a null in the
        // JSON.
        const std::optional<int> chosen = tab.findChild<CodeComboWidget *>(QLatin1String(name))->code();
        const QString key = QString::fromLatin1(name) == QLatin1String("sex") ? QStringLiteral("Sex")
                                                                              : QString::fromLatin1(name);
        QVERIFY2((chosen ? QString::number(*chosen) : QString()) == field(qPrintable(key)), name);
    }
    // Empty on both sides also counts as equal above, so this makes sure that the tab was really
    // filled.
    QVERIFY(!edit("salt").isEmpty());
}

// Exit code 1 stands for a code that is malformed or not found, 2 for a command line without a
// code.
void StudentShowTest::failures_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    const QString db = QStringLiteral("Niro12345.sqlite");
    QTest::newRow("no such student") << QStringList { db, QStringLiteral("1") } << 1;
    QTest::newRow("not a code") << QStringList { db, QStringLiteral("12x") } << 1;
    QTest::newRow("no code") << QStringList { db } << 2;
}

void StudentShowTest::failures()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    // Rows carry the bare file name, since the path is known only at run time. { db, "1" }
    // becomes: student show --db <path> 1.
    args[0] = database(args[0]);
    args.prepend(QStringLiteral("--db"));
    const Result result = sabt(QStringList { QStringLiteral("student"), QStringLiteral("show") } + args);
    QCOMPARE(result.status, status);
    // A failure must leave standard output empty, so that a caller reading it gets no partial
    // result, and explain itself on standard error.
    QCOMPARE(result.out, QString());
    QVERIFY(!result.err.isEmpty());
}

SABT_TEST(StudentShowTest)
#include "tst_studentshow.moc"
