#pragma once

#include "core/money/big_int.h"

#include <QString>

#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class StyledLabel;

// Pieces shared by the panels of the inventory screen.
namespace inventory_parts {

// A whole number in Western digits with an optional sign, blanks around it ignored; nothing for
// anything else (an empty text, "2.5", "abc", Arabic-Indic digits).
std::optional<BigInt> parseWholeNumber(const QString& text);

// "12 kg", or "12" when the unit has no symbol: quantities in plain digits, never grouped.
QString quantityWithSymbol(const BigInt& quantity, const QString& symbol);

// A panel's column of fields, flush with the side panel.
QVBoxLayout* panelLayout(QWidget* panel);
// The batch tracking box and the reorder level field with its hint, as the item form and the
// item's detail both show them.
QCheckBox* addBatchesBox(QVBoxLayout* layout, QWidget* owner, const QString& objectName);
QLineEdit* addReorderField(QVBoxLayout* layout, QWidget* owner, const QString& objectName);
// The panel's heading in the label style.
StyledLabel* addHeading(QVBoxLayout* layout, QWidget* owner);
// The panel's message line in the danger colour, hidden while empty.
StyledLabel* addMessage(QVBoxLayout* layout, QWidget* owner);
void setMessage(StyledLabel* label, const QString& text);
// The panel's one action button, at the trailing end.
QPushButton* addActionButton(QVBoxLayout* layout, QWidget* owner, const QString& objectName);

}  // namespace inventory_parts
