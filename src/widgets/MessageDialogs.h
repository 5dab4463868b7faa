#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace sabt {

// The texts of a folder chooser; an empty text keeps the chooser's own (in
// Persian, from Qt's Persian translation).
struct FolderChooserTexts {
    QString title;
    QString lookIn; // the label of the folder list
    QString folderName; // the label of the box with the chosen folder's name
    QString accept;
    QString reject;
};

// The program's message boxes and folder choosers: every box carries the
// program's title, and a path or name quoted «» in its text reads left to
// right; the choosers are Qt's own (not the desktop's), in Persian, and show
// paths and dates left to right. Nothing else calls the QMessageBox or
// QFileDialog statics, so every dialog path can be tested:
// in test mode nothing is shown; messages are recorded, a question takes the
// answer queued with setNextAnswer() (no when none is), a folder chooser
// the folder queued with setNextFolder() (cancelled when none is), and a long
// log is saved to the file queued with setNextSaveFile(), as if its button
// had been pressed (not saved when none is).
class MessageDialogs {
public:
    // A plain message box with an OK button.
    static void showMessage(QWidget *parent, const QString &text);
    // An error box with an OK button.
    static void showError(QWidget *parent, const QString &text);
    // A yes/no question; true for yes.
    static bool ask(QWidget *parent, const QString &text);
    // A log. Up to shownLogLines lines go into a plain message box (none: an
    // empty box); a longer log opens a box that fits the screen: its first
    // lines and the count, the whole log in a scrolling area, and a button
    // that saves it as a UTF-8 text file.
    static void showLog(QWidget *parent, const QStringList &lines);
    static constexpr int shownLogLines = 5;
    // The result of a run over many files, as the log's box shows a long
    // log: the summary above, every line in a scrolling area below, and a
    // button that saves summary and lines as a UTF-8 text file. A line reads
    // right to left, what stands before its first ": " (a file's name) left
    // to right.
    static void showReport(QWidget *parent, const QString &summary, const QStringList &lines);
    // A file chooser for saving; the chosen file, or empty text when cancelled.
    static QString chooseSaveFile(QWidget *parent, const QString &caption, const QString &startFile);
    // A folder chooser; the chosen folder, or empty text when cancelled.
    static QString chooseFolder(QWidget *parent, const FolderChooserTexts &texts, const QString &startFolder);
    static QString chooseFolder(QWidget *parent, const QString &title, const QString &startFolder);

    // Test hooks.
    static void setTestMode(bool on);
    static void setNextAnswer(bool yes);
    static void setNextFolder(const QString &folder);
    // The folder the last folder chooser opened at, and its texts.
    static QString lastFolderStart();
    static FolderChooserTexts lastFolderTexts();
    static void setNextSaveFile(const QString &file);
    static QString lastDetails(); // the details of the last long log or report shown
    static QString lastMessage();
    static QStringList messages(); // every message shown since the last clearMessages()
    static void clearMessages();
};

} // namespace sabt
