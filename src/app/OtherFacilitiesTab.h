#pragma once

#include "schooldb/WorkingContext.h"

#include <QString>
#include <QWidget>
#include <functional>

namespace sabt {

class SchoolConnection;
class CourseGroupsGroup;
class NationalCodesGroup;
class PhotoExportGroup;
class PhotoImportGroup;

// The other-facilities tab: its groups one below the other. It is put
// together here, beside the window, as it holds groups of two floors: the
// tools and the national codes of the corrections.
class OtherFacilitiesTab : public QWidget {
    Q_OBJECT
public:
    using ConnectionSource = std::function<SchoolConnection *()>;

    explicit OtherFacilitiesTab(ConnectionSource connection, QWidget *parent = nullptr);

    void setContext(const sabt::WorkingContext &context);

signals:
    // A one-line result for the window's status bar.
    void statusMessage(const QString &message);

private:
    CourseGroupsGroup *m_courseGroups;
    PhotoImportGroup *m_photoImport;
    NationalCodesGroup *m_nationalCodes;
    PhotoExportGroup *m_photoExport;
};

} // namespace sabt
