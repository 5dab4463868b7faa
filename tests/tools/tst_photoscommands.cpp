/*
 * Runs the built program as a separate process and checks its exit status, its output and the
 * files it writes. initTestCase first makes a demo school in a temporary folder and keeps the
 * paths of its database and photos, which the later tests use. The import test stores the photos
 * twice, once with JSON output and once with text, and then exports from the same database. The
 * refusal test feeds bad arguments from a table.
 */
#include "support/RunSabt.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;

// sabt photos import and sabt photos export run as a user would, on a demo
// school and its folder of photos.
class PhotosCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this slot once before the others and skips them if it fails, so m_database and
    // m_photos are set when they run.
    void initTestCase();
    void importThenExport();
    void refused_data();
    void refused();

private:
    test::SabtRun sabt(const QStringList &args);

    // A member, so that the demo school lasts for the whole run; the folder is deleted together
    // with the object.
    QTemporaryDir m_dir;
    QString m_database;
    QString m_photos;
};

test::SabtRun PhotosCommandsTest::sabt(const QStringList &args)
{
    // Starts from the caller's environment and replaces only the two folders, so other settings
    // the program needs to start stay in force.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The change log goes to the test's own folder.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    return test::runSabt(args, environment, m_dir.path());
}

void PhotosCommandsTest::initTestCase()
{
    QVERIFY2(QFile::exists(qEnvironmentVariable("SABT_BINARY")), "SABT_BINARY names the built program");
    const QString demo = m_dir.filePath(QStringLiteral("demo"));
    const test::SabtRun made = sabt({ QStringLiteral("demo"), demo, QStringLiteral("--students"),
        QStringLiteral("30"), QStringLiteral("--photos"), QStringLiteral("6") });
    QVERIFY2(made.status == 0, made.err.constData());
    m_database = QDir(demo).filePath(QStringLiteral("Niro12345.sqlite"));
    m_photos = QDir(demo).filePath(QStringLiteral("photos"));
}

// The demo folder holds 6 photos named by code, abc.jpg, 12a.jpg and
// 123.front.jpg, whose code no demo student has.
void PhotosCommandsTest::importThenExport()
{
    const test::SabtRun imported = sabt({ QStringLiteral("photos"), QStringLiteral("import"),
        QStringLiteral("--db"), m_database, m_photos, QStringLiteral("--json") });
    QVERIFY2(imported.status == 0, imported.err.constData());
    const QJsonObject counts = QJsonDocument::fromJson(imported.out).object();
    // 9 files are 6 stored, 2 whose name is no code and 1 without a student.
    QCOMPARE(counts.value(QStringLiteral("files")).toInt(), 9);
    QCOMPARE(counts.value(QStringLiteral("stored")).toInt(), 6);
    QCOMPARE(counts.value(QStringLiteral("notCode")).toInt(), 2);
    QCOMPARE(counts.value(QStringLiteral("noStudent")).toInt(), 1);
    // The skipped files come in name order: 123.front.jpg before 12a.jpg because 3 sorts before a.
    // QJsonObject keeps its keys sorted, so file comes before reason and the text can be compared
    // as a whole.
    QCOMPARE(
        QJsonDocument(counts.value(QStringLiteral("skippedFiles")).toArray()).toJson(QJsonDocument::Compact),
        QByteArray(R"([{"file":"123.front.jpg","reason":"noStudent"},{"file":"12a.jpg","reason":"notCode"},)"
                   R"({"file":"abc.jpg","reason":"notCode"}])"));

    // Without --json: a line for each skipped file and why, then the counts.
    const test::SabtRun text = sabt(
        { QStringLiteral("photos"), QStringLiteral("import"), QStringLiteral("--db"), m_database, m_photos });
    // The second import meets photos that are already stored and writes them again, so it reports
    // 6 of 9 once more.
    QVERIFY2(text.status == 0, text.err.constData());
    const QStringList lines = QString::fromUtf8(text.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.mid(0, 3),
        QStringList({ QStringLiteral("123.front.jpg: دانش آموزي با اين كد نيست"),
            QStringLiteral("12a.jpg: نام فايل كد دانش آموزي نيست"),
            QStringLiteral("abc.jpg: نام فايل كد دانش آموزي نيست") }));
    QVERIFY2(lines[3].startsWith(QStringLiteral("6 عكس از 9 فايل ذخيره شد")), qPrintable(lines[3]));

    const QString out = m_dir.filePath(QStringLiteral("out"));
    // Export does not make its folder; a missing one is refused with status 1.
    QVERIFY(QDir().mkpath(out));
    const test::SabtRun exported = sabt(
        { QStringLiteral("photos"), QStringLiteral("export"), QStringLiteral("--db"), m_database, out });
    QVERIFY2(exported.status == 0, exported.err.constData());
    const qsizetype files = QDir(out).entryList(QDir::Files).size();
    QVERIFY(files >= 6);
    // The number in the message is held against the files really written, not against a fixed
    // count.
    QVERIFY2(QString::fromUtf8(exported.out).startsWith(QStringLiteral("%1 عكس از ").arg(files)),
        exported.out.constData());
    const QRegularExpression byCode(QStringLiteral("^[0-9]+\\.jpg$"));
    for (const QString &name : QDir(m_photos).entryList({ QStringLiteral("*.jpg") }, QDir::Files)) {
        // Only names made of digits alone were stored, so the three skipped files are not looked
        // for in the export.
        if (byCode.match(name).hasMatch())
            QVERIFY2(QFile::exists(QDir(out).filePath(name)), qPrintable(name));
    }
}

void PhotosCommandsTest::refused_data()
{
    QTest::addColumn<QStringList>("args"); // DB: the demo school
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    // Status 2 stands for wrong arguments, status 1 for a well-formed command that could not be
    // carried out.
    QTest::newRow("import without a folder")
        << QStringList { QStringLiteral("import"), QStringLiteral("--db"), QStringLiteral("DB") } << 2
        << QStringLiteral("DIR");
    QTest::newRow("export of two folders") << QStringList { QStringLiteral("export"), QStringLiteral("--db"),
        QStringLiteral("DB"), QStringLiteral("a"), QStringLiteral("b") }
                                           << 2 << QString();
    QTest::newRow("export to a missing folder") << QStringList { QStringLiteral("export"),
        QStringLiteral("--db"), QStringLiteral("DB"), QStringLiteral("missing") }
                                                << 1 << QStringLiteral("وجود ندارد");
}

void PhotosCommandsTest::refused()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, error);
    // The anchors make this replace an argument that is exactly DB and leave longer ones alone.
    args.replaceInStrings(QRegularExpression(QStringLiteral("^DB$")), m_database);
    const test::SabtRun run = sabt(QStringList { QStringLiteral("photos") } + args);
    QCOMPARE(run.status, status);
    QVERIFY2(QString::fromUtf8(run.err).contains(error), run.err.constData());
    // A refused command writes its message to the error stream and nothing to standard output.
    QVERIFY(run.out.isEmpty());
}

SABT_TEST(PhotosCommandsTest)
#include "tst_photoscommands.moc"
