/*
 * Lets the user export the stored photos with one button. A click goes through handle() to
 * Button8Click(), which asks for a folder, passes it with the working context's kind to
 * exportPhotos(), and reports the outcome in the status bar, then in a box, then as an exception.
 * setContext() supplies the kind, so it has to run before the click.
 */
#include "PhotoExportGroup.h"

#include "PhotoExport.h"
#include "PhotoSummary.h"
#include "db/Error.h"
#include "widgets/MessageDialogs.h"
#include "widgets/ProgressDialog.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace sabt {

PhotoExportGroup::PhotoExportGroup(ConnectionSource connection, QWidget *parent)
    : OperationGroup(
        "RzGroupBox7", QStringLiteral("استخراج عکس همه دانش اموزان"), std::move(connection), parent)
    , m_Button8(new QPushButton(QStringLiteral("استخراج همه عکس ها"), this))
{
    m_Button8->setObjectName(QStringLiteral("Button8"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_Button8, 0, Qt::AlignLeft);
    connect(m_Button8, &QPushButton::clicked, this, [this] { handle([this] { Button8Click(); }); });
}

void PhotoExportGroup::Button8Click()
{
    SchoolConnection &open = connection();
    FolderChooserTexts texts;
    texts.title = QStringLiteral("پوشه ای را انتخاب کنید");
    texts.lookIn = QStringLiteral("محل بازیابی فایل پایگاه را انتخاب نمایید");
    texts.folderName = QStringLiteral("نام پوشه");
    texts.accept = QStringLiteral("انتخاب");
    texts.reject = QStringLiteral("انصراف");
    const QString folder = MessageDialogs::chooseFolder(this, texts, QCoreApplication::applicationDirPath());
    if (folder.isEmpty())
        return;
    // Made in the first progress call, when the total is known; a folder that exportPhotos()
    // refuses throws before that, so no dialog appears.
    std::unique_ptr<ProgressDialog> progress;
    const PhotoExportResult result = exportPhotos(open, m_context.madrese, folder, [&](int done, int total) {
        if (!progress)
            progress = std::make_unique<ProgressDialog>(this, QStringLiteral("استخراج همه عکس ها"), total);
        return progress->update(done);
    });
    progress.reset();
    emit statusMessage(shortPhotoSum(QStringLiteral("%1 عكس نوشته شد، %2 رديف نوشته نشد")
                                         .arg(result.written)
                                         .arg(result.empty + result.unrecognised),
        !result.error.isEmpty(), result.cancelled));
    // Shown before the throw, because files written before an error stay on disk and the user
    // needs their list.
    MessageDialogs::showReport(this, result.summary(), result.rowLines);
    if (!result.error.isEmpty())
        throw Error(result.error);
}

} // namespace sabt
