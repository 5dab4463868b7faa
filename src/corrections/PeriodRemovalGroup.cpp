/*
 * Removes one period of one year from a student's history. The chosen year and period are kept as
 * text in m_sals and m_dores, and the removal reads these fields, not the widgets, so the widgets
 * must start at the same values as the fields. One button looks up the name for the typed code;
 * the other goes on only if nameMatches() accepts the code, then runs the removal through
 * runChange().
 */
#include "PeriodRemovalGroup.h"

#include "StudentRemoval.h"
#include "widgets/KeyboardUseGui.h"
#include "widgets/MessageDialogs.h"
#include "widgets/NumberSpinWidget.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace sabt {

namespace {

// One radio button of the group: its object name, its UTF-8 caption, and the number that serves
// both as the button's id and, as text, as m_dores.
struct PeriodButton {
    const char *name;
    const char *caption;
    int period;
};

// Day-school periods in the first row, adult periods in the second.
constexpr PeriodButton periodButtons[] = {
    { "rbRBzs", "ضمن سال", 1 },
    { "rbRBt", "تابستان", 2 },
    { "rbRBd", "ديماه", 3 },
    { "rbB1", "دوره اول بزرگسال", 4 },
    { "rbB2", "دوره دوم بزرگسال", 5 },
    { "rbB3", "دوره تابستان بزرگسال", 6 },
};

} // namespace

PeriodRemovalGroup::PeriodRemovalGroup(ConnectionSource connection, QString &stdcod, QWidget *parent)
    : CorrectionGroup("RzGroupBox4", QStringLiteral("حذف دوره اي خاص از سابقه دانش آموز"),
        std::move(connection), stdcod, parent)
    , m_RzSpinEdit1(new NumberSpinWidget(this))
    , m_hazfstuedt2(new QLineEdit(QStringLiteral("000000000"), this))
    , m_Button5(new QPushButton(QStringLiteral("ورود"), this))
    , m_Label33(new QLabel(initialNameCaption(), this))
    , m_Button3(new QPushButton(QStringLiteral("حذف"), this))
{
    auto *yearLabel = new QLabel(QStringLiteral("سال مورد نظر :"), this);
    yearLabel->setObjectName(QStringLiteral("Label36"));
    m_RzSpinEdit1->setObjectName(QStringLiteral("RzSpinEdit1"));
    m_RzSpinEdit1->setRange(0, 200);
    // Must equal the "91" that m_sals starts with: valueChanged is connected only further down, so
    // this call does not reach RzSpinEdit1Change().
    m_RzSpinEdit1->setValue(91);
    auto *dayLabel = new QLabel(QStringLiteral("  روزانه      : "), this);
    dayLabel->setObjectName(QStringLiteral("lbl8"));
    auto *adultLabel = new QLabel(QStringLiteral("بزرگسالان :"), this);
    adultLabel->setObjectName(QStringLiteral("lbl9"));
    auto *prompt = new QLabel(
        QStringLiteral("کد دانش آموزی كه بايد حذف شود را در كادر زیر وارد كنيد و كليد ورود را كليك كنيد:"),
        this);
    prompt->setObjectName(QStringLiteral("Label37"));
    m_hazfstuedt2->setObjectName(QStringLiteral("hazfstuedt2"));
    // Keeps the code running left to right whatever the direction of the window.
    m_hazfstuedt2->setLayoutDirection(Qt::LeftToRight);
    m_Button5->setObjectName(QStringLiteral("Button5"));
    m_Label33->setObjectName(QStringLiteral("Label33"));
    m_Button3->setObjectName(QStringLiteral("Button3"));
    m_Button3->setToolTip(QStringLiteral("در صورت مطابقت مشخصات با كد وارد شده کلید حذف را كليك كنيد."));

    auto *grid = new QGridLayout(this);
    grid->addWidget(yearLabel, 0, 0);
    grid->addWidget(m_RzSpinEdit1, 0, 1);
    grid->addWidget(dayLabel, 1, 0);
    grid->addWidget(adultLabel, 2, 0);
    auto *periods = new QButtonGroup(this);
    QWidget *previous = m_RzSpinEdit1;
    int index = 0;
    for (const PeriodButton &p : periodButtons) {
        auto *button = new QRadioButton(QString::fromUtf8(p.caption), this);
        button->setObjectName(QLatin1String(p.name));
        // Period 1 matches the "1" that m_dores starts with. setChecked() does not emit clicked,
        // so checking another button here would leave m_dores behind.
        button->setChecked(p.period == 1);
        periods->addButton(button, p.period);
        // Three buttons to a row, beside the row labels in column 0: index 4 lands in row 1 + 4 /
        // 3 = 2, column 1 + 4 % 3 = 2.
        grid->addWidget(button, 1 + index / 3, 1 + index % 3);
        setTabOrder(previous, button);
        previous = button;
        ++index;
        // Captured by value, since the slot runs long after the loop has ended.
        const int period = p.period;
        connect(button, &QRadioButton::clicked, this, [this, period] { m_dores = QString::number(period); });
    }
    grid->addWidget(prompt, 3, 0, 1, 4);
    // The code, its look-up, the name found and the button on one row, so that
    // the corrections tab fits the window.
    grid->addWidget(m_hazfstuedt2, 4, 0);
    grid->addWidget(m_Button5, 4, 1);
    grid->addWidget(m_Label33, 4, 2);
    grid->addWidget(m_Button3, 4, 3);
    setTabOrder(previous, m_hazfstuedt2);
    setTabOrder(m_hazfstuedt2, m_Button5);
    setTabOrder(m_Button5, m_Button3);
    // Typing replaces the "000000000" the box starts with.
    makeCodeBox(m_hazfstuedt2, m_Button5);

    connect(m_RzSpinEdit1, &NumberSpinWidget::valueChanged, this, [this] { RzSpinEdit1Change(); });
    connect(m_Button5, &QPushButton::clicked, this, [this] { handle([this] { Button5Click(); }); });
    connect(m_Button3, &QPushButton::clicked, this, [this] { handle([this] { Button3Click(); }); });
}

void PeriodRemovalGroup::RzSpinEdit1Change()
{
    m_sals = QString::number(m_RzSpinEdit1->value());
}

void PeriodRemovalGroup::Button5Click()
{
    lookUpName(m_hazfstuedt2->text(), m_Label33);
}

void PeriodRemovalGroup::Button3Click()
{
    // The code is read from the box again, as it may have been edited since the look-up; when the
    // name does not match, nothing is removed.
    const StudentCode code = StudentCode::fromText(m_hazfstuedt2->text());
    if (!nameMatches(code))
        return;
    // Both fields hold either their starting digits or the output of QString::number(), so toInt()
    // always has a number to read.
    const int year = m_sals.toInt();
    const int period = m_dores.toInt();
    // Supplies the operation name and inputs for runChange(), built from the same three values
    // that removePeriod() gets, so that the two agree.
    const ChangeRecord start = periodRemovalRecord(code, year, period);
    runChange(start.operation, start.inputs,
        [&](ChangeGate &gate) { return removePeriod(connection(), code, year, period, gate); });
    // An exception from runChange() skips this message.
    MessageDialogs::showMessage(this, QStringLiteral("اطلاعات دوره مورد نظر حذف گردید"));
}

} // namespace sabt
