#include "KeyboardLayouts.h"

namespace sabt {

KeyboardLayout keyboardLayoutFor(Qt::LayoutDirection direction)
{
    return direction == Qt::RightToLeft ? KeyboardLayout::Persian : KeyboardLayout::UsEnglish;
}

QStringList xkbLayoutsFromRulesNames(const QByteArray &property)
{
    const QList<QByteArray> fields = property.split('\0');
    const int layoutField = 2;
    if (fields.size() <= layoutField)
        return {};
    QStringList layouts;
    for (const QByteArray &layout : fields.at(layoutField).split(','))
        layouts.append(QString::fromLatin1(layout.trimmed()));
    return layouts;
}

std::optional<int> xkbGroupFor(KeyboardLayout layout, const QStringList &configuredLayouts)
{
    const int us = static_cast<int>(configuredLayouts.indexOf(QStringLiteral("us")));
    const int persian = static_cast<int>(configuredLayouts.indexOf(QStringLiteral("ir")));
    const int groupsXkbKnows = 4;
    if (us < 0 || persian < 0 || us >= groupsXkbKnows || persian >= groupsXkbKnows)
        return std::nullopt;
    return layout == KeyboardLayout::Persian ? persian : us;
}

} // namespace sabt
