#include "RegistrationTab.h"

#include "Enrolment.h"
#include "RegistrationChange.h"
#include "StudentLookup.h"
#include "StudentSave.h"
#include "changelog/LoggedChange.h"
#include "db/Error.h"
#include "schooldb/CodeLists.h"
#include "schooldb/InputText.h"
#include "ui_RegistrationTab.h"
#include "undo/ChangeNotice.h"
#include "widgets/ErrorGuardGui.h"
#include "widgets/KeyboardUseGui.h"
#include "widgets/MessageDialogs.h"

#include <QSignalBlocker>
#include <algorithm>
#include <optional>

namespace sabt {

namespace {

const QString recordDetails = QStringLiteral("ثبت مشخصات");
const QString recordChanges = QStringLiteral("ثبت تغييرات");
const QString changesRecorded = QStringLiteral("تغييرات ثبت گرديد");
const QString registrationCancelled = QStringLiteral("ثبت نام دانش آموز موردنظر لغو گرديد");
const QString shownAgain = QStringLiteral(" اطلاعات كنوني دانش آموز نمايش داده شد.");

// Puts a text from the database or from another box into a box with a length
// limit. The limit holds for typing only: a longer text is shown whole, so
// that saving does not write it back cut. The box's own limit returns with
// the next text that fits it.
void showWhole(QLineEdit *box, const QString &text)
{
    static const char *const limitProperty = "typingLimit";
    if (!box->property(limitProperty).isValid())
        box->setProperty(limitProperty, box->maxLength());
    const int limit = box->property(limitProperty).toInt();
    if (text.size() > box->maxLength())
        box->setMaxLength(int(text.size()));
    box->setText(text);
    box->setMaxLength(std::max(limit, int(text.size())));
}

} // namespace

RegistrationTab::RegistrationTab(ConnectionSource connection, QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::RegistrationTab>())
    , m_connection(std::move(connection))
    , m_changeLog(&ChangeLog::instance())
{
    m_ui->setupUi(this);
    m_ui->sex->setCodeList(codes::sex());
    m_ui->Nationality->setCodeList(codes::nationality());
    m_ui->Nationality->setCurrentIndex(0);
    m_ui->Religion->setCodeList(codes::religion());
    m_ui->SeriID->setCodeList(codes::seri());
    m_ui->Grade->setCodeList(codes::grade());
    // Enter in the code makes the new row (when no student has it), in the
    // major's code records the enrolment.
    makeCodeBox(m_ui->StudentCode, m_ui->makestubtn);
    makeCodeBox(m_ui->majorcode, m_ui->historibtn);
    connectHandlers();
    connect(&ChangeNotice::instance(), &ChangeNotice::changed, this,
        [this] { handle([this] { refreshIfChanged(); }); });
}

RegistrationTab::~RegistrationTab() = default;

template <typename Handler> void RegistrationTab::handle(Handler &&handler)
{
    guard(this, std::forward<Handler>(handler));
}

template <typename Operation>
void RegistrationTab::logged(
    SchoolConnection &connection, const char *name, const StudentCode &code, Operation &&operation)
{
    std::optional<LoggedChange> done;
    try {
        done = runLoggedChange(
            connection, QLatin1String(name), registrationInputs(m_context, code), false,
            [&](ChangeGate &gate) {
                ChangeRecord record;
                operation(gate, record);
                return record;
            },
            *m_changeLog);
    } catch (const StaleStudent &stale) {
        if (refreshIfChanged())
            throw Error(stale.message() + shownAgain);
        throw;
    }
    ChangeNotice::instance().announce();
    if (done->logProblem)
        emit changeLogFailed(*done->logProblem);
}

void RegistrationTab::connectHandlers()
{
    const auto onEdit = [this](QLineEdit *edit, void (RegistrationTab::*handler)()) {
        connect(
            edit, &QLineEdit::textChanged, this, [this, handler] { handle([&] { (this->*handler)(); }); });
    };
    const auto onChoice = [this](QComboBox *combo, void (RegistrationTab::*handler)()) {
        connect(combo, &QComboBox::activated, this, [this, handler] { handle([&] { (this->*handler)(); }); });
    };
    const auto onClick = [this](QPushButton *button, void (RegistrationTab::*handler)()) {
        connect(
            button, &QPushButton::clicked, this, [this, handler] { handle([&] { (this->*handler)(); }); });
    };
    Ui::RegistrationTab &ui = *m_ui;
    onEdit(ui.StudentCode, &RegistrationTab::StudentCodeChange);
    onClick(ui.makestubtn, &RegistrationTab::makestubtnClick);
    onClick(ui.recordstubtn, &RegistrationTab::recordstubtnClick);
    onClick(ui.historibtn, &RegistrationTab::historibtnClick);
    onClick(ui.Button4, &RegistrationTab::Button4Click);
    onEdit(ui.majorcode, &RegistrationTab::majorcodeChange);
    onChoice(ui.Grade, &RegistrationTab::GradeChange);
    for (QLineEdit *edit : { ui.ruzt, ui.maht, ui.salt, ui.schoolcode })
        onEdit(edit, &RegistrationTab::ruztChange);
    for (QComboBox *combo : { ui.sex, ui.Nationality, ui.Religion })
        onChoice(combo, &RegistrationTab::ruztChange);
    for (QLineEdit *edit : { ui.FirstName, ui.LastName, ui.FatherName, ui.NationalCode, ui.IssuePlace,
             ui.idno, ui.BirthPlace, ui.RadifID, ui.SerialID, ui.NiroStudentCode, ui.Telephone, ui.Address })
        onEdit(edit, &RegistrationTab::enableRecord);
    onChoice(ui.SeriID, &RegistrationTab::enableRecord);
    onChoice(ui.StudentType, &RegistrationTab::enableRecordAndHistory);
    onChoice(ui.StudentState, &RegistrationTab::enableRecordAndHistory);
}

void RegistrationTab::setContext(const WorkingContext &context)
{
    m_context = context;
    m_ui->StudentType->setCodeList(codes::studentTypes(context.madrese));
    m_ui->StudentState->setCodeList(codes::studentStates(context.madrese));
    const bool niroKind = isNiroKind(context.madrese);
    m_ui->NiroStudentCode->setEnabled(niroKind);
    m_ui->historypanel->setEnabled(niroKind);
}

void RegistrationTab::StudentCodeChange()
{
    m_ui->recordstubtn->setEnabled(true);
    m_ui->historibtn->setEnabled(true);
    SchoolConnection *connection = m_connection();
    if (!connection)
        return;
    // A text that is no code (empty, a letter, partly typed with a sign) is
    // no student, and no error at every keystroke.
    const auto code = StudentCode::parse(m_ui->StudentCode->text());
    const auto view = code ? StudentLookup(*connection, m_context).find(*code) : std::nullopt;
    m_version = StudentVersion::of(view, m_context);
    m_rowMissing = code && !view;
    if (!view) {
        m_ui->makestubtn->setEnabled(true);
        m_insertstu = 0;
        m_ui->recordstubtn->setText(recordDetails);
        return;
    }
    m_insertstu = 1;
    m_ui->makestubtn->setEnabled(false);
    const StudentRecord &record = view->record;
    showRecord(record);
    m_ui->recordstubtn->setText(recordChanges);
    if (isNiroKind(m_context.madrese))
        m_ui->NiroStudentCode->setText(record.niroStudentCode);
    showAddress(record);
    if (view->enrolment) {
        m_ui->Grade->setCode(view->enrolment->grade);
        // The lookup has read the major's name already.
        const QSignalBlocker quiet(m_ui->majorcode);
        showWhole(m_ui->majorcode, view->enrolment->majorCode);
        m_ui->majorname->setText(view->majorName);
    }
}

bool RegistrationTab::refreshIfChanged()
{
    SchoolConnection *connection = m_connection();
    const auto code = StudentCode::parse(m_ui->StudentCode->text());
    if (!connection || !code)
        return false;
    if (StudentVersion::read(*connection, m_context, *code).sameData(m_version))
        return false;
    m_ui->StudentCode->setEnabled(true);
    StudentCodeChange();
    return true;
}

void RegistrationTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    handle([this] { refreshIfChanged(); });
}

void RegistrationTab::showRecord(const StudentRecord &r)
{
    Ui::RegistrationTab &ui = *m_ui;
    ui.FirstName->setText(r.firstName);
    ui.LastName->setText(r.lastName);
    ui.FatherName->setText(r.fatherName);
    showWhole(ui.NationalCode, r.nationalCode);
    ui.idno->setText(r.idno);
    ui.BirthPlace->setText(r.birthPlace);
    ui.IssuePlace->setText(r.issuePlace);
    ui.ruzt->setText(r.ruz);
    ui.maht->setText(r.mah);
    ui.salt->setText(r.sal);
    ui.schoolcode->setText(r.schoolCode);
    ui.sex->setCode(r.sex);
    ui.Nationality->setCode(r.nationality);
    ui.Religion->setCode(r.religion);
    ui.StudentState->setCode(r.studentState);
    ui.StudentType->setCode(r.studentType);
}

void RegistrationTab::showAddress(const StudentRecord &r)
{
    m_ui->Telephone->setText(r.telephone);
    m_ui->Address->setText(r.address);
    m_ui->SeriID->setCode(r.seriId);
    showWhole(m_ui->SerialID, r.serialId);
    showWhole(m_ui->RadifID, r.radifId);
}

StudentRecord RegistrationTab::shownRecord() const
{
    const Ui::RegistrationTab &ui = *m_ui;
    StudentRecord r;
    r.firstName = ui.FirstName->text();
    r.lastName = ui.LastName->text();
    r.fatherName = ui.FatherName->text();
    r.nationalCode = ui.NationalCode->text();
    r.idno = ui.idno->text();
    r.birthPlace = ui.BirthPlace->text();
    r.issuePlace = ui.IssuePlace->text();
    r.ruz = ui.ruzt->text();
    r.mah = ui.maht->text();
    r.sal = ui.salt->text();
    r.schoolCode = ui.schoolcode->text();
    r.sex = ui.sex->code();
    r.nationality = ui.Nationality->code();
    r.religion = ui.Religion->code();
    r.studentState = ui.StudentState->code();
    r.studentType = ui.StudentType->code();
    r.niroStudentCode = ui.NiroStudentCode->text();
    r.telephone = ui.Telephone->text();
    r.address = ui.Address->text();
    r.seriId = ui.SeriID->code();
    r.serialId = ui.SerialID->text();
    r.radifId = ui.RadifID->text();
    return r;
}

void RegistrationTab::recordstubtnClick()
{
    SchoolConnection *connection = m_connection();
    if (!connection)
        return;
    if (m_rowMissing) {
        MessageDialogs::showMessage(this,
            QStringLiteral("دانش آموزي با كد «%1» نيست؛ ابتدا «%2» را بزنيد.")
                .arg(m_ui->StudentCode->text().trimmed(), m_ui->makestubtn->text()));
        return;
    }
    const StudentRecord record = shownRecord();
    if (!isComplete(record)) {
        sayWhatIsMissing();
        return;
    }
    const StudentCode code = StudentCode::fromText(m_ui->StudentCode->text());
    logged(*connection, "student-save", code, [&](ChangeGate &gate, ChangeRecord &change) {
        saveStudent(*connection, m_context, code, record, m_insertstu == 0, gate, &change, &m_version);
    });
    m_ui->StudentCode->setEnabled(true);
    MessageDialogs::showMessage(this, changesRecorded);
    m_ui->recordstubtn->setEnabled(false);
}

void RegistrationTab::makestubtnClick()
{
    SchoolConnection *connection = m_connection();
    if (!connection)
        return;
    Ui::RegistrationTab &ui = *m_ui;
    const StudentCode code = StudentCode::fromText(ui.StudentCode->text());
    m_version.context = m_context;
    logged(*connection, "student-create", code, [&](ChangeGate &gate, ChangeRecord &change) {
        createStudentRow(*connection, code, gate, &change, &m_version);
    });
    showWhole(ui.NationalCode, ui.StudentCode->text());
    for (QLineEdit *edit : { ui.FirstName, ui.LastName, ui.FatherName, ui.idno, ui.BirthPlace, ui.IssuePlace,
             ui.ruzt, ui.maht, ui.salt })
        edit->clear();
    ui.schoolcode->setText(m_context.schCode);
    for (QComboBox *combo : { ui.sex, ui.Nationality, ui.Religion, ui.StudentState })
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    ui.Telephone->clear();
    ui.SeriID->setCurrentIndex(0);
    showWhole(ui.SerialID, QString());
    showWhole(ui.RadifID, QString());
    ui.Address->clear();
    ui.StudentType->setCurrentIndex(ui.StudentType->count() > 0 ? 0 : -1);
    ui.NiroStudentCode->clear();
    ui.recordstubtn->setText(recordDetails);
    ui.StudentCode->setEnabled(false);
    m_insertstu = 0;
    m_rowMissing = false;
}

// The first box the save's checks find empty, in their order: named in a
// message, and given the focus.
void RegistrationTab::sayWhatIsMissing()
{
    const Ui::RegistrationTab &ui = *m_ui;
    const std::pair<QWidget *, QLabel *> boxes[] = { { ui.FirstName, ui.lblFirstName },
        { ui.LastName, ui.lblLastName }, { ui.NationalCode, ui.lblNationalCode },
        { ui.Nationality, ui.lblNationality }, { ui.idno, ui.lblidno }, { ui.FatherName, ui.lblFatherName },
        { ui.BirthPlace, ui.lblBirthPlace }, { ui.IssuePlace, ui.lblIssuePlace },
        { ui.Religion, ui.lblReligion }, { ui.salt, ui.lblruzt }, { ui.maht, ui.lblruzt },
        { ui.ruzt, ui.lblruzt }, { ui.sex, ui.lblsex }, { ui.Address, ui.lblAddress },
        { ui.Telephone, ui.lblTelephone }, { ui.SerialID, ui.lblSeriID }, { ui.RadifID, ui.lblSeriID },
        { ui.SeriID, ui.lblSeriID }, { ui.StudentState, ui.lblStudentState },
        { ui.StudentType, ui.lblStudentType }, { ui.schoolcode, ui.lblschoolcode } };
    for (const auto &[box, label] : boxes) {
        const auto *edit = qobject_cast<QLineEdit *>(box);
        const bool empty
            = edit ? !isFilled(edit->text()) : !static_cast<CodeComboWidget *>(box)->code().has_value();
        if (!empty)
            continue;
        QString caption = label->text();
        caption.remove(QLatin1Char(':'));
        MessageDialogs::showMessage(
            this, QStringLiteral("«%1» خالي است؛ مشخصات ثبت نشد.").arg(caption.trimmed()));
        box->setFocus();
        return;
    }
}

void RegistrationTab::historibtnClick()
{
    SchoolConnection *connection = m_connection();
    if (!connection)
        return;
    const Ui::RegistrationTab &ui = *m_ui;
    const EnrolmentInput input { ui.Grade->code(), ui.majorcode->text(), ui.StudentState->code(),
        ui.StudentType->code(), ui.schoolcode->text() };
    if (!isFilled(ui.StudentCode->text()) || !isComplete(input))
        return;
    const StudentCode code = StudentCode::fromText(ui.StudentCode->text());
    logged(*connection, "enrolment-save", code, [&](ChangeGate &gate, ChangeRecord &change) {
        saveEnrolment(*connection, m_context, code, input, gate, &change, &m_version);
    });
    MessageDialogs::showMessage(this, changesRecorded);
    m_ui->historibtn->setEnabled(false);
}

void RegistrationTab::Button4Click()
{
    SchoolConnection *connection = m_connection();
    if (!connection)
        return;
    if (!isFilled(m_ui->StudentCode->text()))
        return;
    const StudentCode code = StudentCode::fromText(m_ui->StudentCode->text());
    logged(*connection, "enrolment-cancel", code, [&](ChangeGate &gate, ChangeRecord &change) {
        cancelEnrolment(*connection, m_context, code, gate, &change, &m_version);
    });
    MessageDialogs::showMessage(this, registrationCancelled);
}

void RegistrationTab::majorcodeChange()
{
    if (SchoolConnection *connection = m_connection())
        m_ui->majorname->setText(majorName(*connection, m_ui->majorcode->text()));
    m_ui->historibtn->setEnabled(true);
}

void RegistrationTab::GradeChange()
{
    m_ui->historibtn->setEnabled(true);
}

void RegistrationTab::ruztChange()
{
    m_ui->recordstubtn->setEnabled(true);
}

void RegistrationTab::enableRecord()
{
    m_ui->recordstubtn->setEnabled(true);
}

void RegistrationTab::enableRecordAndHistory()
{
    m_ui->recordstubtn->setEnabled(true);
    m_ui->historibtn->setEnabled(true);
}

} // namespace sabt
