#include "support/TestRegistry.h"

#include "app/MainWindow.h"
#include "schooldb/DemoGenerator.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;

// "sabt gui" as a program: start-up, connecting at once, the screenshot.
class LaunchGuiTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void screenshot_data();
    void screenshot();

private:
    // Runs the program offscreen with its temporary folder in m_temp.
    int run(const QStringList &arguments, QByteArray *errors = nullptr);

    QTemporaryDir m_demo;
    QTemporaryDir m_temp;
    QString m_binary;
};

void LaunchGuiTest::initTestCase()
{
    m_binary = qEnvironmentVariable("SABT_BINARY");
    if (m_binary.isEmpty())
        QSKIP("SABT_BINARY names no program");
    DemoOptions options;
    options.directory = m_demo.path();
    options.students = 5;
    generateDemo(options);
}

int LaunchGuiTest::run(const QStringList &arguments, QByteArray *errors)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TMPDIR"), m_temp.path());
    environment.insert(QStringLiteral("HOME"), m_temp.path());
    process.setProcessEnvironment(environment);
    process.start(m_binary, arguments);
    if (!process.waitForFinished(60000))
        return -1;
    if (errors)
        *errors = process.readAllStandardError();
    return process.exitCode();
}

void LaunchGuiTest::screenshot_data()
{
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<int>("status");
    QTest::newRow("registration tab") << QStringLiteral("Niro12345.sqlite") << QStringLiteral("1") << 0;
    QTest::newRow("converter tab") << QStringLiteral("Tosifi123.sqlite") << QStringLiteral("4") << 0;
    QTest::newRow("missing database") << QStringLiteral("none.sqlite") << QStringLiteral("1") << 1;
    QTest::newRow("no such tab") << QStringLiteral("Niro12345.sqlite") << QStringLiteral("5") << 2;
}

void LaunchGuiTest::screenshot()
{
    QFETCH(QString, database);
    QFETCH(QString, tab);
    QFETCH(int, status);
    const QString png = m_temp.filePath(QStringLiteral("window.png"));
    QFile::remove(png);
    QFile::remove(m_temp.filePath(QStringLiteral("regopts.txt")));

    QByteArray errors;
    QCOMPARE(run({ QStringLiteral("gui"), QStringLiteral("--db"), m_demo.filePath(database),
                     QStringLiteral("--screenshot"), png, QStringLiteral("--tab"), tab },
                 &errors),
        status);
    if (status != 0) {
        QVERIFY(!errors.isEmpty());
        QVERIFY(!QFile::exists(png));
        return;
    }
    const QImage image(png);
    QCOMPARE(image.size(), MainWindow::clientSize);
    // The start-up wrote the regional options file into the temporary folder.
    QVERIFY(QFile::exists(m_temp.filePath(QStringLiteral("regopts.txt"))));
    if (tab == QLatin1String("1"))
        return;
    // Another tab is in front: the same window with tab 1 looks different.
    const QString first = m_temp.filePath(QStringLiteral("tab1.png"));
    QCOMPARE(run({ QStringLiteral("gui"), QStringLiteral("--db"), m_demo.filePath(database),
                 QStringLiteral("--screenshot"), first }),
        0);
    const QImage tabOne(first);
    QCOMPARE(tabOne.size(), image.size());
    QVERIFY(tabOne != image);
}

SABT_TEST(LaunchGuiTest)
#include "tst_launchgui.moc"
