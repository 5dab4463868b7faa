// Runs every test class registered in this executable, one after another.
// "--class NAME" as the first two arguments runs that class alone; the rest of
// the arguments go to Qt Test as usual (test functions, -v2, ...).
#include "TestRegistry.h"

#include <QApplication>
#include <QTest>
#include <memory>

int main(int argc, char **argv)
{
    // Tests never need a display, also when run by hand outside CTest.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("sabt-tests"));
    QApplication::setApplicationName(QStringLiteral("sabt-tests"));

    QByteArray only;
    std::vector<char *> args(argv, argv + argc);
    if (args.size() >= 3 && qstrcmp(args[1], "--class") == 0) {
        only = args[2];
        args.erase(args.begin() + 1, args.begin() + 3);
    }

    int failures = 0;
    int ran = 0;
    for (const auto &test : sabt::test::registeredTests()) {
        if (!only.isEmpty() && only != test.name)
            continue;
        std::unique_ptr<QObject> object(test.create());
        failures += QTest::qExec(object.get(), static_cast<int>(args.size()), args.data());
        ++ran;
    }
    if (ran == 0) {
        fprintf(stderr, "no test class matched\n");
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
