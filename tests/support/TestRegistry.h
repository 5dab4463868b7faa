#pragma once

#include <QObject>
#include <functional>
#include <vector>

namespace sabt::test {

struct RegisteredTest {
    const char *name;
    std::function<QObject *()> create;
};

std::vector<RegisteredTest> &registeredTests();
int registerTest(const char *name, std::function<QObject *()> create);

} // namespace sabt::test

// Registers a Qt Test class with the folder's test executable.
#define SABT_TEST(Class)                                                                           \
    [[maybe_unused]] static const int sabtTestRegistration_##Class =                              \
        ::sabt::test::registerTest(#Class, []() -> QObject * { return new Class; });
