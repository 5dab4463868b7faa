#include "support/TestRegistry.h"

#include "schooldb/CodeLists.h"

#include <QTest>

using namespace sabt;
using codes::CodeList;

namespace {

// The lists by a name a data row can carry.
const CodeList &listNamed(const QString &name)
{
    if (name == QLatin1String("sex"))
        return codes::sex();
    if (name == QLatin1String("nationality"))
        return codes::nationality();
    if (name == QLatin1String("religion"))
        return codes::religion();
    if (name == QLatin1String("grade"))
        return codes::grade();
    if (name == QLatin1String("period"))
        return codes::period();
    if (name == QLatin1String("periodRemoval"))
        return codes::periodRemoval();
    if (name == QLatin1String("seri"))
        return codes::seri();
    const int kind = name.right(1).toInt();
    if (name.startsWith(QLatin1String("types")))
        return codes::studentTypes(kind);
    return codes::studentStates(kind);
}

QList<int> codesOf(const CodeList &list)
{
    QList<int> result;
    for (const auto &entry : list)
        result.append(entry.code);
    return result;
}

QList<int> range(int first, int last)
{
    QList<int> result;
    for (int i = first; i <= last; ++i)
        result.append(i);
    return result;
}

} // namespace

class CodeListsTest : public QObject {
    Q_OBJECT
private slots:
    void codesInOrder_data();
    void codesInOrder();
    void textOfCode_data();
    void textOfCode();
    void indexOfCode_data();
    void indexOfCode();
    void firstEntryCarryingACodeWins();
    void duplicateCertificateShownTwice();
};

void CodeListsTest::codesInOrder_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QList<int>>("codes");

    const QList<int> niroTypes { 1, 2, 3, 4, 5 };
    const QList<int> otherTypes { 0, 1 };
    const QList<int> niroStates { 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13 };
    const QList<int> otherStates { 1, 2, 3, 5, 6, 7, 9 };

    QTest::newRow("sex") << "sex" << QList<int> { 1, 2 };
    QTest::newRow("nationality skips 6") << "nationality" << QList<int> { 0, 1, 2, 3, 4, 5, 7 };
    QTest::newRow("religion") << "religion" << range(1, 4);
    QTest::newRow("grade") << "grade" << QList<int> { 1, 2, 3, 4, 5, 10, 11, 12 };
    QTest::newRow("period") << "period" << range(1, 6);
    QTest::newRow("period removal") << "periodRemoval" << range(1, 6);
    QTest::newRow("series 1 to 43") << "seri" << range(1, 43);
    QTest::newRow("types of kind 1") << "types1" << niroTypes;
    QTest::newRow("types of kind 2") << "types2" << niroTypes;
    QTest::newRow("types before any database") << "types0" << otherTypes;
    QTest::newRow("types of kind 3") << "types3" << otherTypes;
    QTest::newRow("types of kind 4") << "types4" << otherTypes;
    QTest::newRow("types of kind 5") << "types5" << otherTypes;
    QTest::newRow("types of kind 6") << "types6" << otherTypes;
    QTest::newRow("states of kind 1") << "states1" << niroStates;
    QTest::newRow("states of kind 2") << "states2" << niroStates;
    QTest::newRow("states before any database") << "states0" << otherStates;
    QTest::newRow("states of kind 3") << "states3" << otherStates;
    QTest::newRow("states of kind 4") << "states4" << otherStates;
    QTest::newRow("states of kind 5") << "states5" << otherStates;
    QTest::newRow("states of kind 6") << "states6" << otherStates;
}

void CodeListsTest::codesInOrder()
{
    QFETCH(QString, list);
    QFETCH(QList<int>, codes);
    QCOMPARE(codesOf(listNamed(list)), codes);
}

void CodeListsTest::textOfCode_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    // Arabic yeh U+064A and kaf U+0643 against Persian yeh U+06CC.
    QTest::newRow("dropped out is 4 in kind 1")
        << "states1" << 4 << QStringLiteral("\u062a\u0631\u0643 \u062a\u062d\u0635\u064a\u0644");
    QTest::newRow("dropped out is 6 in kind 3")
        << "states3" << 6 << QStringLiteral("\u062a\u0631\u0643 \u062a\u062d\u0635\u064a\u0644");
    QTest::newRow("interruption only in kinds 3 to 6")
        << "states6" << 5 << QStringLiteral("\u0648\u0642\u0641\u0647 \u062a\u062d\u0635\u064a\u0644\u064a");
    QTest::newRow("regular is 1 in kind 2") << "types2" << 1 << QStringLiteral("\u0639\u0627\u062f\u064a");
    QTest::newRow("regular is 0 in kind 4") << "types4" << 0 << QStringLiteral("\u0639\u0627\u062f\u064a");
    QTest::newRow("clause 5-3") << "types1" << 3
                                << QStringLiteral("\u0645\u0634\u0645\u0648\u0644 \u0628\u0646\u062f 5 - 3");
    QTest::newRow("Dey period with Persian yeh")
        << "period" << 3
        << QStringLiteral("\u062f\u06cc\u0645\u0627\u0647 \u0631\u0648\u0632\u0627\u0646\u0647");
    QTest::newRow("Dey removal caption with Arabic yeh")
        << "periodRemoval" << 3 << QStringLiteral("\u062f\u064a\u0645\u0627\u0647");
    QTest::newRow("Turkey with Arabic kaf")
        << "nationality" << 3 << QStringLiteral("\u062a\u0631\u0643\u064a\u0647");
    QTest::newRow("Azerbaijan is 7") << "nationality" << 7
                                     << QStringLiteral(
                                            "\u0622\u0630\u0631\u0628\u0627\u064a\u062c\u0627\u0646");
    QTest::newRow("pre-university grade")
        << "grade" << 5
        << QStringLiteral("\u067e\u064a\u0634 \u062f\u0627\u0646\u0634\u06af\u0627\u0647\u064a");
    QTest::newRow("first series letter") << "seri" << 1 << QStringLiteral("\u0627\u0644\u0641");
    QTest::newRow("last series letter") << "seri" << 32 << QStringLiteral("\u064a");
    QTest::newRow("series one") << "seri" << 33 << QStringLiteral("\u064a\u0643");
    QTest::newRow("series nine") << "seri" << 41 << QStringLiteral("\u0646\u0647");
}

void CodeListsTest::textOfCode()
{
    QFETCH(QString, list);
    QFETCH(int, code);
    QFETCH(QString, text);
    const CodeList &entries = listNamed(list);
    const int index = codes::indexOfCode(entries, code);
    QVERIFY(index >= 0);
    QCOMPARE(entries.at(index).text, text);
}

void CodeListsTest::indexOfCode_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("index");

    QTest::newRow("nationality 6 matches nothing") << "nationality" << 6 << -1;
    QTest::newRow("nationality 7 is the last entry") << "nationality" << 7 << 6;
    QTest::newRow("state 6 of kind 3") << "states3" << 6 << 4;
    QTest::newRow("state 6 of kind 1 matches nothing") << "states1" << 6 << -1;
    QTest::newRow("state 8 of kind 5 matches nothing") << "states5" << 8 << -1;
    QTest::newRow("type 0 of kind 3") << "types3" << 0 << 0;
    QTest::newRow("type 0 of kind 6") << "types6" << 0 << 0;
    QTest::newRow("type 0 of kind 1 matches nothing") << "types1" << 0 << -1;
    QTest::newRow("type 0 of kind 2 matches nothing") << "types2" << 0 << -1;
    QTest::newRow("type 3 of kind 4 matches nothing") << "types4" << 3 << -1;
    QTest::newRow("series 42") << "seri" << 42 << 41;
    QTest::newRow("series 43") << "seri" << 43 << 42;
    QTest::newRow("series 0 matches nothing") << "seri" << 0 << -1;
    QTest::newRow("grade 10 after pre-university") << "grade" << 10 << 5;
}

void CodeListsTest::indexOfCode()
{
    QFETCH(QString, list);
    QFETCH(int, code);
    QFETCH(int, index);
    QCOMPARE(codes::indexOfCode(listNamed(list), code), index);
}

void CodeListsTest::firstEntryCarryingACodeWins()
{
    const CodeList list { { QStringLiteral("a"), 7 }, { QStringLiteral("b"), 3 },
        { QStringLiteral("c"), 7 } };
    QCOMPARE(codes::indexOfCode(list, 7), 0);
    QCOMPARE(codes::indexOfCode(list, 3), 1);
    QCOMPARE(codes::indexOfCode(CodeList {}, 7), -1);
}

void CodeListsTest::duplicateCertificateShownTwice()
{
    const QString duplicate = QStringLiteral("\u0627\u0644\u0645\u062b\u0646\u064a");
    const CodeList &seri = codes::seri();
    QList<int> carriers;
    for (const auto &entry : seri) {
        if (entry.text == duplicate)
            carriers.append(entry.code);
    }
    QCOMPARE(carriers, (QList<int> { 42, 43 }));
    // Showing a stored 43 and a stored 42 finds the same text.
    QCOMPARE(seri.at(codes::indexOfCode(seri, 43)).text, seri.at(codes::indexOfCode(seri, 42)).text);
}

SABT_TEST(CodeListsTest)
#include "tst_codelists.moc"
