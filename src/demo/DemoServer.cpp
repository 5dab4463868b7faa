#include "DemoServer.h"

#include "DemoPhotos.h"
#include "db/Connection.h"
#include "db/Error.h"

#include <utility>
#include <vector>

namespace sabt {

namespace {

const Dialect sqlServer(Dialect::Kind::SqlServer);

// Databases on one server: each created here with the family's tables,
// through a connection of its own.
class ServerTarget : public DemoTarget {
public:
    ServerTarget(db::Connection &server, const DemoServerOpener &open)
        : m_server(server)
        , m_open(open)
    { }

    Dialect dialect() const override { return sqlServer; }

    std::unique_ptr<db::Connection> create(const QString &name, Family family) override
    {
        m_server.execute(QStringLiteral("CREATE DATABASE ") + sqlServer.quote(name));
        m_created.append(name);
        auto connection = m_open(name);
        createSchema(*connection, family, sqlServer);
        return connection;
    }

    QString label(const QString &name) const override { return name; }

    const QStringList &created() const { return m_created; }

private:
    db::Connection &m_server;
    const DemoServerOpener &m_open;
    QStringList m_created;
};

void dropDatabase(db::Connection &server, const QString &name)
{
    server.execute(QStringLiteral("DROP DATABASE ") + sqlServer.quote(name));
}

// The databases of the server that bear one of names, compared without regard
// to case (a server may list them in another case): each as the caller names
// it and as the server spells it.
std::vector<std::pair<QString, QString>> existingDatabases(db::Connection &server, const QStringList &names)
{
    std::vector<std::pair<QString, QString>> found;
    auto list = server.prepare(QStringLiteral("SELECT name FROM sys.databases"));
    while (list->next()) {
        const QString onServer = list->text(0);
        for (const QString &name : names) {
            if (name.compare(onServer, Qt::CaseInsensitive) == 0)
                found.emplace_back(name, onServer);
        }
    }
    return found;
}

} // namespace

void generateServerDemo(const DemoServerOptions &options, const DemoProgress &progress)
{
    if (options.students < 0)
        throw Error(QStringLiteral("The number of students cannot be negative"));
    const std::unique_ptr<db::Connection> server = options.open(QString());

    const std::vector<std::pair<QString, QString>> existing = existingDatabases(*server, options.names);
    if (!existing.empty() && !options.replace) {
        QStringList names;
        for (const auto &[name, onServer] : existing)
            names.append(name);
        throw Error(QStringLiteral("پايگاه داده «%1» روي سرور هست. براي جايگزيني، --replace را بدهيد.")
                        .arg(names.join(QStringLiteral("»، «"))));
    }
    for (const auto &[name, onServer] : existing)
        dropDatabase(*server, onServer);

    ServerTarget target(*server, options.open);
    DemoPhotos photos;
    try {
        writeDemoDatabases(target, options.names, options.students, options.seed, photos, progress);
    } catch (...) {
        for (const QString &name : target.created()) {
            try {
                dropDatabase(*server, name);
            } catch (const Error &) {
                // The error that stopped the run is the one to report.
            }
        }
        throw;
    }
}

} // namespace sabt
