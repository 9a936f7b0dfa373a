#pragma once

#include <QString>

// Saudi spreadsheets and bank statements often write numbers in Arabic-Indic (U+0660..U+0669) or
// Eastern Arabic-Indic (U+06F0..U+06F9) digits. Every reader of numbers, dates and amounts folds
// them to ASCII digits with this one function first, so all readers agree on what a digit is.
// Nothing else changes: the Arabic decimal and thousands separators (U+066B, U+066C) stay for the
// caller, which alone knows what they mean in its field; characters outside the basic plane are
// carried over whole.
QString foldDigits(const QString& text);
