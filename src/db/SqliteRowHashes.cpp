/*
 * Digests table rows inside SQLite, in two ways that share RowHash. The aggregate (step, then
 * final) collects a rowid and a hash for the rows of a query and returns them as one blob.
 * RowHashFold instead registers a scalar function that an insert calls as it writes, and keeps the
 * hashes in the object itself, so the object has to live until that insert is done. Both need a
 * SqliteConnection; on another kind they register nothing.
 */
#include "SqliteRowHashes.h"

#include "Error.h"
#include "RowHash.h"
#include "SqliteConnection.h"

#include <QtEndian>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace sabt::db {

namespace {

using Hashes = std::vector<std::pair<std::int64_t, std::uint64_t>>;

// The type is read before the value, since reading it in another form may convert it. Text is
// fetched before its size, so that the size counts the UTF-8 bytes just returned.
void hashValue(RowHash &hash, sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        hash.addNull();
        break;
    case SQLITE_INTEGER:
        hash.addInteger(sqlite3_value_int64(value));
        break;
    case SQLITE_FLOAT:
        hash.addReal(sqlite3_value_double(value));
        break;
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
        hash.addText(text, sqlite3_value_bytes(value));
        break;
    }
    default: {
        const auto *bytes = static_cast<const char *>(sqlite3_value_blob(value));
        hash.addBytes(bytes, sqlite3_value_bytes(value));
        break;
    }
    }
}

void step(sqlite3_context *context, int count, sqlite3_value **values)
{
    // SQLite zeroes this memory on a group's first call, so a null pointer means no row yet. It
    // holds just a pointer because SQLite frees the memory without running a destructor.
    auto **hashes = static_cast<Hashes **>(sqlite3_aggregate_context(context, sizeof(Hashes *)));
    if (!hashes) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (!*hashes)
        *hashes = new Hashes;
    RowHash hash;
    // values[0] is the rowid: it is kept beside the hash and is not part of it.
    for (int i = 1; i < count; ++i)
        hashValue(hash, values[i]);
    (*hashes)->emplace_back(sqlite3_value_int64(values[0]), hash.value());
}

void final(sqlite3_context *context)
{
    // Size 0 allocates nothing, so the result is null when step() never ran; a query without rows
    // then gives an empty blob, not a null.
    auto **hashes = static_cast<Hashes **>(sqlite3_aggregate_context(context, 0));
    if (!hashes || !*hashes) {
        sqlite3_result_zeroblob(context, 0);
        return;
    }
    Hashes &rows = **hashes;
    // One pass over rows already in order spares the sort. Pairs compare by rowid first.
    if (!std::is_sorted(rows.begin(), rows.end()))
        std::sort(rows.begin(), rows.end());
    // Sixteen bytes a row: three rows take 48, the second with its rowid at 16 and its hash at 24.
    QByteArray bytes(qsizetype(rows.size()) * 16, Qt::Uninitialized);
    char *at = bytes.data();
    for (const auto &[rowid, hash] : rows) {
        qToLittleEndian(rowid, at);
        qToLittleEndian(hash, at + 8);
        at += 16;
    }
    delete *hashes;
    *hashes = nullptr;
    // SQLite must take its own copy here, as bytes is gone when the function returns.
    sqlite3_result_blob64(context, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
}

const char *const foldName = "sabt_row_hash_fold";

} // namespace

// The order of the tests is SQLite's own and decides types that match several: "FLOATING POINT"
// contains INT and so is Integer, not Real. "DECIMAL(10,2)" matches none and is Numeric.
Affinity affinityOf(const QString &declaredType)
{
    const QString type = declaredType.toUpper();
    if (type.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB"))
        || type.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (type.isEmpty() || type.contains(QLatin1String("BLOB")))
        return Affinity::Blob;
    if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA"))
        || type.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

RowHashFold::RowHashFold(
    Connection &connection, std::vector<Affinity> affinities, int rowidColumn, std::vector<ValueCheck> checks)
    : m_affinities(std::move(affinities))
    , m_rowidColumn(rowidColumn)
    , m_checks(std::move(checks))
{
    auto *sqlite = dynamic_cast<SqliteConnection *>(&connection);
    if (!sqlite)
        return;
    // Not deterministic: it is called for what it keeps.
    if (sqlite3_create_function_v2(
            sqlite->handle(), foldName, arguments(), SQLITE_UTF8, this, fold, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        throw Error(QString::fromUtf8(sqlite3_errmsg(sqlite->handle())));
    // Set only once the function is registered: active() and the destructor go by it.
    m_db = sqlite->handle();
}

RowHashFold::~RowHashFold()
{
    // Null callbacks under the same name and argument count remove the function, which holds a
    // bare pointer to this object. The connection must therefore still be open here.
    if (m_db)
        sqlite3_create_function_v2(
            m_db, foldName, arguments(), SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
}

int RowHashFold::arguments() const
{
    // The 1 is for k: three columns and two checks make six arguments.
    return 1 + int(m_affinities.size() + m_checks.size());
}

QString RowHashFold::call(int k, const QStringList &values, const QStringList &checked) const
{
    // The SQL is put in last, so that a "%1" within it is not taken for a placeholder. With k 1,
    // values a and b and checked c, the call reads sabt_row_hash_fold(1, a, b, c).
    return QStringLiteral("%1(%2, %3)")
        .arg(QLatin1String(foldName))
        .arg(k)
        .arg((values + checked).join(QStringLiteral(", ")));
}

namespace {

// SQLite's cast of such a real to an integer is exact, and equal to it.
bool wholeNumber(sqlite3_value *value)
{
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
    case SQLITE_INTEGER:
        return true;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(value);
        // Infinity equals its own truncation, but the range test turns it away.
        return std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0;
    }
    default:
        return false;
    }
}

bool passes(ValueCheck check, sqlite3_value *value)
{
    if (check == ValueCheck::WholeNumber)
        return wholeNumber(value);
    const int type = sqlite3_value_type(value);
    return type == SQLITE_NULL || type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

} // namespace

// A row is kept only at the end, after the checks have passed, so one that fails leaves nothing in
// m_rows. Each call keeps one entry: a SELECT that made the call for two columns would keep every
// row twice.
void RowHashFold::fold(sqlite3_context *context, int count, sqlite3_value **values)
{
    auto *self = static_cast<RowHashFold *>(sqlite3_user_data(context));
    const int columns = int(self->m_affinities.size());
    if (count != self->arguments()) {
        sqlite3_result_error(context, "sabt_row_hash_fold: not the table's columns", -1);
        return;
    }
    for (size_t c = 0; c < self->m_checks.size(); ++c) {
        // The values to check follow the columns: with three columns, the first is values[4].
        if (!passes(self->m_checks[c], values[1 + columns + int(c)])) {
            self->m_unchecked = true;
            sqlite3_result_error(context, "sabt_row_hash_fold: a value to look at", -1);
            return;
        }
    }
    const int k = sqlite3_value_int(values[0]);
    if (k < 0 || k >= columns) {
        sqlite3_result_error(context, "sabt_row_hash_fold: no such column", -1);
        return;
    }
    // The value to store goes out as it came, before its affinity is
    // applied to it here.
    sqlite3_result_value(context, values[k + 1]);
    RowHash hash;
    std::int64_t rowid = 0;
    for (int i = 1; i <= columns; ++i) {
        sqlite3_value *value = values[i];
        const int type = sqlite3_value_type(value);
        const Affinity affinity = self->m_affinities[size_t(i - 1)];
        if (affinity == Affinity::Text && (type == SQLITE_INTEGER || type == SQLITE_FLOAT)) {
            // A number stored as text: SQLite's own rendering of it.
            const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
            hash.addText(text, sqlite3_value_bytes(value));
            continue;
        }
        // sqlite3_value_numeric_type() converts the value in place if its text is a number, so
        // hashValue() below sees '12' as the integer 12, while 'abc' stays text.
        const int stored = affinity != Affinity::Text && affinity != Affinity::Blob && type == SQLITE_TEXT
            ? sqlite3_value_numeric_type(value)
            : type;
        // Going through a double matters for large integers: 9007199254740993 is held in a real
        // column as 9007199254740992.
        if (affinity == Affinity::Real && stored == SQLITE_INTEGER)
            hash.addReal(double(sqlite3_value_int64(value))); // a real column keeps a real
        else
            hashValue(hash, value);
        // The type is asked again because a text may have become an integer above. A null or a
        // real such as 7.0 leaves rowid at 0 and marks the rows incomplete. With m_rowidColumn at
        // -1 no column matches.
        if (i - 1 == self->m_rowidColumn) {
            if (sqlite3_value_type(value) == SQLITE_INTEGER)
                rowid = sqlite3_value_int64(value);
            else
                self->m_complete = false;
        }
    }
    self->m_rows.emplace_back(rowid, hash.value());
}

QString rowHashesFunction(Connection &connection)
{
    auto *sqlite = dynamic_cast<SqliteConnection *>(&connection);
    if (!sqlite)
        return QString();
    const QString name = QStringLiteral("sabt_row_hashes");
    // -1 accepts any number of arguments, so one registration serves tables of any width. The
    // callbacks take no user data and thus depend on no object's lifetime.
    if (sqlite3_create_function_v2(sqlite->handle(), "sabt_row_hashes", -1,
            SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr, step, final, nullptr)
        != SQLITE_OK)
        throw Error(QString::fromUtf8(sqlite3_errmsg(sqlite->handle())));
    return name;
}

} // namespace sabt::db
