#include "SchoolFixture.h"

#include "db/SqliteConnection.h"
#include "schooldb/Schema.h"
#include "support/SchoolProviders.h"

namespace sabt::test {

SchoolFixture::SchoolFixture(int kind, const QString &provider)
{
    const Family family
        = isNiroKind(kind) ? Family::Niro : (isRahnamaeeKind(kind) ? Family::Rahnamaee : Family::Tosifi);
    const QString prefix = isNiroKind(kind)
        ? QStringLiteral("Niro")
        : (isRahnamaeeKind(kind) ? QStringLiteral("Rahnamaee") : QStringLiteral("Tosifi"));
    m_context.madrese = kind;
    m_context.schCode = kind % 2 == 1 ? QStringLiteral("12345") : QStringLiteral("5000");
    m_context.timeyear = 95;
    m_context.timedore = 1;
    const QString path = m_dir.filePath(prefix + m_context.schCode + QStringLiteral(".sqlite"));
    {
        db::SqliteConnection file(path, true);
        createSchema(file, family, Dialect(Dialect::Kind::Sqlite));
    }
    m_connection = openSchoolFile(provider, path);
}

void SchoolFixture::exec(const QString &sql)
{
    m_connection->db().execute(sql);
}

QString SchoolFixture::value(const QString &sql)
{
    auto q = m_connection->prepare(sql);
    return q->next() ? q->text(0) : QStringLiteral("<no row>");
}

void SchoolFixture::addStudent(std::int64_t code)
{
    const bool niroKind = isNiroKind(m_context.madrese);
    auto s = m_connection->prepare(
        QStringLiteral(
            "insert into dbo.Students (StudentCode, FirstName, LastName, FatherName, NationalCode, IDno,"
            " IssuePlace, BirthPlace, BirthDate, Nationality, Religion, Sex, StudentType, StudentState,"
            " SchoolCode, FamilyState, EntranceTimeYear, HashCode")
        + (niroKind
                ? QStringLiteral(
                    ", Address, Telephone, SeriID, RadifID, SerialID, NiroStudentCode) values (?,"
                    " 'علی', 'کریمی', 'حسین', '0012345678', '123', 'تهران', 'يزد', 800515, 0, 1, 1,"
                    " 1, 1, ?, 3, 90, 7, 'خیابان ولیعصر', '02144556677', 12, '12', '345678', 555)")
                : QStringLiteral(") values (?, 'علی', 'کریمی', 'حسین', '0012345678', '123', 'تهران', 'يزد',"
                                 " 800515, 0, 1, 1, 1, 1, ?, 3, 90, 7)")));
    s->bindAll(code, m_context.schCode);
    s->exec();
    if (!niroKind) {
        auto i = m_connection->prepare(QStringLiteral(
            "insert into dbo.StudentInfos (StudentCode, Address, HomeTelephone, SeriID, RadifID, SerialID)"
            " values (?, 'کوچه یاس', '03512345678', 2, '34', '901234')"));
        i->bindAll(code);
        i->exec();
    }
}

} // namespace sabt::test
