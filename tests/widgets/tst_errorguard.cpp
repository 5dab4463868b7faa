/*
 * Checks that guard turns an exception from a handler into one shown message and a false result,
 * and that dialogs in test mode take queued answers. The handlers come from the data table as
 * std::function values. MessageDialogs is reached through static calls, so its state is shared
 * between tests, and test mode is switched on and off around each one.
 */
#include "support/TestRegistry.h"

#include "widgets/ErrorGuardGui.h"
#include "widgets/MessageDialogs.h"
#include "db/Error.h"

#include <QTest>
#include <functional>

using namespace sabt;

// Data columns are stored by metatype, so the function type has to be declared as one.
Q_DECLARE_METATYPE(std::function<void()>)

class ErrorGuardTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before each data row as well. Both throwing rows expect a count of exactly 1, so no
    // message may carry over from the row before.
    void init() { MessageDialogs::setTestMode(true); }
    void cleanup() { MessageDialogs::setTestMode(false); }
    void showsTheErrorText_data();
    void showsTheErrorText();
    void answersComeInOrder();
};

void ErrorGuardTest::showsTheErrorText_data()
{
    QTest::addColumn<std::function<void()>>("handler");
    QTest::addColumn<bool>("completed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("runs to its end") << std::function<void()>([] {}) << true << QString();
    QTest::newRow("program error, Persian text")
        << std::function<void()>([] { throw Error(QStringLiteral("كد دانش آموز یافت نشد")); }) << false
        << QStringLiteral("كد دانش آموز یافت نشد");
    // This is not an Error, so the text has to come from what().
    QTest::newRow("other exception") << std::function<void()>([] { throw std::runtime_error("disk full"); })
                                     << false << QStringLiteral("disk full");
}

void ErrorGuardTest::showsTheErrorText()
{
    QFETCH(std::function<void()>, handler);
    QFETCH(bool, completed);
    QFETCH(QString, shown);
    QCOMPARE(guard(nullptr, handler), completed);
    QCOMPARE(MessageDialogs::messages().size(), completed ? 0 : 1);
    QCOMPARE(MessageDialogs::lastMessage(), shown);
}

// Queued answers are used once each, in order; with none left a question is
// answered no and a folder chooser is cancelled.
void ErrorGuardTest::answersComeInOrder()
{
    MessageDialogs::setNextAnswer(true);
    MessageDialogs::setNextAnswer(false);
    // Folders queue apart from yes and no: the third question below finds no answer left and does
    // not use up /photos.
    MessageDialogs::setNextFolder(QStringLiteral("/photos"));
    QVERIFY(MessageDialogs::ask(nullptr, QStringLiteral("?")));
    QVERIFY(!MessageDialogs::ask(nullptr, QStringLiteral("?")));
    QVERIFY(!MessageDialogs::ask(nullptr, QStringLiteral("?")));
    QCOMPARE(MessageDialogs::chooseFolder(nullptr, QString(), QString()), QStringLiteral("/photos"));
    QCOMPARE(MessageDialogs::chooseFolder(nullptr, QString(), QString()), QString());
}

SABT_TEST(ErrorGuardTest)
#include "tst_errorguard.moc"
