#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace sabt {

class ChangeLog;
class SchoolConnection;
struct JournalEntry;

// The change history of the connected database, right to left: its changes
// newest first (number, Solar Hijri time, operation, outcome, rows summed
// up, user, inputs), all in Persian; the chosen change in full below the
// list. Previews and refused undos, which change nothing, are listed only
// when asked for, and then marked. For the chosen change one button previews
// its undo (in the dialog's own line) and another undoes it after asking
// with that preview (UndoPrompt); the result goes to statusMessage(), the
// list is read again and the choice stays on the same change. The list is
// read again after every change the program announces (ChangeNotice).
class ChangeHistoryDialog : public QDialog {
    Q_OBJECT
public:
    using ConnectionSource = std::function<SchoolConnection *()>;

    ChangeHistoryDialog(ConnectionSource connection, ChangeLog &log, QWidget *parent = nullptr);

    // The history dialog of parent: the one open, brought to the front, or
    // a new one, shown. One at a time.
    static ChangeHistoryDialog *showFor(QWidget *parent, ConnectionSource connection, ChangeLog &log);

    // Reads the log again, keeping the chosen change.
    void refresh();

signals:
    // A one-line result for the window's status bar.
    void statusMessage(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The id of the chosen change; 0 when none is chosen.
    std::int64_t chosen() const;
    void choose(std::int64_t id);
    void addRow(const JournalEntry &entry, const std::vector<JournalEntry> &entries);
    void previewUndo();
    void undo();
    void showChosen();

    ConnectionSource m_connection;
    ChangeLog &m_log;
    QTableWidget *m_changes;
    QPlainTextEdit *m_details;
    QLabel *m_result;
    QCheckBox *m_showAttempts;
    QPushButton *m_preview;
    QPushButton *m_undo;
    QPushButton *m_refresh;
};

} // namespace sabt
