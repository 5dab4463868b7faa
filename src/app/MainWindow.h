#pragma once

#include "schooldb/WorkingContext.h"

#include <QMainWindow>
#include <QSize>
#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace sabt {

class NumberSpinWidget;
class SchoolConnection;

// The program's window: the connect button, the school header with the
// current year and period, and the four tabs. It owns the open school
// database and the working context every tab works with; the tabs stay
// disabled until a school database has been opened.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Asks the user for a database and opens it; null when the user cancelled.
    using ConnectionOpener = std::function<std::unique_ptr<SchoolConnection>(QWidget *parent)>;

    static constexpr QSize clientSize { 621, 607 };
    static constexpr int tabCount = 4;
    static constexpr int converterTab = 3;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    const WorkingContext &context() const { return m_context; }
    // The open school database, or null while none is open.
    // The open database, opened again first when a failure closed its
    // session.
    SchoolConnection *connection() const;

    // The page of tab index (0: registration, 1: other facilities,
    // 2: corrections, 3: converter).
    QWidget *tabSheet(int index) const;
    // Puts a tab's content onto its page, filling it.
    void placeInTab(int index, QWidget *content);
    void showTab(int index);
    // The window's client area: what a screenshot shows.
    QWidget *clientArea() const;

    // How the connect button asks for a database (the connection dialog
    // unless replaced).
    void setConnectionOpener(ConnectionOpener opener);

    // Takes an opened school database: finds the school kind and code in its
    // name, reads the school and its current year and period, fills the
    // header and enables the tabs. Throws sabt::Error when that fails; the
    // tabs then stay disabled and the database is closed, while the kind and
    // code found in its name stay in the context (and the school in the
    // header, when only the year could not be read).
    void connectTo(std::unique_ptr<SchoolConnection> connection);

    // A one-line result in the status bar.
    void showStatus(const QString &message);

signals:
    // After every new working context: a connection, a change of year or period.
    void contextChanged(const sabt::WorkingContext &context);

private:
    void buildControls();
    QFrame *buildTopPanel();
    QFrame *buildYearPanel();
    QToolButton *buildAboutButton();
    QToolButton *buildHistoryButton();
    void setConnected(bool connected);
    void setBusy(bool busy);
    void showCurrentYearPeriod();
    void announceContext();

    void connectbtnClick();
    void SE1Change();
    void dorehaChange();

    WorkingContext m_context;
    std::unique_ptr<SchoolConnection> m_connection;
    ConnectionOpener m_openConnection;
    bool m_connecting = false;

    QWidget *m_client = nullptr;
    QPushButton *m_connectbtn = nullptr;
    QToolButton *m_historybtn = nullptr;
    QLabel *m_schlbl = nullptr;
    QFrame *m_salpanel = nullptr;
    QLabel *m_sallbl = nullptr;
    NumberSpinWidget *m_SE1 = nullptr;
    QComboBox *m_doreha = nullptr;
    QTabWidget *m_pagectrl = nullptr;
};

} // namespace sabt
