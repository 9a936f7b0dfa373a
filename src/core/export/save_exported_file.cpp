/*
 * Gets a destination from a dialog callback, turns the answer into a clean absolute path and
 * writes the bytes there; the native dialog is one such callback.
 */
#include "core/export/save_exported_file.h"

#include "core/widgets/file_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

// The returned function keeps the bare `parent` pointer, so it must not be called after that
// widget is gone.
SaveAsDialog nativeSaveAsDialog(QWidget* parent) {
    return [parent](const QString& suggestedName, const QString& extension) -> std::optional<QString> {
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // A file without an extension (a stored attachment named "scan") is offered as it is.
        const QString name = extension.isEmpty() ? suggestedName : suggestedName + u'.' + extension;
        const QString chosen = askFileToSave(parent, QDir(folder).filePath(name),
                                             extension.isEmpty() ? QStringLiteral("*") : QStringLiteral("*.") + extension);
        if (chosen.isEmpty()) return std::nullopt;
        return chosen;
    };
}

std::optional<QString> saveExportedFile(const QByteArray& bytes, const QString& extension, const QString& mimeType,
                                        const QString& suggestedName, const SaveAsDialog& dialog) {
    Q_UNUSED(mimeType);
    // The name offered never carries a folder of its own.
    const QString offered = QFileInfo(suggestedName).fileName();
    const std::optional<QString> chosen = dialog(offered, extension);
    // A name of nothing but spaces counts as cancelling too.
    if (!chosen || chosen->trimmed().isEmpty()) return std::nullopt;
    QString path = QDir::cleanPath(QFileInfo(*chosen).absoluteFilePath());
    // With "pdf", "sales.PDF" stays as it is, while "sales.v2" becomes "sales.v2.pdf".
    if (!extension.isEmpty() && !path.endsWith(u'.' + extension, Qt::CaseInsensitive)) path += u'.' + extension;
    QSaveFile file(path);
    // The bytes go to a temporary file that replaces the target only in commit(); after a failed
    // open or a short write, commit() is not reached and the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw std::runtime_error("Could not write " + path.toStdString() + ": " + file.errorString().toStdString());
    }
    return path;
}
