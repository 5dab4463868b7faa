#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace sabt {

// A long log, as the restore gives it, in a box that fits its screen: its
// first lines and the count above, the whole log below in a scrolling area,
// a button that saves it and one that closes the box, all in Persian.
class LogDialog : public QDialog {
    Q_OBJECT
public:
    LogDialog(const QString &summary, const QStringList &lines, QWidget *parent = nullptr);

    // The lines are Persian sentences: each reads right to left (a name in
    // it isolated left to right reads as written).
    void setLinesRightToLeft();

signals:
    // The save button was pressed.
    void saveRequested();

private:
    QLabel *m_summary;
    QPlainTextEdit *m_details;
    QPushButton *m_save;
    QPushButton *m_close;
};

} // namespace sabt
