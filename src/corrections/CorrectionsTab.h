#pragma once

#include "schooldb/WorkingContext.h"

#include <QString>
#include <QWidget>
#include <functional>

namespace sabt {

class SchoolConnection;
class CodeCorrectionGroup;
class StudentRemovalGroup;
class PeriodRemovalGroup;

// The corrections tab: the code correction, the complete removal and the
// period removal. The three groups share the name their last lookup showed
// (stdcod): each group compares the name of its code with it before it
// changes anything, whichever group looked up last.
class CorrectionsTab : public QWidget {
    Q_OBJECT
public:
    using ConnectionSource = std::function<SchoolConnection *()>;

    explicit CorrectionsTab(ConnectionSource connection, QWidget *parent = nullptr);

    void setContext(const sabt::WorkingContext &context);
    const QString &stdcod() const { return m_stdcod; }

signals:
    // A one-line result for the window's status bar.
    void statusMessage(const QString &message);

private:
    QString m_stdcod;
    CodeCorrectionGroup *m_correction;
    StudentRemovalGroup *m_removal;
    PeriodRemovalGroup *m_period;
};

} // namespace sabt
