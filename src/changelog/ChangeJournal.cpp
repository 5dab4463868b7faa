#include "ChangeJournal.h"

#include "db/Error.h"
#include "db/SqliteConnection.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace sabt {

namespace {

const QString integerType = QStringLiteral("integer");
const QString realType = QStringLiteral("real");
const QString textType = QStringLiteral("text");
const QString bytesType = QStringLiteral("bytes");

QJsonValue encodeValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return QJsonObject { { integerType, QString::number(value.toLongLong()) } };
    case QMetaType::ULongLong:
        return QJsonObject { { integerType, QString::number(value.toULongLong()) } };
    case QMetaType::Double:
    case QMetaType::Float:
        return QJsonObject { { realType, value.toDouble() } };
    case QMetaType::QByteArray:
        return QJsonObject { { bytesType, QString::fromLatin1(value.toByteArray().toBase64()) } };
    default:
        return QJsonObject { { textType, value.toString() } };
    }
}

QVariant decodeValue(const QJsonValue &cell)
{
    const QJsonObject object = cell.toObject();
    if (object.contains(integerType))
        return QVariant::fromValue<qint64>(object.value(integerType).toString().toLongLong());
    if (object.contains(realType))
        return object.value(realType).toDouble();
    if (object.contains(bytesType))
        return QByteArray::fromBase64(object.value(bytesType).toString().toLatin1());
    if (object.contains(textType))
        return object.value(textType).toString();
    return QVariant();
}

QString compact(const QJsonArray &array)
{
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QJsonArray parsedArray(const QString &text)
{
    return QJsonDocument::fromJson(text.toUtf8()).array();
}

// SQLite gives a new journal file the mode of the process's umask; one made
// here first, empty, keeps the user's alone (SQLite's own journal files take
// the mode of the database file).
void createPrivately(const QString &path)
{
    if (QFile::exists(path))
        return;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)
        && !QFile::exists(path))
        throw Error(QStringLiteral("%1: %2").arg(path, file.errorString()));
}

} // namespace

ChangeJournal::ChangeJournal(const QString &path)
{
    createPrivately(path);
    m_connection = std::make_unique<db::SqliteConnection>(path, true);
    m_connection->execute(QStringLiteral("create table if not exists entries (id integer primary key,"
                                         " time text not null, operation text not null, server text not null,"
                                         " database text not null)"));
    m_connection->execute(QStringLiteral(
        "create table if not exists entry_rows (entry integer not null references entries (id),"
        " position integer not null, table_name text not null, columns text not null,"
        " cell_values text not null, primary key (entry, position))"));
}

ChangeJournal::~ChangeJournal() = default;

std::int64_t ChangeJournal::add(const ChangeRecord &record, const QString &time)
{
    db::Transaction transaction(*m_connection);
    auto entry = m_connection->prepare(
        QStringLiteral("insert into entries (time, operation, server, database) values (?, ?, ?, ?)"));
    entry->bindAll(time, record.operation, record.server, record.database);
    entry->exec();
    entry.reset();
    auto id = m_connection->prepare(QStringLiteral("select last_insert_rowid()"));
    id->next();
    const std::int64_t entryId = id->int64(0);
    id.reset();

    auto insert = m_connection->prepare(QStringLiteral(
        "insert into entry_rows (entry, position, table_name, columns, cell_values) values (?, ?, ?, ?, ?)"));
    std::int64_t position = 0;
    for (const TableRows &table : record.before) {
        const QString columns = compact(QJsonArray::fromStringList(table.columns));
        for (const std::vector<QVariant> &row : table.rows) {
            QJsonArray cells;
            for (const QVariant &value : row)
                cells.append(encodeValue(value));
            insert->reset();
            insert->bindAll(entryId, ++position, table.table, columns, compact(cells));
            insert->exec();
        }
    }
    insert.reset();
    transaction.commit();
    return entryId;
}

std::vector<TableRows> ChangeJournal::rows(std::int64_t entry)
{
    auto query = m_connection->prepare(QStringLiteral(
        "select table_name, columns, cell_values from entry_rows where entry = ? order by position"));
    query->bindAll(entry);
    std::vector<TableRows> tables;
    while (query->next()) {
        const QString table = query->text(0);
        QStringList columns;
        for (const QJsonValue &name : parsedArray(query->text(1)))
            columns << name.toString();
        if (tables.empty() || tables.back().table != table || tables.back().columns != columns)
            tables.push_back({ table, columns, {} });
        std::vector<QVariant> row;
        for (const QJsonValue &cell : parsedArray(query->text(2)))
            row.push_back(decodeValue(cell));
        tables.back().rows.push_back(std::move(row));
    }
    return tables;
}

} // namespace sabt
