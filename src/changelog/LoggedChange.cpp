/*
 * Wraps a change in a journal entry. runLoggedChange() begins the entry, hands the change a gate
 * to commit through, and finishes the entry with the record that comes back or with a failed one.
 * For a real run the gate writes a part's rows to the journal, commits the database transaction,
 * then marks the part committed, so a stop between any two steps leaves a trace in the journal.
 * Journal errors before the commit stop the change; later ones are only reported.
 */
#include "LoggedChange.h"

#include "connect/SchoolConnection.h"
#include "db/Connection.h"
#include "db/Error.h"

#include <QDateTime>
#include <QDir>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

namespace sabt {

namespace {

std::function<void()> &beforeCommitHook()
{
    // A static inside the function is built on first use; an empty function means that no hook is
    // set.
    static std::function<void()> hook;
    return hook;
}

std::function<void()> &afterCommitHook()
{
    static std::function<void()> hook;
    return hook;
}

// Asks the environment first and, outside Windows, then looks up the account of the process's user
// id. The result is empty when neither gives a name.
QString osUser()
{
    for (const char *name : { "USER", "USERNAME", "LOGNAME" }) {
        const QString user = qEnvironmentVariable(name);
        if (!user.isEmpty())
            return user;
    }
#ifndef Q_OS_WIN
    if (const passwd *account = getpwuid(getuid()))
        return QString::fromLocal8Bit(account->pw_name);
#endif
    return QString();
}

// The gate of one run: each part it commits is the next part of the entry.
class JournalGate : public ChangeGate {
public:
    JournalGate(ChangeJournal &journal, std::int64_t entry)
        : m_journal(journal)
        , m_entry(entry)
    { }

    void commit(db::Transaction &transaction, const std::vector<TableRows> &rows) override
    {
        // A part whose blocks hold no rows is committed without a journal part and uses up no part
        // number.
        const bool keeps
            = std::any_of(rows.begin(), rows.end(), [](const TableRows &r) { return !r.rows.empty(); });
        if (!keeps) {
            transaction.commit();
            return;
        }
        // m_parts moves on only once the commit has succeeded: if part 3 fails, it stays 2 and the
        // next commit is numbered 3 again.
        const std::int64_t part = m_parts + 1;
        m_journal.writePart(m_entry, part, rows, m_committed);
        try {
            // Inside the try, so an error thrown by the hook takes the same path as a failed
            // commit.
            if (beforeCommitHook())
                beforeCommitHook()();
            transaction.commit();
        } catch (...) {
            settleFailedCommit(transaction, part);
            throw;
        }
        m_parts = part;
        try {
            m_journal.partCommitted(m_entry, part);
        } catch (const std::exception &error) {
            // The database has already committed, so the error is kept for problem(). Throwing it
            // would make a change that stands look failed.
            m_problem = errorText(error);
        }
        if (afterCommitHook())
            afterCommitHook()();
    }

    void setCommitted(const QJsonObject &committed) override { m_committed = committed; }

    const std::optional<QString> &problem() const { return m_problem; }

private:
    // A commit that failed is rolled back here, so that the journal can say
    // whether the part stands; when even the rollback fails, nobody knows.
    void settleFailedCommit(db::Transaction &transaction, std::int64_t part)
    {
        // Journal errors are swallowed on both paths below, so that commit() can rethrow the error
        // that made the commit fail.
        try {
            transaction.rollback();
        } catch (...) {
            try {
                m_journal.partUnknown(m_entry);
            } catch (...) {
                // The entry stays pending: the next reading calls it unknown.
            }
            return;
        }
        try {
            m_journal.partRolledBack(m_entry, part);
        } catch (...) {
            // Pending, then unknown: never called done.
        }
    }

    ChangeJournal &m_journal;
    std::int64_t m_entry;
    std::int64_t m_parts = 0;
    QJsonObject m_committed;
    std::optional<QString> m_problem;
};

} // namespace

void setBeforeCommitHook(std::function<void()> hook)
{
    beforeCommitHook() = std::move(hook);
}

void setAfterCommitHook(std::function<void()> hook)
{
    afterCommitHook() = std::move(hook);
}

LoggedChange runLoggedChange(SchoolConnection &connection, const QString &operation,
    const QJsonObject &inputs, bool preview, const std::function<ChangeRecord(ChangeGate &)> &change,
    ChangeLog &log)
{
    ChangeRecord stamp;
    stamp.operation = operation;
    stamp.server = connection.serverName();
    stamp.database = connection.databaseName();
    stamp.inputs = inputs;

    // A preview changes nothing: a log that cannot be written does not stop it.
    std::unique_ptr<ChangeJournal> journal;
    std::int64_t entry = 0;
    std::optional<QString> problem;
    try {
        journal = log.open();
        entry = journal->begin(stamp, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), osUser());
    } catch (const std::exception &error) {
        // Nothing has run yet, so a real run is refused with nothing to undo. Past this point
        // journal can be null only in a preview.
        if (!preview)
            throw Error(QStringLiteral("چيزي تغيير نكرد. ") + errorText(error));
        problem = errorText(error);
    }

    LoggedChange result;
    result.entry = entry;
    // These four fields are written over whatever the change returned, so the finished entry
    // agrees with the one begun.
    const auto finish = [&](ChangeRecord &record) {
        record.operation = stamp.operation;
        record.server = stamp.server;
        record.database = stamp.database;
        record.inputs = stamp.inputs;
        if (!journal)
            return;
        try {
            journal->finish(entry, record);
        } catch (const std::exception &error) {
            problem = errorText(error);
        }
    };

    // A change that tries to commit during a preview gets this error, which then goes through the
    // failure path below.
    struct PreviewGate : ChangeGate {
        void commit(db::Transaction &, const std::vector<TableRows> &) override
        {
            throw Error(QStringLiteral("پيش‌نمايش چيزي را ثبت نمي‌كند."));
        }
    } previewGate;
    std::optional<JournalGate> gate;
    if (journal)
        gate.emplace(*journal, entry);
    // The gate is dereferenced only for a real run, and a real run that got this far has a journal
    // and therefore a gate.
    ChangeGate &used = preview ? static_cast<ChangeGate &>(previewGate) : static_cast<ChangeGate &>(*gate);
    try {
        result.record = change(used);
    } catch (const std::exception &error) {
        ChangeRecord failed;
        failed.outcome = ChangeRecord::Outcome::Failed;
        failed.error = errorLogText(error);
        finish(failed);
        // With a logging problem both messages are joined in a new Error; without one the original
        // exception goes on with its type intact.
        if (problem)
            throw Error(errorText(error) + QLatin1Char('\n') + *problem);
        throw;
    }
    if (preview)
        result.record.outcome = ChangeRecord::Outcome::Previewed;
    finish(result.record);
    // A problem met while opening or finishing the entry takes precedence over one the gate noted;
    // the caller gets just one.
    if (gate && gate->problem() && !problem)
        problem = gate->problem();
    result.logProblem = problem;
    return result;
}

} // namespace sabt
