#pragma once

#include "ChangeGate.h"
#include "ChangeRecord.h"
#include "widgets/ErrorGuardGui.h"

#include <QGroupBox>
#include <QJsonObject>
#include <QString>
#include <functional>

namespace sabt {

class SchoolConnection;

// What a group box that changes the school database stands on: the open
// database, every handler inside the program's error guard, a change run
// through the change log, and its one-line result for the status bar.
class OperationGroup : public QGroupBox {
    Q_OBJECT
public:
    using ConnectionSource = std::function<SchoolConnection *()>;

signals:
    // A one-line result for the window's status bar.
    void statusMessage(const QString &message);

protected:
    OperationGroup(
        const char *objectName, const QString &caption, ConnectionSource connection, QWidget *parent);

    // The open database; throws when none is open.
    SchoolConnection &connection();
    // The open database, or null when none is open.
    SchoolConnection *openDatabase() const { return m_connection(); }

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
};

} // namespace sabt
