#pragma once

class QPainter;
class QWidget;

// The chevron that marks a field offering a list (a drop-down, a day field, a ledger field): one
// thin down-pointing mark in the secondary text colour (faded when the field is disabled), its
// centre `kDropDownChevronInset` pixels in from the field's trailing edge and on its middle line,
// so the marks of fields stacked in a column stand one under another.
inline constexpr double kDropDownChevronInset = 16;

void paintDropDownChevron(QPainter& painter, const QWidget& field);
