#include "support/SchoolFixture.h"

#include "schooldb/Schema.h"
#include "support/SchoolProviders.h"

namespace sabt::test {

namespace {

WorkingContext contextOfKind(int kind)
{
    WorkingContext context;
    context.madrese = kind;
    context.schCode = kind % 2 == 1 ? QStringLiteral("12345") : QStringLiteral("5000");
    context.timeyear = 95;
    context.timedore = 1;
    return context;
}

QString databaseName(const WorkingContext &context)
{
    const int kind = context.madrese;
    const QString prefix = isNiroKind(kind)
        ? QStringLiteral("Niro")
        : (isRahnamaeeKind(kind) ? QStringLiteral("Rahnamaee") : QStringLiteral("Tosifi"));
    return prefix + context.schCode;
}

} // namespace

SchoolFixture::SchoolFixture(int kind, const QString &provider)
    : m_context(contextOfKind(kind))
    , m_database(provider, databaseName(m_context))
{
    const Family family
        = isNiroKind(kind) ? Family::Niro : (isRahnamaeeKind(kind) ? Family::Rahnamaee : Family::Tosifi);
    createSchema(m_database.setup(), family, m_database.dialect());
    m_database.closeSetup();
    m_connection = m_database.open();
}

void SchoolFixture::exec(const QString &sql)
{
    m_connection->db().execute(sql);
}

QString SchoolFixture::value(const QString &sql, const QString &separator)
{
    auto q = m_connection->prepare(sql);
    QStringList rows;
    while (q->next()) {
        QStringList columns;
        for (int i = 0; i < q->columnCount(); ++i)
            columns << (q->isNull(i) ? QStringLiteral("-") : q->text(i));
        rows << columns.join(separator);
    }
    return rows.isEmpty() ? QStringLiteral("<no row>") : rows.join(QLatin1Char(';'));
}

void SchoolFixture::failOnUpdate(const QString &table)
{
    failOn(QStringLiteral("UPDATE"), table);
}

void SchoolFixture::failOnInsert(const QString &table)
{
    failOn(QStringLiteral("INSERT"), table);
}

void SchoolFixture::failOnDelete(const QString &table)
{
    failOn(QStringLiteral("DELETE"), table);
}

void SchoolFixture::failOn(const QString &event, const QString &table)
{
    const QString quoted = m_connection->dialect().quote(table);
    const QString name = QStringLiteral("fail_") + event.toLower();
    if (onServer()) {
        exec(QStringLiteral("CREATE TRIGGER %1 ON dbo.%2 AFTER %3 AS BEGIN THROW 50000, 'boom', 1; END")
                 .arg(name, quoted, event));
    } else {
        exec(QStringLiteral("CREATE TRIGGER dbo.%1 BEFORE %3 ON %2 BEGIN SELECT RAISE(ABORT, 'boom'); END")
                 .arg(name, quoted, event));
    }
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
