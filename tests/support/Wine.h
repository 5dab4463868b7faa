#pragma once

namespace sabt::test {

// Whether the tests run under Wine rather than on Windows itself (always
// false on other systems).
bool underWine();

} // namespace sabt::test
