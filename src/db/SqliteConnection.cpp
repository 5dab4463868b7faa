#include "SqliteConnection.h"

#include "Error.h"
#include "StatementCache.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <optional>
#include <sqlite3.h>
#include <vector>

namespace sabt::db {

namespace {

// A compiled first statement of a text, and where the rest of the text begins.
struct CompiledText {
    sqlite3_stmt *stmt = nullptr;
    qsizetype tailOffset = 0;
    QByteArray sql; // the text in UTF-8, which the statement's offsets count in
    std::vector<QString> names; // the columns' names, once read
    int namesAt = 0; // the statement's recompilations when they were read
};

struct Finalize {
    void operator()(CompiledText &compiled) const { sqlite3_finalize(compiled.stmt); }
};

} // namespace

// What a connection shares with its statements: the compiled statements kept
// for reuse, and how many were compiled. A statement that outlives its
// connection finds it gone and finalizes its own.
struct SqliteLink {
    StatementCache<CompiledText, Finalize> cache { Finalize() };
    std::int64_t compiled = 0;
};

namespace {

// The file the connection works on: an attached school database ("dbo"),
// else the main file; empty for a database in memory.
QString fileOf(sqlite3 *db)
{
    for (const char *name : { "dbo", "main" }) {
        const char *file = sqlite3_db_filename(db, name);
        if (file && *file)
            return QString::fromUtf8(file);
    }
    return QString();
}

// The driver's message; when the file is busy, damaged or cannot be written,
// a sentence naming the file comes first, since the user has to act on it.
[[noreturn]] void fail(sqlite3 *db)
{
    const QString message = QString::fromUtf8(sqlite3_errmsg(db));
    const QString file = fileOf(db);
    const int code = sqlite3_extended_errcode(db) & 0xFF;
    if (!file.isEmpty() && (code == SQLITE_BUSY || code == SQLITE_LOCKED))
        throw Error(QStringLiteral("پايگاه داده «%1» در دست برنامه ديگري است؛ پس از بسته شدن آن برنامه "
                                   "دوباره تلاش كنيد.\n%2")
                        .arg(QDir::toNativeSeparators(file), message));
    if (!file.isEmpty() && (code == SQLITE_CORRUPT || code == SQLITE_NOTADB))
        throw Error(QStringLiteral("پايگاه داده «%1» آسيب ديده است.\n%2")
                        .arg(QDir::toNativeSeparators(file), message));
    if (!file.isEmpty() && code == SQLITE_READONLY)
        throw Error(QStringLiteral("در پايگاه داده «%1» نمي توان نوشت: فايل يا پوشه آن فقط خواندني است.\n%2")
                        .arg(QDir::toNativeSeparators(file), message));
    throw Error(message);
}

// UTF-8 to text, keeping a leading U+FEFF: it is part of the value, not a
// byte order mark.
QString fromUtf8(const char *data, qsizetype size)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(data, size));
}

class SqliteStatement : public Statement {
public:
    SqliteStatement(sqlite3 *db, const std::shared_ptr<SqliteLink> &link, const QString &sql)
        : m_db(db)
        , m_link(link)
        , m_text(sql)
    {
        if (std::optional<CompiledText> kept = link->cache.take(sql)) {
            m_stmt = kept->stmt;
            m_tailOffset = kept->tailOffset;
            m_sql = std::move(kept->sql);
            m_names = std::move(kept->names);
            m_namesAt = kept->namesAt;
            m_done = false;
        } else {
            m_sql = sql.toUtf8();
            prepareAt(0);
        }
    }

    ~SqliteStatement() override
    {
        const std::shared_ptr<SqliteLink> link = m_link.lock();
        if (link && m_stmt && m_offset == 0) {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
            link->cache.put(
                m_text, { m_stmt, m_tailOffset, std::move(m_sql), std::move(m_names), m_namesAt });
        } else {
            sqlite3_finalize(m_stmt);
        }
    }

    bool next() override
    {
        if (m_link.expired())
            throw Error(QStringLiteral("The database connection is closed"));
        if (m_done)
            return false;
        if (!m_started) {
            applyBindings();
            m_started = true;
        }
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        m_done = true;
        if (rc != SQLITE_DONE) {
            sqlite3_reset(m_stmt);
            fail(m_db);
        }
        if (!sqlite3_stmt_readonly(m_stmt))
            m_affected = sqlite3_changes64(m_db);
        return false;
    }

    bool nextResult() override
    {
        while (!m_done)
            next();
        if (m_tailOffset >= m_sql.size())
            return false;
        prepareAt(m_tailOffset);
        return m_stmt != nullptr;
    }

    void reset() override
    {
        if (m_offset != 0)
            prepareAt(0);
        else if (m_stmt)
            sqlite3_reset(m_stmt);
        m_started = false;
        m_done = m_stmt == nullptr;
        m_affected = 0;
    }

    // Another SQLite statement's value is bound at once, as it is (SQLite
    // copies it): no text is made of it and back.
    void bindColumn(int index, const Statement &source, int column) override
    {
        const auto *sqlite = dynamic_cast<const SqliteStatement *>(&source);
        if (!sqlite || !sqlite->m_stmt || !m_stmt || m_started || m_tailOffset < m_sql.size()) {
            Statement::bindColumn(index, source, column);
            return;
        }
        store(index, QVariant());
        if (sqlite3_bind_value(m_stmt, index, sqlite3_column_value(sqlite->m_stmt, column)) != SQLITE_OK)
            fail(m_db);
        m_direct[size_t(index - 1)] = true;
    }

    void store(int index, QVariant value) override
    {
        Statement::store(index, std::move(value));
        if (size_t(index) > m_direct.size())
            m_direct.resize(size_t(index), false);
        m_direct[size_t(index - 1)] = false;
    }

    int columnCount() const override { return m_stmt ? sqlite3_column_count(m_stmt) : 0; }
    // The names are read once and kept with the compiled statement: a lookup
    // by name asks for them many times. A statement SQLite compiled again
    // (for a changed schema) may name its columns anew, and reads them again.
    QString columnName(int column) const override
    {
        if (!m_stmt)
            return QString();
        const int compiledAt = sqlite3_stmt_status(m_stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
        if (m_names.empty() || m_namesAt != compiledAt) {
            const int count = columnCount();
            m_names.clear();
            m_names.reserve(size_t(count));
            for (int i = 0; i < count; ++i)
                m_names.push_back(QString::fromUtf8(sqlite3_column_name(m_stmt, i)));
            m_namesAt = compiledAt;
        }
        return column >= 0 && size_t(column) < m_names.size() ? m_names[size_t(column)] : QString();
    }
    ColumnType columnType(int column) const override
    {
        if (const char *declared = sqlite3_column_decltype(m_stmt, column))
            return ColumnType::fromDeclared(QString::fromUtf8(declared));
        if (!m_started || m_done)
            return {};
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            return { ColumnType::Kind::Integer };
        case SQLITE_FLOAT:
            return { ColumnType::Kind::Real };
        case SQLITE_TEXT:
            return { ColumnType::Kind::Text };
        case SQLITE_BLOB:
            return { ColumnType::Kind::Bytes };
        default:
            return {};
        }
    }
    bool isNull(int column) const override { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    std::int64_t int64(int column) const override { return sqlite3_column_int64(m_stmt, column); }
    QString text(int column) const override
    {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return data ? fromUtf8(data, sqlite3_column_bytes(m_stmt, column)) : QString();
    }
    QByteArray bytes(int column) const override
    {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        return data ? QByteArray(data, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
    }
    QVariant value(int column) const override
    {
        switch (sqlite3_column_type(m_stmt, column)) {
        case SQLITE_INTEGER:
            return QVariant::fromValue<qint64>(int64(column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_stmt, column);
        case SQLITE_TEXT:
            return text(column);
        case SQLITE_BLOB:
            return bytes(column);
        default:
            return {};
        }
    }
    std::int64_t rowsAffected() const override { return m_affected; }

private:
    // Compiles the first statement at or after offset, skipping empty ones.
    void prepareAt(qsizetype offset)
    {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        m_names.clear();
        m_started = false;
        m_affected = 0;
        while (offset < m_sql.size()) {
            const char *start = m_sql.constData() + offset;
            const char *tail = nullptr;
            if (sqlite3_prepare_v2(m_db, start, static_cast<int>(m_sql.size() - offset), &m_stmt, &tail)
                != SQLITE_OK)
                fail(m_db);
            if (const std::shared_ptr<SqliteLink> link = m_link.lock())
                ++link->compiled;
            m_offset = offset;
            offset = tail - m_sql.constData();
            m_tailOffset = offset;
            if (m_stmt)
                break;
        }
        m_done = m_stmt == nullptr;
    }

    // Every parameter is bound here but those bound already by bindColumn()
    // (only a text of one statement takes them).
    void applyBindings()
    {
        const int count = sqlite3_bind_parameter_count(m_stmt);
        const std::vector<QVariant> &values = bindings(count);
        for (int i = 0; i < count; ++i) {
            if (size_t(i) < m_direct.size() && m_direct[size_t(i)])
                continue;
            const QVariant &v = values[i];
            int rc = SQLITE_OK;
            if (v.isNull()) {
                rc = sqlite3_bind_null(m_stmt, i + 1);
            } else if (v.typeId() == QMetaType::LongLong) {
                rc = sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong());
            } else if (v.typeId() == QMetaType::Double) {
                rc = sqlite3_bind_double(m_stmt, i + 1, v.toDouble());
            } else if (v.typeId() == QMetaType::QByteArray) {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob64(m_stmt, i + 1, b.constData(), b.size(), SQLITE_TRANSIENT);
            } else {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(
                    m_stmt, i + 1, t.constData(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            }
            if (rc != SQLITE_OK)
                fail(m_db);
        }
    }

    sqlite3 *m_db;
    std::weak_ptr<SqliteLink> m_link;
    QString m_text;
    QByteArray m_sql;
    mutable std::vector<QString> m_names;
    mutable int m_namesAt = 0;
    std::vector<bool> m_direct; // parameters bound by bindColumn(), by index - 1
    sqlite3_stmt *m_stmt = nullptr;
    qsizetype m_offset = 0;
    qsizetype m_tailOffset = 0;
    bool m_started = false;
    bool m_done = false;
    std::int64_t m_affected = 0;
};

} // namespace

SqliteConnection::SqliteConnection(const QString &path, bool create)
    : m_link(std::make_shared<SqliteLink>())
{
    if (!create && path != QLatin1String(":memory:") && !QFileInfo(path).isFile())
        throw Error(QStringLiteral("Database file not found: %1").arg(path));
    // A database in memory takes files by URI (file:...?mode=ro), so that a
    // school database can be attached read-only.
    const bool inMemory = path == QLatin1String(":memory:");
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX
        | (inMemory ? SQLITE_OPEN_URI : 0);
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        const QString message
            = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        sqlite3_close(m_db);
        m_db = nullptr;
        throw Error(message);
    }
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
}

SqliteConnection::~SqliteConnection()
{
    m_link.reset();
    sqlite3_close_v2(m_db);
}

std::unique_ptr<Statement> SqliteConnection::prepare(const QString &sql)
{
    return std::make_unique<SqliteStatement>(m_db, m_link, sql);
}

std::int64_t SqliteConnection::statementsCompiled() const
{
    return m_link->compiled;
}

bool SqliteConnection::failedBusy() const
{
    const int code = sqlite3_extended_errcode(m_db) & 0xFF;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

void SqliteConnection::begin()
{
    execute(QStringLiteral("BEGIN IMMEDIATE"));
}

void SqliteConnection::commit()
{
    execute(QStringLiteral("COMMIT"));
}

void SqliteConnection::rollback()
{
    if (inTransaction())
        execute(QStringLiteral("ROLLBACK"));
}

void SqliteConnection::beginRead()
{
    execute(QStringLiteral("BEGIN"));
}

void SqliteConnection::endRead()
{
    if (inTransaction())
        execute(QStringLiteral("COMMIT"));
}

bool SqliteConnection::inTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

} // namespace sabt::db
