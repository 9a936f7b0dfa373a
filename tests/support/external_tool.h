#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs a real program on what the code under test wrote, the way a user's tools would read it.
struct ToolResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline ToolResult runTool(const QString& program, const QStringList& arguments, const QByteArray& input = {},
                          const QString& workingDirectory = {}) {
    QProcess process;
    if (!workingDirectory.isEmpty()) process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return {-1, {}, "could not start " + program.toUtf8()};
    if (!input.isEmpty()) process.write(input);
    process.closeWriteChannel();
    // A program's first start on a fresh profile (LibreOffice's is the slowest) can take minutes on a
    // loaded machine; the test's own time limit still ends a program that hangs.
    process.waitForFinished(300000);
    ToolResult result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}
