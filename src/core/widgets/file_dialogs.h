#pragma once

#include <QString>

class QWidget;

// Asks for a file to open, or for a name to save under, in the platform's dialog. Where the
// platform has none and Qt draws its own, that dialog wears the theme of `parent`'s window and
// speaks its language, in its direction: a window of its own takes neither from its parent.
// Each gives the chosen path, or an empty text when the user cancels.
QString askFileToOpen(QWidget* parent, const QString& folder, const QString& filter);
// `suggested` is the path offered: its folder is shown and its name stands in the name field.
QString askFileToSave(QWidget* parent, const QString& suggested, const QString& filter);
