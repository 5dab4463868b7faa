#include "connect/AppSettings.h"
#include "support/RunSabt.h"
#include "support/SchoolFixture.h"
#include "support/TestRegistry.h"

#include "db/DatabaseError.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;
using sabt::test::SchoolFixture;

// "sabt info" and "sabt student show" run as a user would, on a school
// database of the test server, reached by -S, -d and -U, with the test
// server's ODBC driver set in the program's settings.
class ServerCommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void infoAndStudentShow_data();
    void infoAndStudentShow();
    void failures_data();
    void failures();
    void configuredQueryTimeoutEndsAWait();

private:
    test::SabtRun sabt(const QStringList &args, const QString &password) const;
    static QStringList server(const QString &host, const QString &database);

    QTemporaryDir m_home;
};

test::SabtRun ServerCommandLineTest::sabt(const QStringList &args, const QString &password) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SABT_PASSWORD"), password);
    environment.insert(
        QString::fromLatin1(AppSettings::settingsFolderVariable), test::settingsFolder(m_home.path()));
    return test::runSabt(args, environment);
}

QStringList ServerCommandLineTest::server(const QString &host, const QString &database)
{
    return { QStringLiteral("-S"), host, QStringLiteral("-d"), database, QStringLiteral("-U"),
        test::testServerSettings().userName };
}

void ServerCommandLineTest::initTestCase()
{
    if (!test::hasTestServer())
        QSKIP("SABT_TEST_MSSQL names no SQL Server");
    test::configureConnections(m_home.path(),
        [](ConnectionSettings &defaults) { defaults.odbcDriver = test::testServerSettings().odbcDriver; });
}

void ServerCommandLineTest::infoAndStudentShow_data()
{
    QTest::addColumn<bool>("withPort");
    QTest::newRow("HOST,PORT") << true;
    // The default instance listens on 1433; no port must reach it.
    if (test::testServerSettings().port == 1433)
        QTest::newRow("HOST alone reaches port 1433") << false;
}

void ServerCommandLineTest::infoAndStudentShow()
{
    QFETCH(bool, withPort);
    SchoolFixture school(1, QStringLiteral("mssql"));
    const QString code = school.database().code();
    const QString name = QStringLiteral("دبیرستان پیام کوچک‌زاده");
    school.addStudent(7);
    school.exec(QStringLiteral("insert into dbo.Histories (StudentCode, Timeyear, TimeDore, MajorCode, Grade)"
                               " values (7, 96, 2, 1102, 11)"));
    school.exec(QStringLiteral("insert into dbo.times (timeyear, timedore) values (96, 2)"));
    school.exec(QStringLiteral("insert into dbo.Status (timeyear, timedore, StartYear) values (96, 2, 1)"));
    auto insert = school.connection().prepare(
        QStringLiteral("insert into dbo.schools (SchoolCode, Name) values (?, ?)"));
    insert->bindAll(std::int64_t(code.toLongLong()), name);
    insert->exec();

    const ConnectionSettings settings = test::testServerSettings();
    const QString host
        = withPort ? settings.server + QLatin1Char(',') + QString::number(settings.port) : settings.server;
    const QString database = school.database().serverName();

    const test::SabtRun info = sabt(QStringList { QStringLiteral("info") } + server(host, database)
            + QStringList { QStringLiteral("--json") },
        settings.password);
    QVERIFY2(info.status == 0, info.err.constData());
    const QJsonObject school1 = QJsonDocument::fromJson(info.out).object();
    QCOMPARE(school1.value(QStringLiteral("kind")).toInt(), 1);
    QCOMPARE(school1.value(QStringLiteral("schoolCode")).toString(), code);
    QCOMPARE(school1.value(QStringLiteral("schoolName")).toString(), name);
    QCOMPARE(school1.value(QStringLiteral("year")).toInt(), 96);
    QCOMPARE(school1.value(QStringLiteral("period")).toInt(), 2);

    const test::SabtRun show = sabt(QStringList { QStringLiteral("student"), QStringLiteral("show") }
            + server(host, database) + QStringList { QStringLiteral("7"), QStringLiteral("--json") },
        settings.password);
    QVERIFY2(show.status == 0, show.err.constData());
    const QJsonObject student = QJsonDocument::fromJson(show.out).object();
    QCOMPARE(student.value(QStringLiteral("FirstName")).toString(), QStringLiteral("علی"));
    QCOMPARE(student.value(QStringLiteral("Address")).toString(), QStringLiteral("خیابان ولیعصر"));
    QCOMPARE(student.value(QStringLiteral("NationalCode")).toString(), QStringLiteral("0012345678"));
    QCOMPARE(student.value(QStringLiteral("Grade")).toInteger(), 11);
    QCOMPARE(student.value(QStringLiteral("MajorCode")).toInteger(), 1102);
}

// Bad input on the server gives an error on stderr and status 1, never the
// password.
void ServerCommandLineTest::failures_data()
{
    QTest::addColumn<QString>("database"); // empty: the test's own
    QTest::addColumn<QString>("user"); // empty: the test server's
    QTest::addColumn<QString>("password"); // empty: the test server's
    QTest::newRow("a database that does not exist")
        << QStringLiteral("Niro99999999") << QString() << QString();
    QTest::newRow("a wrong password") << QString() << QString() << QStringLiteral("wrong-password-7");
    QTest::newRow("a login the server does not know")
        << QString() << QStringLiteral("nobody_here") << QStringLiteral("wrong-password-7");
}

void ServerCommandLineTest::failures()
{
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, password);
    SchoolFixture school(1, QStringLiteral("mssql"));
    const ConnectionSettings settings = test::testServerSettings();
    QStringList args = { QStringLiteral("info"), QStringLiteral("-S"),
        settings.server + QLatin1Char(',') + QString::number(settings.port), QStringLiteral("-d"),
        database.isEmpty() ? school.database().serverName() : database, QStringLiteral("-U"),
        user.isEmpty() ? settings.userName : user };
    const test::SabtRun result = sabt(args, password.isEmpty() ? settings.password : password);
    QCOMPARE(result.status, 1);
    QVERIFY(result.out.isEmpty());
    QVERIFY(!result.err.trimmed().isEmpty());
    QVERIFY(!result.err.contains((password.isEmpty() ? settings.password : password).toUtf8()));
}

// A statement blocked by another session's lock waits no longer than the
// query timeout the settings give (30 seconds unless set), then fails with
// the timeout's explanation.
void ServerCommandLineTest::configuredQueryTimeoutEndsAWait()
{
    SchoolFixture school(1, QStringLiteral("mssql"));
    school.addStudent(7);
    school.addStudent(9);
    school.exec(QStringLiteral("INSERT INTO dbo.Histories (StudentCode, Timeyear, TimeDore, Grade) VALUES"
                               " (7, 95, 1, 2)"));
    std::unique_ptr<SchoolConnection> locker = school.database().open();
    locker->db().begin();
    locker->db().execute(QStringLiteral("UPDATE dbo.Histories SET Grade = Grade WHERE StudentCode = 7"));
    test::configureConnections(
        m_home.path(), [](ConnectionSettings &defaults) { defaults.queryTimeoutSeconds = 2; });
    const auto restore = qScopeGuard([this] {
        test::configureConnections(m_home.path(), [](ConnectionSettings &defaults) {
            defaults.queryTimeoutSeconds = ConnectionSettings().queryTimeoutSeconds;
        });
    });

    const ConnectionSettings settings = test::testServerSettings();
    QElapsedTimer clock;
    clock.start();
    const test::SabtRun merge = sabt(QStringList { QStringLiteral("merge") }
            + server(settings.server + QLatin1Char(',') + QString::number(settings.port),
                school.database().serverName())
            + QStringList { QStringLiteral("7"), QStringLiteral("9") },
        settings.password);
    const qint64 waited = clock.elapsed();
    locker->db().rollback();
    QCOMPARE(merge.status, 1);
    QVERIFY2(QString::fromUtf8(merge.err).contains(db::DatabaseError::explanation(QStringLiteral("HYT00"))),
        merge.err.constData());
    QVERIFY2(waited < 20000, qPrintable(QString::number(waited)));
}

SABT_TEST(ServerCommandLineTest)
#include "tst_servercommandline.moc"
