#include "ArgumentReader.h"
#include "Console.h"
#include "DatabaseArguments.h"
#include "SchoolDatabase.h"
#include "connect/ContextDetection.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace sabt::cli {

// sabt info DB [--json]
int infoCommand(const QStringList &args)
{
    const DatabaseArguments database = requireDatabaseArguments(args);
    ArgumentReader reader(database.remaining);
    const bool json = reader.flag(QStringLiteral("--json"));
    reader.finish();

    auto connection = openSchoolDatabase(*database.settings, FileAccess::ReadOnly);
    WorkingContext context;
    const DetectedSchool school = detectContext(*connection, context);

    if (json) {
        QJsonObject object {
            { QStringLiteral("kind"), context.madrese },
            { QStringLiteral("schoolCode"), context.schCode },
            { QStringLiteral("schoolName"), school.schoolName },
            { QStringLiteral("year"), school.companion ? QJsonValue() : QJsonValue(context.timeyear) },
            { QStringLiteral("period"), school.companion ? QJsonValue() : QJsonValue(context.timedore) },
            { QStringLiteral("companion"), school.companion },
        };
        printOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
        return 0;
    }
    const QString none = QStringLiteral("-");
    printOut(QStringLiteral("kind: %1").arg(context.madrese));
    printOut(QStringLiteral("school code: %1").arg(context.schCode));
    printOut(QStringLiteral("school name: %1").arg(school.schoolName));
    printOut(QStringLiteral("year: %1").arg(school.companion ? none : QString::number(context.timeyear)));
    printOut(QStringLiteral("period: %1").arg(school.companion ? none : QString::number(context.timedore)));
    printOut(
        QStringLiteral("companion: %1").arg(school.companion ? QStringLiteral("yes") : QStringLiteral("no")));
    return 0;
}

} // namespace sabt::cli
