// What the national-code benchmark's parts share: the conversion as the
// program runs it, and the reference scripts' statements.
#include "NationalCodesBench.h"

#include "changelog/LoggedChange.h"
#include "connect/SchoolConnection.h"
#include "corrections/CodeMerge.h"

using namespace sabt;

// Runs convertToNationalCodes inside runLoggedChange and builds, as text, the reference SQL that
// does the same merge with set statements. The callback copies the whole result out by reference,
// because the gate takes only its record back.
ConversionResult bench::convertLogged(SchoolConnection &connection, const WorkingContext &context,
    ChangeLog &log, bool preview, std::int64_t *entry)
{
    ConversionResult result;
    const LoggedChange logged = runLoggedChange(
        connection, QStringLiteral("national-codes"), {}, preview,
        [&](ChangeGate &gate) {
            result = convertToNationalCodes(connection, context, gate, {}, preview);
            return result.record;
        },
        log);
    if (entry)
        *entry = logged.entry;
    return result;
}

QString bench::mergeStatements(SchoolConnection &connection, const QString &pairs)
{
    const Dialect &d = connection.dialect();
    QString sql;
    for (const StudentCodeTables::Table &table : StudentCodeTables::read(connection).tables) {
        const QString t = QStringLiteral("dbo.") + d.quote(table.name);
        const QString bare = d.quote(table.name);
        const QString code = d.quote(table.codeColumn);
        QString match;
        for (const QString &key : table.keyColumns)
            match += QStringLiteral(" AND x.%1 = %2.%1").arg(d.quote(key), bare);
        // The delete has to come before the update: a row whose key already exists under the
        // correct code would otherwise collide with it when moved. For a pair (5, 4000000005), a
        // row of 5 goes if 4000000005 has one with equal key columns. Without key columns match is
        // empty, and one row of 4000000005 is enough.
        sql += QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT i FROM %5) AND EXISTS (SELECT 1 FROM %5 p"
                              " INNER JOIN %1 x ON x.%2 = p.c WHERE p.i = %3.%2%4);\n")
                   .arg(t, code, bare, match, pairs);
        sql += QStringLiteral("UPDATE %1 SET %2 = (SELECT c FROM %4 WHERE i = %3.%2) WHERE %2 IN"
                              " (SELECT i FROM %4);\n")
                   .arg(t, code, bare, pairs);
    }
    return sql;
}
