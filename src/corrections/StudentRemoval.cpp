/*
 * Deletes a student's rows in one of three ways: from a fixed list of dbo tables for a Niro
 * school, from whatever tables the catalog shows with a studentcode column for the other kinds, or
 * for a single year and period. Each way first describes its deletes as Step values (record name,
 * target, condition, bound values) and then hands the list to runServerBatch on SQL Server or
 * runOneByOne elsewhere, with the ChangeRecord passed along. Both public removals open the
 * transaction before the first read, so the catalog, the period keys and the deletes belong to one
 * unit, and finish decides whether it is committed.
 */
#include "StudentRemoval.h"

#include "RemovalSteps.h"

#include "connect/SchoolConnection.h"
#include "db/Error.h"
#include "schooldb/PeriodRange.h"

#include <QJsonObject>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace sabt {

using removal::runOneByOne;
using removal::runServerBatch;
using removal::Step;
using removal::Terms;

namespace {

// The majors of the pre-university periods, as the period-key query names them.
const QString kPreUniversityMajors = QStringLiteral("MajorCode  in (20,21, 22,23,24)");
// Complement of the list above, except that a null MajorCode satisfies neither condition: such a
// Histories row gives no key even when both kinds are chosen.
const QString kSecondaryMajors = QStringLiteral("MajorCode not in (20,21, 22,23,24)");

// The pre-university courses: 1393, 1421, 1424 to 1426, 1450, 1451, 1455,
// 1456, 1458, 1460 and 1475 to 1493.
const QString kPreUniversityCourses
    = QStringLiteral("(1393,1421,1424,1425,1426,1450,1451,1455,1456,1458,1460,1475,1476,1477,1478,1479,"
                     "1480,1481,1482,1483,1484,1485,1486,1487,1488,1489,1490,1491,1492,1493)");

// Must stay the same arithmetic as the select in periodKeyQuery, or the keys match nothing. Code
// 12345, year 93, period 2 gives 12345000 + 930 + 2 = 12345932. A year from 100 up runs into the
// code's digits: code 5, year 100, period 1 gives 6001, as does code 6, year 0, period 1. The key
// alone therefore doesn't identify a student, and periodSteps tests StudentCode beside it.
const QString kPeriodKey = QStringLiteral("(StudentCode*1000+ Timeyear*10+ TimeDore)");

// The tables that lose the rows of the chosen periods, in the order they do.
const QStringList kPeriodTables = { QStringLiteral("CourseScores"), QStringLiteral("Histories"),
    QStringLiteral("Scores"), QStringLiteral("FinalKarnameh"), QStringLiteral("StudentGuid"),
    QStringLiteral("GraduateStudents") };
// Chosen by coursecode and not by period key, so their rows go even when Histories yields no key.
const QStringList kCourseTables = { QStringLiteral("TatbighCourse"), QStringLiteral("ExemptCourse") };
const QStringList kPersonalTables = { QStringLiteral("StudentInfo"), QStringLiteral("Students") };

// Schema and name stay apart because target quotes each by itself and isDbo looks at the schema
// alone.
struct CatalogTable {
    QString schema;
    QString name;
};

// The tables that have every one of the columns (given in lower case).
std::vector<CatalogTable> tablesWithColumns(SchoolConnection &connection, const QStringList &columns)
{
    // The text depends on how many columns are asked for, with one marker for each: one for a
    // complete removal, three for a period. Markers are bound from 1, the list is indexed from 0.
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

// Quotes the two parts separately; quoting "dbo.Students" whole would make it a single name with a
// dot in it.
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
    // Only a table in dbo counts, since the steps for these names are written with "dbo." in
    // front; a namesake in another schema doesn't satisfy the check. The first name not found ends
    // the removal.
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
    // The parentheses matter: "and" binds tighter than "or", so without them the second half would
    // select the pre-university periods of all students. With neither kind chosen this would fall
    // to the pre-university majors, so callers use it only when at least one is set.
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
    // Terms { false } because this query runs by itself with the code bound to its marker, outside
    // any batch that declares @code.
    auto query = connection.prepare(periodKeyQuery(Terms { false }, choice));
    query->bindAll(code.value());
    std::vector<std::int64_t> keys;
    while (query->next())
        keys.push_back(query->int64(0));
    return keys;
}

// The one-by-one path passes the keys it has read; the batch path passes none and gives
// runServerBatch the key query instead.
std::vector<Step> periodSteps(const Terms &terms, StudentCode code, const std::vector<std::int64_t> &keys)
{
    // Same order as the markers in the condition: the code, then the keys. Two keys make three
    // values.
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

// The text in more is appended as it stands, so it has to begin with " and" and can't hold a
// marker: only the code is bound.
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
    // Comes before the first delete, so a missing table is reported while the data is still
    // untouched.
    requireTables(connection, named);

    const Terms terms { connection.dialect().isSqlServer() };
    std::vector<Step> steps;
    // With both kinds chosen each course table gets two steps, one for the codes outside the list
    // and one for those inside. They can't overlap: course 1393 falls to the second step, course
    // 1400 to the first.
    if (choice.secondary)
        addCodeSteps(steps, terms, code, kCourseTables,
            QStringLiteral(" and coursecode not in ") + kPreUniversityCourses);
    if (choice.preUniversity)
        addCodeSteps(
            steps, terms, code, kCourseTables, QStringLiteral(" and coursecode in ") + kPreUniversityCourses);
    if (choice.personal)
        addCodeSteps(steps, terms, code, kPersonalTables);

    if (terms.batch) {
        runServerBatch(connection, QStringLiteral("@code bigint = ?"), { code.value() },
            periods ? periodKeyQuery(terms, choice) : QString(), periodSteps(terms, code, {}), steps, record);
        return;
    }
    if (periods) {
        // Has to precede periodSteps' deletes, which include Histories itself. The course and
        // personal steps below don't depend on the keys and run either way.
        const std::vector<std::int64_t> keys = periodKeys(connection, code, choice);
        // An empty key list skips the period tables and goes on.
        if (!keys.empty())
            runOneByOne(connection, periodSteps(terms, code, keys), record);
    }
    runOneByOne(connection, steps, record);
}

// Needs no requireTables: the table names come from the catalog, so each one was found with the
// column. The RemovalChoice plays no part here.
void removeEverywhere(SchoolConnection &connection, StudentCode code, ChangeRecord &record)
{
    const Terms terms { connection.dialect().isSqlServer() };
    std::vector<Step> steps;
    for (const CatalogTable &table : tablesWithColumns(connection, { QStringLiteral("studentcode") }))
        steps.push_back({ recordName(table), target(connection.dialect(), table),
            QStringLiteral("studentcode = ") + terms.code(), { code.value() } });
    if (terms.batch)
        runServerBatch(
            connection, QStringLiteral("@code bigint = ?"), { code.value() }, {}, {}, steps, record);
    else
        runOneByOne(connection, steps, record);
}

// The transaction is a local of the caller. If this returns without committing, or the gate throws
// before the commit, its destructor rolls everything back.
void finish(db::Transaction &transaction, const ChangeRecord &record, ChangeGate &gate, bool preview)
{
    // A preview ends by the transaction's rollback.
    if (!preview)
        gate.commit(transaction, record.before);
}

} // namespace

// The choice is recorded for every kind, though only Niro kinds act on it.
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

// The record is filled by reference while the steps run, so it must be complete before finish
// hands its before part to the gate. An exception on the way leaves through the transaction's
// destructor and undoes the deletes.
ChangeRecord removeStudent(SchoolConnection &connection, int kind, StudentCode code, RemovalChoice choice,
    ChangeGate &gate, bool preview)
{
    ChangeRecord record = studentRemovalRecord(kind, code, choice);
    db::Transaction transaction(connection.db());
    if (isNiroKind(kind))
        removeChosen(connection, code, choice, record);
    else
        removeEverywhere(connection, code, record);
    finish(transaction, record, gate, preview);
    return record;
}

ChangeRecord removePeriod(
    SchoolConnection &connection, StudentCode code, int year, int period, ChangeGate &gate, bool preview)
{
    const QString nothingRemoved = QStringLiteral("چیزی حذف نشد.");
    // Both checks come before the transaction begins, so a year or period out of range never
    // reaches the database.
    requireYear(year, QStringLiteral("سال"), nothingRemoved);
    requirePeriod(period, QStringLiteral("دوره"), nothingRemoved);

    ChangeRecord record = periodRemovalRecord(code, year, period);
    db::Transaction transaction(connection.db());
    const Terms terms { connection.dialect().isSqlServer() };
    const QString condition = QStringLiteral("studentcode = %1 and timeyear = %2 and timedore = %3")
                                  .arg(terms.code(), terms.year(), terms.period());
    // Code, year, period: the order of the markers in the condition and also of the @code, @year,
    // @dore declarations below. Changing one means changing all three.
    const std::vector<std::int64_t> values { code.value(), year, period };
    const QStringList columns
        = { QStringLiteral("studentcode"), QStringLiteral("timeyear"), QStringLiteral("timedore") };
    std::vector<Step> steps;
    // Only tables with all three columns are listed; one that has studentcode but no timeyear
    // keeps its rows.
    for (const CatalogTable &table : tablesWithColumns(connection, columns))
        steps.push_back({ recordName(table), target(connection.dialect(), table), condition, values });
    if (terms.batch)
        runServerBatch(connection, QStringLiteral("@code bigint = ?, @year int = ?, @dore int = ?"), values,
            {}, {}, steps, record);
    else
        runOneByOne(connection, steps, record);
    finish(transaction, record, gate, preview);
    return record;
}

} // namespace sabt
