#include "Command.h"

namespace sabt::cli {

// A command is a handler in a file of its own, declared here and listed below.
int courseGroupsCommand(const QStringList &args);
int demoCommand(const QStringList &args);
int infoCommand(const QStringList &args);
int mergeCommand(const QStringList &args);
int nationalCodesCommand(const QStringList &args);
int photosExportCommand(const QStringList &args);
int photosImportCommand(const QStringList &args);
int referenceCopyCommand(const QStringList &args);
int referenceRestoreCommand(const QStringList &args);
int removePeriodCommand(const QStringList &args);
int removeStudentCommand(const QStringList &args);
int logCommand(const QStringList &args);
int undoCommand(const QStringList &args);
int schemaCommand(const QStringList &args);
int studentShowCommand(const QStringList &args);

const std::vector<Command> &commands()
{
    using L = QLatin1StringView;
    static const std::vector<Command> table = {
        { L("demo"), demoCommand,
            L("DIR [--students N] [--photos N] [--seed S] [--replace] | -S SERVER [-U USER] [--students N] "
              "[--seed S] [--replace]"),
            L("creates demo school databases in DIR or on a SQL Server") },
        { L("info"), infoCommand, L("DB [--json]"),
            L("school kind, code and name, current year and period") },
        { L("merge"), mergeCommand, L("DB INCORRECT CORRECT [--yes] [--json]"),
            L("moves every row of the incorrect student code to the correct one") },
        { L("national-codes"), nationalCodesCommand, L("DB [--yes] [--json]"),
            L("converts the current period's student codes to national codes") },
        { L("remove-student"), removeStudentCommand,
            L("DB CODE [--secondary] [--pre-university] [--personal] [--yes] [--json]"),
            L("complete removal of a student; without --yes only shows what it would remove") },
        { L("remove-period"), removePeriodCommand, L("DB CODE --year Y --period P [--yes] [--json]"),
            L("removes a student's rows of one year and period; without --yes only shows them") },
        { L("course-groups"), courseGroupsCommand, L("DB --from-year Y --from-period P [--yes] [--json]"),
            L("adds a period's course groups to the current period; without --yes only counts them") },
        { L("photos import"), photosImportCommand, L("DB DIR [--json]"),
            L("stores the photos of a folder of JPEG files named by student code") },
        { L("photos export"), photosExportCommand, L("DB DIR [--json]"),
            L("writes every stored photo into a folder as CODE.jpg") },
        { L("schema"), schemaCommand, L("--family niro|rahnamaee|tosifi|companion [--sqlite]"),
            L("prints the statements that create a family's tables") },
        { L("student show"), studentShowCommand, L("DB CODE [--json]"),
            L("one student's data and, for Niro schools, the current enrolment") },
        { L("reference copy"), referenceCopyCommand, L("DB [--tables LIST] [--file F] [--json]"),
            L("copies reference tables into the local reference file; LIST of times, schools, regions, "
              "ostans, "
              "majorcourses, courses, meli (default: every one the database has)") },
        { L("reference restore"), referenceRestoreCommand, L("DB [--file F] [--json]"),
            L("adds the local reference file's tables of the school kind to the database; exit 3 when rows "
              "were refused") },
        { L("log"), logCommand, L("[--json] [--since DATE]"),
            L("the change log: every change sabt made to a school database") },
        { L("undo"), undoCommand, L("ID [DB] [-U USER] [--yes] [--json]"),
            L("reverses the change the log lists as ID, on its database; without --yes only shows what it would "
              "do") },
    };
    return table;
}

} // namespace sabt::cli
