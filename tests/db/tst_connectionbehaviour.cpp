// The database layer's contract, run on every provider: SQLite directly,
// SQLite through the ODBC layer, and SQL Server when one is configured.
#include "ProviderFixture.h"
#include "support/TestRegistry.h"

#include <QTest>
#include <limits>

using namespace sabt;

namespace {

using Fixture = test::ProviderFixture;
using test::errorOf;

// Builds bytes whose order can be checked: each seventh is zero and the others are the index
// modulo 251, so index 6 gives 6, 7 gives 0, 8 gives 8 and 252 gives 0. The pattern repeats only
// after 7 * 251 = 1757 bytes, so a piece of 4096 bytes that is lost, doubled or put in the wrong
// place changes the content.
QByteArray patternBytes(qsizetype size)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i % 7 == 0 ? 0 : i % 251);
    return bytes;
}

} // namespace

// Each test takes a provider name from its data row and builds its own Fixture, so rows and tests
// share no table and may run in any order. Slots whose data function only calls addProviderRows()
// run once for each provider; the round trips multiply the providers by their values.
class ConnectionBehaviourTest : public QObject {
    Q_OBJECT
private slots:
    void textRoundTrip_data();
    void textRoundTrip();
    void integerRoundTrip_data();
    void integerRoundTrip();
    void bytesRoundTrip_data();
    void bytesRoundTrip();
    void nullIsNotEmpty_data() { test::addProviderRows(); }
    void nullIsNotEmpty();
    void rowsAffected_data() { test::addProviderRows(); }
    void rowsAffected();
    void columnsByNameInAnyOrderAndCase_data() { test::addProviderRows(); }
    void columnsByNameInAnyOrderAndCase();
    void errorsCarryTheDriverMessage_data() { test::addProviderRows(); }
    void errorsCarryTheDriverMessage();
    void resetRunsAgainWithNewBindings_data() { test::addProviderRows(); }
    void resetRunsAgainWithNewBindings();
    void transactions_data() { test::addProviderRows(); }
    void transactions();
    void openResultDoesNotBlockOtherStatements_data() { test::addProviderRows(); }
    void openResultDoesNotBlockOtherStatements();
    void severalResultSets_data() { test::addProviderRows(); }
    void severalResultSets();
    void rowCountInsideBatchReadAfterAnotherStatement_data() { test::addProviderRows(); }
    void rowCountInsideBatchReadAfterAnotherStatement();
    void statementOutlivesItsConnection_data() { test::addProviderRows(); }
    void statementOutlivesItsConnection();
};

void ConnectionBehaviourTest::textRoundTrip_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("text");
    // The Persian and the Arabic yeh and kaf are different code points that look alike, and they
    // must come back unchanged rather than folded into one another. The long text has 5 * 1500 =
    // 7500 characters, more than the 4000 that a sized nvarchar can hold on SQL Server.
    const QList<std::pair<const char *, QString>> texts = {
        { "persian yeh kaf peh", QStringLiteral("پیک یکتا کوچک") },
        { "arabic yeh kaf", QStringLiteral("علي كريم يك") },
        { "persian and arabic letters side by side", QStringLiteral("ی ي ک ك ۱۲۳ ١٢٣") },
        { "quotes and question marks", QStringLiteral("it's ? a \"test\"; -- not a comment") },
        { "long text beyond 4000 characters", QStringLiteral("پیام ").repeated(1500) },
        { "U+FEFF at the start", QChar(0xFEFF) + QStringLiteral("سلام") },
        // Long texts are read in pieces; whatever their size, each begins with one.
        { "U+FEFF throughout a long text", QString(QChar(0xFEFF)).repeated(9000) },
    };
    for (const test::ProviderCase &p : test::providers()) {
        for (const auto &[name, text] : texts)
            QTest::addRow("%s: %s", qPrintable(p.name), name) << p.name << text;
    }
}

void ConnectionBehaviourTest::textRoundTrip()
{
    QFETCH(QString, provider);
    QFETCH(QString, text);
    Fixture f(provider);
    f.insert(1, text);

    auto read = f.prepare("select name from {t} where id = ?");
    read->bind(1, 1);
    QVERIFY(read->next());
    QVERIFY(!read->isNull(0));
    // The sizes are compared first, so a text that was cut short fails with two numbers instead of
    // two texts of thousands of characters.
    QCOMPARE(read->text(0).size(), text.size());
    QCOMPARE(read->text(0), text);
    QCOMPARE(read->value(0), QVariant(text));

    // The server compares the bound text equal to what it stored.
    auto find = f.prepare("select id from {t} where name = ?");
    // The long rows send their whole text as a parameter of a comparison here, which a driver may
    // treat differently from a value to be stored.
    find->bind(1, text);
    QVERIFY(find->next());
    QCOMPARE(find->int64(0), 1);
}

void ConnectionBehaviourTest::integerRoundTrip_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<qint64>("value");
    for (const test::ProviderCase &p : test::providers()) {
        // Holds the UTF-8 name for the whole pass, since constData() points into it in each of the
        // rows below.
        const QByteArray n = p.name.toUtf8();
        // The doubles next to 9007199254740993 end in 992 and 994, so a value that passes through
        // a double anywhere comes back off by one.
        QTest::addRow("%s: 2^53 + 1 (not a double)", n.constData()) << p.name << qint64(9007199254740993LL);
        QTest::addRow("%s: minus one", n.constData()) << p.name << qint64(-1);
        QTest::addRow("%s: zero", n.constData()) << p.name << qint64(0);
        QTest::addRow("%s: largest", n.constData()) << p.name << std::numeric_limits<qint64>::max();
        QTest::addRow("%s: smallest", n.constData()) << p.name << std::numeric_limits<qint64>::min();
    }
}

void ConnectionBehaviourTest::integerRoundTrip()
{
    QFETCH(QString, provider);
    QFETCH(qint64, value);
    Fixture f(provider);
    auto insert = f.prepare("insert into {t} (id, code) values (?, ?)");
    // qint64 is long long, while std::int64_t is plain long on some platforms. The cast gives the
    // binding the exact type there, where the two are distinct types of the same width.
    insert->bindAll(1, static_cast<std::int64_t>(value));
    insert->exec();

    auto read = f.prepare("select code from {t} where code = ?");
    read->bind(1, static_cast<std::int64_t>(value));
    QVERIFY(read->next());
    // The same column is read as a number, as text and as a QVariant; each form must keep all the
    // digits, down to the smallest value's -9223372036854775808.
    QCOMPARE(read->int64(0), value);
    QCOMPARE(read->text(0), QString::number(value));
    QCOMPARE(read->value(0), QVariant::fromValue<qint64>(value));
    QVERIFY(!read->next());

    // A neighbour must not match: the value travels as an exact integer.
    if (value != std::numeric_limits<qint64>::min()) {
        read->reset();
        read->bind(1, static_cast<std::int64_t>(value - 1));
        QVERIFY(!read->next());
    }
}

void ConnectionBehaviourTest::bytesRoundTrip_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QByteArray>("bytes");
    for (const test::ProviderCase &p : test::providers()) {
        const QByteArray n = p.name.toUtf8();
        // The length 5 is given because the literal holds zero bytes: without it QByteArray would
        // stop at the first one and the row would test an empty value.
        QTest::addRow("%s: zero bytes inside", n.constData()) << p.name << QByteArray("\0a\0\xff\0", 5);
        QTest::addRow("%s: 100 KB blob", n.constData()) << p.name << patternBytes(100 * 1024);
        // A sized varbinary on SQL Server ends at 8000 bytes, so 8001 is the first size that no
        // longer fits one.
        QTest::addRow("%s: 8001 bytes, just above the short limit", n.constData())
            << p.name << patternBytes(8001);
    }
}

void ConnectionBehaviourTest::bytesRoundTrip()
{
    QFETCH(QString, provider);
    QFETCH(QByteArray, bytes);
    Fixture f(provider);
    auto insert = f.prepare("insert into {t} (id, photo) values (?, ?)");
    insert->bindAll(1, bytes);
    insert->exec();

    auto read = f.prepare("select photo from {t} where id = 1");
    QVERIFY(read->next());
    QCOMPARE(read->bytes(0).size(), bytes.size());
    // A plain comparison, so that a failure doesn't try to print a blob of 100 KB; the line above
    // has already told a wrong size.
    QVERIFY(read->bytes(0) == bytes);
    QCOMPARE(read->value(0), QVariant(bytes));
}

void ConnectionBehaviourTest::nullIsNotEmpty()
{
    QFETCH(QString, provider);
    Fixture f(provider);
    auto insert = f.prepare("insert into {t} (id, name, code, photo) values (?, ?, ?, ?)");
    // Only nullptr writes a database null.
    insert->bindAll(1, nullptr, nullptr, nullptr);
    insert->exec();
    insert->reset();
    // A default QString or QByteArray is null in Qt's own terms, yet it is bound as an empty
    // value. Code that wants a null in the column must pass nullptr and can't rely on QString().
    insert->bindAll(2, QString(), 0, QByteArray());
    insert->exec();

    auto read = f.prepare("select id, name, code, photo from {t} order by id");
    QVERIFY(read->next());
    for (const char *column : { "name", "code", "photo" }) {
        QVERIFY2(read->isNull(QString::fromLatin1(column)), column);
        QVERIFY(read->text(QString::fromLatin1(column)).isEmpty());
        // value() tells a null by an invalid QVariant, whereas text() gives an empty string for
        // it, just as for an empty text.
        QVERIFY(!read->value(read->columnIndex(QString::fromLatin1(column))).isValid());
    }
    // A null reads as 0, the same as the 0 stored in row 2, so only isNull() or value() tells them
    // apart.
    QCOMPARE(read->int64(QStringLiteral("code")), 0);
    QVERIFY(read->bytes(QStringLiteral("photo")).isEmpty());

    QVERIFY(read->next());
    for (const char *column : { "name", "code", "photo" })
        QVERIFY2(!read->isNull(QString::fromLatin1(column)), column);
    QCOMPARE(read->text(QStringLiteral("name")), QString());
    QVERIFY(read->bytes(QStringLiteral("photo")).isEmpty());
    QVERIFY(!read->next());

    // The two counts ask the database itself, so a mix-up on writing can't be hidden by one on
    // reading. Row 1 alone is null and row 2 alone equals the bound empty text, because a null
    // equals nothing in SQL.
    auto nulls = f.prepare("select count(*) from {t} where name is null");
    QVERIFY(nulls->next());
    QCOMPARE(nulls->int64(0), 1);
    auto empties = f.prepare("select count(*) from {t} where name = ?");
    empties->bind(1, QString());
    QVERIFY(empties->next());
    QCOMPARE(empties->int64(0), 1);
}

void ConnectionBehaviourTest::rowsAffected()
{
    QFETCH(QString, provider);
    Fixture f(provider);
    for (int id = 1; id <= 3; ++id)
        f.insert(id, QStringLiteral("نام %1").arg(id));

    auto update = f.prepare("update {t} set code = ? where id >= ?");
    // Ids 2 and 3 match, so exec() returns 2 and rowsAffected() repeats it.
    update->bindAll(7, 2);
    QCOMPARE(update->exec(), 2);
    QCOMPARE(update->rowsAffected(), 2);

    update->reset();
    // No id reaches 99: the count must drop to 0 and not keep the 2 of the run before.
    update->bindAll(7, 99);
    QCOMPARE(update->exec(), 0);

    auto remove = f.prepare("delete from {t} where code = ?");
    remove->bind(1, 7);
    // Rows 2 and 3 carry code 7 and go. Row 1 still has a null code, so the next delete finds one
    // row and the last one none.
    QCOMPARE(remove->exec(), 2);
    QCOMPARE(f.db->execute(f.sql("delete from {t}")), 1);
    QCOMPARE(f.db->execute(f.sql("delete from {t}")), 0);

    // A select run through exec() counts as no rows changed, and the result is 0 rather than a
    // negative "not known".
    QCOMPARE(f.prepare("select id from {t}")->exec(), 0);
}

void ConnectionBehaviourTest::columnsByNameInAnyOrderAndCase()
{
    QFETCH(QString, provider);
    Fixture f(provider);
    auto insert = f.prepare("insert into {t} (id, name, code, photo) values (?, ?, ?, ?)");
    insert->bindAll(1, QStringLiteral("کاوه"), 42, QByteArray("\x01\x02", 2));
    insert->exec();

    // The aliases differ in case from the names asked for below: columnName() gives back the
    // spelling of the query, while the lookup ignores case.
    auto read = f.prepare("select id, name as Name, code as CODE_Value, photo from {t}");
    QVERIFY(read->next());
    QCOMPARE(read->columnCount(), 4);
    QCOMPARE(read->columnName(1), QStringLiteral("Name"));
    // The last column is read first and the others after it. ODBC's SQLGetData promises only
    // rising column order unless the driver offers more, so the layer has to make up for that. The
    // name is also read twice and must not be used up by the first read.
    QCOMPARE(read->bytes(QStringLiteral("PHOTO")), QByteArray("\x01\x02", 2));
    QCOMPARE(read->int64(QStringLiteral("code_value")), 42);
    QCOMPARE(read->text(QStringLiteral("NAME")), QStringLiteral("کاوه"));
    QCOMPARE(read->int64(QStringLiteral("Id")), 1);
    QCOMPARE(read->text(QStringLiteral("name")), QStringLiteral("کاوه"));
    // columnIndex() answers -1 for an unknown name, but a read by that name throws an error that
    // contains it.
    QCOMPARE(read->columnIndex(QStringLiteral("missing")), -1);
    QVERIFY(errorOf([&] { read->text(QStringLiteral("missing")); }).contains(QLatin1String("missing")));
}

void ConnectionBehaviourTest::errorsCarryTheDriverMessage()
{
    QFETCH(QString, provider);
    Fixture f(provider);
    f.insert(1, QStringLiteral("یک"));

    // Preparing and stepping both stand inside the lambda, because providers may find the missing
    // table at either of the two.
    const QString missingTable = errorOf([&] {
        auto s = f.db->prepare(QStringLiteral("select * from no_such_table"));
        s->next();
    });
    QVERIFY2(missingTable.contains(QLatin1String("no_such_table")), qPrintable(missingTable));

    const QString duplicate = errorOf([&] { f.insert(1, QStringLiteral("دو")); });
    QVERIFY(!duplicate.isEmpty());

    // Two markers and one bound value: the run has to fail instead of taking the second as null.
    const QString unbound = errorOf([&] {
        auto s = f.db->prepare(QStringLiteral("select ?, ?"));
        s->bind(1, 1);
        s->next();
    });
    QVERIFY(!unbound.isEmpty());

    // The connection goes on working after each failure.
    QCOMPARE(f.count(), 1);
    f.insert(2, QStringLiteral("دو"));
    QCOMPARE(f.count(), 2);
}

void ConnectionBehaviourTest::resetRunsAgainWithNewBindings()
{
    QFETCH(QString, provider);
    Fixture f(provider);
    auto insert = f.prepare("insert into {t} (id, name) values (?, ?)");
    for (int id = 1; id <= 3; ++id) {
        // Called before the first binding too, so reset() must also be harmless on a statement
        // that has not run yet.
        insert->reset();
        insert->bindAll(id, QStringLiteral("ردیف %1").arg(id));
        QCOMPARE(insert->exec(), 1);
    }

    auto byId = f.prepare("select name from {t} where id = ?");
    byId->bind(1, 2);
    QVERIFY(byId->next());
    QCOMPARE(byId->text(0), QStringLiteral("ردیف 2"));
    // The result was not read to its end here; reset() has to close it before the new value is
    // bound, or the old row could come back.
    byId->reset();
    byId->bind(1, 3);
    QVERIFY(byId->next());
    QCOMPARE(byId->text(0), QStringLiteral("ردیف 3"));
    QVERIFY(!byId->next());

    // A reset in the middle of a result starts it over.
    auto all = f.prepare("select id from {t} order by id");
    QVERIFY(all->next());
    QVERIFY(all->next());
    QCOMPARE(all->int64(0), 2);
    all->reset();
    QList<qint64> ids;
    while (all->next())
        ids.append(all->int64(0));
    QCOMPARE(ids, QList<qint64>({ 1, 2, 3 }));
}

void ConnectionBehaviourTest::transactions()
{
    QFETCH(QString, provider);
    Fixture f(provider);
    {
        // Left without commit(), so the destructor at the end of the block rolls the insert back:
        // the count is 0 afterwards and id 1 is free again.
        db::Transaction transaction(*f.db);
        QVERIFY(f.db->inTransaction());
        f.insert(1, QStringLiteral("رها"));
    }
    QVERIFY(!f.db->inTransaction());
    QCOMPARE(f.count(), 0);

    f.db->begin();
    f.insert(1, QStringLiteral("رها"));
    // The duplicate key fails inside an open transaction. The rollback after it must still work
    // and also undo the first insert, which had succeeded.
    QVERIFY(!errorOf([&] { f.insert(1, QStringLiteral("تکرار")); }).isEmpty());
    f.db->rollback();
    QCOMPARE(f.count(), 0);

    {
        db::Transaction transaction(*f.db);
        f.insert(1, QStringLiteral("ماند"));
        f.insert(2, QStringLiteral("ماند"));
        // After commit() the destructor has nothing left to undo, so both rows stay.
        transaction.commit();
    }
    QVERIFY(!f.db->inTransaction());
    QCOMPARE(f.count(), 2);

    // Back in autocommit: a rollback now has nothing to undo.
    f.insert(3, QStringLiteral("سه"));
    // With no transaction open, rollback() neither throws nor touches row 3, which was committed
    // by its own insert.
    f.db->rollback();
    QCOMPARE(f.count(), 3);
}

void ConnectionBehaviourTest::openResultDoesNotBlockOtherStatements()
{
    QFETCH(QString, provider);
    Fixture f(provider);
    for (int id = 1; id <= 3; ++id)
        f.insert(id, QStringLiteral("ردیف %1").arg(id));

    auto all = f.prepare("select id, name from {t} order by id");
    // One row is fetched and two are still pending when the other statements start.
    QVERIFY(all->next());
    QCOMPARE(all->int64(0), 1);

    // Other statements run while the first result is still open, inside a
    // transaction that commits before the result is read to its end.
    {
        db::Transaction transaction(*f.db);
        auto update = f.prepare("update {t} set code = ? where id = ?");
        update->bindAll(9, 1);
        QCOMPARE(update->exec(), 1);
        QCOMPARE(f.count(), 3);
        transaction.commit();
    }
    // The current row can still be read after the commit, and the loop below goes on with 2 and 3:
    // nothing is lost, repeated or started over.
    QCOMPARE(all->text(QStringLiteral("name")), QStringLiteral("ردیف 1"));
    QList<qint64> rest;
    while (all->next())
        rest.append(all->int64(0));
    QCOMPARE(rest, QList<qint64>({ 2, 3 }));
    QVERIFY(!all->nextResult());
}

void ConnectionBehaviourTest::severalResultSets()
{
    QFETCH(QString, provider);
    if (provider == QLatin1String("odbc-sqlite"))
        QSKIP("The SQLite3 ODBC driver refuses a text of several statements (\"only one SQL statement "
              "allowed\")");
    Fixture f(provider);
    f.db->execute(
        f.sql("insert into {t} (id, name) values (1, 'a'); insert into {t} (id, name) values (2, 'b')"));
    QCOMPARE(f.count(), 2);

    auto batch = f.prepare("select count(*) as n from {t}; select name from {t} where id = 2");
    QVERIFY(batch->next());
    QCOMPARE(batch->int64(QStringLiteral("n")), 2);
    // next() stops at the end of the first result and doesn't run on into the second; only
    // nextResult() moves there.
    QVERIFY(!batch->next());
    QVERIFY(batch->nextResult());
    QVERIFY(batch->next());
    QCOMPARE(batch->text(QStringLiteral("name")), QStringLiteral("b"));
    QVERIFY(!batch->next());
    QVERIFY(!batch->nextResult());

    // A failure in a later statement of a batch reaches exec().
    const QString failure = errorOf([&] { f.db->execute(f.sql("select 1; select * from no_such_table")); });
    QVERIFY2(failure.contains(QLatin1String("no_such_table")), qPrintable(failure));
    QCOMPARE(f.count(), 2);
}

// Another statement takes the batch's open results into memory; a row count
// among them is kept with the results after it.
void ConnectionBehaviourTest::rowCountInsideBatchReadAfterAnotherStatement()
{
    QFETCH(QString, provider);
    if (provider == QLatin1String("odbc-sqlite"))
        QSKIP("The SQLite3 ODBC driver refuses a text of several statements (\"only one SQL statement "
              "allowed\")");
    Fixture f(provider);
    for (int id = 1; id <= 3; ++id)
        f.insert(id, QStringLiteral("ردیف %1").arg(id));

    // With ids 1 to 3 the batch yields three results: the row 1, a count of 2 for the update of
    // rows 2 and 3, and then those two rows, found by their new code.
    auto batch = f.prepare("select id from {t} where id = 1; update {t} set code = 7 where id >= 2; "
                           "select id from {t} where code = 7 order by id");
    QVERIFY(batch->next());
    QCOMPARE(batch->int64(0), 1);
    // This count runs on the same connection while the batch is only at its first row. What
    // follows must read the same as if nothing had come between.
    QCOMPARE(f.count(), 3);
    QVERIFY(!batch->next());

    QVERIFY(batch->nextResult());
    // The update takes a place of its own among the results: no row, no column, only a count.
    // Skipping it would shift the results after it by one.
    QVERIFY(!batch->next());
    QCOMPARE(batch->columnCount(), 0);
    QCOMPARE(batch->rowsAffected(), 2);

    QVERIFY(batch->nextResult());
    QList<qint64> ids;
    while (batch->next())
        ids.append(batch->int64(0));
    QCOMPARE(ids, QList<qint64>({ 2, 3 }));
    QVERIFY(!batch->nextResult());
}

void ConnectionBehaviourTest::statementOutlivesItsConnection()
{
    QFETCH(QString, provider);
    Fixture f(provider);
    f.insert(1, QStringLiteral("یک"));
    f.insert(2, QStringLiteral("دو"));
    // Two states are tested: this statement stands on a row, while the next one is prepared and
    // bound but has never run.
    auto open = f.prepare("select name from {t} order by id");
    auto neverRun = f.prepare("select id from {t} where id = ?");
    neverRun->bind(1, 1);
    QVERIFY(open->next());
    // Destroys the connection while both statements are alive. They are declared after the fixture
    // and end before it, but after the connection, so their destructors have to work without it.
    f.db.reset();
    // The row already fetched stays readable.
    QCOMPARE(open->text(0), QStringLiteral("یک"));
    // Running a statement needs the connection, so this must end in an Error and not in a crash.
    QVERIFY(!errorOf([&] { neverRun->next(); }).isEmpty());
}

SABT_TEST(ConnectionBehaviourTest)
#include "tst_connectionbehaviour.moc"
