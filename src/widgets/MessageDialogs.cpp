/*
 * Shows messages, questions, logs and choosers as dialogs that block until they close, or stands
 * in for them in test mode. One shared TestState decides which: while it is on, texts are recorded
 * and queued answers are taken before a dialog is built. Otherwise short texts go through
 * showBox(), long logs and reports through showLogBox(), and choosers through prepareChooser()
 * before they run. Turn test mode on before queueing answers, because setTestMode() discards the
 * whole state.
 */
#include "MessageDialogs.h"

#include "BidiText.h"
#include "LeftToRightStyleGui.h"
#include "LogDialog.h"
#include "ProgramTitle.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QQueue>
#include <algorithm>

namespace sabt {

namespace {

// Each queue is used first in, first out, so answers are queued in the order the dialogs will ask.
// The folder fields and details hold the latest call only, while messages keeps growing until it
// is cleared or the mode is set.
struct TestState {
    bool on = false;
    QQueue<bool> answers;
    QQueue<QString> folders;
    QString folderStart;
    FolderChooserTexts folderTexts;
    QQueue<QString> saveFiles;
    QStringList messages;
    QString details;
};

TestState &testState()
{
    static TestState state;
    return state;
}

// Writes the log to the file; false when it cannot.
bool saveLog(const QString &file, const QString &log)
{
    QFile out(file);
    // Truncate removes what an older, longer log would leave behind the new text.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    // The joined lines carry no final line break, so one is added. The result is compared in
    // bytes, since a Persian letter takes two in UTF-8 and the log's length would not match.
    const QByteArray bytes = log.toUtf8() + '\n';
    return out.write(bytes) == bytes.size();
}

QString notSaved(const QString &file)
{
    // The «» marks let rightToLeftLine() show the path left to right inside the Persian sentence.
    return QStringLiteral("گزارش در «%1» ذخيره نشد.").arg(file);
}

QMessageBox::StandardButton showBox(QWidget *parent, QMessageBox::Icon icon, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, programTitle(), rightToLeftLine(text), buttons, parent);
    box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Qt's own chooser, not the desktop's: the program's texts can be set on it,
// and Qt's Persian translation gives the rest. Paths, names and dates read
// left to right in its right-to-left layout; the folder list's path is drawn
// left to right, its slashes where they are written.
void prepareChooser(QFileDialog &dialog)
{
    // This has to come first: the children looked up below belong to Qt's own dialog and may not
    // exist while a native one is in use.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    for (const char *name : { "lookInCombo", "fileNameEdit", "sidebar", "listView", "treeView" }) {
        // These are Qt's internal object names. One that is not found is skipped, and the chooser
        // works on with that part's direction unchanged.
        if (auto *widget = dialog.findChild<QWidget *>(QLatin1String(name)))
            widget->setLayoutDirection(Qt::LeftToRight);
    }
    if (auto *lookIn = dialog.findChild<QWidget *>(QStringLiteral("lookInCombo"))) {
        auto *style = new LeftToRightStyle;
        // setStyle() does not take ownership, so the dialog is made the parent and deletes the
        // style with itself.
        style->setParent(&dialog);
        lookIn->setStyle(style);
    }
}

// "NAME: TEXT" with NAME isolated left to right.
QString withNameLeftToRight(const QString &line)
{
    // In "a.txt: ok" the match is at 5, so "a.txt" is isolated and ": ok" follows unchanged. A
    // drive's colon, as in "C:/a.txt: ok", is passed over because no space follows it. Without a
    // match (-1) or a name (0) the line stays as it is.
    const qsizetype colon = line.indexOf(QStringLiteral(": "));
    return colon <= 0 ? line : leftToRight(line.left(colon)) + line.mid(colon);
}

// The box of a long log or a report: text above, lines below, and details
// saved by its button.
void showLogBox(QWidget *parent, const QString &text, const QStringList &lines, const QString &details,
    bool report = false)
{
    if (testState().on) {
        testState().messages.append(text);
        testState().details = details;
        // A queued file stands for a press on the save button; a failed save is recorded as a
        // second message, after the text.
        if (!testState().saveFiles.isEmpty()) {
            const QString file = testState().saveFiles.dequeue();
            if (!saveLog(file, details))
                testState().messages.append(notSaved(file));
        }
        return;
    }
    // The direction marks go into this copy for the screen only; details was joined from the plain
    // lines, so the saved file has none.
    QStringList shown = lines;
    if (report)
        std::transform(shown.begin(), shown.end(), shown.begin(), withNameLeftToRight);
    LogDialog box(rightToLeftLine(text), shown, parent);
    if (report)
        box.setLinesRightToLeft();
    // Capturing details by reference holds because exec() below returns before this function does.
    // Saving leaves the box open, so after a failure the user can choose another file.
    QObject::connect(&box, &LogDialog::saveRequested, &box, [&box, &details] {
        const QString file
            = MessageDialogs::chooseSaveFile(&box, QStringLiteral("ذخيره گزارش"), QStringLiteral("log.txt"));
        if (!file.isEmpty() && !saveLog(file, details))
            MessageDialogs::showError(&box, notSaved(file));
    });
    box.exec();
}

} // namespace

void MessageDialogs::showLog(QWidget *parent, const QStringList &lines)
{
    // Five lines still go into the plain box; the sixth opens the long one.
    if (lines.size() <= shownLogLines) {
        showMessage(parent, lines.join(QLatin1Char('\n')));
        return;
    }
    const QString text = lines.mid(0, shownLogLines).join(QLatin1Char('\n'))
        + QStringLiteral("\n…\n%1 خط در گزارش؛ همه در زير.").arg(lines.size());
    showLogBox(parent, text, lines, lines.join(QLatin1Char('\n')));
}

void MessageDialogs::showReport(QWidget *parent, const QString &summary, const QStringList &lines)
{
    // The summary is joined in front of the lines so that the saved file begins with it. A report
    // takes this box however few lines it has.
    showLogBox(parent, summary, lines, (QStringList { summary } + lines).join(QLatin1Char('\n')), true);
}

QString MessageDialogs::chooseSaveFile(QWidget *parent, const QString &caption, const QString &startFile)
{
    // showLogBox() draws on the same queue, so a file queued for one is taken by whichever runs
    // first.
    if (testState().on)
        return testState().saveFiles.isEmpty() ? QString() : testState().saveFiles.dequeue();
    QFileDialog dialog(parent, caption, startFile, QStringLiteral("*.txt"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    prepareChooser(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void MessageDialogs::showMessage(QWidget *parent, const QString &text)
{
    if (testState().on) {
        testState().messages.append(text);
        return;
    }
    showBox(parent, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

void MessageDialogs::showError(QWidget *parent, const QString &text)
{
    if (testState().on) {
        testState().messages.append(text);
        return;
    }
    showBox(parent, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

bool MessageDialogs::ask(QWidget *parent, const QString &text)
{
    if (testState().on) {
        testState().messages.append(text);
        // The emptiness check must stay on the left: dequeue() needs a queue with something in it.
        return !testState().answers.isEmpty() && testState().answers.dequeue();
    }
    // No is the default, so a hasty Enter does not confirm; Escape counts as No too.
    return showBox(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

QString MessageDialogs::chooseFolder(QWidget *parent, const QString &title, const QString &startFolder)
{
    FolderChooserTexts texts;
    texts.title = title;
    return chooseFolder(parent, texts, startFolder);
}

QString MessageDialogs::chooseFolder(
    QWidget *parent, const FolderChooserTexts &texts, const QString &startFolder)
{
    if (testState().on) {
        // Both are recorded even when the empty queue then makes the call a cancel.
        testState().folderStart = startFolder;
        testState().folderTexts = texts;
        return testState().folders.isEmpty() ? QString() : testState().folders.dequeue();
    }
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    prepareChooser(dialog);
    if (!startFolder.isEmpty())
        dialog.setDirectory(startFolder);
    if (!texts.title.isEmpty())
        dialog.setWindowTitle(texts.title);
    const std::pair<QFileDialog::DialogLabel, QString> labels[]
        = { { QFileDialog::LookIn, texts.lookIn }, { QFileDialog::FileName, texts.folderName },
              { QFileDialog::Accept, texts.accept }, { QFileDialog::Reject, texts.reject } };
    // An empty text is skipped, since setting it would blank Qt's own label.
    for (const auto &[label, text] : labels) {
        if (!text.isEmpty())
            dialog.setLabelText(label, text);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void MessageDialogs::setTestMode(bool on)
{
    // Turning the mode on or off drops all that was queued or recorded, so nothing leaks from one
    // test to the next. The flag is set afterwards because the reset clears it.
    testState() = TestState();
    testState().on = on;
}

void MessageDialogs::setNextAnswer(bool yes)
{
    testState().answers.enqueue(yes);
}

void MessageDialogs::setNextFolder(const QString &folder)
{
    testState().folders.enqueue(folder);
}

void MessageDialogs::setNextSaveFile(const QString &file)
{
    testState().saveFiles.enqueue(file);
}

QString MessageDialogs::lastDetails()
{
    return testState().details;
}

QString MessageDialogs::lastMessage()
{
    // last() may not be called on an empty list, so "no message yet" reads as empty text.
    return testState().messages.isEmpty() ? QString() : testState().messages.last();
}

QString MessageDialogs::lastFolderStart()
{
    return testState().folderStart;
}

FolderChooserTexts MessageDialogs::lastFolderTexts()
{
    return testState().folderTexts;
}

QStringList MessageDialogs::messages()
{
    return testState().messages;
}

void MessageDialogs::clearMessages()
{
    // Queued answers, details and the mode itself stay.
    testState().messages.clear();
}

} // namespace sabt
