// A control's text drawn left to right in a right-to-left window: "-97"
// keeps its hyphen on the left, "/a/b" its first slash.
#include "support/TestRegistry.h"

#include "widgets/LeftToRightStyleGui.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace sabt;

namespace {

QImage drawn(const std::function<void(QPainter &, const QRect &)> &draw)
{
    QImage image(200, 30, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so without the fill two equal drawings could compare
    // unequal.
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter, image.rect());
    return image;
}

} // namespace

class LeftToRightStyleTest : public QObject {
    Q_OBJECT
private slots:
    void textDrawnLeftToRight_data();
    void textDrawnLeftToRight();
};

// Each text starts with a mark that has no strong direction of its own, which a right-to-left line
// would move to the other end.
void LeftToRightStyleTest::textDrawnLeftToRight_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("a year") << QStringLiteral("-97");
    QTest::newRow("a path") << QStringLiteral("/a/b");
    QTest::newRow("a Windows path") << QStringLiteral("\\\\server\\share");
}

void LeftToRightStyleTest::textDrawnLeftToRight()
{
    QFETCH(QString, text);
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    LeftToRightStyle style;
    const int flags = Qt::AlignLeft | Qt::AlignVCenter;
    const QImage byStyle = drawn([&](QPainter &painter, const QRect &rect) {
        style.drawItemText(&painter, rect, flags, QPalette(), true, text, QPalette::WindowText);
    });
    const auto forced = [&](int direction) {
        return drawn([&](QPainter &painter, const QRect &rect) {
            // drawItemText takes its colour from the palette role, while plain drawText uses the
            // pen. The pen gets the same colour so that the pixels can be compared.
            painter.setPen(QPalette().color(QPalette::WindowText));
            painter.drawText(rect, flags | direction, text);
        });
    };
    QCOMPARE(byStyle, forced(Qt::TextForceLeftToRight));
    // Proves that direction changes the picture at all; if it did not, the comparison above would
    // pass even for a style that ignores direction.
    QVERIFY(byStyle != forced(Qt::TextForceRightToLeft));
}

SABT_TEST(LeftToRightStyleTest)
#include "tst_lefttorightstyle.moc"
