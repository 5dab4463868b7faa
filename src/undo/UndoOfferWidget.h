#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>

class QToolButton;

namespace sabt {

class ChangeLog;
class SchoolConnection;

// Undo at hand: a "برگرداندن" button for the window's status line, shown
// after each change the program makes on the open database (ChangeNotice)
// for that change, and hidden when there is none to undo (before the first
// change, after an undo, for a change that changed nothing or is undone).
// Pressing it undoes the change as the history does (UndoPrompt): the same
// preview and question.
class UndoOfferWidget : public QWidget {
    Q_OBJECT
public:
    using ConnectionSource = std::function<SchoolConnection *()>;

    // Changes already in the log are never offered.
    UndoOfferWidget(ConnectionSource connection, ChangeLog &log, QWidget *parent = nullptr);

    // The change offered; 0 when none is.
    std::int64_t offered() const { return m_offered; }

    // Reads the log: offers its newest change on the open database, made
    // since the widget was made, if it can still be undone.
    void readLog();

signals:
    // A one-line result for the window's status bar.
    void statusMessage(const QString &message);

private:
    void undo();

    ConnectionSource m_connection;
    ChangeLog &m_log;
    QToolButton *m_button;
    std::int64_t m_since = 0;
    std::int64_t m_offered = 0;
};

} // namespace sabt
