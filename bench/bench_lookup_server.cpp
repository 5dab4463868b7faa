// Per-keystroke student lookup on a SQL Server over 127.0.0.1: 100,000
// students in a Niro school database, every prefix of existing codes typed one
// character at a time and looked up by the registration tab's own path (the
// typed text made a StudentCode, then StudentLookup::find, statements reused
// by the connection), against the same statements prepared once and run in a
// plain loop over the ODBC API. Runs only when SABT_TEST_MSSQL names a server.
#include "connect/ContextDetection.h"
#include "connect/SchoolConnection.h"
#include "db/OdbcConnection.h"
#include "demo/DemoServer.h"
#include "students/Enrolment.h"
#include "students/StudentLookup.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <sql.h>
#include <sqlext.h>

using namespace sabt;
using Clock = std::chrono::steady_clock;

namespace {

// Fills a temporary school on the server and times the lookup of each code prefix by the program
// and by a bare ODBC loop. The main function generates a small demo, lets multiply enlarge
// Students and Histories on the server itself, and samples codes from the result. Each prefix then
// goes through StudentLookup on one connection and through PlainOdbcLookup on another, with the
// same SQL texts. The first pass is discarded. Both connections have to be closed before the
// databases are dropped at the end.
constexpr int kDemoStudents = 2000;
constexpr int kCopies = 50; // kDemoStudents * kCopies students in the school
constexpr int kCodes = 200; // codes typed

double micros(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The lookup's statements over the ODBC API, each prepared once, run with
// SQLExecute at every keystroke, every column read as text.
class PlainOdbcLookup {
public:
    PlainOdbcLookup(const QString &connectionString, const WorkingContext &context)
        : m_context(context)
    {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
        // ODBC requires the version to be set on the environment before a connection can be
        // allocated from it.
        SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc);
        const std::u16string text = connectionString.toStdU16String();
        if (!SQL_SUCCEEDED(SQLDriverConnectW(
                m_dbc, nullptr, wide(text), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)))
            qFatal("plain ODBC: no connection");
        const Dialect dialect(Dialect::Kind::SqlServer);
        const auto s = StudentLookup::statements(dialect, context.madrese);
        // The order must match the Index enum, since run uses it as the position in m_statements.
        // All five are prepared here, including those that this kind of school will not run.
        for (const QString &sql :
            { s.exists, s.student, s.studentInfos, s.enrolment, majorNameStatement(dialect) }) {
            SQLHSTMT stmt = SQL_NULL_HSTMT;
            SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &stmt);
            const std::u16string wsql = sql.toStdU16String();
            if (!SQL_SUCCEEDED(SQLPrepareW(stmt, wide(wsql), SQL_NTS)))
                qFatal("plain ODBC: prepare failed");
            m_statements.push_back(stmt);
        }
        // Year and period are turned into text once and kept as members, so binding them needs no
        // conversion at each keystroke.
        m_year = QString::number(context.timeyear).toStdU16String();
        m_period = QString::number(context.timedore).toStdU16String();
    }
    ~PlainOdbcLookup()
    {
        // ODBC handles are released from the inside out: statements, then the connection after its
        // disconnect, then the environment.
        for (SQLHSTMT s : m_statements)
            SQLFreeHandle(SQL_HANDLE_STMT, s);
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, m_env);
    }

    // The code is stored in a member because the statements bind its address. A code that is not
    // found ends after one round of Exists; a Niro kind goes on to the enrolment and, if there is
    // one, its major.
    void lookUp(std::int64_t code)
    {
        m_code = code;
        if (!run(Exists, false))
            return;
        run(Student, false);
        if (isNiroKind(m_context.madrese)) {
            if (run(Enrolment, true))
                run(Major, false, true);
        } else {
            run(Infos, false);
        }
    }

private:
    enum Index { Exists, Student, Infos, Enrolment, Major };

    // Needs SQLWCHAR to be two bytes wide, like char16_t. The const is cast away only because the
    // ODBC functions take plain pointers for input text too.
    static SQLWCHAR *wide(const std::u16string &text)
    {
        return const_cast<SQLWCHAR *>(reinterpret_cast<const SQLWCHAR *>(text.c_str()));
    }

    // ODBC measures the length in bytes, so the year "96" gives 4. The driver reads the text and
    // the length at SQLExecute, not here, so both must stay alive and unchanged until then. The
    // fixed size of 4000 declares the same parameter type whatever the length of the text.
    void bindText(SQLHSTMT s, SQLUSMALLINT n, std::u16string &text, SQLLEN &length)
    {
        length = static_cast<SQLLEN>(text.size() * sizeof(SQLWCHAR));
        SQLBindParameter(
            s, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 4000, 0, wide(text), length, &length);
    }

    // Binds the code (and for the enrolment the year and period as text, or
    // for the major name the major read before), runs, reads the first row.
    bool run(Index index, bool withPeriod, bool major = false)
    {
        SQLHSTMT s = m_statements[index];
        // The bindings point at these locals, which are gone when run returns. That is why each
        // call binds its parameters again before executing.
        SQLLEN codeLength = 0, yearLength = 0, periodLength = 0, majorLength = 0;
        if (major) {
            bindText(s, 1, m_major, majorLength);
        } else {
            SQLBindParameter(
                s, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &m_code, 0, &codeLength);
            if (withPeriod) {
                bindText(s, 2, m_year, yearLength);
                bindText(s, 3, m_period, periodLength);
            }
        }
        if (!SQL_SUCCEEDED(SQLExecute(s)))
            qFatal("plain ODBC: execute failed");
        SQLSMALLINT columns = 0;
        SQLNumResultCols(s, &columns);
        // An empty result makes SQLFetch return SQL_NO_DATA, which does not count as success, so
        // row is false and lookUp stops there.
        const bool row = SQL_SUCCEEDED(SQLFetch(s));
        if (row) {
            // ODBC numbers columns from 1, and they are read in ascending order, which drivers may
            // insist on for SQLGetData.
            for (SQLUSMALLINT c = 1; c <= columns; ++c) {
                SQLLEN indicator = 0;
                SQLGetData(s, c, SQL_C_WCHAR, m_buffer, sizeof m_buffer, &indicator);
                // The second enrolment column is the major, kept for the next statement. The
                // indicator counts bytes, so a major of one character gives 2 / 2 = 1 unit. NULL
                // gives a negative indicator and an empty major.
                if (index == Enrolment && c == 2)
                    m_major = indicator > 0 ? std::u16string(
                                  reinterpret_cast<const char16_t *>(m_buffer), indicator / sizeof(SQLWCHAR))
                                            : std::u16string();
            }
        }
        // The cursor must be closed even when no row came, or the next SQLExecute on this
        // statement would fail with an invalid cursor state.
        SQLCloseCursor(s);
        return row;
    }

    WorkingContext m_context;
    SQLHENV m_env = SQL_NULL_HENV;
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    std::vector<SQLHSTMT> m_statements;
    SQLBIGINT m_code = 0;
    std::u16string m_year, m_period, m_major;
    SQLWCHAR m_buffer[4096];
};

struct Stats {
    double median;
    double p99;
};

// Sorts its own copy and needs at least one value. For 2,000 keystrokes the median is v[1000] and
// p99 is v[1980].
Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return { v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)] };
}

// The text is appended as it stands, so the string in SABT_TEST_MSSQL must end with a semicolon.
QString serverString(const QString &database)
{
    return qEnvironmentVariable("SABT_TEST_MSSQL") + QStringLiteral("Database=") + database
        + QLatin1Char(';');
}

// Copies every student of the table kCopies - 1 times on the server, each
// copy under codes shifted past all the demo's codes.
void multiply(db::Connection &school, const QString &table)
{
    const Dialect dialect(Dialect::Kind::SqlServer);
    // Reading the column list from the server keeps the INSERT independent of the table's layout.
    // Names and values are filled side by side, so position n of one belongs to position n of the
    // other.
    auto columns = school.prepare(QStringLiteral(
        "select c.name from sys.columns c join sys.tables t on t.object_id = c.object_id where t.name = ?"
        " order by c.column_id"));
    columns->bindAll(table);
    QStringList names, values;
    while (columns->next()) {
        const QString name = columns->text(0);
        names << dialect.quote(name);
        QString value = QStringLiteral("s.") + dialect.quote(name);
        // Only the code changes from copy to copy: code 15 becomes 20000000015 in copy 2. Other
        // columns are repeated as they are, so a table with an identity column, or a unique one
        // besides the code, would refuse the insert.
        if (name.compare(QLatin1String("StudentCode"), Qt::CaseInsensitive) == 0)
            value += QStringLiteral(" + n.k * 10000000000");
        values << value;
    }
    QStringList copies;
    for (int k = 1; k < kCopies; ++k)
        copies << QStringLiteral("(%1)").arg(k);
    // The cross join pairs each existing row with the numbers 1 to 49. From 2,000 students it
    // makes 98,000 more, 100,000 in all, in one statement and without sending rows over the
    // connection.
    school.execute(QStringLiteral("insert into dbo.") + dialect.quote(table) + QStringLiteral(" (")
        + names.join(QStringLiteral(", ")) + QStringLiteral(") select ") + values.join(QStringLiteral(", "))
        + QStringLiteral(" from dbo.") + dialect.quote(table) + QStringLiteral(" s cross join (values ")
        + copies.join(QStringLiteral(", ")) + QStringLiteral(") n(k)"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("SABT_TEST_MSSQL")) {
        std::printf("bench_lookup_server: SABT_TEST_MSSQL names no SQL Server; skipped\n");
        return 0;
    }
    // The process id goes into the database names, so that benchmarks running at once do not share
    // them. Process 1234 works in Niro800001234.
    const qint64 pid = QCoreApplication::applicationPid();
    const QString niro = QStringLiteral("Niro%1").arg(800000000 + pid);
    DemoServerOptions options;
    // An empty name asks for a connection outside the demo databases, which is opened on master.
    options.open = [](const QString &database) {
        return std::make_unique<db::OdbcConnection>(
            serverString(database.isEmpty() ? QStringLiteral("master") : database), 10);
    };
    // The second name keeps to four digits: the remainder is 0 to 8999, so the number lies between
    // 1000 and 9999. Process 1234 gives niro2234.
    options.names = { niro, QStringLiteral("niro%1").arg(1000 + pid % 9000),
        QStringLiteral("Rahnamaee%1").arg(800000000 + pid), QStringLiteral("Tosifi%1").arg(800000000 + pid),
        QStringLiteral("kelvaro_d%1").arg(800000000 + pid) };
    options.students = kDemoStudents;
    std::printf(
        "generating %d students on the server, copied to %d...\n", kDemoStudents, kDemoStudents * kCopies);
    generateServerDemo(options);
    {
        db::OdbcConnection school(serverString(niro), 10);
        // Both tables get the same shift of codes, so a copied student keeps the history rows of
        // the original and the enrolment statement has something to find.
        multiply(school, QStringLiteral("Students"));
        multiply(school, QStringLiteral("Histories"));
    }

    {
        // The block ends the lifetime of this connection and of the plain one before the databases
        // are dropped.
        SchoolConnection connection(std::make_unique<db::OdbcConnection>(serverString(niro), 10),
            Dialect(Dialect::Kind::SqlServer), niro);
        WorkingContext context;
        detectContext(connection, context);
        QStringList codes;
        {
            auto q = connection.prepare(
                QStringLiteral("select StudentCode from dbo.Students order by StudentCode"));
            QStringList all;
            while (q->next())
                all << q->text(0);
            // Takes codes at even steps through the sorted list, every 500th of 100,000. The
            // sample so covers the copies as well as the original students, and the copies' longer
            // codes add more keystrokes.
            for (int i = 0; i < kCodes; ++i)
                codes << all.at(qsizetype(i) * all.size() / kCodes);
            std::printf("%lld students in %s\n", static_cast<long long>(all.size()), qPrintable(niro));
        }
        PlainOdbcLookup once(serverString(niro), context);
        std::vector<double> ours, plain;
        for (int pass = 0; pass < 2; ++pass) { // the first pass warms the caches
            for (const QString &code : codes) {
                for (qsizetype n = 1; n <= code.size(); ++n) {
                    const QString typed = code.left(n);
                    auto t = Clock::now();
                    // The parse and the construction of StudentLookup are timed with the search.
                    // For the plain side the conversion of the text to a number is timed in the
                    // same way.
                    if (const auto parsed = StudentCode::parse(typed))
                        StudentLookup(connection, context).find(*parsed);
                    const double a = micros(t);
                    t = Clock::now();
                    once.lookUp(typed.toLongLong());
                    const double b = micros(t);
                    if (pass == 1) {
                        ours.push_back(a);
                        plain.push_back(b);
                    }
                }
            }
        }
        const Stats o = stats(ours), p = stats(plain);
        std::printf("kind %d on the test server, %zu keystrokes\n", context.madrese, ours.size());
        std::printf("  %-30s median %8.1f us   p99 %8.1f us\n", "sabt lookup", o.median, o.p99);
        std::printf("  %-30s median %8.1f us   p99 %8.1f us   ratio %.2f / %.2f\n", "ODBC API, prepared once",
            p.median, p.p99, o.median / p.median, o.p99 / p.p99);
    }

    // SQL Server does not drop a database that is in use, so the drops run from master, after the
    // connections above have closed.
    db::OdbcConnection master(serverString(QStringLiteral("master")), 10);
    for (const QString &name : options.names)
        master.execute(QStringLiteral("DROP DATABASE ") + Dialect(Dialect::Kind::SqlServer).quote(name));
    return 0;
}
