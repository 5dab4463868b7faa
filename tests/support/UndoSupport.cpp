#include "UndoSupport.h"

#include "db/Error.h"
#include "support/SchoolFixture.h"
#include "undo/ChangeUndo.h"

#include <QImage>
#include <QTest>

namespace sabt::test {

void exec(SchoolFixture &school, const QString &sql, const std::vector<QVariant> &values)
{
    auto statement = school.connection().prepare(sql);
    for (size_t i = 0; i < values.size(); ++i)
        statement->bindValue(int(i) + 1, values[i]);
    statement->exec();
}

void writePhoto(const QString &path, Qt::GlobalColor color)
{
    QImage image(160, 190, QImage::Format_RGB32);
    image.fill(color);
    QVERIFY(image.save(path, "JPEG"));
}

QString undoError(SchoolFixture &school, std::int64_t id, ChangeLog &log)
{
    try {
        runUndo(school.connection(), id, false, log);
    } catch (const Error &error) {
        return error.message();
    }
    return QString();
}

} // namespace sabt::test
