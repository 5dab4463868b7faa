#include "NationalCodeConversion.h"

#include "CodeMerge.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"

#include <QElapsedTimer>
#include <algorithm>
#include <optional>
#include <unordered_set>

namespace sabt {

namespace {

// How long a batch of merges runs before it is committed.
constexpr qint64 defaultBatchMilliseconds = 1000;
qint64 batchMilliseconds = defaultBatchMilliseconds;

// At most this many students are merged by one set of statements (on SQL
// Server, one batch). The first set is of one student, each next one
// setGrowth times the one before: the first progress comes at once, a
// cancel soon after it stops the run early, and a long list still goes in
// few sets (each set costs the server a fixed time of its own).
constexpr size_t largestSet = 1000;
constexpr size_t setGrowth = 8;

QString nameOf(const db::Statement &q)
{
    if (q.isNull(QStringLiteral("FirstName")) || q.isNull(QStringLiteral("LastName")))
        return QString();
    return q.text(QStringLiteral("FirstName")) + QStringLiteral("  ") + q.text(QStringLiteral("LastName"));
}

// The tables in ascending name order, as one merge lists them.
void sortByTable(ChangeRecord &record)
{
    std::stable_sort(
        record.tables.begin(), record.tables.end(), [](const TableChange &a, const TableChange &b) {
            return a.table.compare(b.table, Qt::CaseInsensitive) < 0;
        });
}

bool changedRows(const ChangeRecord &merge)
{
    return !merge.tables.empty();
}

QString studentError(const ConversionPair &pair, const QString &message)
{
    return QStringLiteral("دانش آموز با كد %1 (%2): %3").arg(pair.studentCode, pair.name, message);
}

// The students from first on (at most size) that one set of statements
// merges as one merge after another would: in list order, up to the first
// whose codes are no codes or are a code of a student before it in the set.
// Empty when the first student's own codes are no codes: its merge alone
// names the error.
std::vector<CodePair> setFrom(const std::vector<ConversionPair> &pairs, size_t first, size_t size)
{
    std::vector<CodePair> set;
    std::unordered_set<std::int64_t> codes;
    for (size_t i = first; i < pairs.size() && set.size() < size; ++i) {
        const auto incorrect = StudentCode::parse(pairs[i].studentCode);
        const auto correct = StudentCode::parse(pairs[i].nationalCode);
        if (!incorrect || !correct || *incorrect == *correct || codes.count(incorrect->value())
            || codes.count(correct->value()))
            break;
        codes.insert(incorrect->value());
        codes.insert(correct->value());
        set.push_back({ *incorrect, *correct });
    }
    return set;
}

} // namespace

void setConversionBatchMilliseconds(qint64 milliseconds)
{
    batchMilliseconds = milliseconds < 0 ? defaultBatchMilliseconds : milliseconds;
}

std::vector<ConversionPair> listConversions(SchoolConnection &connection, const WorkingContext &context)
{
    // The comparison of the code with the national code is made here, as
    // numbers: on the server a national code that is no number would make the
    // whole query fail, and such a student must stop the run by name instead.
    // The query leaves out only national codes that are the code's own
    // digits as text, which are equal as numbers too.
    auto q = connection.prepare(
        QStringLiteral("SELECT s.StudentCode, s.NationalCode, s.FirstName, s.LastName FROM dbo.Histories h"
                       " INNER JOIN dbo.Students s ON (h.StudentCode = s.StudentCode)"
                       " WHERE h.Timeyear = ? AND h.TimeDore = ? AND s.NationalCode IS NOT NULL"
                       " AND s.NationalCode <> %1")
            .arg(connection.dialect().toText(QStringLiteral("s.StudentCode"), 20)));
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
    ChangeGate &gate, const std::function<bool(int done, int total)> &progress, bool preview)
{
    const std::vector<ConversionPair> pairs = listConversions(connection, context);
    ConversionResult result;
    result.total = static_cast<int>(pairs.size());
    result.record.operation = QStringLiteral("national-codes");
    result.record.inputs.insert(QStringLiteral("year"), context.timeyear);
    result.record.inputs.insert(QStringLiteral("period"), context.timedore);
    if (pairs.empty())
        return result;

    CodeMerge merge(connection, StudentCodeTables::read(connection));
    const auto mergeOne = [&](const ConversionPair &pair) {
        return merge.run(StudentCode::fromText(pair.studentCode), StudentCode::fromText(pair.nationalCode));
    };
    std::optional<db::Transaction> transaction;
    ChangeRecord batch;
    int batchConverted = 0;
    size_t batchStart = 0;
    QElapsedTimer batchTime;
    // A batch's merges go into the journal, then the database commits them.
    const auto commitBatch = [&] {
        if (!transaction)
            return;
        if (!preview) {
            gate.setCommitted({ { QStringLiteral("converted"), result.converted + batchConverted } });
            gate.commit(*transaction, batch.before);
            batch.before.clear();
        }
        transaction.reset();
        addRecord(result.record, std::move(batch));
        batch = ChangeRecord();
        result.converted += batchConverted;
        batchConverted = 0;
    };
    // A batch the journal or the database refuses stops the run; the
    // batches before stay committed.
    const auto tryCommit = [&] {
        try {
            commitBatch();
            return true;
        } catch (const Error &e) {
            result.error = e.message();
            transaction.reset();
            batch = ChangeRecord();
            batchConverted = 0;
            return false;
        }
    };
    // A failed merge ends the server's transaction with it: the batch is
    // rolled back, and its students before the failing one are merged again.
    const auto redoBefore = [&](size_t failed) {
        transaction->rollback();
        transaction.reset();
        batch = ChangeRecord();
        batchConverted = 0;
        if (preview || failed == batchStart)
            return;
        transaction.emplace(connection.db());
        for (size_t i = batchStart; i < failed; ++i) {
            ChangeRecord one = mergeOne(pairs[i]);
            batchConverted += changedRows(one) ? 1 : 0;
            addRecord(batch, std::move(one));
        }
        commitBatch();
    };

    // A set that fails is rolled back with its batch, and the batch's
    // students are merged again one at a time, so that the one that fails is
    // named and those before it are committed.
    bool oneByOne = false;
    size_t nextSet = 1;
    for (size_t i = 0; i < pairs.size();) {
        if (progress && !progress(int(i), result.total)) {
            result.cancelled = true;
            break;
        }
        if (!transaction) {
            transaction.emplace(connection.db());
            batchStart = i;
            batchTime.start();
        }
        const std::vector<CodePair> set = oneByOne ? std::vector<CodePair>() : setFrom(pairs, i, nextSet);
        nextSet = std::min(setGrowth * nextSet, largestSet);
        try {
            if (set.empty()) {
                ChangeRecord one = mergeOne(pairs[i]);
                batchConverted += changedRows(one) ? 1 : 0;
                addRecord(batch, std::move(one));
            } else {
                int merged = 0;
                addRecord(batch, merge.run(set, &merged));
                batchConverted += merged;
            }
        } catch (const Error &e) {
            if (set.size() > 1) {
                transaction->rollback();
                transaction.reset();
                batch = ChangeRecord();
                batchConverted = 0;
                oneByOne = true;
                i = batchStart;
                continue;
            }
            result.error = studentError(pairs[i], e.message());
            try {
                redoBefore(i);
            } catch (const Error &again) {
                result.error += QLatin1Char('\n') + again.message();
            }
            break;
        }
        i += std::max<size_t>(set.size(), 1);
        if (!preview && batchTime.elapsed() >= batchMilliseconds && !tryCommit())
            break;
    }
    if (transaction && (preview || result.error.isEmpty())) {
        if (preview) {
            addRecord(result.record, std::move(batch));
            result.converted += batchConverted;
            transaction.reset();
        } else {
            tryCommit();
        }
    }
    if (progress && !result.cancelled && result.error.isEmpty())
        progress(int(pairs.size()), result.total);
    sortByTable(result.record);
    result.record.error = result.error;
    result.record.committed.insert(QStringLiteral("converted"), preview ? 0 : result.converted);
    result.record.outcome = !result.error.isEmpty() ? ChangeRecord::Outcome::Failed
        : result.cancelled                          ? ChangeRecord::Outcome::Cancelled
        : preview                                   ? ChangeRecord::Outcome::Previewed
                                                    : ChangeRecord::Outcome::Done;
    return result;
}

} // namespace sabt
