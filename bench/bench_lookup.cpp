// Per-keystroke student lookup on 100,000-student demo databases: every
// prefix of existing codes typed one character at a time, looked up by the
// registration tab's own path (the typed text made a StudentCode, then
// StudentLookup::find), against the same statements run in a plain loop over
// SQLite's C API (prepared at every keystroke, and prepared once).
#include "connect/ContextDetection.h"
#include "connect/SchoolConnection.h"
#include "demo/DemoGenerator.h"
#include "students/Enrolment.h"
#include "students/StudentLookup.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace sabt;
using Clock = std::chrono::steady_clock;

namespace {

// Generates demo databases and times a student lookup for each prefix of a sample of codes, in
// three ways. For each database benchKind detects the working context, picks the codes, and sends
// each prefix through StudentLookup and through two PlainLookup objects, one preparing its
// statements each time and one keeping them. PlainLookup takes its SQL from
// StudentLookup::statements, so the sides differ in the code around the SQL. The keystrokes are
// timed one by one, and stats reduces them to a median and a 99th percentile.
constexpr int kStudents = 100000;
constexpr int kCodes = 400; // codes typed per kind

double micros(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The same statements over the C API, reading every column as text.
class PlainLookup {
public:
    PlainLookup(const QString &path, const WorkingContext &context, bool prepareOnce)
        : m_context(context)
        , m_prepareOnce(prepareOnce)
    {
        // The school file is attached as dbo to an empty in-memory database, so that statements
        // naming dbo tables find them.
        sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_stmt *attach = nullptr;
        sqlite3_prepare_v2(m_db, "ATTACH ? AS dbo", -1, &attach, nullptr);
        const QByteArray file = path.toUtf8();
        sqlite3_bind_text(attach, 1, file.constData(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(attach) != SQLITE_DONE)
            qFatal("attach: %s", sqlite3_errmsg(m_db));
        sqlite3_finalize(attach);
        const Dialect dialect(Dialect::Kind::Sqlite);
        const auto s = StudentLookup::statements(dialect, context.madrese);
        // The order must match the Index enum, which run uses to pick a statement.
        m_sql = { s.exists.toUtf8(), s.student.toUtf8(), s.studentInfos.toUtf8(), s.enrolment.toUtf8(),
            majorNameStatement(dialect).toUtf8() };
        m_cached.assign(m_sql.size(), nullptr);
    }
    ~PlainLookup()
    {
        // The statements must be finalized before the close, because sqlite3_close refuses a
        // connection that still has some. Slots never prepared hold null, which sqlite3_finalize
        // ignores.
        for (sqlite3_stmt *s : m_cached)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    // Stops after the first statement when no student has the code, as with a prefix that is not
    // itself a code. For a Niro kind the major is looked up only if an enrolment row was found,
    // since that row supplies m_major.
    void lookUp(const QByteArray &code)
    {
        const QByteArray year = QByteArray::number(m_context.timeyear);
        const QByteArray period = QByteArray::number(m_context.timedore);
        if (!run(Exists, { code }))
            return;
        run(Student, { code });
        if (isNiroKind(m_context.madrese)) {
            if (run(Enrolment, { code, year, period }))
                run(Major, { m_major });
        } else {
            run(Infos, { code });
        }
    }

private:
    enum Index { Exists, Student, Infos, Enrolment, Major };

    bool run(Index index, std::initializer_list<QByteArray> values)
    {
        sqlite3_stmt *s = m_cached[index];
        if (!s)
            sqlite3_prepare_v2(m_db, m_sql[index].constData(), -1, &s, nullptr);
        int i = 1;
        for (const QByteArray &v : values)
            sqlite3_bind_text(s, i++, v.constData(), v.size(), SQLITE_TRANSIENT);
        const bool row = sqlite3_step(s) == SQLITE_ROW;
        if (row) {
            // Each column is fetched as text so that the reference also pays for reading the row,
            // not just for finding it.
            for (int c = 0; c < sqlite3_column_count(s); ++c)
                sqlite3_column_text(s, c);
            // Column 1, the second one, carries the major for the next statement. It is copied
            // here because SQLite's text pointer does not outlive the reset or finalize below.
            if (index == Enrolment)
                m_major = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s, 1)));
        }
        if (m_prepareOnce) {
            // The reset ends the read and makes the statement ready for new values at the next
            // keystroke. Storing it in m_cached is what stops run from preparing it again.
            sqlite3_reset(s);
            m_cached[index] = s;
        } else {
            sqlite3_finalize(s);
        }
        return row;
    }

    WorkingContext m_context;
    bool m_prepareOnce;
    sqlite3 *m_db = nullptr;
    std::vector<QByteArray> m_sql;
    std::vector<sqlite3_stmt *> m_cached;
    QByteArray m_major;
};

struct Stats {
    double median;
    double p99;
};

// Takes its own copy to sort, and needs at least one value. With 200 values the median is v[100]
// and p99 is v[198]; the min keeps the index inside the vector.
Stats stats(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return { v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)] };
}

void benchKind(const QString &path)
{
    auto connection = SchoolConnection::openFile(path);
    WorkingContext context;
    detectContext(*connection, context);
    QStringList codes;
    {
        auto q = connection->prepare(
            QStringLiteral("select StudentCode from dbo.Students order by StudentCode"));
        QStringList all;
        while (q->next())
            all << q->text(0);
        // Spreads the sample evenly over the sorted codes. With 100,000 students and 400 codes it
        // takes every 250th: positions 0, 250, 500 and so on to 99,750.
        for (int i = 0; i < kCodes; ++i)
            codes << all.at(qsizetype(i) * all.size() / kCodes);
    }
    PlainLookup everyTime(path, context, false);
    PlainLookup once(path, context, true);

    std::vector<double> ours, plainEach, plainOnce;
    for (int pass = 0; pass < 2; ++pass) { // the first pass warms the caches
        for (const QString &code : codes) {
            // A code of ten digits counts as ten keystrokes, the last being the full code.
            for (qsizetype n = 1; n <= code.size(); ++n) {
                const QString typed = code.left(n);
                const QByteArray bytes = typed.toUtf8();
                auto t = Clock::now();
                // Parsing the text and constructing the StudentLookup belong to the measured time.
                // A prefix that does not parse costs only the parse, while the plain loops still
                // run their first statement.
                if (const auto code = StudentCode::parse(typed))
                    StudentLookup(*connection, context).find(*code);
                const double a = micros(t);
                t = Clock::now();
                everyTime.lookUp(bytes);
                const double b = micros(t);
                t = Clock::now();
                once.lookUp(bytes);
                const double c = micros(t);
                if (pass == 1) {
                    ours.push_back(a);
                    plainEach.push_back(b);
                    plainOnce.push_back(c);
                }
            }
        }
    }
    // The ratios printed below divide the program's time by the reference's, so a value above 1
    // means the program was slower.
    const Stats o = stats(ours), e = stats(plainEach), p = stats(plainOnce);
    std::printf("kind %d (%s, %d students), %zu keystrokes\n", context.madrese,
        qPrintable(connection->databaseName()), kStudents, ours.size());
    std::printf("  %-34s median %8.1f us   p99 %8.1f us\n", "sabt lookup", o.median, o.p99);
    std::printf("  %-34s median %8.1f us   p99 %8.1f us   ratio %.2f / %.2f\n",
        "C API, prepared every keystroke", e.median, e.p99, o.median / e.median, o.p99 / e.p99);
    std::printf("  %-34s median %8.1f us   p99 %8.1f us   ratio %.2f / %.2f\n", "C API, prepared once",
        p.median, p.p99, o.median / p.median, o.p99 / p.p99);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    DemoOptions options;
    options.directory = dir.path();
    options.students = kStudents;
    std::printf("generating %d students per demo database...\n", kStudents);
    generateDemo(options);
    std::printf("ratio: sabt / reference, median / p99\n");
    benchKind(dir.filePath(QStringLiteral("Niro12345.sqlite")));
    benchKind(dir.filePath(QStringLiteral("Rahnamaee10002.sqlite")));
    return 0;
}
