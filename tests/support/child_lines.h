#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>

#include <functional>

// The whole lines a child process has written to its standard output so far, each split at its
// spaces; a line not yet ended waits for the rest. For tests whose children report what they have
// done, one line per deed.
class ChildLines {
public:
    explicit ChildLines(QProcess& child) : child_(child) {}

    void read(const std::function<void(const QList<QByteArray>& words)>& onLine) {
        pending_ += child_.readAllStandardOutput();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            onLine(pending_.left(end).split(' '));
            pending_.remove(0, end + 1);
        }
    }

private:
    QProcess& child_;
    QByteArray pending_;
};
