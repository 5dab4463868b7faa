#include "support/TestRegistry.h"

#include "connect/SchoolConnection.h"
#include "schooldb/DemoGenerator.h"

#include <QJsonDocument>
#include <QJsonObject>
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
    void failures_data();
    void failures();

private:
    struct Result {
        int status = -1;
        QString out;
        QString err;
    };
    Result sabt(const QStringList &args);
    QString firstCode(const QString &file, const QString &where);
    QString database(const QString &file) { return m_dir.filePath(file); }

    QTemporaryDir m_dir;
};

StudentShowTest::Result StudentShowTest::sabt(const QStringList &args)
{
    QProcess process;
    process.start(qEnvironmentVariable("SABT_BINARY"), args);
    Result result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.status = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString StudentShowTest::firstCode(const QString &file, const QString &where)
{
    auto connection = SchoolConnection::openFile(database(file));
    auto q
        = connection->prepare(QStringLiteral("select min(StudentCode) from dbo.Students s where ") + where);
    return q->next() ? q->text(0) : QString();
}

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
    const QString code = firstCode(file,
        QStringLiteral("exists (select * from dbo.Histories h where h.StudentCode = s.StudentCode and "
                       "h.Timeyear*10+h.TimeDore ="
                       " (select max(timeyear*10+timedore) from dbo.Status where StartYear = 1))"));
    QVERIFY(!code.isEmpty());
    auto connection = SchoolConnection::openFile(database(file));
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
    for (const char *key :
        { "StudentCode", "LastName", "FatherName", "IDno", "IssuePlace", "sal", "mah", "ruz", "Nationality",
            "Religion", "BirthPlace", "Sex", "FamilyState", "StudentType", "StudentState", "SchoolCode",
            "EntranceTimeYear", "Address", "Telephone", "SeriID", "SerialID", "RadifID", "NiroStudentCode" })
        QVERIFY2(object.contains(QLatin1String(key)), key);

    const Result text = sabt(
        { QStringLiteral("student"), QStringLiteral("show"), QStringLiteral("--db"), database(file), code });
    QCOMPARE(text.status, 0);
    QVERIFY(text.out.contains(QStringLiteral("FirstName: ") + q->text(QStringLiteral("FirstName"))));
    QVERIFY(text.out.contains(QStringLiteral("MajorName: ") + q->text(QStringLiteral("Name"))));
}

void StudentShowTest::rahnamaeeStudentAddressFromStudentInfos()
{
    const QString file = QStringLiteral("Rahnamaee10002.sqlite");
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
    QVERIFY(object.value(QStringLiteral("Grade")).isNull());
    QVERIFY(object.contains(QStringLiteral("LastTimeYear")));
    QVERIFY(!object.contains(QStringLiteral("NiroStudentCode")));
}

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
    args[0] = database(args[0]);
    args.prepend(QStringLiteral("--db"));
    const Result result = sabt(QStringList { QStringLiteral("student"), QStringLiteral("show") } + args);
    QCOMPARE(result.status, status);
    QCOMPARE(result.out, QString());
    QVERIFY(!result.err.isEmpty());
}

SABT_TEST(StudentShowTest)
#include "tst_studentshow.moc"
