#pragma once

#include "schooldb/WorkingContext.h"

#include <QString>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace sabt {

class SchoolConnection;

// The converter tab: "تبدیل" copies the ticked reference tables of the open
// school database into the local reference file, "بازیابی" adds the file's
// tables of the school kind to the database. A line shows the file's full
// path. While either runs, the tab says it is busy, so that the window can
// keep every other control from starting another operation.
class ConverterTab : public QWidget {
    Q_OBJECT
public:
    using ConnectionSource = std::function<SchoolConnection *()>;

    explicit ConverterTab(ConnectionSource connection, QWidget *parent = nullptr);

    void setContext(const sabt::WorkingContext &context) { m_context = context; }
    // The local reference file (LocalReferenceFile::defaultPath() unless set).
    void setFilePath(const QString &path);
    const QString &filePath() const { return m_filePath; }

signals:
    // True when a copy or a restore begins, false when it ends, also by an error.
    void busyChanged(bool busy);
    // A one-line result for the window's status bar.
    void statusMessage(const QString &message);

private:
    void ImportbtnClick();
    void exportbtnClick();
    void runBusy(const std::function<void()> &work);

    ConnectionSource m_connection;
    WorkingContext m_context;
    QString m_filePath;
    QPushButton *m_Importbtn;
    QPushButton *m_exportbtn;
    QCheckBox *m_schoolbox;
    QCheckBox *m_RegionBox;
    QCheckBox *m_ostanbox;
    QCheckBox *m_MajorCoursesbox;
    QCheckBox *m_Coursesbox;
    QCheckBox *m_melibox;
    QCheckBox *m_timebox;
    QLabel *m_fileLine;
};

} // namespace sabt
