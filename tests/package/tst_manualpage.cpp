/*
 * Compares in one direction: names are picked out of the help by regular expressions and looked up
 * in the manual's source, so a command described only in the page goes unnoticed. initTestCase()
 * runs the program once and keeps the help, the page freed of its roff marks, and the command
 * headings, which the two comparing slots read. The groff check uses the untouched file instead.
 */
#include "support/RunSabt.h"
#include "support/TestRegistry.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

using namespace sabt;

// The manual page against the program it describes: every command and every
// option "sabt --help" lists has its place in the page, and groff reads the
// page without a warning.
class ManualPageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyCommandHasItsSection();
    void everyOptionIsDescribed();
    void groffReadsItWithoutWarnings();

private:
    QString manualPath() const;

    QString m_help;
    QString m_text; // the page with its font changes taken out and \- read as -
    QStringList m_headings; // the commands' sections, "sabt NAME ..."
};

QString ManualPageTest::manualPath() const
{
    return qEnvironmentVariable("SABT_SOURCE_DIR") + QStringLiteral("/docs/sabt.1");
}

void ManualPageTest::initTestCase()
{
    const test::SabtRun help = test::runSabt({ QStringLiteral("--help") });
    QCOMPARE(help.status, 0);
    m_help = QString::fromUtf8(help.out);

    QFile page(manualPath());
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(page.fileName()));
    m_text = QString::fromUtf8(page.readAll());
    // Turns \fB\-\-json\fR into --json, together with the next line. Left in, the B would stand
    // right before the dashes as a word character, and the search in everyOptionIsDescribed()
    // would refuse the match.
    m_text.remove(QRegularExpression(QStringLiteral(R"(\\f[BIRP])")));
    m_text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    for (const QString &line : m_text.split(QLatin1Char('\n'))) {
        // The five characters cut off are ".SS " and the opening quote; remove() then takes the
        // closing one. A heading written without quotes is not collected.
        if (line.startsWith(QLatin1String(".SS \"sabt ")))
            m_headings.append(line.mid(5).remove(QLatin1Char('"')));
    }
    QVERIFY(!m_headings.isEmpty());
}

// The help lists each command as "  NAME ARGUMENTS", the name being one
// word or more in lower case.
void ManualPageTest::everyCommandHasItsSection()
{
    // Exactly two spaces must come before the name, which ends at the first word not in lower
    // case: "  student show ID" gives "student show".
    static const QRegularExpression command(
        QStringLiteral(R"(^  ([a-z][a-z-]*(?: [a-z][a-z-]*)*)(?: |$))"), QRegularExpression::MultilineOption);
    QStringList commands;
    for (auto match = command.globalMatch(m_help); match.hasNext();)
        commands.append(match.next().captured(1));
    // Guards the pattern itself: if the help's layout changed and nothing matched, the loop below
    // would pass without checking a thing.
    QVERIFY2(commands.size() >= 9, qPrintable(m_help));
    QVERIFY(commands.contains(QStringLiteral("student show")));

    for (const QString &name : std::as_const(commands)) {
        const QString start = QStringLiteral("sabt ") + name;
        const bool found
            = std::any_of(m_headings.cbegin(), m_headings.cend(), [&start](const QString &heading) {
                  // The space keeps a longer word from matching: "sabt student shows" is no
                  // section for "sabt student show".
                  return heading == start || heading.startsWith(start + QLatin1Char(' '));
              });
        QVERIFY2(found, qPrintable(QStringLiteral("no section for \"%1\"").arg(start)));
    }
}

void ManualPageTest::everyOptionIsDescribed()
{
    // The bounds on both sides keep -d from being found inside --db, and a hyphen within a word
    // from starting an option.
    static const QRegularExpression option(
        QStringLiteral(R"((?<![\w-])(--[a-z][a-z-]*|-[A-Za-z])(?![\w-]))"));
    QSet<QString> options;
    for (auto match = option.globalMatch(m_help); match.hasNext();)
        options.insert(match.next().captured(1));
    for (const char *expected : { "--db", "-S", "-d", "-U", "--json", "--yes", "--screenshot", "--version" })
        QVERIFY2(options.contains(QLatin1String(expected)), expected);

    for (const QString &name : std::as_const(options)) {
        // The same bounds as above, so --db in the page does not count as a description of -d.
        const QRegularExpression inPage(QStringLiteral(R"((?<![\w-]))") + QRegularExpression::escape(name)
            + QStringLiteral(R"((?![\w-]))"));
        QVERIFY2(inPage.match(m_text).hasMatch(), qPrintable(name));
    }
}

void ManualPageTest::groffReadsItWithoutWarnings()
{
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    if (groff.isEmpty())
        QSKIP("groff is not installed");
    QProcess process;
    // -ww turns on all warnings and -z drops the formatted page, which leaves only the messages.
    process.start(groff,
        { QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"), QStringLiteral("-Tutf8"),
            manualPath() });
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitCode(), 0);
    // groff can warn and still exit with 0, so its error output has to be empty as well.
    QCOMPARE(QString::fromUtf8(process.readAllStandardError()), QString());
}

SABT_TEST(ManualPageTest)
#include "tst_manualpage.moc"
