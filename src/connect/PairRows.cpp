#include "PairRows.h"

#include "SchoolConnection.h"
#include "db/Statement.h"

#include <QStringList>
#include <algorithm>

namespace sabt {

void insertPairRows(SchoolConnection &connection, const QString &table, const QString &first,
    const QString &second, const std::vector<std::pair<QVariant, QVariant>> &rows)
{
    for (std::size_t from = 0; from < rows.size(); from += pairRowsPerStatement) {
        const std::size_t count = std::min(pairRowsPerStatement, rows.size() - from);
        QStringList values;
        for (std::size_t n = 0; n < count; ++n)
            values << QStringLiteral("(?, ?)");
        // The connection keeps the text prepared: a list of pairs needs at
        // most two texts.
        auto insert = connection.prepare(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES %4")
                                             .arg(table, first, second, values.join(QStringLiteral(", "))));
        for (std::size_t n = 0; n < count; ++n) {
            insert->bindValue(int(2 * n + 1), rows[from + n].first);
            insert->bindValue(int(2 * n + 2), rows[from + n].second);
        }
        insert->exec();
    }
}

} // namespace sabt
