/*
 * Stateless helpers for form panels: they parse typed quantities, wrap text in direction marks for
 * display and strip them again, and style or fill message lines.
 */
#include "features/inventory/presentation/stock_panel_parts.h"

#include "core/money/digit_count.h"
#include "core/theme/app_theme.h"
#include "core/widgets/date_field.h"

#include <QDateEdit>

namespace stock_panel_parts {

std::optional<BigInt> readWholeNumber(const QString& text) {
    return signedWholeNumber(text.trimmed());
}

QDateEdit* dayField(const QDate& day, const QDate& lastDay, const QString& name, QWidget* parent) {
    return new DateField(day, name, parent, lastDay);
}

// U+202A opens a left-to-right embedding and U+202C closes it; without the closing mark the
// embedding would run on into text appended later.
QString leftToRight(const QString& text) { return QChar(0x202A) + text + QChar(0x202C); }

QString withoutDirectionMarks(QString text) {
    for (const char16_t mark : {u'\u202A', u'\u202C', u'\u200E', u'\u200F', u'\u2066', u'\u2069'}) text.remove(QChar(mark));
    return text;
}

// An invalid date formats as empty text, yet the result still holds the two marks, so isEmpty() is
// false for it.
QString dayText(const QDate& day) { return leftToRight(day.toString(QStringLiteral("yyyy-MM-dd"))); }

StyledLabel::StylePicker dangerStyle() {
    return [](const AppTheme& t) { return t.typography().body.withColor(t.semantic().danger); };
}

StyledLabel::StylePicker successStyle() {
    return [](const AppTheme& t) { return t.typography().body.withColor(t.semantic().success); };
}

QString locationNameIn(const std::vector<Godown>& locations, std::int64_t id) {
    for (const Godown& godown : locations) {
        if (godown.id == id) return godown.name;
    }
    // An unknown id gives the same result as a location whose name is empty.
    return {};
}

void setMessage(StyledLabel* line, const QString& text) {
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

}  // namespace stock_panel_parts
