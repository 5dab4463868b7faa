#include "PhotoSchool.h"

#include "PhotoSamples.h"
#include "tools/PhotoTable.h"

#include <QDir>
#include <QImage>

namespace sabt::test {

void addBareStudent(SchoolFixture &school, std::int64_t code)
{
    auto s = school.connection().prepare(
        QStringLiteral("insert into dbo.Students (StudentCode, FirstName, LastName) values (?, ?, ?)"));
    s->bindAll(code, QStringLiteral("نرگس"), QStringLiteral("پاکزاد"));
    s->exec();
}

void setPhotoRow(SchoolFixture &school, std::int64_t code, const QByteArray &photo)
{
    const QString table = photoTable(school.context().madrese);
    auto exists = school.connection().prepare(
        QStringLiteral("select count(*) from dbo.%1 where StudentCode = ?").arg(table));
    exists->bindAll(code);
    exists->next();
    const bool present = exists->int64(0) > 0;
    exists.reset();
    auto s = school.connection().prepare(present
            ? QStringLiteral("update dbo.%1 set StudentPhoto = ? where StudentCode = ?").arg(table)
            : QStringLiteral("insert into dbo.%1 (StudentPhoto, StudentCode) values (?, ?)").arg(table));
    if (photo.isNull())
        s->bindNull(1);
    else
        s->bindBytes(1, photo);
    s->bindInt64(2, code);
    s->exec();
}

QString photoRows(SchoolFixture &school, const QString &folder)
{
    const QDir dir(folder);
    const QStringList files = folder.isEmpty() ? QStringList() : dir.entryList(QDir::Files, QDir::Name);
    auto q = school.connection().prepare(
        QStringLiteral("select StudentCode, StudentPhoto from dbo.%1 order by StudentCode")
            .arg(photoTable(school.context().madrese)));
    QStringList rows;
    while (q->next()) {
        const QByteArray photo = q->bytes(1);
        QString what;
        if (q->isNull(1))
            what = QStringLiteral("-");
        for (const QString &file : files) {
            if (what.isEmpty() && readFile(dir.filePath(file)) == photo)
                what = QLatin1Char('=') + file;
        }
        if (what.isEmpty() && photo.size() < 16)
            what = QString::fromLatin1(photo);
        if (what.isEmpty()) {
            const QImage image = QImage::fromData(photo);
            what = QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
        }
        rows << QStringLiteral("%1:%2").arg(q->text(0), what);
    }
    return rows.join(QLatin1Char(';'));
}

} // namespace sabt::test
