#pragma once

#include <QObject>

namespace sabt {

// Tells every part of the window that the program has changed the open
// database (a save, a merge, a removal, an undo), so that what each shows is
// read again. Whoever runs a change announces it; whoever shows data from the
// database listens. One for the whole program.
class ChangeNotice : public QObject {
    Q_OBJECT
public:
    static ChangeNotice &instance();

    void announce() { emit changed(); }

signals:
    void changed();
};

} // namespace sabt
