#pragma once

#include <QApplication>

class UncaughtErrorNotice;

// The application object. An exception that escapes an event handler would end the program; here
// it is handed to the uncaught-error notice instead, once one is installed, and the program goes on.
class KelvaroApplication : public QApplication {
    Q_OBJECT

public:
    KelvaroApplication(int& argc, char** argv);

    void installUncaughtErrorNotice(const UncaughtErrorNotice* notice) { notice_ = notice; }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    const UncaughtErrorNotice* notice_ = nullptr;
};
