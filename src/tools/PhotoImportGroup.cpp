/*
 * Imports student photos from a folder the user picks. A click goes through handle() to
 * Button6Click(), which wraps importPhotos() in a change function and hands it to runChange() with
 * the operation's name and inputs; the gate that importPhotos() commits through is that function's
 * argument. The local result carries the outcome from there to the status line, the report and the
 * final exception. setContext() has to supply the school kind before a click.
 */
#include "PhotoImportGroup.h"

#include "PhotoImport.h"
#include "PhotoSummary.h"
#include "db/Error.h"
#include "widgets/MessageDialogs.h"
#include "widgets/ProgressDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace sabt {

PhotoImportGroup::PhotoImportGroup(ConnectionSource connection, QWidget *parent)
    : OperationGroup(
        "RzGroupBox5", QStringLiteral("وارد نمودن عكس دانش آموزان از پوشه "), std::move(connection), parent)
    , m_Button6(new QPushButton(QStringLiteral("وارد نمودن عكس ها"), this))
{
    auto *label = new QLabel(QStringLiteral("در صورتي كه عكس دانش آموزان را با فرمت jpg و با كد دانش آموزي "
                                            "در پوشه يا فولدر خاصي قرار داده ايد كافي هست ")
            + QLatin1Char('\n')
            + QStringLiteral("آدرس پوشه را به برنامه بدهيد برنامه براي همه دانش آموزان داخل پايگاه اطلاعاتي "
                             "كه داراي عكس در پوشه معرفي شده ")
            + QLatin1Char('\n') + QStringLiteral("هستند عكس وارد خواهد نمود."),
        this);
    label->setObjectName(QStringLiteral("Label32"));
    // A line wider than the group wraps rather than losing its first letters.
    label->setWordWrap(true);
    m_Button6->setObjectName(QStringLiteral("Button6"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_Button6, 0, Qt::AlignLeft);
    connect(m_Button6, &QPushButton::clicked, this, [this] { handle([this] { Button6Click(); }); });
}

void PhotoImportGroup::Button6Click()
{
    SchoolConnection &open = connection();
    const QString folder = MessageDialogs::chooseFolder(this, QString(), QString());
    if (folder.isEmpty())
        return;
    std::unique_ptr<ProgressDialog> progress;
    PhotoImportResult result;
    const auto change = [&](ChangeGate &gate) {
        result = importPhotos(open, m_context.madrese, folder, gate, [&](int done, int total) {
            // importPhotos() calls this only after its checks, so a folder it refuses never brings
            // up the dialog.
            if (!progress)
                progress = std::make_unique<ProgressDialog>(this, QStringLiteral("وارد نمودن عكس ها"), total);
            return progress->update(done);
        });
        return result.record;
    };
    // The status line takes the counts; the box tells file by file.
    runChange(QStringLiteral("photos-import"), { { QStringLiteral("folder"), folder } }, change, [&] {
        // skipped() adds up the five reasons: 7 stored with 2 notCode and 1 unreadable reads as 7
        // and 3.
        return shortPhotoSum(QStringLiteral("%1 عكس ذخيره شد، %2 فايل كنار گذاشته شد")
                                 .arg(result.stored)
                                 .arg(result.skipped()),
            !result.error.isEmpty(), result.cancelled);
    });
    progress.reset();
    MessageDialogs::showReport(this, result.summary(), result.fileLines());
    // Thrown last, since batches committed before the error stay and the report has to be seen
    // first.
    if (!result.error.isEmpty())
        throw Error(result.error);
}

} // namespace sabt
