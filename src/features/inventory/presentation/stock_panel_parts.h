#pragma once

#include "core/money/big_int.h"
#include "core/widgets/styled_label.h"
#include "data/db/tables/godowns_table.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QDateEdit;
class QWidget;

// Pieces the count and manufacturing panels share.
namespace stock_panel_parts {

// A whole number in Western digits with an optional sign and surrounding blanks; none for any
// other text (Arabic-Indic digits included, so that what is recorded is what the field shows).
std::optional<BigInt> readWholeNumber(const QString& text);

// A day picker showing year-month-day in both languages, from 1 January 2000 up to `lastDay`,
// with a calendar that opens from the keyboard (Alt+Down or F4) or the mouse.
QDateEdit* dayField(const QDate& day, const QDate& lastDay, const QString& name, QWidget* parent);

// `text` held left to right as one piece inside right-to-left text: a date such as 2025-03-07 or
// a signed quantity such as -5 would otherwise be laid out as 03-07-2025 or 5-.
QString leftToRight(const QString& text);
// `text` without the direction marks the panels add, for comparing what is shown.
QString withoutDirectionMarks(QString text);

// "2025-03-07", kept in its written order inside right-to-left text.
QString dayText(const QDate& day);

// The message lines under a form: refusals in the danger colour, outcomes in the success colour.
StyledLabel::StylePicker dangerStyle();
StyledLabel::StylePicker successStyle();
// The location's name; empty when it is not in the list.
QString locationNameIn(const std::vector<Godown>& locations, std::int64_t id);

// Sets the line's text and hides it while empty.
void setMessage(StyledLabel* line, const QString& text);

}  // namespace stock_panel_parts
