#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

namespace sabt::test {

// The connection dialog's control of that objectName; the test ends when
// there is none.
template <typename T> T *control(QWidget *dialog, const char *name)
{
    T *found = dialog->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

inline void typeInto(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(-1);
    box->lineEdit()->clear();
    QTest::keyClicks(box->lineEdit(), text);
}

inline void chooseSqlite(QWidget *dialog, const QString &folder, const QString &database)
{
    auto *provider = control<QComboBox>(dialog, "edProvider");
    provider->setCurrentIndex(provider->findText(QStringLiteral("SQLite")));
    typeInto(control<QComboBox>(dialog, "edServer"), folder);
    typeInto(control<QComboBox>(dialog, "edDatabase"), database);
}

// Shows the dialog active, so that the keyboard reaches it.
inline bool showActive(QDialog &dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    return QTest::qWaitForWindowActive(&dialog);
}

// The named control that has the focus (an editable box's own line edit
// stands for the box).
inline QString focusedName()
{
    QWidget *focused = QApplication::focusWidget();
    while (focused && focused->objectName().isEmpty())
        focused = focused->parentWidget();
    return focused ? focused->objectName() : QString();
}

} // namespace sabt::test
