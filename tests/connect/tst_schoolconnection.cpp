/*
 * Tests opening a school database from settings or from a file path, on real files in a temporary
 * folder that init() renews before each run. The helpers create a small school, write raw bytes
 * and read them back, so a test can compare a file before and after it was opened. The cases cover
 * name lookup, dbo names, journal modes, foreign keys, read-only and locked files, refused files
 * and Persian text. Failures must arrive as Error, in most cases with a message that names the
 * path. The last test needs no server: it connects to a port where nothing listens.
 */
#include "support/SchoolProviders.h"
#include "support/TestRegistry.h"

#include "connect/SchoolConnection.h"
#include "db/Error.h"
#include "db/SqliteConnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;

namespace {

// A small school database file: a Students table and a table that refers to it.
void createSchoolFile(const QString &path)
{
    // The tables have plain names without dbo. The one row, 1001, is what later counts start from,
    // and the reference in StudentPeriods is there for the foreign key check.
    db::SqliteConnection file(path, true);
    file.execute(QStringLiteral("create table Students(StudentCode integer primary key, Name text);"
                                "create table StudentPeriods(StudentCode integer not null references "
                                "Students(StudentCode), Period integer);"
                                "insert into Students values (1001, 'first');"));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives empty bytes, the same as a file of no length.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ConnectionSettings sqliteSettings(const QString &folder, const QString &database)
{
    ConnectionSettings settings;
    settings.provider = Provider::Sqlite;
    // For SQLite the server field holds the folder, and the database field a file name with or
    // without its extension.
    settings.server = folder;
    settings.database = database;
    return settings;
}

} // namespace

class SchoolConnectionTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void opensByFolderAndName_data();
    void opensByFolderAndName();
    void openFileTakesFolderAndName();
    void dboAndBareNamesAreOneTable_data();
    void dboAndBareNamesAreOneTable();
    void fileLeftAsItIsAndForeignKeysOn_data();
    void fileLeftAsItIsAndForeignKeysOn();
    void readOnlyOpenNamesTheFileOnAWrite();
    void busyFileIsNamed();
    void openFailures_data();
    void openFailures();
    void listsFolderDatabases();
    void persianTextRoundTrip_data();
    void persianTextRoundTrip();
    void sqlServerFailureIsAnError();

private:
    // Usable only once init() has set m_dir.
    QString schoolPath() const { return m_dir->filePath(QStringLiteral("Niro12345.sqlite")); }

    // A pointer, so that init() can replace the folder; replacing it deletes the old one with its
    // files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// QTest calls this before each test function and again before each data row, so no row sees the
// files of another. Connections are locals of the tests and are closed by then.
void SchoolConnectionTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void SchoolConnectionTest::opensByFolderAndName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("databaseName");

    QTest::newRow("name without extension") << "Niro12345.sqlite"
                                            << "Niro12345"
                                            << "Niro12345";
    // The extension may be given, but databaseName() still comes back without it.
    QTest::newRow("name with extension") << "Niro12345.sqlite"
                                         << "Niro12345.sqlite"
                                         << "Niro12345";
    QTest::newRow("sqlite3 file") << "Niro22222.sqlite3"
                                  << "Niro22222"
                                  << "Niro22222";
    QTest::newRow("db file") << "Niro33333.db"
                             << "Niro33333"
                             << "Niro33333";
    // The name reported is the one on disk, not the one asked for. This matters because the letter
    // case of a name can decide whether its family is recognized.
    QTest::newRow("name differing in case: the file's own name") << "Niro12345.sqlite"
                                                                 << "niro12345"
                                                                 << "Niro12345";
    // Only the file extension is cut off; cutting at the first dot would leave just Niro.
    QTest::newRow("dotted name") << "Niro.backup.db"
                                 << "Niro.backup"
                                 << "Niro.backup";
}

void SchoolConnectionTest::opensByFolderAndName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, database);
    QFETCH(QString, databaseName);
    createSchoolFile(m_dir->filePath(fileName));

    const auto school = SchoolConnection::open(sqliteSettings(m_dir->path(), database));
    QCOMPARE(school->databaseName(), databaseName);
    QVERIFY(!school->dialect().isSqlServer());
    auto query = school->prepare(QStringLiteral("select Name from Students where StudentCode = ?"));
    // Parameters count from 1, while columns read by number count from 0, as in int64(0) further
    // down.
    query->bind(1, 1001);
    QVERIFY(query->next());
    // The column is declared as Name, so this also shows that letter case does not matter in
    // column names.
    QCOMPARE(query->text(QStringLiteral("name")), QStringLiteral("first"));
}

void SchoolConnectionTest::openFileTakesFolderAndName()
{
    createSchoolFile(schoolPath());
    // A sibling with the same name and another extension is not the one asked for.
    createSchoolFile(m_dir->filePath(QStringLiteral("Niro12345.db")));
    // Emptying the sibling makes the two files differ: a count of 0 below would mean the .db file
    // was opened. The temporary connection closes at the end of this statement.
    SchoolConnection::openFile(m_dir->filePath(QStringLiteral("Niro12345.db")))
        ->db()
        .execute(QStringLiteral("delete from Students"));

    const auto school = SchoolConnection::openFile(schoolPath());
    QCOMPARE(school->databaseName(), QStringLiteral("Niro12345"));
    auto count = school->prepare(QStringLiteral("select count(*) from Students"));
    QVERIFY(count->next());
    QCOMPARE(count->int64(0), 1);
}

void SchoolConnectionTest::dboAndBareNamesAreOneTable_data()
{
    test::addFileProviderRows();
}

void SchoolConnectionTest::dboAndBareNamesAreOneTable()
{
    QFETCH(QString, provider);
    createSchoolFile(schoolPath());
    {
        // The inner block closes this connection before the file is opened directly below.
        const auto school = test::openSchoolFile(provider, schoolPath());
        auto insert
            = school->prepare(QStringLiteral("insert into dbo.Students(StudentCode, Name) values (?, ?)"));
        insert->bindAll(1002, QStringLiteral("second"));
        insert->exec();
        // Written with the dbo name, read with the bare one: 1001 and 1002 make two rows only if
        // both names mean the same table.
        auto bare = school->prepare(QStringLiteral("select count(*) from Students"));
        QVERIFY(bare->next());
        QCOMPARE(bare->int64(0), 2);
    }
    // The row went into the file itself.
    db::SqliteConnection file(schoolPath());
    // This plain connection knows nothing of dbo, so it can see the new row only if it was stored
    // in the file's own table.
    auto count = file.prepare(QStringLiteral("select count(*) from Students"));
    QVERIFY(count->next());
    QCOMPARE(count->int64(0), 2);
}

void SchoolConnectionTest::fileLeftAsItIsAndForeignKeysOn_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("journalMode");
    for (const QString &provider : test::fileProviders()) {
        // WAL mode is recorded in the file itself, so a connection that set its own mode on
        // opening would change the file's bytes.
        for (const char *mode : { "delete", "wal" })
            QTest::addRow("%s, %s", qPrintable(provider), mode) << provider << QString::fromLatin1(mode);
    }
}

// Opening and reading change no byte of the file and none of its settings:
// another program may read it, and a copy of the file alone must hold every
// committed row.
void SchoolConnectionTest::fileLeftAsItIsAndForeignKeysOn()
{
    QFETCH(QString, provider);
    QFETCH(QString, journalMode);
    createSchoolFile(schoolPath());
    {
        // Closed before the bytes are read: when the last connection closes, SQLite moves the WAL
        // content into the main file, so the copy taken next is complete.
        db::SqliteConnection file(schoolPath());
        file.execute(QStringLiteral("PRAGMA journal_mode=") + journalMode);
    }
    const QByteArray before = readBytes(schoolPath());
    {
        const auto school = test::openSchoolFile(provider, schoolPath());
        auto count = school->prepare(QStringLiteral("select count(*) from dbo.Students"));
        QVERIFY(count->next());
        auto mode = school->prepare(QStringLiteral("PRAGMA dbo.journal_mode"));
        QVERIFY(mode->next());
        QCOMPARE(mode->text(0).toLower(), journalMode);
    }
    // Compared after the school has closed, because closing can write to the file too.
    QVERIFY(readBytes(schoolPath()) == before);

    // Opened again, because the first connection had to be closed for the comparison.
    const auto school = test::openSchoolFile(provider, schoolPath());
    auto orphan
        = school->prepare(QStringLiteral("insert into StudentPeriods(StudentCode, Period) values (?, ?)"));
    // No student 9999 exists. SQLite checks references only on a connection where foreign keys are
    // switched on, so the error shows that opening did so.
    orphan->bindAll(9999, 1);
    QVERIFY_THROWS_EXCEPTION(Error, orphan->exec());
}

// A command that only reads opens the file read-only: a write is refused with
// a sentence naming the file, and the file stays as it was.
void SchoolConnectionTest::readOnlyOpenNamesTheFileOnAWrite()
{
    createSchoolFile(schoolPath());
    const QByteArray before = readBytes(schoolPath());
    // The second argument asks for read-only access; the count below shows that reading still
    // works.
    const auto school = SchoolConnection::openFile(schoolPath(), true);
    auto count = school->prepare(QStringLiteral("select count(*) from Students"));
    QVERIFY(count->next());
    QCOMPARE(count->int64(0), 1);
    try {
        school->db().execute(QStringLiteral("insert into Students values (1002, 'second')"));
        // QFAIL returns from the test instead of throwing, so the catch below does not swallow it.
        QFAIL("written");
    } catch (const Error &error) {
        // The path stands in the message between « and », with the separators of the platform.
        QVERIFY2(error.message().contains(QStringLiteral("«%1»").arg(QDir::toNativeSeparators(schoolPath()))),
            qPrintable(error.message()));
        QVERIFY2(error.message().contains(QStringLiteral("فقط خواندني")), qPrintable(error.message()));
    }
    QVERIFY(readBytes(schoolPath()) == before);
}

// Another program holds the file's write lock past the wait: the message
// names the file and says why.
void SchoolConnectionTest::busyFileIsNamed()
{
    createSchoolFile(schoolPath());
    db::SqliteConnection other(schoolPath());
    other.begin();
    // The insert is left uncommitted, so this connection keeps the write lock until the rollback
    // at the end.
    other.execute(QStringLiteral("insert into Students values (1002, 'second')"));
    const auto school = SchoolConnection::openFile(schoolPath());
    try {
        // begin() itself must fail, so it has to take the write lock at once. A deferred
        // transaction would start without complaint and fail only at its first write.
        school->db().begin();
        QFAIL("no lock error");
    } catch (const Error &error) {
        QVERIFY2(error.message().contains(QStringLiteral("«%1»").arg(QDir::toNativeSeparators(schoolPath()))),
            qPrintable(error.message()));
        QVERIFY2(
            error.message().contains(QStringLiteral("در دست برنامه ديگري")), qPrintable(error.message()));
    }
    other.rollback();
}

void SchoolConnectionTest::openFailures_data()
{
    // shownPath: the path the message must give, relative to the test's folder
    // (none when empty).
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("shownPath");
    QTest::addColumn<QString>("shownText");

    // The message names the missing folder itself, not the file that was looked for in it.
    QTest::newRow("missing folder") << "missing"
                                    << "Niro12345"
                                    << "missing"
                                    << "وجود ندارد";
    // When the folder exists but the file does not, the message gives the name asked for and the
    // folder; here "." stands for the test folder.
    QTest::newRow("missing file") << "."
                                  << "Niro99999"
                                  << "."
                                  << "«Niro99999» در پوشه";
    // notes.txt does exist, but its extension is not one of a database, so it is reported as not
    // found.
    QTest::newRow("file of another extension") << "."
                                               << "notes.txt"
                                               << "."
                                               << "«notes.txt» در پوشه";
    QTest::newRow("file that is not a database") << "."
                                                 << "broken"
                                                 << "broken.sqlite"
                                                 << "SQLite نیست";
    // SQLite takes an empty file for a new, empty database, so this refusal must come from a check
    // for school content, hence a different text from the row above.
    QTest::newRow("zero-byte file") << "."
                                    << "Niro999"
                                    << "Niro999.sqlite"
                                    << "پایگاه داده مدرسه نیست";
    // The file begins with SQLite's signature but the rest is filler, so it counts as SQLite that
    // cannot be read, unlike broken.sqlite.
    QTest::newRow("file with a damaged header") << "."
                                                << "damaged"
                                                << "damaged.db"
                                                << "SQLite خوانده نشد";
    // An empty folder has no path to show, so only the text is checked.
    QTest::newRow("no folder chosen") << ""
                                      << "Niro12345"
                                      << ""
                                      << "مشخص نشده";
    // A database must be a plain name, so one call cannot reach outside the chosen folder.
    QTest::newRow("name that is a path") << "."
                                         << "../Niro12345"
                                         << "."
                                         << "نه یک مسیر";
}

void SchoolConnectionTest::openFailures()
{
    QFETCH(QString, folder);
    QFETCH(QString, database);
    QFETCH(QString, shownPath);
    QFETCH(QString, shownText);
    // The good school and all the bad files are present in each row, so the lookup has to pick the
    // right one among them.
    createSchoolFile(schoolPath());
    writeFile(m_dir->filePath(QStringLiteral("notes.txt")), "notes");
    writeFile(m_dir->filePath(QStringLiteral("broken.sqlite")),
        "This text file only looks like a database by name.");
    // The signature is 16 bytes including its closing zero. The explicit length keeps that zero;
    // without it the array would stop at 15 bytes.
    const QByteArray damaged = QByteArray("SQLite format 3\0", 16) + QByteArray(200, '\xee');
    writeFile(m_dir->filePath(QStringLiteral("damaged.db")), damaged);
    writeFile(m_dir->filePath(QStringLiteral("Niro999.sqlite")), QByteArray());
    // A refused open must leave the files as they were. The empty one matters most, since a write
    // through SQLite would turn it into a real database.
    const auto unchanged = [this, &damaged] {
        QCOMPARE(readBytes(m_dir->filePath(QStringLiteral("damaged.db"))), damaged);
        QCOMPARE(readBytes(m_dir->filePath(QStringLiteral("Niro999.sqlite"))), QByteArray());
        QCOMPARE(readBytes(m_dir->filePath(QStringLiteral("broken.sqlite"))),
            QByteArray("This text file only looks like a database by name."));
    };

    const QDir dir(m_dir->path());
    try {
        // An empty folder is passed on as empty; dir.filePath would turn it into the test folder
        // and hide the case.
        SchoolConnection::open(sqliteSettings(folder.isEmpty() ? QString() : dir.filePath(folder), database));
        QFAIL("opened");
    } catch (const Error &error) {
        // cleanPath removes the trailing "/." of the rows that use ".", leaving the folder path as
        // the message shows it.
        if (!shownPath.isEmpty())
            QVERIFY2(error.message().contains(QStringLiteral("«%1»").arg(
                         QDir::toNativeSeparators(QDir::cleanPath(dir.filePath(shownPath))))),
                qPrintable(error.message()));
        QVERIFY2(error.message().contains(shownText), qPrintable(error.message()));
    }
    unchanged();
}

void SchoolConnectionTest::listsFolderDatabases()
{
    // a.sqlite and A.db share one name apart from case and count once, which leaves a, b and c.
    // The text, WAL and journal files are left out. All are empty, so listing goes by file name
    // and does not need a valid database.
    for (const char *name :
        { "b.sqlite3", "a.sqlite", "A.db", "C.sqlite", "notes.txt", "a.sqlite-wal", "x.db-journal" })
        writeFile(m_dir->filePath(QString::fromLatin1(name)), QByteArray());
    // A folder with a database extension must not be listed.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.db")));

    const QStringList names = listDatabases(sqliteSettings(m_dir->path(), QString()));
    QCOMPARE(names.size(), 3);
    // Lower case, because the test does not fix which spelling of a doubled name is kept.
    QCOMPARE(names.join(QLatin1Char(',')).toLower(), QStringLiteral("a,b,c"));

    // A missing folder is an error, not an empty list.
    QVERIFY_THROWS_EXCEPTION(
        Error, listDatabases(sqliteSettings(m_dir->filePath(QStringLiteral("missing")), {})));
}

void SchoolConnectionTest::persianTextRoundTrip_data()
{
    test::addFileProviderRows();
}

void SchoolConnectionTest::persianTextRoundTrip()
{
    QFETCH(QString, provider);
    createSchoolFile(schoolPath());
    const auto school = test::openSchoolFile(provider, schoolPath());

    // Persian and Arabic forms of the same letter are different characters, and the text must come
    // back with the ones it was written with.
    const QStringList texts {
        QStringLiteral("پیام کوچک‌زاده"), // Persian ی and ک, a zero-width non-joiner
        QStringLiteral("علي كريمي"), // Arabic ي and ك stay Arabic
        QStringLiteral("دبیرستان ۱۲۳۴۵"), // Persian digits
    };
    std::int64_t code = 2000;
    for (const QString &text : texts) {
        auto insert
            = school->prepare(QStringLiteral("insert into dbo.Students(StudentCode, Name) values (?, ?)"));
        // The codes run from 2001, clear of the 1001 already in the table.
        insert->bindAll(++code, text);
        insert->exec();
        auto read = school->prepare(QStringLiteral("select StudentCode, Name from Students where Name = ?"));
        // Searching by the text also tests the bound parameter: the row is found only if the
        // search value and the stored one went through unchanged or were changed alike, and the
        // comparison of the text below rules out the second.
        read->bind(1, text);
        QVERIFY2(read->next(), qPrintable(text));
        QCOMPARE(read->int64(QStringLiteral("studentcode")), code);
        QCOMPARE(read->text(QStringLiteral("NAME")), text);
        // Exactly one row may match, so the three texts stay distinct from each other.
        QVERIFY(!read->next());
    }
}

void SchoolConnectionTest::sqlServerFailureIsAnError()
{
    QTcpServer probe;
    // Port 0 lets the system choose a free port. It is read while the server still listens, and
    // once the server is closed the connection has nothing to reach.
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    ConnectionSettings settings;
    settings.server = QStringLiteral("127.0.0.1");
    settings.port = probe.serverPort();
    settings.database = QStringLiteral("Niro12345");
    settings.loginTimeoutSeconds = 3;
    probe.close();

    QElapsedTimer timer;
    timer.start();
    QVERIFY_THROWS_EXCEPTION(Error, SchoolConnection::open(settings));
    QVERIFY_THROWS_EXCEPTION(Error, listDatabases(settings));
    // Two attempts with a login timeout of 3 seconds need about 6 at worst; 15 leaves room for a
    // slow machine and still catches a timeout that is ignored.
    QVERIFY(timer.elapsed() < 15000);
}

SABT_TEST(SchoolConnectionTest)
#include "tst_schoolconnection.moc"
