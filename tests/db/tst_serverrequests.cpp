// What a prepared statement run again costs on the SQL Server provider, in
// requests to the server, counted in the FreeTDS driver's dump of the packets
// it sends. The driver opens the dump file its first connection names
// (DumpFile in the connection string) and then writes every packet of the
// process to it; each test class runs in a process of its own, so only this
// class's connections are dumped.
#include "ProviderFixture.h"
#include "support/TestRegistry.h"
#include "support/Wine.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace sabt;

namespace {

using Fixture = test::ProviderFixture;

// The requests the driver wrote to its dump file after a point in it, in
// order: a stored procedure call by its name (sp_prepexec, sp_execute, ...),
// a batch of text as "batch", an attention as "cancel".
class DriverDump {
public:
    explicit DriverDump(QString path)
        : m_path(std::move(path))
    { }

    bool exists() const { return QFile::exists(m_path); }
    void mark() { m_mark = QFileInfo(m_path).size(); }

    QString requestsSinceMark() const
    {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(m_mark))
            return QStringLiteral("(no dump)");
        const QStringList lines = QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'));
        QStringList requests;
        bool inMessage = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!lines[i].endsWith(QLatin1String("Sending packet")))
                continue;
            QByteArray packet;
            while (i + 1 < lines.size() && appendHexLine(lines[i + 1], packet))
                ++i;
            if (packet.size() < 8)
                continue;
            if (!inMessage)
                requests << requestName(packet);
            // The last packet of a message has the status bit 1.
            inMessage = (packet[1] & 1) == 0;
        }
        return requests.join(QLatin1String(", "));
    }

private:
    // "0010 02 00 ...-00 01 |text|": the bytes of one line of a packet.
    static bool appendHexLine(const QString &line, QByteArray &packet)
    {
        static const QRegularExpression hexLine(QStringLiteral("^[0-9a-f]{4} ([0-9a-f -]+)\\|"));
        const QRegularExpressionMatch match = hexLine.match(line);
        if (!match.hasMatch())
            return false;
        packet += QByteArray::fromHex(match.captured(1).remove(QLatin1Char('-')).toLatin1());
        return true;
    }

    static QString requestName(const QByteArray &packet)
    {
        const auto byte = [&](qsizetype at) { return at < packet.size() ? quint8(packet[at]) : 0; };
        switch (byte(0)) {
        case 0x01:
            return QStringLiteral("batch");
        case 0x06:
            return QStringLiteral("cancel");
        case 0x0e:
            return QStringLiteral("transaction");
        case 0x03: {
            // After the 8-byte header and the headers block (its length
            // first): the procedure's name (its length in UTF-16 units,
            // then the name), or 0xffff and the number of a system procedure.
            const qsizetype at = 8 + (byte(8) | byte(9) << 8 | byte(10) << 16 | byte(11) << 24);
            const int length = byte(at) | byte(at + 1) << 8;
            if (length != 0xffff) {
                const QByteArray name = packet.mid(at + 2, 2 * length);
                return QString::fromUtf16(
                    reinterpret_cast<const char16_t *>(name.constData()), name.size() / 2);
            }
            switch (byte(at + 2) | byte(at + 3) << 8) {
            case 10:
                return QStringLiteral("sp_executesql");
            case 11:
                return QStringLiteral("sp_prepare");
            case 12:
                return QStringLiteral("sp_execute");
            case 13:
                return QStringLiteral("sp_prepexec");
            case 15:
                return QStringLiteral("sp_unprepare");
            default:
                return QStringLiteral("rpc");
            }
        }
        default:
            return QStringLiteral("packet %1").arg(byte(0));
        }
    }

    QString m_path;
    qint64 m_mark = 0;
};

// Runs a statement with values, reading its rows to the end.
void run(db::Statement &statement, const QVariantList &values)
{
    statement.reset();
    for (int i = 0; i < values.size(); ++i)
        statement.bindValue(i + 1, values[i]);
    statement.exec();
}

} // namespace

class ServerRequestsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void statementRunAgain_data();
    void statementRunAgain();
    void lookupThatReadsOneRow();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DriverDump> m_dump;
    std::unique_ptr<Fixture> m_f;
};

void ServerRequestsTest::initTestCase()
{
    if (qEnvironmentVariableIsEmpty("SABT_TEST_MSSQL"))
        QSKIP("SABT_TEST_MSSQL is not set");
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(QStringLiteral("driver.dump"));
    // Every connection to the test server from here on, the first included,
    // names the file. Under Wine the driver is the Linux one: it reads the
    // Linux path, and no environment variable set in this process reaches it.
    qputenv("SABT_TEST_MSSQL",
        (test::testServerConnectionString()
            + QStringLiteral("DumpFile=%1;").arg(test::pathForLinuxLibrary(path)))
            .toUtf8());
    m_dump = std::make_unique<DriverDump>(path);
    m_f = std::make_unique<Fixture>(QStringLiteral("mssql"), Fixture::Table::Kept);
    if (!m_dump->exists())
        QSKIP("The ODBC driver of SABT_TEST_MSSQL writes no dump file: it is not FreeTDS");
    m_f->insert(1, QStringLiteral("کاوه"));
    m_f->insert(2, QStringLiteral("پری"));
    m_f->insert(3, QStringLiteral("یاسمن"));
}

void ServerRequestsTest::statementRunAgain_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("first");
    QTest::addColumn<QVariantList>("again");

    const QVariant null;
    QTest::newRow("number") << QStringLiteral("select name from {t} where id = ?") << QVariantList { 1 }
                            << QVariantList { 2 };
    QTest::newRow("real") << QStringLiteral("select id from {t} where code < ?") << QVariantList { 1.5 }
                          << QVariantList { 2.5 };
    QTest::newRow("texts of different lengths")
        << QStringLiteral("select id from {t} where name = ? or name = ?")
        << QVariantList { QStringLiteral("کاوه"), QString(3000, QLatin1Char('x')) }
        << QVariantList { QString(2000, QChar(0x067E)), QStringLiteral("") };
    QTest::newRow("bytes") << QStringLiteral("update {t} set photo = ? where id = ?")
                           << QVariantList { QByteArray(10, 'a'), 1 }
                           << QVariantList { QByteArray(7000, 'b'), 2 };
    QTest::newRow("long texts") << QStringLiteral("update {t} set name = ? where id = ?")
                                << QVariantList { QString(9000, QLatin1Char('y')), 1 }
                                << QVariantList { QString(5000, QLatin1Char('z')), 2 };
    QTest::newRow("photos of different sizes")
        << QStringLiteral("update {t} set photo = ? where id = ?")
        << QVariantList { QByteArray(40000, 'c'), 1 } << QVariantList { QByteArray(100, 'd'), 2 };
    QTest::newRow("nulls") << QStringLiteral("update {t} set code = ?, name = ? where id = ?")
                           << QVariantList { null, null, 1 } << QVariantList { null, null, 2 };
    QTest::newRow("nulls after values")
        << QStringLiteral("update {t} set code = ?, photo = ? where id = ?")
        << QVariantList { 7, QByteArray(20, 'e'), 1 } << QVariantList { null, null, 2 };
    QTest::newRow("batch") << QStringLiteral("set nocount on; declare @c bigint = ?;\n"
                                             "update {t} set code = @c where id = 3;\n"
                                             "select code from {t} where id = 3")
                           << QVariantList { 3 } << QVariantList { 4 };
}

// The values fit the parameters as bound (the same types; texts and bytes
// of any length up to the buffer; nulls): one request, on the statement run
// again and on a statement made anew of the same text.
void ServerRequestsTest::statementRunAgain()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, first);
    QFETCH(QVariantList, again);
    const QString text = m_f->sql(sql.toUtf8().constData());

    auto statement = m_f->db->prepare(text);
    run(*statement, first);
    m_dump->mark();
    run(*statement, again);
    QCOMPARE(m_dump->requestsSinceMark(), QStringLiteral("sp_execute"));
    statement.reset();

    auto anew = m_f->db->prepare(text);
    m_dump->mark();
    run(*anew, first);
    QCOMPARE(m_dump->requestsSinceMark(), QStringLiteral("sp_execute"));
}

// A lookup reads its first row and goes: the text stays prepared.
void ServerRequestsTest::lookupThatReadsOneRow()
{
    const char *lookup = "select id from {t} where id >= ? order by id";
    {
        auto first = m_f->prepare(lookup);
        first->bind(1, 1);
        QVERIFY(first->next());
        QCOMPARE(first->int64(0), 1);
    }
    auto again = m_f->prepare(lookup);
    again->bind(1, 2);
    m_dump->mark();
    QList<qint64> ids;
    while (again->next())
        ids.append(again->int64(0));
    QCOMPARE(ids, QList<qint64>({ 2, 3 }));
    QCOMPARE(m_dump->requestsSinceMark(), QStringLiteral("sp_execute"));
}

SABT_TEST(ServerRequestsTest)
#include "tst_serverrequests.moc"
