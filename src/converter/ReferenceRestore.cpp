#include "ReferenceRestore.h"

#include "RestoreColumns.h"
#include "SetRestore.h"
#include "changelog/LoggedChange.h"
#include "connect/SchoolConnection.h"
#include "db/Connection.h"
#include "db/Error.h"

#include <QDir>
#include <QFileInfo>

namespace sabt {

namespace {

const Dialect localDialect(Dialect::Kind::Sqlite);

// The lines of an error text as one line of the log.
QString oneLine(const QString &text)
{
    return text.simplified();
}

// A table opened for reading, on its first row when it has one.
struct OpenTable {
    std::unique_ptr<db::Statement> rows;
    bool hasRow = false;
};

// Opens a table for reading, or throws a Persian sentence with the driver's text.
OpenTable openTable(db::Connection &connection, const QString &sql, const QString &missing)
{
    try {
        OpenTable table { connection.prepare(sql) };
        table.hasRow = table.rows->next();
        return table;
    } catch (const std::exception &error) {
        throw Error(missing + QLatin1Char('\n') + errorText(error));
    }
}

class TableRestore {
public:
    TableRestore(SchoolConnection &school, db::Connection &local, const RestorePair &pair, QStringList &log,
        ChangeGate &gate, bool wholeTables)
        : m_school(school)
        , m_local(local)
        , m_pair(pair)
        , m_log(log)
        , m_gate(gate)
        , m_wholeTables(wholeTables)
    { }

    // Returns false when progress asked to stop (nothing of the table kept).
    bool run(RestoredTable &counts, const ReferenceProgress &progress)
    {
        OpenTable source
            = openTable(m_local, QStringLiteral("SELECT * FROM ") + localDialect.quote(m_pair.localTable),
                QStringLiteral(
                    "جدول «%1» در پرونده مرجع نيست؛ نخست آن را از پايگاه داده اي از همين نوع تبديل كنيد.")
                    .arg(m_pair.localTable));
        const Dialect &dialect = m_school.dialect();
        OpenTable destination
            = openTable(m_school.db(), QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(destinationTable()),
                QStringLiteral("جدول «%1» در پايگاه داده باز نشد.").arg(m_pair.destination));
        const std::vector<ColumnPair> pairs
            = matchColumns(*source.rows, *destination.rows, m_pair.localTable);
        destination.rows.reset();
        if (pairs.empty())
            throw Error(QStringLiteral("جدول «%1» هيچ ستوني هم نام با ستون هاي جدول «%2» ندارد.")
                            .arg(m_pair.destination, m_pair.localTable));
        if (m_wholeTables) {
            source.rows.reset();
            db::Transaction transaction(m_school.db());
            if (std::optional<WholeTable> whole
                = restoreWholeTable(m_school.db(), m_pair.localTable, m_pair.destination, pairs)) {
                counts.written = whole->written;
                if (progress && !progress(m_pair.destination, whole->written))
                    return false;
                m_log << whole->log;
                m_gate.commit(transaction, { whole->added });
                return true;
            }
            transaction.rollback();
            source = openTable(
                m_local, QStringLiteral("SELECT * FROM ") + localDialect.quote(m_pair.localTable), QString());
        }

        QStringList names;
        QStringList marks;
        for (const ColumnPair &pair : pairs) {
            names << dialect.quote(pair.name);
            marks << QStringLiteral("?");
        }
        db::Transaction transaction(m_school.db());
        auto insert = m_school.prepare(
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(destinationTable(), names.join(QStringLiteral(", ")), marks.join(QLatin1Char(','))));
        // The rows written, every value as bound: the journal keeps them so
        // that the restore can be taken back.
        TableRows added;
        added.table = m_pair.destination;
        added.kind = TableRows::Kind::Added;
        for (const ColumnPair &pair : pairs)
            added.columns << pair.name;
        added.keyColumns = added.columns;
        std::vector<QVariant> values(pairs.size());
        std::int64_t record = 0;
        for (bool hasRow = source.hasRow; hasRow; hasRow = source.rows->next()) {
            ++record;
            insert->reset();
            for (size_t i = 0; i < pairs.size(); ++i) {
                QString problem;
                const std::optional<QVariant> value
                    = restoredValue(source.rows->value(pairs[i].local), pairs[i], problem);
                if (!value)
                    m_log << nullValueLine(m_pair.localTable, record, pairs[i].localName, problem);
                values[i] = value.value_or(QVariant());
                insert->bindValue(int(i) + 1, values[i]);
            }
            try {
                insert->exec();
                ++counts.written;
                added.rows.push_back(values);
            } catch (const std::exception &error) {
                ++counts.refused;
                m_log << refusedRowLine(m_pair.localTable, record, oneLine(errorText(error)));
                checkTransaction(record, error);
            }
            if (record % referenceBatchRows == 0 && progress && !progress(m_pair.destination, record))
                return false;
        }
        m_gate.commit(transaction, { added });
        return true;
    }

private:
    // The destination by its bare name on SQL Server (the connection's
    // default schema); on SQLite in the school's schema, where a bare name
    // could find the attached reference file's table of that name.
    QString destinationTable() const
    {
        const Dialect &dialect = m_school.dialect();
        const QString name = dialect.quote(m_pair.destination);
        return dialect.isSqlServer() ? name : QStringLiteral("dbo.") + name;
    }

    // SQL Server goes on after a refused row, unless the error was one that
    // rolls the whole transaction back: then the rows before are gone, and
    // the rows after would land outside the transaction.
    void checkTransaction(std::int64_t record, const std::exception &error)
    {
        if (!m_school.dialect().isSqlServer())
            return;
        auto state = m_school.prepare(QStringLiteral("SELECT XACT_STATE() AS state"));
        if (state->next() && state->int64(0) == 1)
            return;
        throw Error(QStringLiteral(
                        "سرور تراكنش بازيابي جدول «%1» را در رديف %2 برگرداند؛ از اين جدول چيزي نوشته نشد.")
                        .arg(m_pair.destination)
                        .arg(record)
            + QLatin1Char('\n') + errorText(error));
    }

    SchoolConnection &m_school;
    db::Connection &m_local;
    const RestorePair &m_pair;
    QStringList &m_log;
    ChangeGate &m_gate;
    bool m_wholeTables;
};

} // namespace

bool RestoreResult::allWritten() const
{
    for (const RestoredTable &table : tables) {
        if (table.refused > 0)
            return false;
    }
    return true;
}

QString RestoreResult::summary() const
{
    std::int64_t written = 0;
    std::int64_t refused = 0;
    for (const RestoredTable &table : tables) {
        written += table.written;
        refused += table.refused;
    }
    return QStringLiteral("%1 جدول بازيابي شد: %2 رديف نوشته شد، %3 رديف پذيرفته نشد.")
        .arg(tables.size())
        .arg(written)
        .arg(refused);
}

RestoreResult restoreReferenceTables(SchoolConnection &school, int kind, db::Connection &local,
    const QString &localPath, const ReferenceProgress &progress, ChangeLog &changeLog)
{
    RestoreResult result;
    QString failure;
    const QJsonObject inputs { { QStringLiteral("file"),
        QDir::toNativeSeparators(QFileInfo(localPath).absoluteFilePath()) } };
    const LoggedChange logged = runLoggedChange(
        school, QStringLiteral("reference-restore"), inputs, false,
        [&](ChangeGate &gate) {
            // A refused row must end only its own statement. An earlier batch
            // on this session (a merge, a course-group transfer) may have
            // left XACT_ABORT on, which would end the table's transaction.
            if (school.dialect().isSqlServer())
                school.db().execute(QStringLiteral("SET XACT_ABORT OFF"));
            ChangeRecord record;
            // On SQLite each table goes in by one statement over the whole
            // table, from the file attached to the school connection.
            std::optional<ReferenceAttachment> attachment;
            if (!school.dialect().isSqlServer())
                attachment.emplace(school.db(), localPath, FileAccess::ReadOnly);
            const bool wholeTables = attachment && attachment->attached();
            for (const RestorePair &pair : restorePairs(kind)) {
                if (progress && !progress(pair.destination, 0)) {
                    result.stopped = true;
                    break;
                }
                RestoredTable counts { pair.localTable, pair.destination };
                gate.setCommitted({ { QStringLiteral("tables"), qint64(result.tables.size() + 1) } });
                try {
                    if (!TableRestore(school, local, pair, result.log, gate, wholeTables)
                             .run(counts, progress)) {
                        result.stopped = true;
                        break;
                    }
                } catch (const std::exception &error) {
                    // The tables before stay restored; the log says so.
                    failure = errorText(error);
                    break;
                }
                result.tables.push_back(counts);
                record.tables.push_back({ pair.destination, 0, 0, counts.written, counts.refused });
            }
            record.error = failure;
            record.committed.insert(QStringLiteral("tables"), qint64(result.tables.size()));
            record.outcome = !failure.isEmpty() ? ChangeRecord::Outcome::Failed
                : result.stopped                ? ChangeRecord::Outcome::Cancelled
                                                : ChangeRecord::Outcome::Done;
            return record;
        },
        changeLog);
    result.logProblem = logged.logProblem;
    if (!failure.isEmpty())
        throw Error(failure);
    return result;
}

} // namespace sabt
