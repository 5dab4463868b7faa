// Every value read as the database holds it and bound back the same, on SQL
// Server for each of its types and on SQLite for its storage classes; and
// kept so by the journal's cells and the row digest.
#include "support/Providers.h"
#include "support/TestDatabase.h"
#include "support/TestRegistry.h"

#include "changelog/JournalCells.h"
#include "changelog/RowDigest.h"
#include "db/Error.h"
#include "db/TypedValue.h"

#include <QCborValue>
#include <QRegularExpression>
#include <QTest>
#include <cstring>

using namespace sabt;
using db::TypedValue;

namespace {

bool isBabelfish(db::Connection &connection)
{
    auto version = connection.prepare(QStringLiteral("SELECT @@VERSION AS v"));
    return version->next() && version->text(0).contains(QLatin1String("Babelfish"));
}

// The value as the journal keeps it, written out and read back.
QVariant throughJournal(const QVariant &value)
{
    QByteArray cbor;
    QCborStreamWriter writer(&cbor);
    writeCell(writer, value);
    return variantOf(QCborValue::fromCbor(cbor));
}

// A real number's bits, which tell apart values that compare equal (0, -0).
QByteArray bitsOf(double value)
{
    QByteArray bits(sizeof value, '\0');
    std::memcpy(bits.data(), &value, sizeof value);
    return bits.toHex();
}

// A value as a test compares it: its kind and every bit of it.
QString described(const QVariant &value)
{
    if (value.isNull())
        return QStringLiteral("null");
    if (const TypedValue *typed = TypedValue::of(value))
        return typed->typeName() + QLatin1Char(':') + typed->text();
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return QStringLiteral("integer:") + QString::number(value.toLongLong());
    case QMetaType::Double:
        return QStringLiteral("real:") + QString::fromLatin1(bitsOf(value.toDouble()));
    case QMetaType::QByteArray:
        return QStringLiteral("bytes:") + QString::fromLatin1(value.toByteArray().toHex());
    default:
        return QStringLiteral("text:") + value.toString();
    }
}

bool isDated(const QString &type)
{
    return type.contains(QLatin1String("date")) || type.startsWith(QLatin1String("time"));
}

// The server's own text of a value of that type: CONVERT's style 121 for
// dates and times (four-digit years, every fraction digit), money as the
// decimal it is (the test server's text of money keeps two decimals), the
// plain text of the others; bytes and real numbers as they are, which the
// test compares bit for bit.
QString serverText(const QString &type, const QString &expression)
{
    if (type.contains(QLatin1String("binary")) || type == QLatin1String("float")
        || type == QLatin1String("real"))
        return expression;
    if (type.contains(QLatin1String("money")))
        return QStringLiteral("CONVERT(nvarchar(max), CAST(%1 AS decimal(19,4)))").arg(expression);
    return QStringLiteral("CONVERT(nvarchar(max), %1, %2)").arg(expression).arg(isDated(type) ? 121 : 0);
}

} // namespace

class ExactValuesTest : public QObject {
    Q_OBJECT
private slots:
    void serverTypes_data();
    void serverTypes();
    void sqliteValues_data();
    void sqliteValues();
    void integerDecimalReadsAsInteger();

private:
    void serverType();
    void digestOfTypedValueIsItsText();
};

// One column of a SQL Server type holding a value written as a literal: what
// the layer reads (kind and text), and the server's own text of it.
void ExactValuesTest::serverTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("read"); // what value() gives, as described()
    const auto row = [](const char *name, const char *type, const char *literal, const char *read) {
        QTest::newRow(name) << QString::fromUtf8(type) << QString::fromUtf8(literal)
                            << QString::fromUtf8(read);
    };
    row("decimal(38,0) lowest", "decimal(38,0)", "-99999999999999999999999999999999999999",
        "decimal:-99999999999999999999999999999999999999");
    row("decimal(38,0) highest", "decimal(38,0)", "99999999999999999999999999999999999999",
        "decimal:99999999999999999999999999999999999999");
    row("decimal(38,0) within bigint", "decimal(38,0)", "-9223372036854775808",
        "integer:-9223372036854775808");
    row("decimal(18,4)", "decimal(18,4)", "12345678901234.5678", "decimal:12345678901234.5678");
    row("decimal(38,10)", "decimal(38,10)", "1234567890123456789012345678.0123456789",
        "decimal:1234567890123456789012345678.0123456789");
    row("numeric(38,38)", "numeric(38,38)", "-0.99999999999999999999999999999999999999",
        "decimal:-0.99999999999999999999999999999999999999");
    row("numeric below one", "numeric(5,2)", "0.05", "decimal:0.05");
    row("money lowest", "money", "-922337203685477.5808", "decimal:-922337203685477.5808");
    row("money highest", "money", "922337203685477.5807", "decimal:922337203685477.5807");
    row("smallmoney lowest", "smallmoney", "-214748.3648", "decimal:-214748.3648");
    row("float highest", "float", "1.7976931348623157e308", "real:ffffffffffffef7f");
    row("float smallest", "float", "4.9406564584124654e-324", "real:0100000000000000");
    row("float a tenth", "float", "0.1", "real:9a9999999999b93f");
    row("real highest", "real", "3.4028234663852886e38", "real:000000e0ffffef47");
    row("date year 1", "date", "'0001-01-01'", "date:0001-01-01");
    row("date year 9999", "date", "'9999-12-31'", "date:9999-12-31");
    row("date before the Gregorian reform", "date", "'1582-10-04'", "date:1582-10-04");
    row("datetime lowest", "datetime", "'1753-01-01T00:00:00.000'", "datetime:1753-01-01 00:00:00.000");
    row("datetime highest", "datetime", "'9999-12-31T23:59:59.997'", "datetime:9999-12-31 23:59:59.997");
    row("smalldatetime highest", "smalldatetime", "'2079-06-06T23:59:00'", "datetime:2079-06-06 23:59:00");
    row("datetime2 year 1", "datetime2(7)", "'0001-01-01 00:00:00.000001'",
        "datetime:0001-01-01 00:00:00.0000010");
    row("datetime2 100 ns", "datetime2(7)", "'9999-12-31 23:59:59.9999999'",
        "datetime:9999-12-31 23:59:59.9999999");
    row("time 100 ns", "time(7)", "'23:59:59.9999999'", "time:23:59:59.9999999");
    row("time microseconds", "time(7)", "'00:00:00.000001'", "time:00:00:00.0000010");
    row("datetimeoffset year 1", "datetimeoffset(7)", "'0001-01-01 00:00:00.000001 -05:30'",
        "datetimeoffset:0001-01-01 00:00:00.0000010 -05:30");
    row("datetimeoffset year 9999", "datetimeoffset(3)", "'9999-12-31 23:59:59.999 +14:00'",
        "datetimeoffset:9999-12-31 23:59:59.999 +14:00");
    row("uniqueidentifier", "uniqueidentifier", "'6F9619FF-8B86-D011-B42D-00C04FC964FF'",
        "text:6F9619FF-8B86-D011-B42D-00C04FC964FF");
    row("bit", "bit", "1", "integer:1");
    row("tinyint highest", "tinyint", "255", "integer:255");
    row("smallint lowest", "smallint", "-32768", "integer:-32768");
    row("int lowest", "int", "-2147483648", "integer:-2147483648");
    row("bigint lowest", "bigint", "-9223372036854775808", "integer:-9223372036854775808");
    row("bigint beyond 2^53", "bigint", "9007199254740993", "integer:9007199254740993");
    // In a code page with Arabic letters (some Persian ones are not in it).
    row("char Persian", "char(8) COLLATE Arabic_CI_AS", "N'پاک'", "text:پاک     ");
    row("varchar Persian", "varchar(20) COLLATE Arabic_CI_AS", "N'كلاس يك'", "text:كلاس يك");
    row("nchar", "nchar(3)", "N'ی'", "text:ی  ");
    row("nvarchar(max) empty", "nvarchar(max)", "N''", "text:");
    row("nvarchar(max) null", "nvarchar(max)", "NULL", "null");
    row("binary", "binary(4)", "0x00FF0102", "bytes:00ff0102");
    row("varbinary(max) empty", "varbinary(max)", "0x", "bytes:");
}

void ExactValuesTest::serverTypes()
{
    try {
        serverType();
    } catch (const Error &error) {
        QFAIL(qPrintable(error.message()));
    }
}

void ExactValuesTest::serverType()
{
    QFETCH(QString, type);
    QFETCH(QString, literal);
    QFETCH(QString, read);
    if (!test::hasTestServer())
        QSKIP("SABT_TEST_MSSQL is not set");
    const test::ProviderCase &server = test::provider(QStringLiteral("mssql"));
    auto connection = server.open();
    const bool babelfish = isBabelfish(*connection);
    if (babelfish && isDated(type) && read.contains(QRegularExpression(QStringLiteral("\\.\\d{6}[1-9]")))) {
        // Babelfish keeps microseconds (PostgreSQL's timestamps): the 100 ns
        // digit is gone before any client reads it.
        auto proof = connection->prepare(QStringLiteral("SELECT ")
            + serverText(type, QStringLiteral("CAST(%1 AS %2)").arg(literal, type)));
        QVERIFY(proof->next());
        QSKIP(qPrintable(QStringLiteral("the test server keeps microseconds: %1 AS %2 reads %3")
                             .arg(literal, type, proof->text(0))));
    }
    connection->execute(QStringLiteral("CREATE TABLE #exact (n int, c %1)").arg(type));
    connection->execute(QStringLiteral("INSERT INTO #exact (n, c) VALUES (1, %1)").arg(literal));

    auto select = connection->prepare(QStringLiteral("SELECT c FROM #exact WHERE n = 1"));
    QVERIFY(select->next());
    const QVariant value = select->value(0);
    QCOMPARE(described(value), read);
    select.reset();

    const QVariant kept = throughJournal(value);
    QCOMPARE(described(kept), read);
    QCOMPARE(rowDigest({ QStringLiteral("c") }, { kept }), rowDigest({ QStringLiteral("c") }, { value }));

    auto insert = connection->prepare(QStringLiteral("INSERT INTO #exact (n, c) VALUES (?, ?)"));
    insert->bindInt64(1, 2);
    insert->bindValue(2, kept);
    if (babelfish && type.startsWith(QLatin1String("datetimeoffset"))) {
        // Babelfish takes a datetimeoffset from no text parameter, and
        // FreeTDS sends none as that type.
        const QString refused = [&] {
            try {
                insert->exec();
            } catch (const Error &error) {
                return error.message();
            }
            return QString();
        }();
        QVERIFY2(refused.contains(QLatin1String("datetimeoffset")), qPrintable(refused));
        QSKIP(qPrintable(QStringLiteral("the test server refuses a datetimeoffset from a text: ") + refused));
    }
    insert->exec();
    auto both = connection->prepare(QStringLiteral("SELECT %1 AS t, c FROM #exact ORDER BY n")
                                        .arg(serverText(type, QStringLiteral("c"))));
    QVERIFY(both->next());
    const QString before = both->text(0);
    const QVariant first = both->value(1);
    QVERIFY(both->next());
    QCOMPARE(both->text(0), before);
    QCOMPARE(described(both->value(1)), described(first));
    QCOMPARE(both->isNull(1), value.isNull());
}

// SQLite's storage classes as its own provider reads and binds them: whole
// numbers past 2^53, every bit of a real, texts and bytes of the same
// content apart, an empty text apart from null.
void ExactValuesTest::sqliteValues_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("read");
    QTest::newRow("integer past 2^53") << "9007199254740993"
                                       << "integer:9007199254740993";
    QTest::newRow("lowest integer") << "-9223372036854775808"
                                    << "integer:-9223372036854775808";
    QTest::newRow("real's last bit") << "0.30000000000000004"
                                     << "real:343333333333d33f";
    QTest::newRow("negative zero") << "-0.0"
                                   << "real:0000000000000080";
    QTest::newRow("text") << "'ab'"
                          << "text:ab";
    QTest::newRow("bytes of that text") << "x'6162'"
                                        << "bytes:6162";
    QTest::newRow("empty text") << "''"
                                << "text:";
    QTest::newRow("empty bytes") << "x''"
                                 << "bytes:";
    QTest::newRow("null") << "NULL"
                          << "null";
    QTest::newRow("Persian") << "'پیک ك ي'"
                             << "text:پیک ك ي";
}

void ExactValuesTest::sqliteValues()
{
    QFETCH(QString, literal);
    QFETCH(QString, read);
    auto connection = test::provider(QStringLiteral("sqlite")).open();
    connection->execute(QStringLiteral("CREATE TEMP TABLE exact (n INTEGER, c)"));
    connection->execute(QStringLiteral("INSERT INTO exact (n, c) VALUES (1, %1)").arg(literal));
    auto select = connection->prepare(QStringLiteral("SELECT c FROM exact WHERE n = 1"));
    QVERIFY(select->next());
    const QVariant value = select->value(0);
    QCOMPARE(described(value), read);
    select.reset();
    auto insert = connection->prepare(QStringLiteral("INSERT INTO exact (n, c) VALUES (2, ?)"));
    insert->bindValue(1, throughJournal(value));
    insert->exec();
    auto both = connection->prepare(QStringLiteral("SELECT typeof(c), quote(c), c FROM exact ORDER BY n"));
    QVERIFY(both->next());
    const QString before = both->text(0) + both->text(1);
    const QString first = described(both->value(2));
    QVERIFY(both->next());
    QCOMPARE(both->text(0) + both->text(1), before);
    QCOMPARE(described(both->value(2)), first);
}

// A decimal without a scale (a code column) reads as a whole number, by
// value() and by int64(), on every provider.
void ExactValuesTest::integerDecimalReadsAsInteger()
{
    for (const test::ProviderCase &provider : test::providers()) {
        auto connection = provider.open();
        const Dialect dialect(provider.dialect);
        const QString table = dialect.tempTable(QStringLiteral("codes"));
        connection->execute(
            QStringLiteral("CREATE TABLE %1 (code decimal(18,0), amount decimal(18,2))").arg(table));
        connection->execute(
            QStringLiteral("INSERT INTO %1 (code, amount) VALUES (4012345678, 12.5)").arg(table));
        auto select = connection->prepare(QStringLiteral("SELECT code, amount FROM %1").arg(table));
        QVERIFY(select->next());
        QCOMPARE(select->int64(0), std::int64_t(4012345678));
        QCOMPARE(select->value(0).toLongLong(), 4012345678);
        // The SQLite ODBC driver describes a decimal column as text.
        if (provider.name != QLatin1String("odbc-sqlite"))
            QCOMPARE(select->value(0).typeId(), int(QMetaType::LongLong));
        QCOMPARE(select->int64(1), std::int64_t(12));
        QCOMPARE(select->value(1).toDouble(), 12.5);
        QVERIFY2(select->value(1).typeId() != QMetaType::Double || provider.name == QLatin1String("sqlite"),
            qPrintable(provider.name));
    }
}

// A TypedValue is digested as its text, like a number read as text; the
// digests of the kinds journals already hold stay as they were.
void ExactValuesTest::digestOfTypedValueIsItsText()
{
    const QStringList columns { QStringLiteral("a") };
    const QVariant decimal
        = TypedValue(TypedValue::Type::Decimal, QStringLiteral("12.50"), 18, 2).toVariant();
    QCOMPARE(rowDigest(columns, { decimal }), rowDigest(columns, { QStringLiteral("12.50") }));
    QVERIFY(rowDigest(columns, { decimal }) != rowDigest(columns, { 12.5 }));
    const QStringList two { QStringLiteral("a"), QStringLiteral("stamp") };
    QCOMPARE(RowDigest(two, { QStringLiteral("STAMP") })({ decimal, QByteArray("\1") }),
        RowDigest(two, { QStringLiteral("stamp") })({ decimal, QByteArray("\2") }));
}

SABT_TEST(ExactValuesTest)
#include "tst_exactvalues.moc"
