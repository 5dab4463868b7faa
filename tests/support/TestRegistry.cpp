#include "TestRegistry.h"

namespace sabt::test {

std::vector<RegisteredTest> &registeredTests()
{
    static std::vector<RegisteredTest> tests;
    return tests;
}

int registerTest(const char *name, std::function<QObject *()> create)
{
    registeredTests().push_back({name, std::move(create)});
    return static_cast<int>(registeredTests().size());
}

} // namespace sabt::test
