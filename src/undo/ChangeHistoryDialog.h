#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace sabt {

class ChangeLog;
class SchoolConnection;

// The change history of the connected database, right to left: its changes
// newest first (time, user, operation, inputs, rows per table, outcome).
// For the chosen change one button previews its undo (rows per table, in
// the dialog's own line) and another undoes it after asking; the result goes
// to statusMessage() and the list is read again.
class ChangeHistoryDialog : public QDialog {
    Q_OBJECT
public:
    using ConnectionSource = std::function<SchoolConnection *()>;

    ChangeHistoryDialog(ConnectionSource connection, ChangeLog &log, QWidget *parent = nullptr);

    // Reads the log again.
    void refresh();

signals:
    // A one-line result for the window's status bar.
    void statusMessage(const QString &message);

private:
    // The id of the chosen change; 0 when none is chosen.
    std::int64_t chosen() const;
    void previewUndo();
    void undo();
    void updateButtons();

    ConnectionSource m_connection;
    ChangeLog &m_log;
    QTableWidget *m_changes;
    QLabel *m_result;
    QPushButton *m_preview;
    QPushButton *m_undo;
    QPushButton *m_refresh;
};

} // namespace sabt
