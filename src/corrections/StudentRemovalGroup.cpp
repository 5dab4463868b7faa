/*
 * Builds the form for a student's complete removal and carries out its two buttons. The enter
 * button looks up the code's name and shows it in a label; the remove button reads the code again,
 * goes on only if the name check passes, turns the check boxes into a RemovalChoice and runs
 * removeStudent through runChange. The school kind comes from the context given by setContext,
 * which has to be current before the remove button is used.
 */
#include "StudentRemovalGroup.h"

#include "StudentRemoval.h"
#include "widgets/KeyboardUseGui.h"
#include "widgets/MessageDialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sabt {

namespace {

const QString removeHint = QStringLiteral("در صورت مطابقت مشخصات با كد وارد شده کلید حذف را كليك كنيد.");

} // namespace

// The connection parameter is moved into the base class, so code after that has to use the
// connection() method, as Button2Click does. The two period boxes are made without a parent and
// get one from the panel's layout below.
StudentRemovalGroup::StudentRemovalGroup(ConnectionSource connection, QString &stdcod, QWidget *parent)
    : CorrectionGroup(
        "RzGroupBox3", QStringLiteral("حذف كامل دانش آموز"), std::move(connection), stdcod, parent)
    , m_hazfstuedt(new QLineEdit(this))
    , m_Button9(new QPushButton(QStringLiteral("ورود"), this))
    , m_Label34(new QLabel(initialNameCaption(), this))
    , m_fpr(new QCheckBox(QStringLiteral("فقط اطلاعات پیش دانشگاهي")))
    , m_fmr(new QCheckBox(QStringLiteral("فقط اطلاعات متوسطه")))
    , m_eachstu(new QCheckBox(QStringLiteral("حذف اطلاعات شخصی دانش آموز"), this))
    , m_Button2(new QPushButton(QStringLiteral("حذف"), this))
{
    auto *prompt = new QLabel(
        QStringLiteral("کد دانش آموزی كه بايد حذف شود را در كادر زیر وارد كنيد و كليد ورود را كليك كنيد:"),
        this);
    prompt->setObjectName(QStringLiteral("Label35"));
    m_hazfstuedt->setObjectName(QStringLiteral("hazfstuedt"));
    m_hazfstuedt->setLayoutDirection(Qt::LeftToRight);
    m_Button9->setObjectName(QStringLiteral("Button9"));
    m_Label34->setObjectName(QStringLiteral("Label34"));
    auto *hazfpanel
        = new QGroupBox(QStringLiteral("در متوسطه دوم مشخص کنید کدام یک از دوره ها باید حذف شود"), this);
    hazfpanel->setObjectName(QStringLiteral("hazfpanel"));
    m_fpr->setObjectName(QStringLiteral("fpr"));
    m_fmr->setObjectName(QStringLiteral("fmr"));
    // Adding the boxes to this layout makes hazfpanel their parent, which then owns and deletes
    // them.
    auto *periods = new QHBoxLayout(hazfpanel);
    periods->addWidget(m_fpr);
    periods->addWidget(m_fmr);
    m_eachstu->setObjectName(QStringLiteral("eachstu"));
    m_Button2->setObjectName(QStringLiteral("Button2"));
    m_Button2->setToolTip(removeHint);

    auto *grid = new QGridLayout(this);
    grid->addWidget(prompt, 0, 0, 1, 3);
    grid->addWidget(m_hazfstuedt, 1, 0);
    grid->addWidget(m_Button9, 1, 1);
    grid->addWidget(m_Label34, 1, 2);
    grid->addWidget(hazfpanel, 2, 0, 1, 2);
    // The personal-data box and the button beside the periods, so that the
    // corrections tab fits the window.
    auto *personal = new QVBoxLayout;
    personal->addWidget(m_eachstu);
    personal->addWidget(m_Button2);
    grid->addLayout(personal, 2, 2);
    // Each call places its second widget after its first, so the calls form one chain from the
    // code box to the remove button. They come after the layouts because the period boxes must
    // already be in the same window as the others.
    setTabOrder(m_hazfstuedt, m_Button9);
    setTabOrder(m_Button9, m_fpr);
    setTabOrder(m_fpr, m_fmr);
    setTabOrder(m_fmr, m_eachstu);
    setTabOrder(m_eachstu, m_Button2);

    makeCodeBox(m_hazfstuedt, m_Button9);

    connect(m_Button9, &QPushButton::clicked, this, [this] { handle([this] { Button9Click(); }); });
    connect(m_Button2, &QPushButton::clicked, this, [this] { handle([this] { Button2Click(); }); });
}

// The name put in the label is what a later removal is checked against.
void StudentRemovalGroup::Button9Click()
{
    lookUpName(m_hazfstuedt->text(), m_Label34);
}

// The code is read from the box anew, not kept from the lookup, so a code changed since then is
// the one that nameMatches tests.
void StudentRemovalGroup::Button2Click()
{
    const StudentCode code = StudentCode::fromText(m_hazfstuedt->text());
    if (!nameMatches(code))
        return;
    RemovalChoice choice;
    choice.secondary = m_fmr->isChecked();
    choice.preUniversity = m_fpr->isChecked();
    choice.personal = m_eachstu->isChecked();
    // Taken once, so that the logged inputs and the removal itself use the same kind.
    const int kind = m_context.madrese;
    // Built ahead of the removal only for its operation and inputs, which runChange needs even if
    // removeStudent throws and returns no record.
    const ChangeRecord start = studentRemovalRecord(kind, code, choice);
    runChange(start.operation, start.inputs,
        [&](ChangeGate &gate) { return removeStudent(connection(), kind, code, choice, gate); });
    // Reached only when runChange returns normally; an exception from it skips the message.
    MessageDialogs::showMessage(this, QStringLiteral("اطلاعات دانش آموز حذف شد"));
}

} // namespace sabt
