/*
 * Turns a journal entry into Persian text by looking its kept names up in constant tables. The
 * lookups take two paths: shown() translates one name, while labelled() walks a whole JSON object.
 * Both fall back to the name as kept, so an entry holding a name the tables lack still reads.
 * entryDetails() builds the full text out of the other functions, and no state is held between
 * calls.
 */
#include "ChangeTexts.h"

#include "widgets/BidiText.h"

#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <utility>

namespace sabt {

namespace {

// A name the log keeps (an operation, a state, an input) and the Persian one
// shown.
using ShownName = std::pair<const char *, const char *>;

// Gives null for an unknown name, which lets shown() fall back to the kept text and labelled()
// spot keys without a label.
template <std::size_t N> const char *find(const ShownName (&names)[N], const QString &kept)
{
    for (const auto &[id, name] : names) {
        if (kept == QLatin1StringView(id))
            return name;
    }
    return nullptr;
}

template <std::size_t N> QString shown(const ShownName (&names)[N], const QString &kept)
{
    const char *name = find(names, kept);
    // The ids are compared as Latin-1, but the shown names are Persian in UTF-8 and must be
    // decoded as such.
    return name ? QString::fromUtf8(name) : kept;
}

const ShownName operationNames[] = {
    { "merge", "ادغام كد" },
    { "national-codes", "تبديل به كد ملي" },
    { "remove-student", "حذف كامل دانش‌آموز" },
    { "remove-period", "حذف يك دوره" },
    { "course-groups", "انتقال گروه‌هاي درسي" },
    { "photos-import", "ورود عكس‌ها" },
    { "reference-restore", "بازيابي جداول مرجع" },
    { "student-save", "ثبت مشخصات" },
    { "student-create", "دانش‌آموز تازه" },
    { "enrolment-save", "ثبت نام" },
    { "enrolment-cancel", "لغو ثبت نام" },
    { "undo", "برگرداندن" },
};

// "running" and "pending" share one text, so a reader of the history cannot tell them apart.
const ShownName outcomeNames[] = {
    { "done", "انجام شد" },
    { "failed", "ناموفق" },
    { "cancelled", "متوقف شد" },
    { "previewed", "پيش‌نمايش" },
    { "unknown", "نامعلوم" },
    { "running", "در جريان" },
    { "pending", "در جريان" },
};

// Every input an operation records, in the order shown.
const ShownName inputLabels[] = {
    { "undoes", "تغيير" },
    { "incorrect", "كد نادرست" },
    { "correct", "كد صحيح" },
    { "code", "كد دانش آموز" },
    { "studentCode", "كد دانش آموز" },
    { "kind", "نوع مدرسه" },
    { "secondary", "فقط اطلاعات متوسطه" },
    { "preUniversity", "فقط اطلاعات پيش دانشگاهي" },
    { "personal", "حذف اطلاعات شخصي" },
    { "fromYear", "سال مبدا" },
    { "fromPeriod", "دوره مبدا" },
    { "year", "سال" },
    { "period", "دوره" },
    { "folder", "پوشه" },
    { "file", "پرونده" },
};

// What a run committed, as the log counts it.
const ShownName committedLabels[] = {
    { "converted", "دانش‌آموزان تبديل‌شده" },
    { "stored", "عكس‌هاي ثبت‌شده" },
    { "tables", "جداول بازيابي‌شده" },
    { "students", "دانش‌آموزان" },
};

QString valueText(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("بله") : QStringLiteral("خير");
    // toInteger() keeps every digit of an id or a code; formatted as a double, 1234567 would come
    // out as 1.23457e+06.
    if (value.isDouble())
        return QString::number(value.toInteger());
    if (value.isString()) {
        // A path or a name reads left to right; a code as it is.
        const QString text = value.toString();
        // An empty text passes this test and is returned unchanged. Persian digits count as digits
        // too, while "12/3" does not pass because of its slash and is isolated.
        const bool digits = std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
        return digits ? text : leftToRight(text);
    }
    // A null, an array or an object ends up as empty text, leaving its label with nothing after
    // the colon.
    return value.toVariant().toString();
}

// "label: value" for each key of the object, the known ones first in the
// table's order, the rest by name.
template <std::size_t N> QStringList labelled(const ShownName (&labels)[N], const QJsonObject &object)
{
    // With inputLabels, { correct: 9, incorrect: 7, x: 1 } gives three parts: incorrect with 7,
    // correct with 9, then x with 1 under its own name.
    QStringList parts;
    for (const auto &[key, label] : labels) {
        const QString name = QLatin1String(key);
        // Only presence counts, so false and 0 are shown too. Label and value go into one arg()
        // call, which keeps a "%1" inside a folder name from being taken for a place marker.
        if (object.contains(name))
            parts << QStringLiteral("%1: %2").arg(QString::fromUtf8(label), valueText(object.value(name)));
    }
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Keys with a label were written by the first pass; without this test they would appear
        // twice.
        if (!find(labels, it.key()))
            parts << QStringLiteral("%1: %2").arg(it.key(), valueText(it.value()));
    }
    return parts;
}

} // namespace

QString operationName(const QString &operation)
{
    return shown(operationNames, operation);
}

QString outcomeName(const QString &state)
{
    return shown(outcomeNames, state);
}

QString inputsText(const JournalEntry &entry)
{
    return labelled(inputLabels, entry.inputs).join(QStringLiteral("، "));
}

QString rowsSum(const std::vector<TableChange> &tables)
{
    std::int64_t rows = 0;
    int touched = 0;
    // Entries without rows add nothing to either number: counts of 2, 1, 0 and of 0, 0, 0 give 1
    // table and 3 rows. Refused rows are left out of the sum.
    for (const TableChange &table : tables) {
        const std::int64_t count = table.deleted + table.moved + table.written;
        rows += count;
        touched += count > 0 ? 1 : 0;
    }
    if (rows == 0)
        return QStringLiteral("-");
    return QStringLiteral("%1 جدول، %2 رديف").arg(touched).arg(rows);
}

QString rowsInFull(const std::vector<TableChange> &tables, const QString &separator)
{
    QStringList parts;
    for (const TableChange &table : tables) {
        QString line = QStringLiteral("%1: %2 حذف، %3 جابه‌جا، %4 نوشته")
                           .arg(leftToRight(table.table))
                           .arg(table.deleted)
                           .arg(table.moved)
                           .arg(table.written);
        // Tests whether a refused count is set, not whether it is above zero: a set 0 is still
        // written.
        if (table.refused)
            line += QStringLiteral("، %1 پذيرفته نشد").arg(*table.refused);
        parts << line;
    }
    return parts.join(separator);
}

QString committedText(const JournalEntry &entry)
{
    return labelled(committedLabels, entry.committed).join(QStringLiteral("، "));
}

QString entryDetails(const JournalEntry &entry, const QString &time)
{
    QStringList lines;
    lines << QStringLiteral("تغيير %1: %2").arg(entry.id).arg(operationName(entry.operation));
    lines << QStringLiteral("زمان: %1، كاربر: %2").arg(time, leftToRight(entry.user));
    lines << QStringLiteral("پايگاه داده: %1 روي %2")
                 .arg(leftToRight(entry.database), leftToRight(entry.server));
    lines << QStringLiteral("نتيجه: %1").arg(outcomeName(entry.state));
    if (!entry.error.isEmpty())
        lines << QStringLiteral("خطا: %1").arg(entry.error);
    // The text is built first and tested, so that a heading never stands without content; the
    // inputs below work the same way.
    if (const QString committed = committedText(entry); !committed.isEmpty())
        lines << QStringLiteral("ثبت‌شده: %1").arg(committed);
    if (const QString inputs = inputsText(entry); !inputs.isEmpty())
        lines << QStringLiteral("ورودي‌ها: %1").arg(inputs);
    // Heading and rows are separate elements, so the final join puts the first table on a line of
    // its own.
    if (!entry.tables.empty())
        lines << QStringLiteral("رديف‌ها:") << rowsInFull(entry.tables, QStringLiteral("\n"));
    return lines.join(QLatin1Char('\n'));
}

} // namespace sabt
