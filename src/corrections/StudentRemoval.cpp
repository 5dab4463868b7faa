#include "StudentRemoval.h"

#include "connect/SchoolConnection.h"
#include "db/Error.h"

#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace sabt {

namespace {

// The majors of the pre-university periods, as the period-key query names them.
const QString kPreUniversityMajors = QStringLiteral("MajorCode  in (20,21, 22,23,24)");
const QString kSecondaryMajors = QStringLiteral("MajorCode not in (20,21, 22,23,24)");

// The pre-university courses: 1393, 1421, 1424 to 1426, 1450, 1451, 1455,
// 1456, 1458, 1460 and 1475 to 1493.
const QString kPreUniversityCourses
    = QStringLiteral("(1393,1421,1424,1425,1426,1450,1451,1455,1456,1458,1460,1475,1476,1477,1478,1479,"
                     "1480,1481,1482,1483,1484,1485,1486,1487,1488,1489,1490,1491,1492,1493)");

const QString kPeriodKey = QStringLiteral("(StudentCode*1000+ Timeyear*10+ TimeDore)");

// The tables that lose the rows of the chosen periods, in the order they do.
const QStringList kPeriodTables = { QStringLiteral("CourseScores"), QStringLiteral("Histories"),
    QStringLiteral("Scores"), QStringLiteral("FinalKarnameh"), QStringLiteral("StudentGuid"),
    QStringLiteral("GraduateStudents") };
const QStringList kCourseTables = { QStringLiteral("TatbighCourse"), QStringLiteral("ExemptCourse") };
const QStringList kPersonalTables = { QStringLiteral("StudentInfo"), QStringLiteral("Students") };

constexpr int kLowestYear = 0;
constexpr int kHighestYear = 200;
constexpr int kLowestPeriod = 1;
constexpr int kHighestPeriod = 6;

struct CatalogTable {
    QString schema;
    QString name;
};

// The tables that have every one of the columns (given in lower case).
std::vector<CatalogTable> tablesWithColumns(SchoolConnection &connection, const QStringList &columns)
{
    auto query = connection.prepare(connection.dialect().tablesWithColumns(int(columns.size())));
    for (int i = 0; i < columns.size(); ++i)
        query->bind(i + 1, columns[i]);
    std::vector<CatalogTable> tables;
    while (query->next())
        tables.push_back(
            { query->text(QStringLiteral("schema_name")), query->text(QStringLiteral("table_name")) });
    return tables;
}

bool isDbo(const CatalogTable &table)
{
    return table.schema.compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0;
}

// The name a table has in the record: the table alone in dbo, else with its
// schema.
QString recordName(const CatalogTable &table)
{
    return isDbo(table) ? table.name : table.schema + QLatin1Char('.') + table.name;
}

QString target(const Dialect &dialect, const CatalogTable &table)
{
    return dialect.quote(table.schema) + QLatin1Char('.') + dialect.quote(table.name);
}

// How the statements of a removal name its values. On SQL Server the removal
// is one batch that declares them once (@code, @year, @dore) and keeps the
// period keys in the table variable @keys; elsewhere each statement binds
// its own, the keys as a list.
struct Terms {
    bool batch;

    QString code() const { return batch ? QStringLiteral("@code") : QStringLiteral("?"); }
    QString year() const { return batch ? QStringLiteral("@year") : QStringLiteral("?"); }
    QString period() const { return batch ? QStringLiteral("@dore") : QStringLiteral("?"); }
    QString keys(std::size_t count) const
    {
        if (batch)
            return QStringLiteral("(select syd from @keys)");
        QStringList marks;
        for (std::size_t i = 0; i < count; ++i)
            marks << QStringLiteral("?");
        return QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
    }
};

// One table's part of a removal: the rows where condition holds.
struct Step {
    QString table; // as the record names it
    QString target; // as the statements name it
    QString condition;
    std::vector<std::int64_t> values; // what its "?" take, in order; none in a batch
};

// Keeps what the steps removed in the record: a table that two steps remove
// from keeps one entry of each kind.
void addToRecord(ChangeRecord &record, TableRows rows, std::int64_t deleted)
{
    const auto sameTable = [&rows](const auto &entry) { return entry.table == rows.table; };
    auto change = std::find_if(record.tables.begin(), record.tables.end(), sameTable);
    if (change == record.tables.end())
        record.tables.push_back({ rows.table, deleted, 0, 0 });
    else
        change->deleted += deleted;
    if (rows.rows.empty())
        return;
    auto before = std::find_if(record.before.begin(), record.before.end(), sameTable);
    if (before == record.before.end()) {
        record.before.push_back(std::move(rows));
    } else {
        for (auto &row : rows.rows)
            before->rows.push_back(std::move(row));
    }
}

// The rows of the current result set, every column, appended to rows.
void readRows(db::Statement &statement, TableRows &rows)
{
    while (statement.next()) {
        std::vector<QVariant> row;
        for (int i = 0; i < statement.columnCount(); ++i)
            row.push_back(statement.value(i));
        rows.rows.push_back(std::move(row));
    }
    if (rows.columns.isEmpty()) {
        for (int i = 0; i < statement.columnCount(); ++i)
            rows.columns << statement.columnName(i);
    }
}

// Runs the steps statement by statement: each table's rows are read, then
// deleted by the same condition with the same values.
void runOneByOne(SchoolConnection &connection, const std::vector<Step> &steps, ChangeRecord &record)
{
    for (const Step &step : steps) {
        TableRows rows { step.table, {}, {} };
        {
            auto select = connection.prepare(
                QStringLiteral("select * from ") + step.target + QStringLiteral(" where ") + step.condition);
            for (std::size_t i = 0; i < step.values.size(); ++i)
                select->bindInt64(int(i) + 1, step.values[i]);
            readRows(*select, rows);
        }
        auto remove = connection.prepare(
            QStringLiteral("delete from ") + step.target + QStringLiteral(" where ") + step.condition);
        for (std::size_t i = 0; i < step.values.size(); ++i)
            remove->bindInt64(int(i) + 1, step.values[i]);
        addToRecord(record, std::move(rows), remove->exec());
    }
}

// A removal as one SQL Server batch, one round trip: the values declared
// once, the period keys (when keysQuery is given) put in @keys before any
// delete and their count returned, the keyed steps run only when there is a
// key, then the other steps. Each step reads its rows under locks held to the
// end of the transaction, so its delete removes exactly the rows read.
class ServerBatch {
public:
    // declarations: "@code bigint = ?, ..." with values bound in order.
    ServerBatch(QString declarations, std::vector<std::int64_t> values)
        : m_declarations(std::move(declarations))
        , m_values(std::move(values))
    { }

    void run(SchoolConnection &connection, const QString &keysQuery, const std::vector<Step> &keyed,
        const std::vector<Step> &steps, ChangeRecord &record)
    {
        if (keysQuery.isEmpty() && steps.empty())
            return;
        QStringList text = { QStringLiteral("SET XACT_ABORT ON;"),
            QStringLiteral("DECLARE ") + m_declarations + QLatin1Char(';') };
        if (!keysQuery.isEmpty()) {
            text << QStringLiteral("DECLARE @keys TABLE (syd bigint);")
                 << QStringLiteral("INSERT INTO @keys (syd) ") + keysQuery + QLatin1Char(';')
                 << QStringLiteral("SELECT count(*) AS key_count FROM @keys;")
                 << QStringLiteral("IF EXISTS (SELECT 1 FROM @keys) BEGIN");
            appendSteps(text, keyed);
            text << QStringLiteral("END;");
        }
        appendSteps(text, steps);

        auto batch = connection.prepare(text.join(QLatin1Char('\n')));
        for (std::size_t i = 0; i < m_values.size(); ++i)
            batch->bindInt64(int(i) + 1, m_values[i]);
        if (!keysQuery.isEmpty()) {
            TableRows count;
            nextResultSet(*batch, count);
            if (count.rows.at(0).at(0).toLongLong() > 0)
                readSteps(*batch, keyed, record);
        }
        readSteps(*batch, steps, record);
        while (batch->nextResult()) {
            while (batch->next()) { }
        }
    }

private:
    static void appendSteps(QStringList &text, const std::vector<Step> &steps)
    {
        for (const Step &step : steps) {
            text << QStringLiteral("SELECT * FROM ") + step.target
                    + QStringLiteral(" WITH (UPDLOCK, HOLDLOCK) WHERE ") + step.condition + QLatin1Char(';')
                 << QStringLiteral("DELETE FROM ") + step.target + QStringLiteral(" WHERE ") + step.condition
                    + QLatin1Char(';');
        }
    }

    void readSteps(db::Statement &batch, const std::vector<Step> &steps, ChangeRecord &record)
    {
        for (const Step &step : steps) {
            TableRows rows { step.table, {}, {} };
            nextResultSet(batch, rows);
            const auto deleted = std::int64_t(rows.rows.size());
            addToRecord(record, std::move(rows), deleted);
        }
    }

    // Reads the next result set that has columns; the row counts of the
    // batch's other statements come between them.
    void nextResultSet(db::Statement &batch, TableRows &rows)
    {
        for (;;) {
            if (m_started && !batch.nextResult())
                throw Error(QStringLiteral("پاسخ سرور به حذف ناقص بود؛ چیزی حذف نشد."));
            m_started = true;
            readRows(batch, rows);
            if (batch.columnCount() > 0)
                return;
        }
    }

    QString m_declarations;
    std::vector<std::int64_t> m_values;
    bool m_started = false;
};

// Refuses, before anything is written, a removal that names a table the
// database lacks (every table it names has a studentcode column).
void requireTables(SchoolConnection &connection, const QStringList &names)
{
    if (names.isEmpty())
        return;
    const std::vector<CatalogTable> present
        = tablesWithColumns(connection, { QStringLiteral("studentcode") });
    for (const QString &name : names) {
        const bool found = std::any_of(present.begin(), present.end(), [&name](const CatalogTable &t) {
            return isDbo(t) && t.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (!found)
            throw Error(
                QStringLiteral("جدول dbo.%1 با ستون StudentCode در این پایگاه داده نیست؛ چیزی حذف نشد.")
                    .arg(name));
    }
}

// The period-key query for the chosen kinds of period.
QString periodKeyQuery(const Terms &terms, RemovalChoice choice)
{
    QString majors;
    if (choice.secondary && choice.preUniversity)
        majors = QStringLiteral("(") + kSecondaryMajors + QStringLiteral(" or ") + kPreUniversityMajors
            + QStringLiteral(")");
    else
        majors = choice.secondary ? kSecondaryMajors : kPreUniversityMajors;
    return QStringLiteral("select StudentCode*1000+ Timeyear*10+ TimeDore as syd from dbo.Histories"
                          " where StudentCode = ")
        + terms.code() + QStringLiteral(" and ") + majors;
}

// The keys of the chosen periods, read before anything is deleted: deleting
// the Histories rows takes away what they are read from.
std::vector<std::int64_t> periodKeys(SchoolConnection &connection, StudentCode code, RemovalChoice choice)
{
    auto query = connection.prepare(periodKeyQuery(Terms { false }, choice));
    query->bindAll(code.value());
    std::vector<std::int64_t> keys;
    while (query->next())
        keys.push_back(query->int64(0));
    return keys;
}

std::vector<Step> periodSteps(const Terms &terms, StudentCode code, const std::vector<std::int64_t> &keys)
{
    std::vector<std::int64_t> values { code.value() };
    values.insert(values.end(), keys.begin(), keys.end());
    std::vector<Step> steps;
    for (const QString &table : kPeriodTables)
        steps.push_back({ table, QStringLiteral("dbo.") + table,
            QStringLiteral("StudentCode = ") + terms.code() + QStringLiteral(" and ") + kPeriodKey
                + QStringLiteral(" in ") + terms.keys(keys.size()),
            values });
    return steps;
}

void addCodeSteps(std::vector<Step> &steps, const Terms &terms, StudentCode code, const QStringList &tables,
    const QString &more = QString())
{
    for (const QString &table : tables)
        steps.push_back({ table, QStringLiteral("dbo.") + table,
            QStringLiteral("studentcode = ") + terms.code() + more, { code.value() } });
}

void removeChosen(SchoolConnection &connection, StudentCode code, RemovalChoice choice, ChangeRecord &record)
{
    const bool periods = choice.secondary || choice.preUniversity;
    QStringList named;
    if (periods)
        named << kPeriodTables << kCourseTables;
    if (choice.personal)
        named << kPersonalTables;
    requireTables(connection, named);

    const Terms terms { connection.dialect().isSqlServer() };
    std::vector<Step> steps;
    if (choice.secondary)
        addCodeSteps(steps, terms, code, kCourseTables,
            QStringLiteral(" and coursecode not in ") + kPreUniversityCourses);
    if (choice.preUniversity)
        addCodeSteps(
            steps, terms, code, kCourseTables, QStringLiteral(" and coursecode in ") + kPreUniversityCourses);
    if (choice.personal)
        addCodeSteps(steps, terms, code, kPersonalTables);

    if (terms.batch) {
        ServerBatch(QStringLiteral("@code bigint = ?"), { code.value() })
            .run(connection, periods ? periodKeyQuery(terms, choice) : QString(),
                periodSteps(terms, code, {}), steps, record);
        return;
    }
    if (periods) {
        const std::vector<std::int64_t> keys = periodKeys(connection, code, choice);
        // An empty key list skips the period tables and goes on.
        if (!keys.empty())
            runOneByOne(connection, periodSteps(terms, code, keys), record);
    }
    runOneByOne(connection, steps, record);
}

void removeEverywhere(SchoolConnection &connection, StudentCode code, ChangeRecord &record)
{
    const Terms terms { connection.dialect().isSqlServer() };
    std::vector<Step> steps;
    for (const CatalogTable &table : tablesWithColumns(connection, { QStringLiteral("studentcode") }))
        steps.push_back({ recordName(table), target(connection.dialect(), table),
            QStringLiteral("studentcode = ") + terms.code(), { code.value() } });
    if (terms.batch)
        ServerBatch(QStringLiteral("@code bigint = ?"), { code.value() })
            .run(connection, {}, {}, steps, record);
    else
        runOneByOne(connection, steps, record);
}

void finish(db::Transaction &transaction, bool preview)
{
    // A preview ends by the transaction's rollback.
    if (!preview)
        transaction.commit();
}

} // namespace

ChangeRecord studentRemovalRecord(int kind, StudentCode code, RemovalChoice choice)
{
    ChangeRecord record;
    record.operation = QStringLiteral("remove-student");
    record.inputs = QJsonObject {
        { QStringLiteral("code"), code.text() },
        { QStringLiteral("kind"), kind },
        { QStringLiteral("secondary"), choice.secondary },
        { QStringLiteral("preUniversity"), choice.preUniversity },
        { QStringLiteral("personal"), choice.personal },
    };
    return record;
}

ChangeRecord periodRemovalRecord(StudentCode code, int year, int period)
{
    ChangeRecord record;
    record.operation = QStringLiteral("remove-period");
    record.inputs = QJsonObject {
        { QStringLiteral("code"), code.text() },
        { QStringLiteral("year"), year },
        { QStringLiteral("period"), period },
    };
    return record;
}

ChangeRecord removeStudent(
    SchoolConnection &connection, int kind, StudentCode code, RemovalChoice choice, bool preview)
{
    ChangeRecord record = studentRemovalRecord(kind, code, choice);
    db::Transaction transaction(connection.db());
    if (isNiroKind(kind))
        removeChosen(connection, code, choice, record);
    else
        removeEverywhere(connection, code, record);
    finish(transaction, preview);
    return record;
}

ChangeRecord removePeriod(SchoolConnection &connection, StudentCode code, int year, int period, bool preview)
{
    if (year < kLowestYear || year > kHighestYear)
        throw Error(QStringLiteral("سال %1 پذیرفته نیست: سال باید از %2 تا %3 باشد. چیزی حذف نشد.")
                        .arg(year)
                        .arg(kLowestYear)
                        .arg(kHighestYear));
    if (period < kLowestPeriod || period > kHighestPeriod)
        throw Error(QStringLiteral("دوره %1 پذیرفته نیست: کد دوره باید از %2 تا %3 باشد. چیزی حذف نشد.")
                        .arg(period)
                        .arg(kLowestPeriod)
                        .arg(kHighestPeriod));

    ChangeRecord record = periodRemovalRecord(code, year, period);
    db::Transaction transaction(connection.db());
    const Terms terms { connection.dialect().isSqlServer() };
    const QString condition = QStringLiteral("studentcode = %1 and timeyear = %2 and timedore = %3")
                                  .arg(terms.code(), terms.year(), terms.period());
    const std::vector<std::int64_t> values { code.value(), year, period };
    const QStringList columns
        = { QStringLiteral("studentcode"), QStringLiteral("timeyear"), QStringLiteral("timedore") };
    std::vector<Step> steps;
    for (const CatalogTable &table : tablesWithColumns(connection, columns))
        steps.push_back({ recordName(table), target(connection.dialect(), table), condition, values });
    if (terms.batch)
        ServerBatch(QStringLiteral("@code bigint = ?, @year int = ?, @dore int = ?"), values)
            .run(connection, {}, {}, steps, record);
    else
        runOneByOne(connection, steps, record);
    finish(transaction, preview);
    return record;
}

} // namespace sabt
