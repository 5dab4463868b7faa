/*
 * Gives a group box its access to the open database and its way to run a change. The connection
 * source is asked again at each use, so no connection is kept between runs. An error from the
 * change leaves runChange() before any status message is emitted.
 */
#include "OperationGroup.h"

#include "LoggedChange.h"
#include "db/Error.h"

namespace sabt {

OperationGroup::OperationGroup(
    const char *objectName, const QString &caption, ConnectionSource connection, QWidget *parent)
    : QGroupBox(caption, parent)
    , m_connection(std::move(connection))
{
    setObjectName(QLatin1String(objectName));
}

SchoolConnection &OperationGroup::connection()
{
    SchoolConnection *open = openDatabase();
    if (!open)
        throw Error(QStringLiteral("هيچ پايگاهي باز نيست."));
    return *open;
}

ChangeRecord OperationGroup::runChange(const QString &operation, const QJsonObject &inputs,
    const std::function<ChangeRecord(ChangeGate &)> &change, const std::function<QString()> &summary)
{
    const LoggedChange done = runLoggedChange(connection(), operation, inputs, false, change);
    QString line;
    if (summary) {
        line = summary();
    } else {
        // Summed over the tables: 3 deleted and 2 moved in one, 1 deleted and 4 moved in another,
        // read as 4 and 6.
        std::int64_t deleted = 0;
        std::int64_t moved = 0;
        for (const TableChange &table : done.record.tables) {
            deleted += table.deleted;
            moved += table.moved;
        }
        line = QStringLiteral("%1 رديف حذف و %2 رديف منتقل شد.").arg(deleted).arg(moved);
    }
    // The change stands even when its log could not be finished, so the problem is added to the
    // result line.
    if (done.logProblem)
        line += QStringLiteral(" گزارش تغييرات نوشته نشد: ") + *done.logProblem;
    emit statusMessage(line);
    return done.record;
}

} // namespace sabt
