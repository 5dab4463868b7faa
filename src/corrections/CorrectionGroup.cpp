/*
 * Looks up a student's display name as a code is typed and checks it again before a change. Both
 * steps work on one string held by reference, which the tab owns and must keep alive as long as
 * the groups use it.
 */
#include "CorrectionGroup.h"

#include "StudentDisplayName.h"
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
    : OperationGroup(objectName, caption, std::move(connection), parent)
    , m_stdcod(stdcod)
{ }

void CorrectionGroup::lookUpName(const QString &typed, QLabel *label)
{
    // Parsing and lookup can throw, so both come before the label and m_stdcod are set, and these
    // two stay in step.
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

} // namespace sabt
