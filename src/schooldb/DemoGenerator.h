#pragma once

#include <QString>
#include <cstdint>
#include <functional>

namespace sabt {

struct DemoOptions {
    QString directory;
    int students = 1000;   // students per school database
    int photos = 0;        // JPEG files written to directory/photos
    std::uint64_t seed = 1;
};

// Creates the demo school databases in options.directory: Niro12345.sqlite,
// niro5000.sqlite, Rahnamaee10002.sqlite, Tosifi123.sqlite and the companion
// kelvaro_d12345.sqlite, the same for the same seed; and with photos > 0 a
// folder of JPEG photos named by student code. Existing files of those names
// are replaced. progress, when set, gets one line per step.
void generateDemo(const DemoOptions &options, const std::function<void(const QString &)> &progress = {});

} // namespace sabt
