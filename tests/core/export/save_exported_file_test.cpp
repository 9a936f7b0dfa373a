/*
 * Runs saveExportedFile against a temporary directory, with a callback in place of the path
 * chooser, and checks the returned path and the bytes left on disk.
 */
#include "core/export/save_exported_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SaveExportedFile, AddsTheExtensionOnlyWhenThereIsOneAndCancellingWritesNothing) {
    QTemporaryDir dir;
    // The callback ignores both its arguments and answers with a path in dir, so the result hangs
    // on chosen and extension alone.
    const auto savedAs = [&](const QString& chosen, const QString& extension) {
        return saveExportedFile("bytes", extension, QStringLiteral("application/octet-stream"), QStringLiteral("scan"),
                                [&](const QString&, const QString&) { return std::optional<QString>(dir.filePath(chosen)); });
    };
    // A file stored without an extension goes back to disk without a trailing dot.
    EXPECT_EQ(savedAs(QStringLiteral("scan"), QString()), dir.filePath(QStringLiteral("scan")));
    EXPECT_EQ(savedAs(QStringLiteral("report"), QStringLiteral("pdf")), dir.filePath(QStringLiteral("report.pdf")));
    // The extension is compared without regard to case: report.PDF with pdf stays as it is and
    // does not become report.PDF.pdf.
    EXPECT_EQ(savedAs(QStringLiteral("report.PDF"), QStringLiteral("pdf")), dir.filePath(QStringLiteral("report.PDF")));
    // This is the file the first savedAs call left behind.
    QFile file(dir.filePath(QStringLiteral("scan")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("bytes"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("scan."))));

    const std::optional<QString> cancelled =
        saveExportedFile("bytes", QStringLiteral("pdf"), QString(), QStringLiteral("x"), [](const QString&, const QString&) { return std::nullopt; });
    EXPECT_FALSE(cancelled.has_value());
}
