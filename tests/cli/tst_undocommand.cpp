/*
 * Runs the sabt program against a one-school database on each provider and follows a single merge
 * through its undo. The merge of students 7 and 9 is logged under a temporary home; the test takes
 * its id from that log, previews the undo, performs it, repeats it and tries it with a second
 * database, comparing the Histories rows along the way. The steps depend on their order and on the
 * shared home, because later runs find the merge through the log that the first one left there. A
 * separate data-driven test checks the arguments that end with the usage status.
 */
#include "support/TestRegistry.h"

#include "support/RunSabt.h"
#include "support/SchoolFixture.h"
#include "support/TestDatabase.h"

#include "connect/AppSettings.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;
using sabt::test::SchoolFixture;

// sabt undo run as a user would, after a merge made by sabt merge: without
// a database it opens the one the log names; without --yes it changes
// nothing; a second undo and another database are refused.
class UndoCommandTest : public QObject {
    Q_OBJECT
private slots:
    void previewUndoAndRefusals_data() { test::addCommandLineProviderRows(); }
    void previewUndoAndRefusals();
    void wrongArguments_data();
    void wrongArguments();
};

namespace {

// The fixed row order lets readings taken before and after a command be compared as text.
const QString historiesQuery = QStringLiteral(
    "SELECT StudentCode, Timeyear, TimeDore, Grade FROM dbo.Histories ORDER BY StudentCode, Timeyear");

// The environment runSabtOn() gives (its settings too: the driver the test
// server is reached with), and the login of the test server when the fixture
// is on it: what a command without database arguments needs.
QProcessEnvironment environmentOf(SchoolFixture &school, const QString &home)
{
    // Starts from the environment of the test process and replaces single variables, so things
    // such as the search path still reach the program.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QDir(home).filePath(QStringLiteral("data")));
    environment.insert(QString::fromLatin1(AppSettings::settingsFolderVariable), test::settingsFolder(home));
    if (school.onServer())
        environment.insert(QStringLiteral("SABT_PASSWORD"), school.database().settings().password);
    return environment;
}

QJsonObject json(const QByteArray &out)
{
    // Takes the last line as the JSON object, whatever was printed before it. Trimming comes
    // first, since a final newline would make the last piece empty. Output that is no JSON gives
    // an empty object, and the checks on its values then fail.
    return QJsonDocument::fromJson(out.trimmed().split('\n').last()).object();
}

} // namespace

void UndoCommandTest::previewUndoAndRefusals()
{
    QFETCH(QString, provider);
    SchoolFixture school(1, provider);
    school.addStudent(7);
    school.addStudent(9);
    // Year 95 exists for both students, with grades 2 and 3, while year 94 belongs to 7 alone: the
    // merge meets one clash and one row without a counterpart.
    school.exec(QStringLiteral("INSERT INTO dbo.Histories (StudentCode, Timeyear, TimeDore, Grade) VALUES"
                               " (7, 94, 1, 1), (7, 95, 1, 2), (9, 95, 1, 3)"));
    const QString before = school.value(historiesQuery);
    QTemporaryDir home;
    const QProcessEnvironment environment = environmentOf(school, home.path());
    QCOMPARE(
        test::runSabtOn(school,
            { QStringLiteral("merge"), QStringLiteral("7"), QStringLiteral("9"), QStringLiteral("--yes") },
            home.path())
            .status,
        0);
    const QString merged = school.value(historiesQuery);
    // Without this, a merge that changed nothing would let the later comparison with the first
    // state pass with no undo at all.
    QVERIFY(merged != before);
    const test::SabtRun log = test::runSabt({ QStringLiteral("log"), QStringLiteral("--json") }, environment);
    // The newest entry is the last of the array. An empty or unreadable log gives id 0, which undo
    // refuses as a wrong argument, so the preview's status check fails.
    const QString id = QString::number(
        QJsonDocument::fromJson(log.out).array().last().toObject().value(QStringLiteral("id")).toInteger());
    // Only the user name goes on the command line; the password travels in the environment, as
    // undo takes no password argument.
    QStringList login;
    if (school.onServer())
        login << QStringLiteral("-U") << school.database().settings().userName;

    const test::SabtRun preview = test::runSabt(
        QStringList { QStringLiteral("undo"), id, QStringLiteral("--json") } + login, environment);
    QCOMPARE(preview.status, 0);
    const QJsonObject shown = json(preview.out);
    QCOMPARE(shown.value(QStringLiteral("preview")).toBool(), true);
    QCOMPARE(shown.value(QStringLiteral("undoes")).toInteger(), id.toLongLong());
    // The loop checks nothing when Histories is not listed, so the flag has to prove that it was.
    bool histories = false;
    for (const QJsonValue &table : shown.value(QStringLiteral("tables")).toArray()) {
        if (table.toObject()
                .value(QStringLiteral("table"))
                .toString()
                .compare(QLatin1String("Histories"), Qt::CaseInsensitive)
            != 0)
            continue;
        histories = true;
        // One row moved and one written account for the two rows student 7 had, those of 94 and
        // 95.
        QCOMPARE(table.toObject().value(QStringLiteral("moved")).toInteger(), 1);
        QCOMPARE(table.toObject().value(QStringLiteral("written")).toInteger(), 1);
        QCOMPARE(table.toObject().value(QStringLiteral("deleted")).toInteger(), 0);
    }
    QVERIFY(histories);
    // Still the merged state: the preview ran without --yes.
    QCOMPARE(school.value(historiesQuery), merged);

    const test::SabtRun undo = test::runSabt(
        QStringList { QStringLiteral("undo"), id, QStringLiteral("--yes") } + login, environment);
    QVERIFY2(undo.status == 0, undo.err.constData());
    QCOMPARE(school.value(historiesQuery), before);

    const test::SabtRun again = test::runSabt(
        QStringList { QStringLiteral("undo"), id, QStringLiteral("--yes") } + login, environment);
    // Status 1 is a refusal of a well-formed command, unlike the 2 that wrong arguments give.
    QCOMPARE(again.status, 1);
    // The match is by code point, so the letter yeh and the zero-width non-joiner must be spelled
    // here as in the program's message.
    QVERIFY2(QString::fromUtf8(again.err).contains(QStringLiteral("پيش‌تر")), again.err.constData());

    // The same home is kept, so the id still names the logged merge while the database arguments
    // point to another school.
    SchoolFixture other(1, provider);
    const test::SabtRun elsewhere
        = test::runSabtOn(other, { QStringLiteral("undo"), id, QStringLiteral("--yes") }, home.path());
    QCOMPARE(elsewhere.status, 1);
    QCOMPARE(school.value(historiesQuery), before);
}

void UndoCommandTest::wrongArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("no id") << QStringList { QStringLiteral("undo") };
    QTest::newRow("id no number") << QStringList { QStringLiteral("undo"), QStringLiteral("abc") };
    // Zero parses as a number, so this row reaches the range check that "abc" does not.
    QTest::newRow("id zero") << QStringList { QStringLiteral("undo"), QStringLiteral("0") };
    QTest::newRow("two ids") << QStringList { QStringLiteral("undo"), QStringLiteral("1"),
        QStringLiteral("2") };
    // The id, server and database are all given, which leaves the password as the argument to
    // refuse.
    QTest::newRow("a password") << QStringList { QStringLiteral("undo"), QStringLiteral("1"),
        QStringLiteral("-P"), QStringLiteral("x"), QStringLiteral("-S"), QStringLiteral("h"),
        QStringLiteral("-d"), QStringLiteral("d") };
}

// Arguments it cannot take: the usage status, and nothing opened.
void UndoCommandTest::wrongArguments()
{
    QFETCH(QStringList, args);
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    const test::SabtRun run = test::runSabt(args, environment);
    QCOMPARE(run.status, 2);
}

SABT_TEST(UndoCommandTest)
#include "tst_undocommand.moc"
