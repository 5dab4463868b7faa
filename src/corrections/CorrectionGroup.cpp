#include "CorrectionGroup.h"

#include "StudentDisplayName.h"
#include "changelog/LoggedChange.h"
#include "db/Error.h"
#include "widgets/MessageDialogs.h"

#include <QLabel>

namespace sabt {

namespace {

const QString codeChanged = QStringLiteral(
    "كد اوليه تغيير كرده و با مشخصات مطابق نيست لطفا كد صحيح را وارد كرده و كليد ورود را كليك كنيد.");

} // namespace

QString CorrectionGroup::initialNameCaption()
{
    return QStringLiteral("نام و نام خانوادگي دانشآموز مربوطه");
}

CorrectionGroup::CorrectionGroup(const char *objectName, const QString &caption, ConnectionSource connection,
    QString &stdcod, QWidget *parent)
    : QGroupBox(caption, parent)
    , m_connection(std::move(connection))
    , m_stdcod(stdcod)
{
    setObjectName(QLatin1String(objectName));
}

SchoolConnection &CorrectionGroup::connection()
{
    SchoolConnection *open = openDatabase();
    if (!open)
        throw Error(QStringLiteral("هيچ پايگاهي باز نيست."));
    return *open;
}

void CorrectionGroup::lookUpName(const QString &typed, QLabel *label)
{
    const StudentCode code = StudentCode::fromText(typed);
    const QString name = studentDisplayName(connection(), code);
    label->setText(name);
    m_stdcod = name;
}

bool CorrectionGroup::nameMatches(StudentCode code)
{
    if (studentDisplayName(connection(), code) == m_stdcod)
        return true;
    MessageDialogs::showMessage(this, codeChanged);
    return false;
}

ChangeRecord CorrectionGroup::runChange(const QString &operation, const QJsonObject &inputs,
    const std::function<ChangeRecord(ChangeGate &)> &change, const std::function<QString()> &summary)
{
    const LoggedChange done = runLoggedChange(connection(), operation, inputs, false, change);
    QString line;
    if (summary) {
        line = summary();
    } else {
        std::int64_t deleted = 0;
        std::int64_t moved = 0;
        for (const TableChange &table : done.record.tables) {
            deleted += table.deleted;
            moved += table.moved;
        }
        line = QStringLiteral("%1 رديف حذف و %2 رديف منتقل شد.").arg(deleted).arg(moved);
    }
    if (done.logProblem)
        line += QStringLiteral(" گزارش تغييرات نوشته نشد: ") + *done.logProblem;
    emit statusMessage(line);
    return done.record;
}

} // namespace sabt
