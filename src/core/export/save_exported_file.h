#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// Asks where to save: the suggested file name (already reduced to safe characters) and the
// extension; gives the chosen path, or nothing when the user cancels.
using SaveAsDialog = std::function<std::optional<QString>(const QString& suggestedName, const QString& extension)>;

// The platform's save-as dialog over the user's documents folder.
SaveAsDialog nativeSaveAsDialog(QWidget* parent);

// Writes `bytes` whole to the file the user picks and gives its path; nothing when the user
// cancels. The extension is added when the chosen name lacks it. The file is replaced at once or
// not at all; a failure to write throws with the file's path.
std::optional<QString> saveExportedFile(const QByteArray& bytes, const QString& extension, const QString& mimeType,
                                        const QString& suggestedName, const SaveAsDialog& dialog);
