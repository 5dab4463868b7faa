#include "MessageDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QQueue>

namespace sabt {

namespace {

struct TestState {
    bool on = false;
    QQueue<bool> answers;
    QQueue<QString> folders;
    QString folderStart;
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
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    const QByteArray bytes = log.toUtf8() + '\n';
    return out.write(bytes) == bytes.size();
}

QString notSaved(const QString &file)
{
    return QStringLiteral("گزارش در «%1» ذخيره نشد.").arg(file);
}

} // namespace

void MessageDialogs::showLog(QWidget *parent, const QStringList &lines)
{
    if (lines.size() <= shownLogLines) {
        showMessage(parent, lines.join(QLatin1Char('\n')));
        return;
    }
    const QString text = lines.mid(0, shownLogLines).join(QLatin1Char('\n'))
        + QStringLiteral("\n…\n%1 خط در گزارش؛ همه در جزئيات.").arg(lines.size());
    const QString details = lines.join(QLatin1Char('\n'));
    if (testState().on) {
        testState().messages.append(text);
        testState().details = details;
        if (!testState().saveFiles.isEmpty()) {
            const QString file = testState().saveFiles.dequeue();
            if (!saveLog(file, details))
                testState().messages.append(notSaved(file));
        }
        return;
    }
    QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok, parent);
    box.setDetailedText(details);
    QPushButton *save = box.addButton(QStringLiteral("ذخيره گزارش"), QMessageBox::ActionRole);
    // The save button would close the box; it stays open for the user to read on.
    save->disconnect();
    QObject::connect(save, &QPushButton::clicked, &box, [&box, &details] {
        const QString file = chooseSaveFile(&box, QStringLiteral("ذخيره گزارش"), QStringLiteral("log.txt"));
        if (!file.isEmpty() && !saveLog(file, details))
            showError(&box, notSaved(file));
    });
    box.exec();
}

QString MessageDialogs::chooseSaveFile(QWidget *parent, const QString &caption, const QString &startFile)
{
    if (testState().on)
        return testState().saveFiles.isEmpty() ? QString() : testState().saveFiles.dequeue();
    return QFileDialog::getSaveFileName(parent, caption, startFile, QStringLiteral("*.txt"));
}

void MessageDialogs::showMessage(QWidget *parent, const QString &text)
{
    if (testState().on) {
        testState().messages.append(text);
        return;
    }
    QMessageBox::information(parent, QString(), text);
}

void MessageDialogs::showError(QWidget *parent, const QString &text)
{
    if (testState().on) {
        testState().messages.append(text);
        return;
    }
    QMessageBox::critical(parent, QString(), text);
}

bool MessageDialogs::ask(QWidget *parent, const QString &text)
{
    if (testState().on) {
        testState().messages.append(text);
        return !testState().answers.isEmpty() && testState().answers.dequeue();
    }
    return QMessageBox::question(parent, QString(), text) == QMessageBox::Yes;
}

QString MessageDialogs::chooseFolder(QWidget *parent, const QString &caption, const QString &startFolder)
{
    if (testState().on) {
        testState().folderStart = startFolder;
        return testState().folders.isEmpty() ? QString() : testState().folders.dequeue();
    }
    return QFileDialog::getExistingDirectory(parent, caption, startFolder);
}

void MessageDialogs::setTestMode(bool on)
{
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
    return testState().messages.isEmpty() ? QString() : testState().messages.last();
}

QString MessageDialogs::lastFolderStart()
{
    return testState().folderStart;
}

QStringList MessageDialogs::messages()
{
    return testState().messages;
}

void MessageDialogs::clearMessages()
{
    testState().messages.clear();
}

} // namespace sabt
