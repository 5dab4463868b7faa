#pragma once

#include "changelog/ChangeGate.h"
#include "changelog/ChangeRecord.h"
#include "schooldb/StudentCode.h"
#include "widgets/ErrorGuardGui.h"

#include <QGroupBox>
#include <QJsonObject>
#include <QString>
#include <functional>

class QLabel;

namespace sabt {

class SchoolConnection;

// What the groups of the corrections tab share: the open database, the name
// of the last lookup (stdcod, shared by the three groups), the name lookup and
// check, and running a change through the change log.
class CorrectionGroup : public QGroupBox {
    Q_OBJECT
public:
    using ConnectionSource = std::function<SchoolConnection *()>;

    // The caption the name labels show before the first lookup.
    static QString initialNameCaption();

signals:
    // A one-line result for the window's status bar.
    void statusMessage(const QString &message);

protected:
    CorrectionGroup(const char *objectName, const QString &caption, ConnectionSource connection,
        QString &stdcod, QWidget *parent);

    // The open database; throws when none is open.
    SchoolConnection &connection();
    // The open database, or null when none is open.
    SchoolConnection *openDatabase() const { return m_connection(); }

    // The name lookup: the typed code's display name shown on label and kept
    // as stdcod. A text that is no code is refused with an error, and the
    // label and stdcod keep what they held.
    void lookUpName(const QString &typed, QLabel *label);
    // The name check before a change: true when the code's display name is
    // stdcod; otherwise the user is told the code has changed.
    bool nameMatches(StudentCode code);

    // Runs the change through the change log and shows its one-line result
    // in the status bar: what summary() says once the change has run, or the
    // rows deleted and moved.
    ChangeRecord runChange(const QString &operation, const QJsonObject &inputs,
        const std::function<ChangeRecord(ChangeGate &)> &change,
        const std::function<QString()> &summary = {});

    // Every handler runs inside the program's error guard.
    template <typename Handler> void handle(Handler &&handler)
    {
        guard(this, std::forward<Handler>(handler));
    }

private:
    ConnectionSource m_connection;
    QString &m_stdcod;
};

} // namespace sabt
