#pragma once

#include "core/localization/bilingual_text.h"

#include "data/db/tables/godowns_table.h"
#include "data/db/tables/stock_items_table.h"
#include "data/repositories/voucher_inventory_line_input.h"

#include <QDate>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class ChoiceBox;
class FormField;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// What the stock rows of a voucher hand to posting: the lines of the rows that were touched, or
// the one sentence that stops the posting.
struct StockRowsReading {
    std::vector<VoucherInventoryLineInput> lines;
    std::optional<BilingualText> refusal;
};

// The stock rows of a trading voucher: per row a stock item, a location, a whole quantity and a
// rate, and for items kept in batches a batch number and an expiry date. Rows left untouched are
// not posted.
class StockRowsSection : public QWidget {
    Q_OBJECT

public:
    explicit StockRowsSection(QWidget* parent);
    ~StockRowsSection() override;

    // The masters the drop-downs offer; a row keeps its choices while they stay on offer.
    void setMasters(std::vector<StockItem> items, std::vector<Godown> godowns);
    // Back to one empty row, as after a posting.
    void reset();
    // The touched rows as posting inputs, quantities signed by `direction` (+1 in, -1 out) and
    // rates in minor units at `decimalPlaces`.
    StockRowsReading read(int direction, std::int64_t decimalPlaces) const;

    int rowCount() const { return static_cast<int>(rows_.size()); }
    QPushButton* addButton() const { return add_; }
    QComboBox* itemBox(int row) const;
    QComboBox* godownBox(int row) const;
    QLineEdit* quantityField(int row) const;
    QLineEdit* rateField(int row) const;
    QLineEdit* batchField(int row) const;
    QDateEdit* expiryField(int row) const;
    QPushButton* removeButton(int row) const;

protected:
    bool event(QEvent* event) override;

private:
    struct Row;

    void addRow();
    void removeRow(Row* row);
    void refresh();
    void refreshRow(Row& row);

    std::vector<StockItem> items_;
    std::vector<Godown> godowns_;
    bool mastersLoaded_ = false;
    StyledLabel* title_;
    QPushButton* add_;
    StyledLabel* empty_;
    QVBoxLayout* rowsLayout_;
    std::vector<std::unique_ptr<Row>> rows_;
};
