#include "CourseGroupsGroup.h"

#include "CourseGroupTransfer.h"
#include "connect/SchoolConnection.h"
#include "db/Error.h"
#include "schooldb/SchoolKind.h"
#include "widgets/BidiText.h"
#include "widgets/CodeComboWidget.h"
#include "widgets/NumberSpinWidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace sabt {

CourseGroupsGroup::CourseGroupsGroup(ConnectionSource connection, QWidget *parent)
    : OperationGroup("RzGroupBox1",
        QStringLiteral(
            "انتقال درس گروه ها از نوبت انتخابي به نوبت جاري (انتخاب شده در بالا ) فقط براي متوسطه دوم"),
        std::move(connection), parent)
    , m_se2(new NumberSpinWidget(this))
    , m_sallbl2(new QLabel(leftToRight(QStringLiteral("-92")), this))
    , m_doreha2(new CodeComboWidget(this))
    , m_Button1(new QPushButton(QStringLiteral("انتقال درس گروه ها"), this))
{
    auto *label29 = new QLabel(QStringLiteral("سال تحصيلي مبدا"), this);
    label29->setObjectName(QStringLiteral("Label29"));
    m_se2->setObjectName(QStringLiteral("se2"));
    m_se2->setRange(0, 200);
    m_se2->setValue(91);
    m_se2->setLayoutDirection(Qt::LeftToRight);
    m_sallbl2->setObjectName(QStringLiteral("sallbl2"));
    m_sallbl2->setLayoutDirection(Qt::LeftToRight);
    auto *label28 = new QLabel(QStringLiteral("دوره :"), this);
    label28->setObjectName(QStringLiteral("Label28"));
    m_doreha2->setObjectName(QStringLiteral("doreha2"));
    m_doreha2->setEditable(true);
    m_doreha2->setInsertPolicy(QComboBox::NoInsert);
    m_doreha2->setCodeList(codes::period());
    m_doreha2->setCurrentIndex(0);
    m_Button1->setObjectName(QStringLiteral("Button1"));
    enableForKind();

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(label29);
    layout->addWidget(m_se2);
    layout->addWidget(m_sallbl2);
    layout->addWidget(label28);
    layout->addWidget(m_doreha2, 1);
    layout->addWidget(m_Button1);

    m_context.timeyear2 = m_se2->value();
    m_context.timedore2 = m_doreha2->code().value_or(0);
    connect(m_se2, &NumberSpinWidget::valueChanged, this, [this] { handle([this] { se2Change(); }); });
    // An entry's text takes effect as it is typed or chosen; a text that is
    // no entry's is refused when the typing ends (or at the click).
    connect(m_doreha2, &QComboBox::currentTextChanged, this, [this] {
        if (m_doreha2->code())
            doreha2Change();
    });
    connect(m_doreha2->lineEdit(), &QLineEdit::editingFinished, this,
        [this] { handle([this] { doreha2Change(); }); });
    connect(m_Button1, &QPushButton::clicked, this, [this] { handle([this] { Button1Click(); }); });
}

// Opening a school database (a companion gives no year) sets the source to
// the year before the current one and the current period; otherwise the
// source stays as the user left it.
void CourseGroupsGroup::setContext(const WorkingContext &context)
{
    const int year2 = m_context.timeyear2;
    const int dore2 = m_context.timedore2;
    m_context = context;
    enableForKind();
    const SchoolConnection *open = openDatabase();
    if (!open || isCompanionDatabase(open->databaseName())) {
        m_context.timeyear2 = year2;
        m_context.timedore2 = dore2;
        return;
    }
    {
        const QSignalBlocker blocker(m_se2);
        m_se2->setValue(context.timeyear2);
    }
    se2Change();
    {
        const QSignalBlocker blocker(m_doreha2);
        m_doreha2->setCode(context.timedore2);
    }
    // The year as the context has it, below the box's range too.
    m_context.timeyear2 = context.timeyear2;
    m_context.timedore2 = context.timedore2;
}

void CourseGroupsGroup::se2Change()
{
    m_context.timeyear2 = m_se2->value();
    m_sallbl2->setText(leftToRight(QLatin1Char('-') + QString::number(m_context.timeyear2 + 1)));
}

// A typed text that is no entry's carries no code: its conversion fails with
// the standard error, and the period stays as it was.
void CourseGroupsGroup::doreha2Change()
{
    m_context.timedore2 = chosenPeriod();
}

int CourseGroupsGroup::chosenPeriod() const
{
    const std::optional<int> code = m_doreha2->code();
    if (!code)
        throw Error(QStringLiteral("دوره مبدا را از فهرست دوره ها انتخاب كنيد."));
    return *code;
}

// The button is for Niro schools only: for another kind it is disabled and
// its tooltip says why.
void CourseGroupsGroup::enableForKind()
{
    const bool niro = isNiroKind(m_context.madrese);
    m_Button1->setEnabled(niro);
    m_Button1->setToolTip(
        niro ? QString() : QStringLiteral("انتقال درس گروه ها فقط براي پايگاه هاي متوسطه دوم (Niro) است."));
}

// A period box showing no entry's text stops the transfer before anything
// runs, with an error saying so.
void CourseGroupsGroup::Button1Click()
{
    m_context.timedore2 = chosenPeriod();
    const CourseGroupPeriods periods = CourseGroupPeriods::of(m_context);
    ChangeRecord record;
    runChange(
        QStringLiteral("course-groups"), periods.inputs(),
        [&](ChangeGate &gate) {
            record = transferCourseGroups(connection(), m_context.madrese, periods, gate);
            return record;
        },
        [&] { return QStringLiteral("%1 درس گروه به نوبت جاري اضافه شد.").arg(courseGroupsAdded(record)); });
}

} // namespace sabt
