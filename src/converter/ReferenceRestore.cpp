#include "ReferenceRestore.h"

#include "changelog/LoggedChange.h"
#include "connect/SchoolConnection.h"
#include "db/Connection.h"
#include "db/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <cmath>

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

// A destination column that takes the local column at index local.
struct ColumnPair {
    int local;
    QString localName;
    QString name;
    db::ColumnType::Kind kind;
    bool gradeFromBits = false; // the local value is a grade 1 to 6, the column takes its bit
};

// The value as a column of that kind takes it; empty, with why in problem,
// when the column cannot: a text that is no number for a numeric column.
// (SQL Server would end the whole transaction on such a value, SQLite would
// keep the text; both now store null.)
std::optional<QVariant> valueFor(const QVariant &value, db::ColumnType::Kind kind, QString &problem)
{
    if (value.isNull())
        return value;
    if (kind == db::ColumnType::Kind::Integer) {
        switch (value.typeId()) {
        case QMetaType::LongLong:
            return value;
        case QMetaType::Double: {
            const double d = value.toDouble();
            if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.2e18)
                return QVariant::fromValue<qint64>(static_cast<qint64>(d));
            break;
        }
        case QMetaType::QString: {
            bool ok = false;
            const qint64 n = value.toString().trimmed().toLongLong(&ok);
            if (ok)
                return QVariant::fromValue<qint64>(n);
            break;
        }
        default:
            break;
        }
        problem = QStringLiteral("'%1' is not a valid integer value").arg(value.toString());
        return std::nullopt;
    }
    if (kind == db::ColumnType::Kind::Real) {
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double)
            return value;
        if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            const double d = value.toString().trimmed().toDouble(&ok);
            if (ok)
                return QVariant(d);
        }
        problem = QStringLiteral("'%1' is not a valid floating point value").arg(value.toString());
        return std::nullopt;
    }
    return value;
}

class TableRestore {
public:
    TableRestore(SchoolConnection &school, db::Connection &local, const RestorePair &pair, QStringList &log,
        ChangeGate &gate)
        : m_school(school)
        , m_local(local)
        , m_pair(pair)
        , m_log(log)
        , m_gate(gate)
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
        OpenTable destination = openTable(m_school.db(),
            QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(dialect.quote(m_pair.destination)),
            QStringLiteral("جدول «%1» در پايگاه داده باز نشد.").arg(m_pair.destination));
        const std::vector<ColumnPair> pairs = match(*source.rows, *destination.rows);
        destination.rows.reset();
        if (pairs.empty())
            throw Error(QStringLiteral("جدول «%1» هيچ ستوني هم نام با ستون هاي جدول «%2» ندارد.")
                            .arg(m_pair.destination, m_pair.localTable));

        QStringList names;
        QStringList marks;
        for (const ColumnPair &pair : pairs) {
            names << dialect.quote(pair.name);
            marks << QStringLiteral("?");
        }
        db::Transaction transaction(m_school.db());
        auto insert
            = m_school.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(dialect.quote(m_pair.destination), names.join(QStringLiteral(", ")),
                                       marks.join(QLatin1Char(','))));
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
                const QVariant local = source.rows->value(pairs[i].local);
                const std::optional<QVariant> value
                    = valueFor(pairs[i].gradeFromBits ? gradeAsBit(local) : local, pairs[i].kind, problem);
                if (!value) {
                    m_log << QStringLiteral("Error copying table \"%1\". Record #%2, field '%3' was copied "
                                            "with Null value due to error: %4")
                                 .arg(m_pair.localTable)
                                 .arg(record)
                                 .arg(pairs[i].localName, problem);
                }
                values[i] = value.value_or(QVariant());
                insert->bindValue(int(i) + 1, values[i]);
            }
            try {
                insert->exec();
                ++counts.written;
                added.rows.push_back(values);
            } catch (const std::exception &error) {
                ++counts.refused;
                m_log << QStringLiteral(
                    "Error copying table \"%1\". Record #%2 was not imported due to error: %3")
                             .arg(m_pair.localTable)
                             .arg(record)
                             .arg(oneLine(errorText(error)));
                checkTransaction(record, error);
            }
            if (record % referenceBatchRows == 0 && progress && !progress(m_pair.destination, record))
                return false;
        }
        m_gate.commit(transaction, { added });
        return true;
    }

private:
    // Every local column goes into the destination column of its name; one
    // the destination lacks goes into the column the copy renamed it from
    // (see renamedColumns()), when no local column of that name takes it.
    std::vector<ColumnPair> match(db::Statement &source, db::Statement &destination)
    {
        std::vector<int> target(source.columnCount(), -1);
        QSet<int> taken;
        for (int i = 0; i < source.columnCount(); ++i) {
            target[i] = destination.columnIndex(source.columnName(i));
            if (target[i] >= 0)
                taken.insert(target[i]);
        }
        std::vector<ColumnPair> pairs;
        for (int i = 0; i < source.columnCount(); ++i) {
            const QString localName = source.columnName(i);
            int j = target[i];
            bool gradeFromBits = false;
            for (const RenamedColumn &renamed : renamedColumns(m_pair.localTable)) {
                if (j >= 0 || renamed.local.compare(localName, Qt::CaseInsensitive) != 0)
                    continue;
                for (const QString &sourceName : renamed.sources) {
                    const int k = destination.columnIndex(sourceName);
                    if (k >= 0 && !taken.contains(k)) {
                        j = k;
                        gradeFromBits = renamed.gradeFromBits;
                        taken.insert(k);
                        break;
                    }
                }
            }
            if (j >= 0)
                pairs.push_back({ i, localName, destination.columnName(j), destination.columnType(j).kind,
                    gradeFromBits });
        }
        return pairs;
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
            for (const RestorePair &pair : restorePairs(kind)) {
                if (progress && !progress(pair.destination, 0)) {
                    result.stopped = true;
                    break;
                }
                RestoredTable counts { pair.localTable, pair.destination };
                gate.setCommitted({ { QStringLiteral("tables"), qint64(result.tables.size() + 1) } });
                try {
                    if (!TableRestore(school, local, pair, result.log, gate).run(counts, progress)) {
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
