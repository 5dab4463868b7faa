#include "ChangeLog.h"

#include "ChangeJournal.h"
#include "db/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace sabt {

namespace {

const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

QString outcomeName(ChangeRecord::Outcome outcome)
{
    switch (outcome) {
    case ChangeRecord::Outcome::Done:
        return QStringLiteral("done");
    case ChangeRecord::Outcome::Previewed:
        return QStringLiteral("previewed");
    case ChangeRecord::Outcome::Failed:
        return QStringLiteral("failed");
    }
    return QString();
}

QString osUser()
{
    const QString user = qEnvironmentVariable("USER");
    return user.isEmpty() ? qEnvironmentVariable("USERNAME") : user;
}

// A JSON object whose members keep the order they were added in, so that a
// line reads time first, as a person scans the log.
class OrderedObject {
public:
    OrderedObject &add(const QString &name, const QJsonValue &value) { return addJson(name, json(value)); }
    OrderedObject &addJson(const QString &name, const QByteArray &valueJson)
    {
        m_json += (m_json.isEmpty() ? "{" : ",") + json(name) + ':' + valueJson;
        return *this;
    }
    QByteArray toJson() const { return m_json + '}'; }

    static QByteArray json(const QJsonValue &value)
    {
        const QByteArray array = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    }

private:
    QByteArray m_json;
};

QByteArray tablesJson(const std::vector<TableChange> &tables)
{
    QByteArray json = "[";
    for (const TableChange &change : tables) {
        if (json.size() > 1)
            json += ',';
        OrderedObject object;
        object.add(QStringLiteral("table"), change.table)
            .add(QStringLiteral("deleted"), qint64(change.deleted))
            .add(QStringLiteral("moved"), qint64(change.moved))
            .add(QStringLiteral("written"), qint64(change.written));
        if (change.refused)
            object.add(QStringLiteral("refused"), qint64(*change.refused));
        json += object.toJson();
    }
    return json + ']';
}

bool keepsRows(const ChangeRecord &record)
{
    if (record.outcome == ChangeRecord::Outcome::Previewed)
        return false;
    for (const TableRows &table : record.before) {
        if (!table.rows.empty())
            return true;
    }
    return false;
}

QString notWritten(const QString &path, const QString &why)
{
    return QStringLiteral("گزارش تغييرات در «%1» نوشته نشد: %2").arg(QDir::toNativeSeparators(path), why);
}

} // namespace

ChangeLog &ChangeLog::instance()
{
    static ChangeLog log(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return log;
}

ChangeLog::ChangeLog(const QString &folder)
    : m_folder(folder)
{ }

QString ChangeLog::logPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("changes.log"));
}

QString ChangeLog::journalPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("journal.sqlite"));
}

std::optional<QString> ChangeLog::makeFolder() const
{
    if (m_folder.isEmpty())
        return QStringLiteral("گزارش تغييرات نوشته نشد: پوشه داده‌هاي كاربر معلوم "
                              "نيست.");
    if (QFileInfo(m_folder).isDir())
        return std::nullopt;
    if (!QDir().mkpath(m_folder))
        return notWritten(m_folder, QStringLiteral("پوشه ساخته نشد."));
    QFile::setPermissions(m_folder, ownerOnly | QFile::ExeOwner);
    return std::nullopt;
}

#ifdef Q_OS_WIN
namespace {
// Windows writes every piece at the end of the file as it is at that moment
// (as O_APPEND does elsewhere) only through a handle that may append but not
// write; Qt's append mode moves to the end once, when it opens.
std::optional<QString> openForAppend(QFile &file)
{
    const std::wstring path = QDir::toNativeSeparators(file.fileName()).toStdWString();
    const HANDLE handle
        = CreateFileW(path.c_str(), FILE_READ_DATA | FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return qt_error_string(static_cast<int>(GetLastError()));
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return qt_error_string(errno);
    }
    if (!file.open(fd, QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered,
            QFileDevice::AutoCloseHandle)) {
        _close(fd);
        return file.errorString();
    }
    return std::nullopt;
}
} // namespace
#endif

std::optional<QString> ChangeLog::writeLine(const QByteArray &line) const
{
    QFile file(logPath());
    // Unbuffered append: the line goes to the end of the file in one write,
    // so lines of two processes appending at once do not interleave.
#ifdef Q_OS_WIN
    if (const std::optional<QString> why = openForAppend(file))
        return notWritten(logPath(), *why);
#else
    if (!file.open(QIODevice::ReadWrite | QIODevice::Append | QIODevice::Unbuffered, ownerOnly))
        return notWritten(logPath(), file.errorString());
#endif
    // A line cut short (a program stopped while writing) is ended first, so
    // that it does not take this line with it.
    char last = '\n';
    if (file.size() > 0 && (!file.seek(file.size() - 1) || !file.getChar(&last)))
        return notWritten(logPath(), file.errorString());
    const QByteArray text = last == '\n' ? line : '\n' + line;
    if (file.write(text) != text.size())
        return notWritten(logPath(), file.errorString());
    return std::nullopt;
}

std::optional<QString> ChangeLog::append(const ChangeRecord &record)
{
    try {
        if (auto problem = makeFolder())
            return problem;
        const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
        OrderedObject line;
        line.add(QStringLiteral("time"), time)
            .add(QStringLiteral("user"), osUser())
            .add(QStringLiteral("server"), record.server)
            .add(QStringLiteral("database"), record.database)
            .add(QStringLiteral("operation"), record.operation)
            .add(QStringLiteral("inputs"), record.inputs)
            .addJson(QStringLiteral("tables"), tablesJson(record.tables))
            .add(QStringLiteral("outcome"), outcomeName(record.outcome));
        if (record.outcome == ChangeRecord::Outcome::Failed)
            line.add(QStringLiteral("error"), record.error);

        std::optional<QString> journalProblem;
        if (keepsRows(record)) {
            try {
                line.add(QStringLiteral("journal"), qint64(ChangeJournal(journalPath()).add(record, time)));
            } catch (const std::exception &error) {
                journalProblem = QStringLiteral(
                    "رديف‌هاي پيش از تغيير در «%1» نگه داشته نشد: %2")
                                     .arg(QDir::toNativeSeparators(journalPath()), errorText(error));
                line.add(QStringLiteral("journalError"), *journalProblem);
            }
        }
        if (auto problem = writeLine(line.toJson() + '\n'))
            return problem;
        return journalProblem;
    } catch (const std::exception &error) {
        return notWritten(logPath(), errorText(error));
    }
}

ChangeLog::Reading ChangeLog::read() const
{
    Reading reading;
    QFile file(logPath());
    if (!file.exists())
        return reading;
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("گزارش تغييرات «%1» خوانده نشد: %2")
                        .arg(QDir::toNativeSeparators(logPath()), file.errorString()));
    int number = 0;
    while (!file.atEnd()) {
        const QByteArray text = file.readLine().trimmed();
        ++number;
        if (text.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            reading.notes << QStringLiteral("سطر %1 گزارش تغييرات خراب است و كنار گذاشته شد.").arg(number);
            continue;
        }
        reading.lines.push_back(document.object());
    }
    return reading;
}

std::vector<TableRows> ChangeLog::journalRows(std::int64_t entry) const
{
    if (!QFileInfo(journalPath()).isFile())
        return {};
    return ChangeJournal(journalPath()).rows(entry);
}

} // namespace sabt
