#pragma once

#include "changelog/OperationGroup.h"
#include "schooldb/StudentCode.h"

#include <QString>

class QLabel;

namespace sabt {

// What the groups of the corrections tab share besides the operation base:
// the name of the last lookup (stdcod, shared by the three groups), and the
// name lookup and check.
class CorrectionGroup : public OperationGroup {
    Q_OBJECT
public:
    // The caption the name labels show before the first lookup.
    static QString initialNameCaption();

protected:
    CorrectionGroup(const char *objectName, const QString &caption, ConnectionSource connection,
        QString &stdcod, QWidget *parent);

    // The name lookup: the typed code's display name shown on label and kept
    // as stdcod. A text that is no code is refused with an error, and the
    // label and stdcod keep what they held.
    void lookUpName(const QString &typed, QLabel *label);
    // The name check before a change: true when the code's display name is
    // stdcod; otherwise the user is told the code has changed.
    bool nameMatches(StudentCode code);

private:
    QString &m_stdcod;
};

} // namespace sabt
