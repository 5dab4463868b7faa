/*
 * Builds the form that merges one student code into another, and runs the merge. Each change of
 * the first box looks up its student's name, which the base class keeps. The button compares that
 * name with a fresh lookup, then calls mergeStudentCodes() through runChange(), which supplies the
 * gate the merge commits through. The kept name may come from another group's later lookup, and
 * the merge then goes on only if the names agree.
 */
#include "CodeCorrectionGroup.h"

#include "CodeMerge.h"
#include "widgets/KeyboardUseGui.h"
#include "widgets/MessageDialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace sabt {

CodeCorrectionGroup::CodeCorrectionGroup(ConnectionSource connection, QString &stdcod, QWidget *parent)
    : CorrectionGroup(
        "RzGroupBox2", QStringLiteral("اصلاح كد دانش آموزي"), std::move(connection), stdcod, parent)
    , m_incorrectedt(new QLineEdit(this))
    , m_correctedt(new QLineEdit(this))
    , m_Label11(new QLabel(initialNameCaption(), this))
    , m_Button10(new QPushButton(QStringLiteral("اصلاح"), this))
{
    auto *hint
        = new QLabel(QStringLiteral("جهت اصلاح موارد دو کد بودن دانش آموز و یا تغییر کد دانش آموز از این "
                                    "قسمت استفاده نمایید."),
            this);
    hint->setObjectName(QStringLiteral("Label31"));
    hint->setWordWrap(true);
    auto *incorrectLabel = new QLabel(QStringLiteral("کد ناصحیح"), this);
    incorrectLabel->setObjectName(QStringLiteral("Label26"));
    auto *correctLabel = new QLabel(QStringLiteral("کد صحیح"), this);
    correctLabel->setObjectName(QStringLiteral("Label30"));
    m_incorrectedt->setObjectName(QStringLiteral("incorrectedt"));
    m_correctedt->setObjectName(QStringLiteral("correctedt"));
    m_Label11->setObjectName(QStringLiteral("Label11"));
    m_Button10->setObjectName(QStringLiteral("Button10"));
    for (QLineEdit *box : { m_incorrectedt, m_correctedt })
        box->setLayoutDirection(Qt::LeftToRight);

    auto *grid = new QGridLayout(this);
    grid->addWidget(hint, 0, 0, 1, 4);
    grid->addWidget(incorrectLabel, 1, 0);
    grid->addWidget(m_incorrectedt, 1, 1);
    grid->addWidget(m_Label11, 1, 2, 1, 2);
    grid->addWidget(correctLabel, 2, 0);
    grid->addWidget(m_correctedt, 2, 1);
    grid->addWidget(m_Button10, 2, 3);
    setTabOrder(m_incorrectedt, m_correctedt);
    setTabOrder(m_correctedt, m_Button10);
    // Enter in the first code goes on to the second; in the second it merges.
    makeCodeBox(m_incorrectedt);
    makeCodeBox(m_correctedt, m_Button10);
    connect(m_incorrectedt, &QLineEdit::returnPressed, m_correctedt, [this] { m_correctedt->setFocus(); });

    // The lookup and the merge can both throw sabt::Error, so each slot runs inside handle() and
    // not bare in the signal.
    connect(
        m_incorrectedt, &QLineEdit::textChanged, this, [this] { handle([this] { incorrectedtChange(); }); });
    connect(m_Button10, &QPushButton::clicked, this, [this] { handle([this] { Button10Click(); }); });
}

void CodeCorrectionGroup::incorrectedtChange()
{
    lookUpName(m_incorrectedt->text(), m_Label11);
}

void CodeCorrectionGroup::Button10Click()
{
    // Tested before the codes are parsed, so that a blank box gets this request and not the
    // parser's error.
    if (m_incorrectedt->text().trimmed().isEmpty() || m_correctedt->text().trimmed().isEmpty()) {
        MessageDialogs::showMessage(this, QStringLiteral("لطفا كد ناصحيح و كد صحيح را وارد كنيد."));
        return;
    }
    const StudentCode incorrect = StudentCode::fromText(m_incorrectedt->text());
    // Only the incorrect code is checked by name. nameMatches() has already told the user why, so
    // nothing more is shown here.
    if (!nameMatches(incorrect))
        return;
    const StudentCode correct = StudentCode::fromText(m_correctedt->text());
    const QJsonObject inputs { { QStringLiteral("incorrect"), incorrect.text() },
        { QStringLiteral("correct"), correct.text() } };
    // The lambda holds the two codes by reference, so it must run before this method returns. The
    // tables are read from the catalog at each merge, not kept from an earlier one.
    runChange(QStringLiteral("merge"), inputs, [&](ChangeGate &gate) {
        SchoolConnection &school = connection();
        return mergeStudentCodes(school, StudentCodeTables::read(school), incorrect, correct, gate);
    });
    // Reached only when runChange() returns normally; an exception from it skips this message.
    MessageDialogs::showMessage(this, QStringLiteral("كد اصلاح شد"));
}

} // namespace sabt
