/*
 * Checks a freshly built package from two sides: dpkg-deb is asked for its control data and its
 * listing, and the files themselves are read from an unpacked copy. initTestCase() comes first and
 * fills in the package path, the unpacked root, the version and the dependency names, which the
 * other slots only read. If it skips or fails, Qt Test runs none of them. Outside programs are run
 * through output(), which answers a failure with an empty array, so a failed run usually shows up
 * in the comparison made on its result.
 */
#include "support/ProjectVersion.h"
#include "support/TestRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The Debian package as "make package" builds it: built once here with the
// build folder's CPack configuration into a temporary folder (a few seconds),
// then read with dpkg-deb. Skipped where dpkg-deb is not installed.
class DebianPackageTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void controlFields();
    void dependsOn_data();
    void dependsOn();
    void holdsTheseFilesOnly();
    void iconSizes_data();
    void iconSizes();
    void desktopEntry();
    void copyrightFile();
    void manualPage();
    void packagedProgramRuns();

private:
    // Runs a program to its end; its standard output, or a failure.
    static QByteArray output(const QString &program, const QStringList &arguments);
    QString field(const char *name) const;
    QString extracted(const QString &path) const { return m_root.filePath(path); }

    // Holds both the built package and its unpacked tree, and removes them from the disk when the
    // test object goes.
    QTemporaryDir m_work;
    QString m_package;
    QDir m_root; // the package's files, unpacked
    // The project's own version, held against the control data, the manual page and what the
    // packaged program prints.
    QString m_version;
    QStringList m_depends; // package names, without versions
};

// An empty result means either a failure or a program that printed nothing. Where success is
// silent, as with dpkg-deb -x, the caller has to check the effect instead.
QByteArray DebianPackageTest::output(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // The limit is in milliseconds, so a program has three minutes. The wait also gives false when
    // the program could not be started, and the exit code comes last because it means something
    // only after a normal exit.
    if (!process.waitForFinished(180000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("%s %s failed: %s", qPrintable(program), qPrintable(arguments.join(QLatin1Char(' '))),
            process.readAllStandardError().constData());
        return {};
    }
    // QProcess keeps the two channels apart by default, so a warning on standard error does not
    // end up in a value that is compared.
    return process.readAllStandardOutput();
}

void DebianPackageTest::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("dpkg-deb")).isEmpty())
        QSKIP("dpkg-deb is not installed");
    // An unset variable reads as an empty string; the path is then /CPackConfig.cmake and the
    // check below stops the run.
    const QString config = qEnvironmentVariable("SABT_BUILD_DIR") + QStringLiteral("/CPackConfig.cmake");
    QVERIFY2(QFile::exists(config), "SABT_BUILD_DIR names the build folder");

    m_version = sabt::test::projectVersion();
    QVERIFY(!m_version.isEmpty());

    // CPack reports its progress on standard output, so an empty result here means that it failed
    // or did not start. -B sends the package into the temporary folder and leaves the build folder
    // without one.
    QVERIFY(!output(qEnvironmentVariable("SABT_CPACK"),
        { QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"), config,
            QStringLiteral("-B"), m_work.path() })
                 .isEmpty());
    const QString architecture
        = QString::fromUtf8(output(QStringLiteral("dpkg"), { QStringLiteral("--print-architecture") }))
              .trimmed();
    // The name must follow Debian's pattern of name, version and architecture: version 1.2.0 on
    // amd64 gives sabt_1.2.0_amd64.deb. The architecture was trimmed above because dpkg ends it
    // with a newline.
    m_package = m_work.filePath(QStringLiteral("sabt_%1_%2.deb").arg(m_version, architecture));
    QVERIFY2(QFile::exists(m_package), qPrintable(m_package));

    m_root.setPath(m_work.filePath(QStringLiteral("root")));
    // The result is ignored since unpacking prints nothing; the program's presence in the tree is
    // the proof that it worked.
    output(QStringLiteral("dpkg-deb"), { QStringLiteral("-x"), m_package, m_root.path() });
    QVERIFY(m_root.exists(QStringLiteral("usr/bin/sabt")));

    // Commas part the dependencies and bars part the alternatives; the version in parentheses is
    // cut off. "libc6 (>= 2.34), a | b" becomes libc6, a and b, so an alternative counts as much
    // as a plain dependency.
    for (const QString &entry : field("Depends").split(QLatin1Char(','))) {
        for (const QString &choice : entry.split(QLatin1Char('|')))
            m_depends.append(choice.section(QLatin1Char('('), 0, 0).trimmed());
    }
}

// Asked for a single field, dpkg-deb prints the value without the field's name. Trimming takes the
// last newline but leaves those inside a value of several lines.
QString DebianPackageTest::field(const char *name) const
{
    return QString::fromUtf8(
        output(QStringLiteral("dpkg-deb"), { QStringLiteral("--field"), m_package, QLatin1String(name) }))
        .trimmed();
}

void DebianPackageTest::controlFields()
{
    QCOMPARE(field("Package"), QStringLiteral("sabt"));
    QCOMPARE(field("Version"), m_version);
    QCOMPARE(field("Architecture"),
        QString::fromUtf8(output(QStringLiteral("dpkg"), { QStringLiteral("--print-architecture") }))
            .trimmed());
    QCOMPARE(field("Section"), QStringLiteral("education"));
    QVERIFY(field("Maintainer").contains(QLatin1Char('@')));
    const QString description = field("Description");
    QVERIFY2(description.startsWith(QLatin1String("student registration")), qPrintable(description));
    // field() has trimmed the ends, so a newline still found here stands between the summary and
    // further text.
    QVERIFY2(description.contains(QLatin1Char('\n')), "a long description follows the summary");
    // Nothing of the build: no development package among the dependencies.
    for (const QString &name : std::as_const(m_depends))
        QVERIFY2(!name.endsWith(QLatin1String("-dev")), qPrintable(name));
}

// Each row is a run of its own, so one missing package does not hide the next.
void DebianPackageTest::dependsOn_data()
{
    QTest::addColumn<QString>("name");
    // What dpkg-shlibdeps finds in the program.
    QTest::newRow("Qt widgets") << QStringLiteral("libqt6widgets6");
    QTest::newRow("Qt network") << QStringLiteral("libqt6network6");
    QTest::newRow("SQLite") << QStringLiteral("libsqlite3-0");
    QTest::newRow("ODBC manager") << QStringLiteral("libodbc2");
    QTest::newRow("TurboJPEG") << QStringLiteral("libturbojpeg0");
    QTest::newRow("C++ library") << QStringLiteral("libstdc++6");
    // What the program needs at run time without linking it.
    QTest::newRow("FreeTDS ODBC driver") << QStringLiteral("tdsodbc");
    QTest::newRow("Titr font") << QStringLiteral("fonts-farsiweb");
    QTest::newRow("Qt's Persian texts") << QStringLiteral("qt6-translations-l10n");
    QTest::newRow("libX11 for the keyboard switcher") << QStringLiteral("libx11-6");
}

void DebianPackageTest::dependsOn()
{
    QFETCH(QString, name);
    // The list is searched for whole names: libqt6widgets6t64 would not pass for libqt6widgets6.
    QVERIFY2(m_depends.contains(name), qPrintable(m_depends.join(QStringLiteral(", "))));
}

// Two complete lists are compared, so a file too many fails just as a missing one does. A file
// newly installed by the package has to be added here.
void DebianPackageTest::holdsTheseFilesOnly()
{
    QStringList files;
    // Without QDir::Hidden a stray dot file would go unnoticed. The iterator promises no order,
    // hence the sorting of both lists.
    for (QDirIterator it(m_root.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        files.append(m_root.relativeFilePath(it.next()));
    files.sort();
    QStringList expected
        = { QStringLiteral("usr/bin/sabt"), QStringLiteral("usr/share/applications/sabt.desktop"),
              QStringLiteral("usr/share/doc/sabt/CHANGELOG.md"),
              QStringLiteral("usr/share/doc/sabt/README.md"), QStringLiteral("usr/share/doc/sabt/copyright"),
              QStringLiteral("usr/share/icons/hicolor/scalable/apps/sabt.svg"),
              QStringLiteral("usr/share/man/man1/sabt.1.gz") };
    for (const char *size : { "16", "32", "48", "64", "128" })
        expected.append(
            QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/sabt.png").arg(QLatin1String(size)));
    expected.sort();
    QCOMPARE(files, expected);
    QVERIFY(QFileInfo(extracted(QStringLiteral("usr/bin/sabt"))).isExecutable());

    // Installed as root's, readable by everyone.
    const QString listing
        = QString::fromUtf8(output(QStringLiteral("dpkg-deb"), { QStringLiteral("--contents"), m_package }));
    // Owners and modes are read from the archive's listing, because files unpacked by an ordinary
    // user belong to that user. A line starts with the mode, then owner/group; runs of spaces
    // count as one separator.
    for (const QString &line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QVERIFY2(
            line.section(QLatin1Char(' '), 1, 1, QString::SectionSkipEmpty) == QLatin1String("root/root"),
            qPrintable(line));
        // Only these three modes pass, so a symbolic link, a setuid program or a file writable by
        // its group fails.
        QVERIFY2(line.startsWith(QLatin1String("-rw-r--r--")) || line.startsWith(QLatin1String("-rwxr-xr-x"))
                || line.startsWith(QLatin1String("drwxr-xr-x")),
            qPrintable(line));
    }
}

void DebianPackageTest::iconSizes_data()
{
    QTest::addColumn<int>("size");
    // The same sizes are listed in holdsTheseFilesOnly(); a new size belongs in both.
    for (int size : { 16, 32, 48, 64, 128 })
        QTest::addRow("%dx%d", size, size) << size;
}

void DebianPackageTest::iconSizes()
{
    QFETCH(int, size);
    const QImage icon(
        extracted(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/sabt.png").arg(size)), "PNG");
    // An icon that cannot be read is a null image of size 0x0, so it fails here before a pixel is
    // asked for.
    QCOMPARE(icon.size(), QSize(size, size));
    // Drawn, not empty: the corners are clear and the middle is not.
    QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(icon.pixelColor(size / 2, size / 2).alpha(), 255);
}

// Debian's machine-readable form: the format line, then a paragraph for
// every file of the package.
void DebianPackageTest::copyrightFile()
{
    QFile file(extracted(QStringLiteral("usr/share/doc/sabt/copyright")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    QVERIFY(text.startsWith(
        QStringLiteral("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")));
    // The newline in front ties a field to the start of a line; the two in the next check also
    // demand the blank line that opens a new paragraph.
    QVERIFY(text.contains(QStringLiteral("\nUpstream-Name: sabt\n")));
    QVERIFY(text.contains(QStringLiteral("\n\nFiles: *\nCopyright: ")));
    QVERIFY(text.contains(QStringLiteral("\nLicense: ")));
}

void DebianPackageTest::desktopEntry()
{
    QFile file(extracted(QStringLiteral("usr/share/applications/sabt.desktop")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
    QMap<QString, QString> keys;
    // Every line after the header must be a key with a value, so a second group such as "[Desktop
    // Action New]" fails here.
    for (const QString &line : lines.mid(1)) {
        QVERIFY2(line.contains(QLatin1Char('=')), qPrintable(line));
        // Only the first equals sign divides: "Exec=a b=c" gives the key Exec and the value "a
        // b=c".
        keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    QCOMPARE(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
    for (const char *key : { "Name", "Name[fa]", "Comment", "Comment[fa]" })
        QVERIFY2(!keys.value(QLatin1String(key)).isEmpty(), key);
    // The script is tested, not the wording: an English text copied into the Persian key fails.
    QVERIFY(
        keys.value(QStringLiteral("Name[fa]")).contains(QRegularExpression(QStringLiteral("\\p{Arabic}"))));
    QVERIFY(keys.value(QStringLiteral("Comment[fa]"))
                .contains(QRegularExpression(QStringLiteral("\\p{Arabic}"))));
    // The program and the icon it names are in the package.
    QCOMPARE(keys.value(QStringLiteral("Exec")), QStringLiteral("sabt"));
    QVERIFY(m_root.exists(QStringLiteral("usr/bin/sabt")));
    QCOMPARE(keys.value(QStringLiteral("Icon")), QStringLiteral("sabt"));
    QVERIFY(m_root.exists(QStringLiteral("usr/share/icons/hicolor/scalable/apps/sabt.svg")));
    const QStringList categories = keys.value(QStringLiteral("Categories")).split(QLatin1Char(';'));
    QVERIFY(categories.contains(QStringLiteral("Office")));
    QVERIFY(categories.contains(QStringLiteral("Education")));
}

void DebianPackageTest::manualPage()
{
    // With --stdout gzip leaves the packed file where it is; otherwise it would replace it in the
    // tree that holdsTheseFilesOnly() lists.
    const QString page = QString::fromUtf8(output(QStringLiteral("gzip"),
        { QStringLiteral("--decompress"), QStringLiteral("--stdout"),
            extracted(QStringLiteral("usr/share/man/man1/sabt.1.gz")) }));
    QVERIFY(page.contains(QStringLiteral("\n.TH SABT 1 ")));
    QVERIFY2(
        page.contains(QStringLiteral("\"sabt ") + m_version + QLatin1Char('"')), "the version is put in");
    // An @ left over would point to a placeholder not filled in, as in CMake's @NAME@. The page
    // therefore cannot hold a mail address either.
    QVERIFY(!page.contains(QLatin1Char('@')));
}

void DebianPackageTest::packagedProgramRuns()
{
    // The program runs from the unpacked tree with this machine's libraries, and its whole output
    // must match, the final newline included.
    QCOMPARE(
        QString::fromUtf8(output(extracted(QStringLiteral("usr/bin/sabt")), { QStringLiteral("--version") })),
        QStringLiteral("sabt ") + m_version + QLatin1Char('\n'));
}

SABT_TEST(DebianPackageTest)
#include "tst_debianpackage.moc"
