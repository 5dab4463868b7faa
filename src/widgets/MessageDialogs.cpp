#include "MessageDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QQueue>

namespace sabt {

namespace {

struct TestState {
    bool on = false;
    QQueue<bool> answers;
    QQueue<QString> folders;
    QString folderStart;
    QStringList messages;
};

TestState &testState()
{
    static TestState state;
    return state;
}

} // namespace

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
