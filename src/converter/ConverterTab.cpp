#include "ConverterTab.h"

#include "LocalReferenceFile.h"
#include "ReferenceCopy.h"
#include "ReferenceRestore.h"
#include "widgets/ErrorGuardGui.h"
#include "widgets/MessageDialogs.h"
#include "widgets/ProgressDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace sabt {

namespace {

QCheckBox *checkBox(const char *name, const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

QPushButton *button(const char *name, const QString &caption, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    button->setMinimumSize(120, 30);
    return button;
}

// The progress of a copy or restore: the table and its rows so far.
class TableProgress {
public:
    TableProgress(QWidget *parent, const QString &title)
        : m_dialog(parent, title, 0)
        , m_title(title)
    { }

    bool operator()(const QString &table, std::int64_t rows)
    {
        m_dialog.setText(QStringLiteral("%1\n%2: %3 رديف").arg(m_title, table).arg(rows));
        return m_dialog.update(++m_steps);
    }

private:
    ProgressDialog m_dialog;
    QString m_title;
    int m_steps = 0;
};

} // namespace

ConverterTab::ConverterTab(ConnectionSource connection, QWidget *parent)
    : QWidget(parent)
    , m_connection(std::move(connection))
    , m_Importbtn(button("Importbtn", QStringLiteral("تبدیل"), this))
    , m_exportbtn(button("exportbtn", QStringLiteral("بازیابی"), this))
    , m_schoolbox(checkBox("schoolbox", QStringLiteral("جدول مدارس"), this))
    , m_RegionBox(checkBox("RegionBox", QStringLiteral("منطقه"), this))
    , m_ostanbox(checkBox("ostanbox", QStringLiteral("استان"), this))
    , m_MajorCoursesbox(checkBox("MajorCoursesbox", QStringLiteral("رشته "), this))
    , m_Coursesbox(checkBox("Coursesbox", QStringLiteral("درس"), this))
    , m_melibox(checkBox("melibox", QStringLiteral("کد ملی "), this))
    , m_timebox(checkBox("timebox", QStringLiteral("سال دوره ها"), this))
    , m_fileLine(new QLabel(this))
{
    m_fileLine->setObjectName(QStringLiteral("reffile"));
    m_fileLine->setLayoutDirection(Qt::LeftToRight);
    m_fileLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setFilePath(LocalReferenceFile::defaultPath());

    auto *boxes = new QGridLayout;
    const QList<QCheckBox *> order
        = { m_schoolbox, m_RegionBox, m_ostanbox, m_MajorCoursesbox, m_Coursesbox, m_melibox, m_timebox };
    for (int i = 0; i < order.size(); ++i)
        boxes->addWidget(order[i], i / 4, i % 4);
    // Tab goes through the boxes first, as they stand above the buttons.
    setTabOrder(order.constLast(), m_Importbtn);
    setTabOrder(m_Importbtn, m_exportbtn);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_Importbtn);
    buttons->addWidget(m_exportbtn);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addLayout(buttons);
    layout->addWidget(m_fileLine);
    layout->addStretch();

    connect(m_Importbtn, &QPushButton::clicked, this, [this] { runBusy([this] { ImportbtnClick(); }); });
    connect(m_exportbtn, &QPushButton::clicked, this, [this] { runBusy([this] { exportbtnClick(); }); });
}

void ConverterTab::setFilePath(const QString &path)
{
    m_filePath = path;
    m_fileLine->setText(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

// The tab's buttons and, through busyChanged, the rest of the window are
// disabled until the work ends, however it ends.
void ConverterTab::runBusy(const std::function<void()> &work)
{
    if (!m_connection())
        return;
    m_Importbtn->setEnabled(false);
    m_exportbtn->setEnabled(false);
    emit busyChanged(true);
    guard(this, work);
    m_Importbtn->setEnabled(true);
    m_exportbtn->setEnabled(true);
    emit busyChanged(false);
}

void ConverterTab::ImportbtnClick()
{
    QList<ReferenceBox> boxes;
    const std::pair<QCheckBox *, ReferenceBox> ticks[] = { { m_timebox, ReferenceBox::Times },
        { m_schoolbox, ReferenceBox::Schools }, { m_RegionBox, ReferenceBox::Regions },
        { m_ostanbox, ReferenceBox::Ostans }, { m_MajorCoursesbox, ReferenceBox::MajorCourses },
        { m_Coursesbox, ReferenceBox::Courses }, { m_melibox, ReferenceBox::Meli } };
    for (const auto &[box, table] : ticks) {
        if (box->isChecked())
            boxes << table;
    }
    auto local = LocalReferenceFile::open(m_filePath);
    TableProgress progress(this, QStringLiteral("تبديل جدول ها"));
    const CopyResult result = copyReferenceTables(*m_connection(), m_context.madrese, boxes, *local,
        [&progress](const QString &table, std::int64_t rows) { return progress(table, rows); });
    if (result.stopped) {
        emit statusMessage(
            QStringLiteral("تبديل به درخواست كاربر پس از %1 جدول متوقف شد.").arg(result.tables.size()));
        return;
    }
    QStringList tables;
    for (const CopiedTable &table : result.tables)
        tables << QStringLiteral("%1 %2").arg(table.table).arg(table.rows);
    emit statusMessage(QStringLiteral("%1 جدول در پرونده مرجع نوشته شد").arg(result.tables.size())
        + (tables.isEmpty() ? QStringLiteral(".")
                            : QStringLiteral(": ") + tables.join(QStringLiteral("، "))));
}

void ConverterTab::exportbtnClick()
{
    auto local = LocalReferenceFile::open(m_filePath);
    RestoreResult result;
    {
        TableProgress progress(this, QStringLiteral("بازيابي جدول ها"));
        result = restoreReferenceTables(*m_connection(), m_context.madrese, *local, m_filePath,
            [&progress](const QString &table, std::int64_t rows) { return progress(table, rows); });
    }
    if (result.logProblem)
        emit statusMessage(*result.logProblem);
    else if (result.stopped)
        emit statusMessage(
            QStringLiteral("بازيابي به درخواست كاربر پس از %1 جدول متوقف شد.").arg(result.tables.size()));
    else
        emit statusMessage(result.summary());
    MessageDialogs::showLog(this, result.log);
}

} // namespace sabt
