/*
 * Checks how a combo box filled from a code list turns a stored code into a selected entry and
 * back. The list has to be set before the code, since the code is looked up in it. A code the list
 * lacks leaves index -1 and no code, and a new list drops the old choice with its tooltip.
 */
#include "support/TestRegistry.h"

#include "widgets/CodeComboWidget.h"

#include <QSignalSpy>
#include <QTest>

using namespace sabt;

class CodeComboWidgetTest : public QObject {
    Q_OBJECT
private slots:
    void storedCodeChoosesFirstEntry_data();
    void storedCodeChoosesFirstEntry();
    void refillLeavesNothingChosen();
    void tooltipShowsChosenTextWhole();
};

void CodeComboWidgetTest::storedCodeChoosesFirstEntry_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::newRow("first letter") << 1 << 0 << QStringLiteral("الف");
    // Codes 42 and 43 carry the same text, so only the index shows that the code picks the entry:
    // 42 gives 41, 43 gives 42.
    QTest::newRow("first duplicate") << 42 << 41 << QStringLiteral("المثني");
    QTest::newRow("second duplicate, same text") << 43 << 42 << QStringLiteral("المثني");
    QTest::newRow("no entry carries 0") << 0 << -1 << QString();
    QTest::newRow("no entry carries 44") << 44 << -1 << QString();
}

void CodeComboWidgetTest::storedCodeChoosesFirstEntry()
{
    QFETCH(int, code);
    QFETCH(int, index);
    QFETCH(QString, text);
    CodeComboWidget box;
    box.setCodeList(codes::seri());
    // Starts on an entry that no row expects, so a setCode that did nothing would fail, also for 0
    // and 44, which must clear the choice.
    box.setCurrentIndex(5);
    QSignalSpy activated(&box, &QComboBox::activated);
    box.setCode(code);
    QCOMPARE(box.currentIndex(), index);
    QCOMPARE(box.currentText(), text);
    QCOMPARE(box.code().has_value(), index >= 0);
    if (index >= 0)
        QCOMPARE(*box.code(), code);
    QCOMPARE(activated.count(), 0); // a choice from code runs no handler
}

void CodeComboWidgetTest::refillLeavesNothingChosen()
{
    CodeComboWidget box;
    box.setCodeList(codes::studentStates(3));
    box.setCode(6);
    QCOMPARE(box.currentText(), QStringLiteral("ترك تحصيل"));
    box.setCodeList(codes::studentStates(1));
    // QComboBox selects the first item by itself when an empty box is filled, so a refill has to
    // undo that.
    QCOMPARE(box.currentIndex(), -1);
    QCOMPARE(box.code(), std::nullopt);
    box.setCode(6);
    QCOMPARE(box.currentIndex(), -1);
    box.setCode(std::nullopt);
    QCOMPARE(box.currentIndex(), -1);
}

void CodeComboWidgetTest::tooltipShowsChosenTextWhole()
{
    CodeComboWidget box;
    box.setCodeList(codes::studentStates(1));
    box.resize(90, box.sizeHint().height());
    box.setCode(11);
    QCOMPARE(box.toolTip(), QStringLiteral("فارغ التحصيل تاييد شده در سيستم متمركز"));
    // The tooltip has to follow a change of index too, not just setCode.
    box.setCurrentIndex(5);
    QCOMPARE(box.toolTip(), QStringLiteral("فارغ التحصيل"));
    box.setCode(std::nullopt);
    QCOMPARE(box.toolTip(), QString());
    box.setCode(13);
    box.setCodeList(codes::studentStates(3));
    QCOMPARE(box.toolTip(), QString());
}

SABT_TEST(CodeComboWidgetTest)
#include "tst_codecombowidget.moc"
