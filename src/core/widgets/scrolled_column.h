#pragma once

#include <QMargins>

class QWidget;

// Where a column sits across a wider window.
enum class ColumnPlacement { centred, start };

// Fills `screen` with a frameless scroll area holding one column at most `maxWidth` wide, with
// `margins` around it, and gives the column for the screen's own content.
QWidget* addScrolledColumn(QWidget* screen, int maxWidth, const QMargins& margins, ColumnPlacement placement);
