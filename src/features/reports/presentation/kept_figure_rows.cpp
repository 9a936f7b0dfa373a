/*
 * Drawing calls clear() and then add() for each row, which pairs the row's data with the widgets
 * showing it. A later update() compares new rows with those pairs and writes only the differences.
 * It holds bare widget pointers, so clear() must come before any update() once those widgets are
 * destroyed.
 */
#include "features/reports/presentation/kept_figure_rows.h"

#include "core/widgets/figure_text.h"

#include <QVariant>
#include <QWidget>

namespace {

const char* const kRowText = "rowText";

// Tests the widget itself first, then its descendants at any depth. A property set to an empty
// string still counts as found.
QWidget* textHolderIn(QWidget* widget) {
    if (widget->property(kRowText).isValid()) return widget;
    for (QWidget* child : widget->findChildren<QWidget*>()) {
        if (child->property(kRowText).isValid()) return child;
    }
    return nullptr;
}

}  // namespace

QStringList KeptFigureRows::Row::texts() const {
    QStringList out = labels;
    for (const Money& amount : amounts) out << amount.format();
    return out;
}

QString KeptFigureRows::Row::rowText() const { return texts().join(QStringLiteral(" | ")); }

void KeptFigureRows::clear() {
    drawn_.clear();
    broken_ = false;
}

void KeptFigureRows::add(const Row& row, QWidget* widget) {
    const QList<FigureText*> figures = widget->findChildren<FigureText*>();
    Drawn drawn{row, textHolderIn(widget), {figures.begin(), figures.end()}};
    // Only a row whose figures show exactly its amounts, and whose texts are those it shows, can
    // be brought up to date by setting them.
    const bool matches = drawn.textHolder && drawn.figures.size() == row.amounts.size() &&
                         drawn.textHolder->property(kRowText).toString() == row.rowText() &&
                         std::equal(row.amounts.begin(), row.amounts.end(), drawn.figures.begin(),
                                    [](const Money& amount, const FigureText* figure) { return figure->money() == amount; });
    // One mismatch blocks update() for all rows until clear().
    if (!matches) broken_ = true;
    drawn_.push_back(std::move(drawn));
}

bool KeptFigureRows::update(const std::vector<Row>& rows) {
    if (broken_ || drawn_.empty() || rows.size() != drawn_.size()) return false;
    // Every row is checked before any widget is touched, so a refusal can't leave the statement
    // half updated.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& now = rows[i];
        const Row& then = drawn_[i].row;
        if (now.identity != then.identity || now.labels != then.labels || now.amounts.size() != then.amounts.size()) return false;
    }
    lastChangedRows_ = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Drawn& drawn = drawn_[i];
        const Row& now = rows[i];
        if (now.amounts == drawn.row.amounts) continue;
        for (std::size_t k = 0; k < now.amounts.size(); ++k) {
            // Index k is safe because add() matched figures to amounts one for one. Going from {5,
            // 7} to {5, 9} sets only figures[1].
            if (!(now.amounts[k] == drawn.row.amounts[k])) drawn.figures[k]->setMoney(now.amounts[k]);
        }
        drawn.textHolder->setProperty(kRowText, now.rowText());
        // The next update must compare against what is now shown.
        drawn.row = now;
        ++lastChangedRows_;
    }
    return true;
}
