#include "SetRestore.h"

#include "changelog/AddedRowids.h"
#include "db/Connection.h"
#include "db/Error.h"
#include "db/SqliteRowHashes.h"
#include "schooldb/Dialect.h"

namespace sabt {

namespace {

const Dialect sqlite(Dialect::Kind::Sqlite);
const QString fixes = QStringLiteral("temp.sabt_restore_fixes");

QString localValue(const ColumnPair &pair)
{
    return QStringLiteral("+l.") + sqlite.quote(pair.localName);
}

// When SQL gives the local value of the pair the destination value
// restoredValue() gives, with no line: a number or a null in a numeric
// column (an integer column takes a real only of an integer's value:
// SQLite's cast of a real to an integer is exact within the 64-bit range
// and compares equal to the real only there). Empty when every value goes
// as it is.
QString takenAsIs(const ColumnPair &pair)
{
    const QString value = localValue(pair);
    if (pair.gradeFromBits || pair.kind == db::ColumnType::Kind::Integer)
        return QStringLiteral("(%1|0) IS %1").arg(value);
    if (pair.kind == db::ColumnType::Kind::Real)
        return QStringLiteral("(%1+0) IS %1").arg(value);
    return QString();
}

// The destination value of a local value that takenAsIs() holds for.
QString converted(const ColumnPair &pair)
{
    const QString value = localValue(pair);
    if (pair.gradeFromBits)
        return QStringLiteral("CASE %1|0 WHEN 1 THEN 1 WHEN 2 THEN 2 WHEN 3 THEN 4 WHEN 4 THEN 8 WHEN 5 THEN "
                              "16 WHEN 6 THEN 32 END")
            .arg(value);
    if (pair.kind == db::ColumnType::Kind::Integer)
        return value + QStringLiteral("|0");
    return QStringLiteral("l.") + sqlite.quote(pair.localName);
}

QString localTableName(const QString &localTable)
{
    return referenceSchema() + QLatin1Char('.') + sqlite.quote(localTable);
}

// The local table's rowid, which gives its rows their order; empty when it
// has none.
QString localRowid(db::Connection &db, const QString &localTable)
{
    auto list = db.prepare(QStringLiteral("SELECT wr FROM pragma_table_list(?) WHERE schema = ?"));
    list->bindAll(localTable, referenceSchema());
    if (!list->next() || list->int64(0) != 0)
        return QString();
    list.reset();
    QStringList columns;
    auto info = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"));
    info->bindAll(localTable, referenceSchema());
    while (info->next())
        columns << info->text(0);
    return rowidName(columns);
}

std::int64_t count(db::Connection &db, const QString &table)
{
    auto rows = db.prepare(QStringLiteral("SELECT count(*) AS rows FROM ") + table);
    rows->next();
    return rows->int64(0);
}

class WholeInsert {
public:
    WholeInsert(db::Connection &db, const QString &localTable, const QString &destination,
        const std::vector<ColumnPair> &pairs, const QString &rowid, AddedRowids &added)
        : m_db(db)
        , m_localTable(localTable)
        , m_pairs(pairs)
        , m_rowid(rowid)
        , m_added(added)
    {
        QStringList names;
        for (const ColumnPair &pair : pairs) {
            names << sqlite.quote(pair.name);
            m_names << pair.name;
            const QString asIs = takenAsIs(pair);
            if (!asIs.isEmpty())
                m_asIs << QLatin1Char('(') + asIs + QLatin1Char(')');
        }
        m_insert = QStringLiteral("INSERT INTO dbo.%1 (%2) ")
                       .arg(sqlite.quote(destination), names.join(QStringLiteral(", ")));
    }

    // Every row in, the log's lines added to log; returns the rows written.
    std::int64_t run(QStringList &log)
    {
        const QString from = QStringLiteral(" FROM %1 AS l").arg(localTableName(m_localTable));
        QStringList values;
        std::vector<std::pair<QString, db::ValueCheck>> checks;
        for (const ColumnPair &pair : m_pairs) {
            values << converted(pair);
            if (!takenAsIs(pair).isEmpty())
                checks.emplace_back(localValue(pair),
                    pair.kind == db::ColumnType::Kind::Real && !pair.gradeFromBits
                        ? db::ValueCheck::Number
                        : db::ValueCheck::WholeNumber);
        }
        const QString select = QStringLiteral("SELECT ")
            + m_added.hashedValues(m_names, values, checks).join(QStringLiteral(", ")) + from;
        if (m_asIs.isEmpty())
            return m_db.execute(m_insert + select);
        m_db.execute(QStringLiteral("SAVEPOINT sabt_rows_as_they_are"));
        if (m_added.checksValues()) {
            // The function that hashes the rows checks the values too, and
            // ends the insert at the first it does not take as it is.
            try {
                const std::int64_t written = m_db.execute(m_insert + select);
                m_db.execute(QStringLiteral("RELEASE sabt_rows_as_they_are"));
                return written;
            } catch (const std::exception &) {
                if (!m_added.valueFailedCheck())
                    throw;
            }
        } else {
            const std::int64_t written = m_db.execute(
                m_insert + select + QStringLiteral(" WHERE ") + m_asIs.join(QStringLiteral(" AND ")));
            if (written == count(m_db, localTableName(m_localTable))) {
                m_db.execute(QStringLiteral("RELEASE sabt_rows_as_they_are"));
                return written;
            }
        }
        m_db.execute(QStringLiteral("ROLLBACK TO sabt_rows_as_they_are"));
        m_db.execute(QStringLiteral("RELEASE sabt_rows_as_they_are"));
        return runWithFixes(log);
    }

private:
    // The rows with a value SQL does not take as it is are read, in the
    // table's order with their record numbers, and their values are those
    // of restoredValue(), with its lines; the insert takes them from a
    // temporary table of fixes by rowid.
    std::int64_t runWithFixes(QStringList &log)
    {
        QStringList columns { QStringLiteral("r INTEGER PRIMARY KEY") };
        QStringList marks { QStringLiteral("?") };
        for (size_t i = 0; i < m_pairs.size(); ++i) {
            columns << QStringLiteral("v%1").arg(i);
            marks << QStringLiteral("?");
        }
        m_db.execute(QStringLiteral("DROP TABLE IF EXISTS ") + fixes);
        m_db.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(fixes, columns.join(QStringLiteral(", "))));
        auto fix = m_db.prepare(
            QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(fixes, marks.join(QLatin1Char(','))));
        auto flagged = m_db.prepare(
            QStringLiteral(
                "SELECT * FROM (SELECT row_number() OVER (ORDER BY %1) AS sabt_record, %1 AS sabt_rowid, *"
                " FROM %2) AS l WHERE NOT (%3) ORDER BY sabt_record")
                .arg(m_rowid, localTableName(m_localTable), m_asIs.join(QStringLiteral(" AND "))));
        while (flagged->next()) {
            const std::int64_t record = flagged->int64(0);
            fix->reset();
            fix->bindValue(1, flagged->value(1));
            for (size_t i = 0; i < m_pairs.size(); ++i) {
                QString problem;
                const std::optional<QVariant> value
                    = restoredValue(flagged->value(2 + m_pairs[i].local), m_pairs[i], problem);
                if (!value)
                    log << nullValueLine(m_localTable, record, m_pairs[i].localName, problem);
                fix->bindValue(int(i) + 2, value.value_or(QVariant()));
            }
            fix->exec();
        }
        flagged.reset();
        fix.reset();
        QStringList values;
        for (size_t i = 0; i < m_pairs.size(); ++i)
            values << QStringLiteral("CASE WHEN f.r IS NULL THEN %1 ELSE f.v%2 END")
                          .arg(converted(m_pairs[i]))
                          .arg(i);
        const std::int64_t written = m_db.execute(m_insert + QStringLiteral("SELECT ")
            + m_added.hashedValues(m_names, values).join(QStringLiteral(", "))
            + QStringLiteral(" FROM %1 AS l LEFT JOIN %2 AS f ON f.r = l.%3")
                  .arg(localTableName(m_localTable), fixes, m_rowid));
        m_db.execute(QStringLiteral("DROP TABLE ") + fixes);
        return written;
    }

    db::Connection &m_db;
    const QString &m_localTable;
    const std::vector<ColumnPair> &m_pairs;
    QString m_rowid;
    AddedRowids &m_added;
    QStringList m_names;
    QString m_insert;
    QStringList m_asIs;
};

} // namespace

std::optional<WholeTable> restoreWholeTable(db::Connection &db, const QString &localTable,
    const QString &destination, const std::vector<ColumnPair> &pairs)
{
    const QString rowid = localRowid(db, localTable);
    if (rowid.isEmpty())
        return std::nullopt;
    db.execute(QStringLiteral("SAVEPOINT sabt_whole_table"));
    try {
        std::optional<AddedRowids> rowids = AddedRowids::before(db, destination);
        WholeTable whole;
        if (rowids) {
            whole.written = WholeInsert(db, localTable, destination, pairs, rowid, *rowids).run(whole.log);
            if (std::optional<TableRows> added = rowids->after(whole.written)) {
                db.execute(QStringLiteral("RELEASE sabt_whole_table"));
                whole.added = std::move(*added);
                return whole;
            }
        }
    } catch (const std::exception &) {
        // The destination refused a row: the restore row by row names it.
    }
    db.execute(QStringLiteral("ROLLBACK TO sabt_whole_table"));
    db.execute(QStringLiteral("RELEASE sabt_whole_table"));
    return std::nullopt;
}

} // namespace sabt
