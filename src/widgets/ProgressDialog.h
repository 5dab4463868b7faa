#pragma once

#include <QString>

class QProgressDialog;
class QWidget;

namespace sabt {

// A modal progress dialog for long work on the window's thread: steps done
// out of the total (a busy bar when the total is 0), with Cancel. update()
// lets the window answer between two steps and tells whether the user wants
// to go on. Tests can make it cancel after a number of steps.
class ProgressDialog {
public:
    ProgressDialog(QWidget *parent, const QString &text, int total);
    ~ProgressDialog();
    ProgressDialog(const ProgressDialog &) = delete;
    ProgressDialog &operator=(const ProgressDialog &) = delete;

    // Shows done out of the total; false once the user has cancelled.
    bool update(int done);
    // Changes the text above the bar.
    void setText(const QString &text);

    // Test hook: the next dialogs act as if Cancel were pressed once that
    // many steps are done; -1 (the default) never.
    static void setCancelAfter(int steps);

private:
    QProgressDialog *m_dialog;
};

} // namespace sabt
