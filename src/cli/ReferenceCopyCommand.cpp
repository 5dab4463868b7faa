#include "Console.h"
#include "ReferenceCommandRun.h"
#include "UsageError.h"
#include "converter/LocalReferenceFile.h"
#include "db/Error.h"
#include "schooldb/SchoolKind.h"

#include <QJsonArray>
#include <QJsonObject>

namespace sabt::cli {

namespace {

// The boxes LIST names, in the steps' order; without LIST every box that
// has a step for the database.
QList<ReferenceBox> chosenBoxes(const std::optional<QString> &list, int kind, bool companion)
{
    QList<ReferenceBox> boxes;
    if (!list) {
        for (ReferenceBox box : allReferenceBoxes()) {
            if (boxApplies(box, kind, companion))
                boxes << box;
        }
        return boxes;
    }
    QList<ReferenceBox> named;
    for (const QString &name : list->split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const std::optional<ReferenceBox> box = referenceBoxFromName(name);
        if (!box)
            throw UsageError(
                QStringLiteral("unknown table '%1' in --tables: expected times, schools, regions, "
                               "ostans, majorcourses, courses or meli")
                    .arg(name.trimmed()));
        named << *box;
    }
    if (named.isEmpty())
        throw UsageError(QStringLiteral("--tables names no table"));
    for (ReferenceBox box : allReferenceBoxes()) {
        if (!named.contains(box))
            continue;
        if (!boxApplies(box, kind, companion)) {
            throw Error(box == ReferenceBox::Meli
                    ? QStringLiteral(
                        "جدول كد ملي (meli) تنها از پايگاه داده همراه (kelvaro...) خوانده مي شود؛ "
                        "چيزي تبديل نشد.")
                    : QStringLiteral("جدول %1 براي اين نوع مدرسه خوانده نمي شود؛ چيزي تبديل نشد.")
                          .arg(referenceBoxName(box)));
        }
        boxes << box;
    }
    return boxes;
}

} // namespace

// sabt reference copy DB [--tables LIST] [--file F] [--json]
int referenceCopyCommand(const QStringList &args)
{
    const DatabaseArguments database = requireDatabaseArguments(args);
    ArgumentReader reader(database.remaining);
    const std::optional<QString> tables = reader.option(QStringLiteral("--tables"));
    const ReferenceCommandRun run = startReferenceCommand(database, reader, FileAccess::ReadOnly);
    const QList<ReferenceBox> boxes
        = chosenBoxes(tables, run.context.madrese, isCompanionDatabase(run.connection->databaseName()));

    auto local = LocalReferenceFile::open(run.file);
    const CopyResult result
        = copyReferenceTables(*run.connection, run.context.madrese, boxes, *local, run.progress);

    if (run.json) {
        QJsonArray array;
        for (const CopiedTable &table : result.tables)
            array.append(QJsonObject {
                { QStringLiteral("table"), table.table }, { QStringLiteral("rows"), qint64(table.rows) } });
        run.printJson(array);
        return 0;
    }
    printOut(QStringLiteral("file: %1").arg(run.shownFile()));
    for (const CopiedTable &table : result.tables)
        printOut(QStringLiteral("%1: %2").arg(table.table).arg(table.rows));
    return 0;
}

} // namespace sabt::cli
