#pragma once

#include "core/money/money.h"

#include <QString>
#include <QStringList>

#include <vector>

class FigureText;
class QWidget;

// The rows of a statement that show amounts, kept from one drawing to the next. A row is known
// by everything it shows and does apart from its amounts. When a new answer brings the same rows
// in the same order, the amounts that moved are set where they stand: nothing is built or laid
// out afresh, and the reader's place and the keyboard focus stay where they were.
class KeptFigureRows {
public:
    struct Row {
        // What sets the row apart besides its texts: its section, style and the ledger it opens.
        QString identity;
        // Its texts, then its amounts, in reading order: what the row's "rowText" joins.
        QStringList labels;
        std::vector<Money> amounts;

        // The labels and the formatted amounts, cell by cell, and those joined as "rowText".
        QStringList texts() const;
        QString rowText() const;
    };

    // Forgets every row: a new body is about to be drawn.
    void clear();
    // Records a row just drawn. `widget` is the row itself or holds it: the widget carrying its
    // "rowText", and its figures in the order of `row.amounts`, are found inside it. A row whose
    // figures cannot be matched makes the whole drawing one that is never updated in place.
    void add(const Row& row, QWidget* widget);
    // When `rows` are exactly the rows drawn, in order, sets the amounts and texts that changed
    // and returns true; otherwise changes nothing and returns false.
    bool update(const std::vector<Row>& rows);
    // How many rows the last successful update changed.
    int lastChangedRows() const { return lastChangedRows_; }

private:
    struct Drawn {
        Row row;
        QWidget* textHolder = nullptr;
        std::vector<FigureText*> figures;
    };
    std::vector<Drawn> drawn_;
    bool broken_ = false;
    int lastChangedRows_ = 0;
};
