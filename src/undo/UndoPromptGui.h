#pragma once

#include <QString>
#include <cstdint>
#include <optional>

class QWidget;

namespace sabt {

class ChangeLog;
class SchoolConnection;

// The window's one way to undo a change, for the history and the status
// line alike, through runUndo(): previewUndo() says what the undo would do;
// confirmAndUndo() previews it, asks with what the preview found, and on yes
// undoes it and tells the window (ChangeNotice). Both throw sabt::Error when
// the undo is refused, with nothing changed.
class UndoPrompt {
public:
    // "برگرداندن تغيير 12 چنين مي‌كند: Histories: 0 حذف، 1 جابه‌جا، 1
    // نوشته".
    static QString previewUndo(SchoolConnection &connection, std::int64_t id, ChangeLog &log);

    // The one-line result for the status bar; nothing when the user said no.
    static std::optional<QString> confirmAndUndo(
        QWidget *parent, SchoolConnection &connection, std::int64_t id, ChangeLog &log);
};

} // namespace sabt
