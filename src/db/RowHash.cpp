/*
 * Turns a sequence of column values into one 64-bit digest. A value goes into the running state as
 * a tag word, then its length if it is text or bytes, then its content; add() picks the kind from
 * a QVariant. value() scrambles a copy of the state, which result() lays out as eight bytes. The
 * order of the calls is part of the digest.
 */
#include "RowHash.h"

#include "TypedValue.h"

#include <cmath>
#include <cstring>

namespace sabt::db {

namespace {

constexpr std::uint64_t prime = 0x100000001b3ULL;

enum Tag : char { Null = 'N', Integer = 'I', Real = 'R', Text = 'T', Bytes = 'B' };

} // namespace

// FNV-1a over the bytes, eight at a time where it can.
void RowHash::mix(const char *bytes, std::int64_t size)
{
    std::int64_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        mixWord(word);
    }
    // The last 0 to 7 bytes go in singly: 11 bytes make one word and three single bytes. The cast
    // keeps a byte above 0x7F from being sign-extended over the upper bits.
    for (; at < size; ++at)
        m_state = (m_state ^ static_cast<unsigned char>(bytes[at])) * prime;
}

void RowHash::mixWord(std::uint64_t word)
{
    m_state = (m_state ^ word) * prime;
    // The product carries differences only towards higher bits; the shift brings them back down to
    // the low ones.
    m_state ^= m_state >> 29;
}

void RowHash::addNull()
{
    mixWord(Null);
}

void RowHash::addInteger(std::int64_t value)
{
    mixWord(Integer);
    mixWord(static_cast<std::uint64_t>(value));
}

void RowHash::addReal(double value)
{
    // A real of an integer's value is that integer: a column of numeric
    // affinity keeps 5.0 as 5, and a provider may read either.
    if (std::trunc(value) == value && value >= -9223372036854775808.0 && value < 9223372036854775808.0) {
        // -0.0 comes here as 0. Infinity and 2^63 fail the range test, as their cast would be
        // undefined, and NaN fails the first comparison; these are hashed by their bits.
        addInteger(static_cast<std::int64_t>(value));
        return;
    }
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    mixWord(Real);
    mixWord(bits);
}

void RowHash::addText(const char *utf8, std::int64_t size)
{
    mixWord(Text);
    // Without the length, a text's bytes could run into the words of the value after it.
    mixWord(static_cast<std::uint64_t>(size));
    mix(utf8, size);
}

void RowHash::addBytes(const char *bytes, std::int64_t size)
{
    mixWord(Bytes);
    mixWord(static_cast<std::uint64_t>(size));
    mix(bytes, size);
}

void RowHash::add(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        addNull();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Bool:
        addInteger(value.toLongLong());
        return;
    case QMetaType::Double:
        addReal(value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        addBytes(bytes.constData(), bytes.size());
        return;
    }
    default:
        break;
    }
    const TypedValue *typed = TypedValue::of(value);
    const QByteArray text = (typed ? typed->text() : value.toString()).toUtf8();
    addText(text.constData(), text.size());
}

std::uint64_t RowHash::value() const
{
    // The final steps of splitmix64, so that every bit of the state counts.
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

QByteArray RowHash::result() const
{
    const std::uint64_t z = value();
    char bytes[8];
    // Shifting puts the lowest byte first whatever the machine's own byte order.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<char>(z >> (8 * i));
    return QByteArray(bytes, 8);
}

QByteArray RowHash::of(const std::vector<QVariant> &row)
{
    RowHash hash;
    for (const QVariant &value : row)
        hash.add(value);
    return hash.result();
}

} // namespace sabt::db
