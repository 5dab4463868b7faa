#include "NationalCodeConversion.h"

#include "CodeMerge.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace sabt {

namespace {

QString nameOf(const db::Statement &q)
{
    if (q.isNull(QStringLiteral("FirstName")) || q.isNull(QStringLiteral("LastName")))
        return QString();
    return q.text(QStringLiteral("FirstName")) + QStringLiteral("  ") + q.text(QStringLiteral("LastName"));
}

// Adds one merge's tables and rows to the run's record, summed per table.
void addMerge(ChangeRecord &total, ChangeRecord merge)
{
    for (size_t t = 0; t < merge.tables.size(); ++t) {
        const TableChange &change = merge.tables[t];
        TableRows &rows = merge.before[t];
        auto it = std::find_if(total.tables.begin(), total.tables.end(),
            [&](const TableChange &c) { return c.table == change.table; });
        if (it == total.tables.end()) {
            total.tables.push_back(change);
            total.before.push_back(std::move(rows));
            continue;
        }
        it->deleted += change.deleted;
        it->moved += change.moved;
        TableRows &kept = total.before[static_cast<size_t>(it - total.tables.begin())];
        std::move(rows.rows.begin(), rows.rows.end(), std::back_inserter(kept.rows));
    }
}

// The tables in ascending name order, as one merge lists them.
void sortByTable(ChangeRecord &record)
{
    std::vector<size_t> order(record.tables.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return record.tables[a].table.compare(record.tables[b].table, Qt::CaseInsensitive) < 0;
    });
    std::vector<TableChange> tables;
    std::vector<TableRows> before;
    for (size_t i : order) {
        tables.push_back(std::move(record.tables[i]));
        before.push_back(std::move(record.before[i]));
    }
    record.tables = std::move(tables);
    record.before = std::move(before);
}

QString studentError(const ConversionPair &pair, const QString &message)
{
    return QStringLiteral("دانش آموز با كد %1 (%2): %3").arg(pair.studentCode, pair.name, message);
}

} // namespace

std::vector<ConversionPair> listConversions(SchoolConnection &connection, const WorkingContext &context)
{
    // The comparison of the code with the national code is made here, as
    // numbers: on the server a national code that is no number would make the
    // whole query fail, and such a student must stop the run by name instead.
    auto q = connection.prepare(
        QStringLiteral("SELECT s.StudentCode, s.NationalCode, s.FirstName, s.LastName FROM dbo.Histories h"
                       " INNER JOIN dbo.Students s ON (h.StudentCode = s.StudentCode)"
                       " WHERE h.Timeyear = ? AND h.TimeDore = ? AND s.NationalCode IS NOT NULL"));
    q->bindAll(QString::number(context.timeyear), QString::number(context.timedore));
    std::vector<ConversionPair> pairs;
    while (q->next()) {
        ConversionPair pair { q->text(QStringLiteral("StudentCode")), q->text(QStringLiteral("NationalCode")),
            nameOf(*q) };
        const std::optional<StudentCode> national = StudentCode::parse(pair.nationalCode);
        if (national && national->value() == q->int64(QStringLiteral("StudentCode")))
            continue;
        pairs.push_back(std::move(pair));
    }
    return pairs;
}

ConversionResult convertToNationalCodes(SchoolConnection &connection, const WorkingContext &context,
    const std::function<bool(int done, int total)> &progress, bool preview)
{
    const std::vector<ConversionPair> pairs = listConversions(connection, context);
    ConversionResult result;
    result.total = static_cast<int>(pairs.size());
    result.record.operation = QStringLiteral("national-codes");
    result.record.inputs.insert(QStringLiteral("year"), context.timeyear);
    result.record.inputs.insert(QStringLiteral("period"), context.timedore);
    if (pairs.empty())
        return result;

    // A preview runs every merge in one transaction that is rolled back, so
    // that each student sees the students before as converted. On SQLite a
    // run is one transaction too, each student's merge a savepoint in it:
    // one commit per student would cost a disk sync each. A student whose
    // merge fails is rolled back to the savepoint, and the students before
    // are committed.
    std::optional<MergePreview> previewScope;
    std::optional<db::Transaction> run;
    const bool savepoints = !connection.dialect().isSqlServer();
    if (preview)
        previewScope.emplace(connection);
    else if (savepoints)
        run.emplace(connection.db());
    CodeMerge merge(connection, StudentCodeTables::read(connection));
    for (const ConversionPair &pair : pairs) {
        if (progress && !progress(result.converted, result.total)) {
            result.cancelled = true;
            break;
        }
        if (savepoints)
            connection.db().execute(QStringLiteral("SAVEPOINT student"));
        try {
            addMerge(result.record,
                merge.run(StudentCode::fromText(pair.studentCode), StudentCode::fromText(pair.nationalCode)));
        } catch (const Error &e) {
            if (savepoints)
                connection.db().execute(QStringLiteral("ROLLBACK TO student"));
            result.error = studentError(pair, e.message());
            break;
        }
        if (savepoints)
            connection.db().execute(QStringLiteral("RELEASE student"));
        ++result.converted;
    }
    if (run)
        run->commit();
    if (progress && !result.cancelled && result.error.isEmpty())
        progress(result.converted, result.total);
    sortByTable(result.record);
    result.record.error = result.error;
    result.record.outcome = !result.error.isEmpty() ? ChangeRecord::Outcome::Failed
        : preview                                   ? ChangeRecord::Outcome::Previewed
                                                    : ChangeRecord::Outcome::Done;
    return result;
}

} // namespace sabt
