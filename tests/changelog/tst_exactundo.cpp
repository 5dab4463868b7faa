// A table with a column of every type, at the edges of each, merged away
// (one pair, or a set of two) or removed and then undone: every value back as the database held it, in a
// table with a primary key and in one without.
#include "support/TestRegistry.h"

#include "changelog/ChangeLog.h"
#include "changelog/LoggedChange.h"
#include "connect/TableCatalog.h"
#include "corrections/CodeMerge.h"
#include "corrections/StudentRemoval.h"
#include "db/TypedValue.h"
#include "support/SchoolFixture.h"
#include "undo/ChangeUndo.h"

#include <QTemporaryDir>
#include <QTest>
#include <cstring>

using namespace sabt;
using sabt::test::SchoolFixture;

namespace {

struct TypedColumn {
    const char *name;
    const char *type;
    // Literals of the lowest value, the highest, and a third row's (null
    // where the column allows it, else an empty or Persian value).
    const char *lowest;
    const char *highest;
    const char *third;
};

// SQL Server's types. Money is compared by CONVERT's style 2, dates and
// times by 121 (every fraction digit, four-digit years).
const std::vector<TypedColumn> &serverColumns()
{
    static const std::vector<TypedColumn> columns = {
        { "d38", "decimal(38,0)", "-99999999999999999999999999999999999999",
            "99999999999999999999999999999999999999", "NULL" },
        { "d3810", "decimal(38,10)", "-1234567890123456789012345678.0123456789",
            "1234567890123456789012345678.0123456789", "0" },
        { "d184", "numeric(18,4)", "-12345678901234.5678", "12345678901234.5678", "NULL" },
        { "m", "money", "-922337203685477.5808", "922337203685477.5807", "NULL" },
        { "sm", "smallmoney", "-214748.3648", "214748.3647", "0" },
        { "f", "float", "-1.7976931348623157e308", "4.9406564584124654e-324", "0.1" },
        { "r", "real", "-3.4028234663852886e38", "1.401298464324817e-45", "NULL" },
        { "da", "date", "'0001-01-01'", "'9999-12-31'", "NULL" },
        { "ti", "time(7)", "'00:00:00.0000000'", "'23:59:59.9999999'", "'12:34:56.0000010'" },
        { "dt", "datetime", "'1753-01-01T00:00:00.000'", "'9999-12-31T23:59:59.997'", "NULL" },
        { "dt2", "datetime2(7)", "'0001-01-01 00:00:00.0000000'", "'9999-12-31 23:59:59.9999999'",
            "'2024-03-20 10:11:12.0000010'" },
        { "sdt", "smalldatetime", "'1900-01-01T00:00:00'", "'2079-06-06T23:59:00'", "NULL" },
        { "dto", "datetimeoffset(7)", "'0001-01-01 00:00:00.0000000 +14:00'",
            "'9999-12-31 23:59:59.9999999 +14:00'", "'2024-03-20 10:11:12.1234560 -03:30'" },
        { "g", "uniqueidentifier", "'00000000-0000-0000-0000-000000000000'",
            "'FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF'", "NULL" },
        { "b", "bit", "0", "1", "NULL" },
        { "t8", "tinyint", "0", "255", "NULL" },
        { "s16", "smallint", "-32768", "32767", "NULL" },
        { "i32", "int", "-2147483648", "2147483647", "NULL" },
        { "i64", "bigint", "-9223372036854775808", "9223372036854775807", "9007199254740993" },
        // Letters of the code page Arabic_CI_AS gives them; others would be
        // stored as '?' before any undo.
        { "ch", "char(10) COLLATE Arabic_CI_AS", "N''", "N'zzzzzzzzzz'", "N'پاک'" },
        { "vc", "varchar(50) COLLATE Arabic_CI_AS", "N''", "N'كلاس يك'", "NULL" },
        { "nc", "nchar(10)", "N''", "N'یکی ی ک'", "NULL" },
        { "nv", "nvarchar(max)", "N''", "REPLICATE(CAST(N'پیک ' AS nvarchar(max)), 3000)", "NULL" },
        { "bn", "binary(4)", "0x00000000", "0xFFFFFFFF", "NULL" },
        // Its highest value becomes a megabyte once inserted (makeTable()).
        { "vb", "varbinary(max)", "0x", "0x00", "NULL" },
    };
    return columns;
}

// SQLite's storage classes, with the values that lose something on the way
// when read or bound carelessly.
const std::vector<TypedColumn> &sqliteColumns()
{
    static const std::vector<TypedColumn> columns = {
        { "i", "INTEGER", "-9223372036854775808", "9007199254740993", "NULL" },
        { "r", "REAL", "0.30000000000000004", "1.7976931348623157e308", "-0.0" },
        { "tx", "TEXT", "''", "'ab'", "NULL" },
        { "bl", "BLOB", "x''", "x'6162'", "NULL" },
        { "an", "", "'ab'", "x'6162'", "4.5" },
        { "pe", "NVARCHAR(50)", "'پیک ك ي'", "''", "NULL" },
        { "mb", "BLOB", "x''", "zeroblob(1048576)", "randomblob(1048576)" },
    };
    return columns;
}

QString serverText(const TypedColumn &column)
{
    const QString type = QString::fromLatin1(column.type);
    const QString name = QString::fromLatin1(column.name);
    if (type == QLatin1String("float") || type == QLatin1String("real")
        || type.contains(QLatin1String("binary")))
        return name;
    const bool dated = type.contains(QLatin1String("date")) || type.startsWith(QLatin1String("time"));
    const int style = type.contains(QLatin1String("money")) ? 2 : dated ? 121 : 0;
    return QStringLiteral("CONVERT(nvarchar(max), %1, %2) AS %1").arg(name).arg(style);
}

QString bitsOf(double value)
{
    QByteArray bits(sizeof value, '\0');
    std::memcpy(bits.data(), &value, sizeof value);
    return QString::fromLatin1(bits.toHex());
}

// The server's own text of every value of the table (bytes as their hex,
// real numbers as their bits, and on SQLite each value's storage class), row
// by row.
QStringList rowsOf(SchoolFixture &school, const std::vector<TypedColumn> &columns)
{
    QStringList items { QStringLiteral("StudentCode"), QStringLiteral("Id") };
    for (const TypedColumn &column : columns) {
        items << (school.onServer() ? serverText(column)
                                    : QStringLiteral("typeof(%1), %1").arg(QString::fromLatin1(column.name)));
    }
    auto query
        = school.connection().prepare(QStringLiteral("SELECT %1 FROM dbo.Typed ORDER BY StudentCode, Id")
                                          .arg(items.join(QStringLiteral(", "))));
    QStringList rows;
    while (query->next()) {
        QStringList values;
        for (int i = 0; i < query->columnCount(); ++i) {
            const QVariant value = query->value(i);
            if (value.isNull())
                values << QStringLiteral("NULL");
            else if (value.typeId() == QMetaType::Double)
                values << bitsOf(value.toDouble());
            else if (value.typeId() == QMetaType::QByteArray)
                values << QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex());
            else
                values << QLatin1Char('\'') + value.toString() + QLatin1Char('\'');
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

bool isBabelfish(SchoolFixture &school)
{
    return school.onServer()
        && school.value(QStringLiteral("SELECT @@VERSION")).contains(QLatin1String("Babelfish"));
}

// The table, with rows 1 to 3 of student 7 (lowest, highest, third values)
// and row 1 of student 9 (highest), which a merge of 7 into 9 collides with.
std::vector<TypedColumn> makeTable(SchoolFixture &school, bool keyed)
{
    std::vector<TypedColumn> columns = school.onServer() ? serverColumns() : sqliteColumns();
    // The test server refuses a datetimeoffset from any parameter FreeTDS
    // sends (tst_exactvalues shows it): its column is left out there.
    if (isBabelfish(school))
        std::erase_if(columns, [](const TypedColumn &c) { return std::strcmp(c.name, "dto") == 0; });
    // The SQLite ODBC driver reads a column by its declared type, and one
    // without a type by the first row of the result: texts and bytes of one
    // column are read apart only by SQLite's own provider.
    if (school.database().provider() == QLatin1String("odbc-sqlite"))
        std::erase_if(columns, [](const TypedColumn &c) { return std::strcmp(c.name, "an") == 0; });
    QStringList definitions { QStringLiteral("StudentCode bigint NOT NULL"),
        QStringLiteral("Id int NOT NULL") };
    QStringList names { QStringLiteral("StudentCode"), QStringLiteral("Id") };
    for (const TypedColumn &column : columns) {
        definitions << QStringLiteral("%1 %2").arg(
            QString::fromLatin1(column.name), QString::fromLatin1(column.type));
        names << QString::fromLatin1(column.name);
    }
    if (keyed)
        definitions << QStringLiteral("PRIMARY KEY (StudentCode, Id)");
    school.exec(QStringLiteral("CREATE TABLE dbo.Typed (%1)").arg(definitions.join(QStringLiteral(", "))));
    const auto insert = [&](int student, int id, const char *TypedColumn::*value) {
        QStringList values { QString::number(student), QString::number(id) };
        for (const TypedColumn &column : columns)
            values << QString::fromUtf8(column.*value);
        school.exec(QStringLiteral("INSERT INTO dbo.Typed (%1) VALUES (%2)")
                        .arg(names.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    };
    insert(7, 1, &TypedColumn::lowest);
    insert(7, 2, &TypedColumn::highest);
    insert(7, 3, &TypedColumn::third);
    insert(9, 1, &TypedColumn::highest);
    if (school.onServer()) {
        QByteArray megabyte(1 << 20, '\0');
        for (qsizetype i = 0; i < megabyte.size(); ++i)
            megabyte[i] = char(i * 7 % 256);
        auto update
            = school.connection().prepare(QStringLiteral("UPDATE dbo.Typed SET vb = ? WHERE vb = 0x00"));
        update->bindBytes(1, megabyte);
        update->exec();
    }
    return columns;
}

StudentCode code(int value)
{
    return StudentCode::fromText(QString::number(value));
}

} // namespace

class ExactUndoTest : public QObject {
    Q_OBJECT
private slots:
    void everyValueBack_data();
    void everyValueBack();
    void generatedColumnsKnown_data() { test::addSchoolProviderRows(); }
    void generatedColumnsKnown();
};

void ExactUndoTest::everyValueBack_data()
{
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("keyed");
    for (const QString &provider : test::schoolProviders()) {
        for (const char *change : { "merge", "set merge", "removal" }) {
            for (bool keyed : { true, false }) {
                QTest::addRow("%s, %s / %s", change, keyed ? "primary key" : "no key", qPrintable(provider))
                    << provider << QString::fromLatin1(change) << keyed;
            }
        }
    }
}

void ExactUndoTest::everyValueBack()
{
    QFETCH(QString, provider);
    QFETCH(QString, change);
    QFETCH(bool, keyed);
    SchoolFixture school(3, provider);
    school.addStudent(7);
    school.addStudent(9);
    const std::vector<TypedColumn> columns = makeTable(school, keyed);
    // A set of two pairs whose codes are apart and whose correct codes have
    // no rows: its undo moves the rows back by one statement over the pairs.
    const bool set = change == QLatin1String("set merge");
    if (set) {
        school.addStudent(11);
        QStringList names { QStringLiteral("Id") };
        for (const TypedColumn &column : columns)
            names << QString::fromLatin1(column.name);
        school.exec(QStringLiteral("INSERT INTO dbo.Typed (StudentCode, %1) SELECT 11, %1 FROM dbo.Typed"
                                   " WHERE StudentCode = 7")
                        .arg(names.join(QStringLiteral(", "))));
    }
    const QStringList before = rowsOf(school, columns);
    QCOMPARE(before.size(), set ? 7 : 4);

    QTemporaryDir dir;
    ChangeLog log(dir.path());
    SchoolConnection &connection = school.connection();
    const std::int64_t id = runLoggedChange(
        connection, change, {}, false,
        [&](ChangeGate &gate) {
            if (change == QLatin1String("merge"))
                return mergeStudentCodes(
                    connection, StudentCodeTables::read(connection), code(7), code(9), gate);
            if (set) {
                CodeMerge merge(connection, StudentCodeTables::read(connection));
                db::Transaction transaction(connection.db());
                ChangeRecord record = merge.run({ { code(7), code(8) }, { code(11), code(12) } });
                gate.commit(transaction, record.before);
                return record;
            }
            return removeStudent(connection, 3, code(7), {}, gate);
        },
        log)
                                .entry;
    const QStringList after = rowsOf(school, columns);
    QVERIFY(after != before);
    runUndo(connection, id, false, log);
    const QStringList undone = rowsOf(school, columns);
    for (qsizetype row = 0; row < before.size(); ++row)
        QCOMPARE(undone.value(row), before[row]);
    QCOMPARE(undone.size(), before.size());
}

// The columns no insert can give a value for: computed ones, a rowversion
// on SQL Server, generated ones on SQLite; a merge and its undo leave them
// to the database.
void ExactUndoTest::generatedColumnsKnown()
{
    QFETCH(QString, provider);
    SchoolFixture school(3, provider);
    if (isBabelfish(school)) {
        // The test server takes a rowversion column only when told so, per
        // session.
        school.exec(QStringLiteral(
            "EXEC sp_babelfish_configure 'babelfishpg_tsql.escape_hatch_rowversion', 'ignore'"));
    }
    school.exec(school.onServer()
            ? QStringLiteral(
                "CREATE TABLE dbo.Stamped (StudentCode bigint, Amount int, Twice AS (Amount * 2),"
                " Stamp rowversion)")
            : QStringLiteral("CREATE TABLE dbo.Stamped (StudentCode bigint, Amount int,"
                             " Twice INTEGER GENERATED ALWAYS AS (Amount * 2),"
                             " Stored INTEGER GENERATED ALWAYS AS (Amount * 3) STORED)"));
    TableCatalog catalog = TableCatalog::read(school.connection());
    catalog.readGenerated(school.connection());
    const TableCatalog::Table *table = catalog.find(QStringLiteral("Stamped"));
    QVERIFY(table);
    const QStringList all = school.onServer()
        ? QStringList { QStringLiteral("StudentCode"), QStringLiteral("Amount"), QStringLiteral("Twice"),
              QStringLiteral("Stamp") }
        : QStringList { QStringLiteral("StudentCode"), QStringLiteral("Amount"), QStringLiteral("Twice"),
              QStringLiteral("Stored") };
    QCOMPARE(TableCatalog::insertable(*table, all),
        QStringList({ QStringLiteral("StudentCode"), QStringLiteral("Amount") }));
    QVERIFY(catalog.find(QStringLiteral("Students"))->generated.isEmpty());

    // A merge deletes one row and moves another, which the database stamps
    // anew; the undos leave those columns to it and give the rows back.
    school.exec(
        QStringLiteral("INSERT INTO dbo.Stamped (StudentCode, Amount) VALUES (7, 5), (8, 6), (9, 1)"));
    const QString rows
        = QStringLiteral("SELECT StudentCode, Amount, Twice FROM dbo.Stamped ORDER BY StudentCode");
    const QString before = school.value(rows);
    QTemporaryDir dir;
    ChangeLog log(dir.path());
    SchoolConnection &connection = school.connection();
    std::vector<std::int64_t> changes;
    for (const auto &[from, to] : { std::pair { 7, 9 }, std::pair { 8, 20 } }) {
        changes.push_back(runLoggedChange(
            connection, QStringLiteral("merge"), {}, false,
            [&](ChangeGate &gate) {
                return mergeStudentCodes(connection, StudentCodeTables::read(connection),
                    StudentCode::fromText(QString::number(from)), StudentCode::fromText(QString::number(to)),
                    gate);
            },
            log)
                              .entry);
    }
    QCOMPARE(school.value(rows), QStringLiteral("9|1|2;20|6|12"));
    for (auto change = changes.rbegin(); change != changes.rend(); ++change)
        runUndo(connection, *change, false, log);
    QCOMPARE(school.value(rows), before);
}

SABT_TEST(ExactUndoTest)
#include "tst_exactundo.moc"
