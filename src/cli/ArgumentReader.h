#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace sabt::cli {

// Takes a command's options and positional arguments out of its argument
// list: the one parser of the command line and of "sabt gui". Read the
// options first ("-n VALUE", "--name VALUE" or "--name=VALUE", flags), then
// the positional arguments in order, then call finish(). An option or flag
// given twice, and every other problem, throws UsageError. Numbers may be
// written with Persian or Arabic-Indic digits.
class ArgumentReader {
public:
    explicit ArgumentReader(QStringList args)
        : m_args(std::move(args))
    { }

    // The option's value; empty when the option is absent.
    std::optional<QString> option(const QString &name);
    // Whether the flag is present.
    bool flag(const QString &name);
    // A whole number option within [lowest, highest]; empty when absent.
    std::optional<qint64> number(const QString &name, qint64 lowest, qint64 highest);
    // A whole number option that must be given, within int's range; what the
    // number may be besides is for the command to check.
    int requiredInt(const QString &name);
    // The next positional argument; what names it in the error when missing.
    QString positional(const QString &what);
    // The arguments not taken yet, in order.
    const QStringList &remaining() const { return m_args; }
    // Fails on whatever is left.
    void finish() const;

private:
    QStringList m_args;
};

} // namespace sabt::cli
