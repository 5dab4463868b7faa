/*
 * Carries out removal steps, each of which reads a table's matching rows in full, deletes them by
 * the same condition and adds both rows and count to the record. One path sends a select and a
 * delete per step; the other joins all steps into a single text and reads the result sets back in
 * the order the text was built. No transaction is opened or committed here: the caller has to hold
 * one around the call, and roll it back when an error is thrown, as earlier steps have already
 * deleted their rows.
 */
#include "RemovalSteps.h"

#include "changelog/RowsBefore.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"

#include <algorithm>

namespace sabt::removal {

namespace {

// Keeps what the steps removed in the record: a table that two steps remove
// from keeps one entry.
void addToRecord(ChangeRecord &record, TableRows rows, std::int64_t deleted)
{
    // Must come before addRows(), which is given the rows by move, table name included.
    addCounts(record.tables, { rows.table, deleted, 0, 0 });
    addRows(record.before, std::move(rows));
}

// The batch of runServerBatch(): the count of @keys comes back first, then
// each step's rows; the row counts of the deletes come between them.
class ServerBatch {
public:
    // declarations: "@code bigint = ?, ..." with values bound in order.
    ServerBatch(QString declarations, std::vector<std::int64_t> values)
        : m_declarations(std::move(declarations))
        , m_values(std::move(values))
    { }

    // Builds the text, binds the declared values and reads the answers. The keyed steps are sent
    // only together with a keysQuery; without one they are ignored.
    void run(SchoolConnection &connection, const QString &keysQuery, const std::vector<Step> &keyed,
        const std::vector<Step> &steps, ChangeRecord &record)
    {
        if (keysQuery.isEmpty() && steps.empty())
            return;
        // With XACT_ABORT on, a run-time error ends the batch and rolls the transaction back,
        // where SQL Server might otherwise go on with the next statement.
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
        // The declarations hold the batch's parameters, numbered from 1; the values inside the
        // steps are not bound here.
        for (std::size_t i = 0; i < m_values.size(); ++i)
            batch->bindInt64(int(i) + 1, m_values[i]);
        if (!keysQuery.isEmpty()) {
            // With no key the server skips the keyed block and sends none of its result sets, so
            // they must not be waited for. With 2 keyed and 3 other steps, the batch returns 1 + 3
            // = 4 sets with columns when the count is 0, and 6 otherwise.
            TableRows count;
            nextResultSet(*batch, count);
            if (count.rows.at(0).at(0).toLongLong() > 0)
                readSteps(*batch, keyed, record);
        }
        readSteps(*batch, steps, record);
        // Reads to the end of the batch: the last delete comes after the last select, and an error
        // in it may show only when its result is reached.
        while (batch->nextResult()) {
            while (batch->next()) { }
        }
    }

private:
    static void appendSteps(QStringList &text, const std::vector<Step> &steps)
    {
        // HOLDLOCK also keeps other sessions from inserting new rows that meet the condition,
        // which lets readSteps() take the number of rows read as the number deleted.
        for (const Step &step : steps) {
            text << QStringLiteral("SELECT * FROM ") + step.target
                    + QStringLiteral(" WITH (UPDLOCK, HOLDLOCK) WHERE ") + step.condition + QLatin1Char(';')
                 << QStringLiteral("DELETE FROM ") + step.target + QStringLiteral(" WHERE ") + step.condition
                    + QLatin1Char(';');
        }
    }

    void readSteps(db::Statement &batch, const std::vector<Step> &steps, ChangeRecord &record)
    {
        // Result sets are matched to steps by position alone, so the order here must be that of
        // appendSteps().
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
        // A delete's row count has no columns and is passed over, while a select that finds no
        // rows still has columns and counts as its step's set.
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
    // The first result is read without nextResult(), the later ones after it. It is not set back,
    // so an object serves one run().
    bool m_started = false;
};

} // namespace

void runOneByOne(SchoolConnection &connection, const std::vector<Step> &steps, ChangeRecord &record)
{
    for (const Step &step : steps) {
        // The inner block ends the select before the delete on the same table is prepared.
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
        // With 3 rows read and 2 deleted, the error is thrown before this step reaches the record.
        const std::int64_t deleted = remove->exec();
        // The select and the delete run in one transaction, which no other
        // connection can write between; a difference is a fault.
        if (deleted != std::int64_t(rows.rows.size()))
            throw Error(QStringLiteral(
                "رديف‌هاي جدول %1 در ميان حذف تغيير كرد؛ چيزي حذف "
                "نشد.")
                            .arg(step.table));
        addToRecord(record, std::move(rows), deleted);
    }
}

void runServerBatch(SchoolConnection &connection, const QString &declarations,
    const std::vector<std::int64_t> &values, const QString &keysQuery, const std::vector<Step> &keyed,
    const std::vector<Step> &steps, ChangeRecord &record)
{
    ServerBatch(declarations, values).run(connection, keysQuery, keyed, steps, record);
}

} // namespace sabt::removal
