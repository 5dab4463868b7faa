#pragma once

#include "StudentVersion.h"
#include "schooldb/WorkingContext.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class RegistrationTab;
}

namespace sabt {

class ChangeLog;
class SchoolConnection;
class StudentCode;
struct ChangeRecord;
struct StudentRecord;

// The first tab: looks a student up at every change of the typed code, shows
// and saves the personal data, creates a new student row, and for Niro schools
// edits the enrolment of the current year and period. Every handler runs
// inside the program's error guard. Each save, new row and enrolment change is
// appended to the change log, done or failed.
class RegistrationTab : public QWidget {
    Q_OBJECT
public:
    // The open school database, or null while none is open.
    using ConnectionSource = std::function<SchoolConnection *()>;

    explicit RegistrationTab(ConnectionSource connection, QWidget *parent = nullptr);
    ~RegistrationTab() override;

    // A new working context: kept for the handlers; the student type and
    // state lists are refilled for its school kind, and the Niro code and the
    // enrolment panel are enabled for Niro schools only.
    void setContext(const sabt::WorkingContext &context);

    // 1 while the tab shows an existing student, 0 in registration mode.
    int insertstu() const { return m_insertstu; }

    // The log the tab's changes go to (the user's, unless replaced).
    void setChangeLog(ChangeLog &log) { m_changeLog = &log; }

    // Reads the student on screen again and shows it when the database no
    // longer holds what the tab read (a change elsewhere in the program, in
    // another window or on another computer); what the tab holds otherwise,
    // typed changes included, stays. Runs at every ChangeNotice, whenever
    // the tab is shown and when a save is refused. Returns whether it showed
    // the student again.
    bool refreshIfChanged();

signals:
    // A change was made but the change log could not be written: the reason,
    // for the window's status bar.
    void changeLogFailed(const QString &reason);

private:
    void StudentCodeChange();
    void makestubtnClick();
    void recordstubtnClick();
    void historibtnClick();
    void Button4Click();
    void majorcodeChange();
    void GradeChange();
    void ruztChange();
    void enableRecord();
    void enableRecordAndHistory();

protected:
    void showEvent(QShowEvent *event) override;

private:
    template <typename Handler> void handle(Handler &&handler);
    // Runs operation(record) and appends the record to the change log, with
    // the error when the operation throws (which it then throws on).
    // A save refused because the student changed since the tab read it
    // (StaleStudent) shows the student as it now is, then says why.
    template <typename Operation>
    void logged(
        SchoolConnection &connection, const char *name, const StudentCode &code, Operation &&operation);
    void connectHandlers();
    void showRecord(const StudentRecord &record);
    void showAddress(const StudentRecord &record);
    StudentRecord shownRecord() const;
    void sayWhatIsMissing();

    std::unique_ptr<Ui::RegistrationTab> m_ui;
    ConnectionSource m_connection;
    WorkingContext m_context;
    ChangeLog *m_changeLog;
    int m_insertstu = 0;
    // The student on screen as read, for the saves to check.
    StudentVersion m_version;
    // The last lookup found no student for the code typed, and no row has
    // been made for it since.
    bool m_rowMissing = false;
};

} // namespace sabt
