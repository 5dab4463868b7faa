/*
 * Converts the student codes of the chosen year and period to national codes at the press of one
 * button. The click handler hands runChange() two closures that share the local result: one does
 * the conversion through the gate, the other words the status line from its counts. The summary
 * therefore makes sense only after the change closure has run. A failed conversion comes back as
 * text in the result and is thrown once runChange() has returned.
 */
#include "NationalCodesGroup.h"

#include "NationalCodeConversion.h"
#include "db/Error.h"
#include "widgets/ProgressDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace sabt {

NationalCodesGroup::NationalCodesGroup(ConnectionSource connection, QWidget *parent)
    : OperationGroup(
        "RzGroupBox6", QStringLiteral("تبديل كد دانش آموزي به كد ملي"), std::move(connection), parent)
    , m_Button7(new QPushButton(QStringLiteral("تبديل كد"), this))
{
    auto *label
        = new QLabel(QStringLiteral("در اين قسمت كليه كدهاي دانش آموزي دوره انتخاب شده كه با كد ملي دانش "
                                    "آموزان برابر نيستند به كد ملي تبديل خواهند شد."),
            this);
    label->setObjectName(QStringLiteral("Label38"));
    label->setWordWrap(true);
    m_Button7->setObjectName(QStringLiteral("Button7"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_Button7, 0, Qt::AlignLeft);
    connect(m_Button7, &QPushButton::clicked, this, [this] { handle([this] { Button7Click(); }); });
}

void NationalCodesGroup::Button7Click()
{
    std::unique_ptr<ProgressDialog> progress;
    ConversionResult result;
    const QJsonObject inputs { { QStringLiteral("year"), m_context.timeyear },
        { QStringLiteral("period"), m_context.timedore } };
    const auto change = [&](ChangeGate &gate) {
        result = convertToNationalCodes(connection(), m_context, gate, [&](int done, int total) {
            // The dialog is made on the first call, because the total is known only once the list
            // has been read. A false from update() stops the run.
            if (!progress)
                progress
                    = std::make_unique<ProgressDialog>(this, QStringLiteral("تبديل كد دانش آموزان"), total);
            return progress->update(done);
        });
        // The error goes into the record instead of being thrown here, so that the tables of the
        // students already committed are still returned to runChange().
        result.record.error = result.error;
        return result.record;
    };
    const auto summary = [&] {
        if (!result.error.isEmpty())
            return QStringLiteral("تبديل پس از %1 دانش آموز از %2 متوقف شد.")
                .arg(result.converted)
                .arg(result.total);
        if (result.cancelled) {
            return QStringLiteral("تبديل به درخواست كاربر پس از %1 دانش آموز از %2 متوقف شد.")
                .arg(result.converted)
                .arg(result.total);
        }
        return QStringLiteral("%1 دانش آموز تبديل شد.").arg(result.converted);
    };
    runChange(QStringLiteral("national-codes"), inputs, change, summary);
    // Closes the dialog before the error leaves this method.
    progress.reset();
    if (!result.error.isEmpty())
        throw Error(result.error);
}

} // namespace sabt
