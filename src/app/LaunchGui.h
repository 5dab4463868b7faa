#pragma once

namespace sabt {

// "sabt" and "sabt gui [DB] [--screenshot DIR]": the start-up
// sequence, then the main window until it is closed. Returns the exit status.
int runGui(int argc, char **argv);

// The program's settings for its windows, made once the application object
// exists: the Titr font from fonts/titr.ttf beside the program when it is
// there (the Windows installer puts it there), the Persian locale (numbers
// still shown with the digits 0-9), Qt's own texts in Persian (qtbase_fa.qm,
// built into the Windows program), right-to-left windows, hints shown for 50
// seconds, and the keyboard layout switched as controls take the focus where
// the system allows it.
void setUpApplication();

} // namespace sabt
