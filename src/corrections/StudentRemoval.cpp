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

// SQL Server takes at most 2100 parameters in one statement; a longer key
// list goes in parts.
constexpr std::size_t kKeysPerStatement = 1000;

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

// Deletes rows of one table after reading them, every column, into the
// record; the read and the delete share their condition and its values, so
// the record holds exactly the rows deleted.
class RowRemover {
public:
    RowRemover(SchoolConnection &connection, ChangeRecord &record)
        : m_connection(connection)
        , m_record(record)
    { }

    // Removes the rows of table (as the record names it; target is how the
    // statement names it) where condition holds for the values bound in order.
    void remove(const QString &table, const QString &target, const QString &condition,
        const std::vector<std::int64_t> &values)
    {
        TableRows rows { table, {}, {} };
        {
            auto select = m_connection.prepare(QStringLiteral("select * from ") + target
                + m_connection.dialect().lockForDelete() + QStringLiteral(" where ") + condition);
            bind(*select, values);
            while (select->next()) {
                if (rows.columns.isEmpty()) {
                    for (int i = 0; i < select->columnCount(); ++i)
                        rows.columns << select->columnName(i);
                }
                std::vector<QVariant> row;
                for (int i = 0; i < select->columnCount(); ++i)
                    row.push_back(select->value(i));
                rows.rows.push_back(std::move(row));
            }
        }
        auto remove = m_connection.prepare(
            QStringLiteral("delete from ") + target + QStringLiteral(" where ") + condition);
        bind(*remove, values);
        const std::int64_t deleted = remove->exec();
        add(std::move(rows), deleted);
    }

private:
    static void bind(db::Statement &statement, const std::vector<std::int64_t> &values)
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            statement.bindInt64(int(i) + 1, values[i]);
    }

    // A table that two statements remove from keeps one entry of each kind.
    void add(TableRows rows, std::int64_t deleted)
    {
        const auto sameTable = [&rows](const auto &entry) { return entry.table == rows.table; };
        auto change = std::find_if(m_record.tables.begin(), m_record.tables.end(), sameTable);
        if (change == m_record.tables.end())
            m_record.tables.push_back({ rows.table, deleted, 0, 0 });
        else
            change->deleted += deleted;
        if (rows.rows.empty())
            return;
        auto before = std::find_if(m_record.before.begin(), m_record.before.end(), sameTable);
        if (before == m_record.before.end()) {
            m_record.before.push_back(std::move(rows));
        } else {
            for (auto &row : rows.rows)
                before->rows.push_back(std::move(row));
        }
    }

    SchoolConnection &m_connection;
    ChangeRecord &m_record;
};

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

// The keys of the chosen periods: read before anything is deleted, since
// deleting the Histories rows takes away what they are read from.
std::vector<std::int64_t> periodKeys(SchoolConnection &connection, StudentCode code, RemovalChoice choice)
{
    QString majors;
    if (choice.secondary && choice.preUniversity)
        majors = QStringLiteral("(") + kSecondaryMajors + QStringLiteral(" or ") + kPreUniversityMajors
            + QStringLiteral(")");
    else
        majors = choice.secondary ? kSecondaryMajors : kPreUniversityMajors;
    auto query = connection.prepare(
        QStringLiteral("select StudentCode*1000+ Timeyear*10+ TimeDore as syd from dbo.Histories"
                       " where StudentCode = ? and ")
        + majors);
    query->bindAll(code.value());
    std::vector<std::int64_t> keys;
    while (query->next())
        keys.push_back(query->int64(0));
    return keys;
}

void removePeriods(RowRemover &remover, StudentCode code, const std::vector<std::int64_t> &keys)
{
    for (const QString &table : kPeriodTables) {
        for (std::size_t first = 0; first < keys.size(); first += kKeysPerStatement) {
            const std::size_t count = std::min(kKeysPerStatement, keys.size() - first);
            QStringList marks;
            std::vector<std::int64_t> values { code.value() };
            for (std::size_t i = first; i < first + count; ++i) {
                marks << QStringLiteral("?");
                values.push_back(keys[i]);
            }
            remover.remove(table, QStringLiteral("dbo.") + table,
                QStringLiteral("StudentCode = ? and ") + kPeriodKey + QStringLiteral(" in (")
                    + marks.join(QLatin1Char(',')) + QStringLiteral(")"),
                values);
        }
    }
}

void removeCourses(RowRemover &remover, StudentCode code, bool preUniversity)
{
    const QString condition = QStringLiteral("studentcode = ? and coursecode ")
        + (preUniversity ? QStringLiteral("in ") : QStringLiteral("not in ")) + kPreUniversityCourses;
    for (const QString &table : kCourseTables)
        remover.remove(table, QStringLiteral("dbo.") + table, condition, { code.value() });
}

void removeChosen(SchoolConnection &connection, RowRemover &remover, StudentCode code, RemovalChoice choice)
{
    const bool periods = choice.secondary || choice.preUniversity;
    QStringList named;
    if (periods)
        named << kPeriodTables << kCourseTables;
    if (choice.personal)
        named << kPersonalTables;
    requireTables(connection, named);

    if (periods) {
        const std::vector<std::int64_t> keys = periodKeys(connection, code, choice);
        removePeriods(remover, code, keys);
        if (choice.secondary)
            removeCourses(remover, code, false);
        if (choice.preUniversity)
            removeCourses(remover, code, true);
    }
    if (choice.personal) {
        for (const QString &table : kPersonalTables)
            remover.remove(
                table, QStringLiteral("dbo.") + table, QStringLiteral("studentcode = ?"), { code.value() });
    }
}

void removeEverywhere(SchoolConnection &connection, RowRemover &remover, StudentCode code)
{
    for (const CatalogTable &table : tablesWithColumns(connection, { QStringLiteral("studentcode") }))
        remover.remove(recordName(table), target(connection.dialect(), table),
            QStringLiteral("studentcode = ?"), { code.value() });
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
    RowRemover remover(connection, record);
    if (isNiroKind(kind))
        removeChosen(connection, remover, code, choice);
    else
        removeEverywhere(connection, remover, code);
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
    RowRemover remover(connection, record);
    const QString condition = QStringLiteral("studentcode = ? and timeyear = ? and timedore = ?");
    const QStringList columns
        = { QStringLiteral("studentcode"), QStringLiteral("timeyear"), QStringLiteral("timedore") };
    for (const CatalogTable &table : tablesWithColumns(connection, columns))
        remover.remove(recordName(table), target(connection.dialect(), table), condition,
            { code.value(), std::int64_t(year), std::int64_t(period) });
    finish(transaction, preview);
    return record;
}

} // namespace sabt
