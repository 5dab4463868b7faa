// What a result column's type reads as, and real numbers bound and read back,
// on every provider.
#include "support/Providers.h"
#include "support/TestRegistry.h"

#include "db/ColumnType.h"

#include <QTest>

using namespace sabt;
using Kind = db::ColumnType::Kind;

// Makes Kind known to Qt's meta-type system, through which QTest stores the Kind columns of the
// data tables and QFETCH takes them out again. The macro specialises a Qt template, so it has to
// stand outside the namespaces and before the first use.
Q_DECLARE_METATYPE(sabt::db::ColumnType::Kind)

namespace {

// Returns the connection and hands the table's name back through the parameter. A temporary table
// lives only as long as the connection that made it, so the caller must hold the result for as
// long as it uses the name.
std::unique_ptr<db::Connection> withTable(const test::ProviderCase &provider, QString &table)
{
    auto connection = provider.open();
    const Dialect dialect(provider.dialect);
    table = dialect.tempTable(QStringLiteral("typed"));
    // One column for each kind but Unknown, in the order i, t, r, b that the select of
    // resultColumns() repeats. SQLite keeps a type name as it was declared, so NVARCHAR(30)
    // carries its length there too.
    connection->execute(dialect.isSqlServer()
            ? QStringLiteral("create table %1 (i int, t nvarchar(30), r float, b varbinary(100))").arg(table)
            : QStringLiteral("create table %1 (i INTEGER, t NVARCHAR(30), r REAL, b BLOB)").arg(table));
    return connection;
}

} // namespace

class ColumnTypesTest : public QObject {
    Q_OBJECT
private slots:
    void declaredNames_data();
    void declaredNames();
    void resultColumns_data();
    void resultColumns();
    void realNumbersRoundTrip_data() { test::addProviderRows(); }
    void realNumbersRoundTrip();
};

// A length of 0 means that there is none to report: the type has no length, the length is max, or
// it can't be read. The kind is still expected from the name alone.
void ColumnTypesTest::declaredNames_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("length");
    QTest::newRow("SQL Server int") << QStringLiteral("int") << Kind::Integer << 0;
    QTest::newRow("bit is a whole number") << QStringLiteral("bit") << Kind::Integer << 0;
    QTest::newRow("nvarchar with its length") << QStringLiteral("nvarchar(30)") << Kind::Text << 30;
    QTest::newRow("SQLite spelling with blanks") << QStringLiteral("NVARCHAR( 50 )") << Kind::Text << 50;
    QTest::newRow("unlimited text") << QStringLiteral("TEXT") << Kind::Text << 0;
    QTest::newRow("nvarchar(max) has no length") << QStringLiteral("nvarchar(max)") << Kind::Text << 0;
    // The kind survives the missing bracket, but the unfinished 12 is dropped and the length is 0.
    QTest::newRow("a length without its bracket") << QStringLiteral("varchar(12") << Kind::Text << 0;
    QTest::newRow("float") << QStringLiteral("float") << Kind::Real << 0;
    // The numbers of a decimal are precision and scale, so neither 10 nor 2 may turn up as a
    // length.
    QTest::newRow("decimal") << QStringLiteral("decimal(10,2)") << Kind::Real << 0;
    QTest::newRow("varbinary") << QStringLiteral("varbinary(max)") << Kind::Bytes << 0;
    QTest::newRow("date reads as text") << QStringLiteral("datetime") << Kind::Text << 0;
    QTest::newRow("no declared type") << QString() << Kind::Unknown << 0;
}

void ColumnTypesTest::declaredNames()
{
    QFETCH(QString, declared);
    QFETCH(Kind, kind);
    QFETCH(int, length);
    const db::ColumnType type = db::ColumnType::fromDeclared(declared);
    QCOMPARE(type.kind, kind);
    QCOMPARE(type.length, length);
}

// A length of -1: the provider does not tell it, so it is not checked.
void ColumnTypesTest::resultColumns_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<int>("column");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("length");
    for (const test::ProviderCase &provider : test::providers()) {
        const auto row = [&](const char *what, int column, Kind kind, int length) {
            QTest::addRow("%s / %s", what, qPrintable(provider.name)) << provider.name << column << kind << length;
        };
        row("integer column", 0, Kind::Integer, 0);
        row("text column keeps its length", 1, Kind::Text, provider.name == QLatin1String("odbc-sqlite") ? -1 : 30);
        row("real column", 2, Kind::Real, 0);
        row("bytes column", 3, Kind::Bytes, 0);
        // Column 4 is the expression cut to 20 characters by toText(); only mssql is held to that
        // length.
        row("text cut of an expression", 4, Kind::Text, provider.name == QLatin1String("mssql") ? 20 : -1);
    }
}

void ColumnTypesTest::resultColumns()
{
    QFETCH(QString, provider);
    QFETCH(int, column);
    QFETCH(Kind, kind);
    QFETCH(int, length);
    QString table;
    auto connection = withTable(test::provider(provider), table);
    const Dialect dialect(test::provider(provider).dialect);
    // The null in b shows that the kind comes from the column and not from the value in the row:
    // Bytes is expected all the same.
    connection->execute(QStringLiteral("insert into %1 (i, t, r, b) values (1, 'x', 2.5, null)").arg(table));
    auto query = connection->prepare(QStringLiteral("select i, t, r, b, %1 as cut from %2")
                                         .arg(dialect.toText(QStringLiteral("i"), 20), table));
    QVERIFY(query->next());
    const db::ColumnType type = query->columnType(column);
    QCOMPARE(type.kind, kind);
    if (length >= 0)
        QCOMPARE(type.length, length);
}

void ColumnTypesTest::realNumbersRoundTrip()
{
    QFETCH(QString, provider);
    QString table;
    auto connection = withTable(test::provider(provider), table);
    auto insert = connection->prepare(QStringLiteral("insert into %1 (i, r, t) values (?, ?, ?)").arg(table));
    // As a 32-bit float 123456789.125 would come back as 123456792, so the list fails if a value
    // passes through single precision.
    const QList<QVariant> values = { QVariant(2.5), QVariant(-1e-7), QVariant(123456789.125) };
    for (int i = 0; i < values.size(); ++i) {
        insert->reset();
        // The list index becomes i, so that "order by i" returns the rows in the order of the
        // expected values. Parameters count from 1, result columns from 0.
        insert->bindValue(1, QVariant::fromValue<qint64>(i));
        insert->bindValue(2, values[i]);
        // An invalid QVariant is bound as null; isNull(1) checks this on each row below.
        insert->bindValue(3, QVariant());
        insert->exec();
    }
    auto query = connection->prepare(QStringLiteral("select r, t from %1 order by i").arg(table));
    for (const QVariant &expected : values) {
        QVERIFY(query->next());
        // QCOMPARE allows doubles a tiny relative difference, about one part in 10^12, so this is
        // not a test of the last bit.
        QCOMPARE(query->value(0).toDouble(), expected.toDouble());
        QVERIFY(query->isNull(1));
    }
}

SABT_TEST(ColumnTypesTest)
#include "tst_columntypes.moc"
