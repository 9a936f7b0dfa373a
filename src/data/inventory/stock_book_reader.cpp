#include "data/inventory/stock_book_reader.h"

#include "data/db/app_database.h"
#include "data/db/sql/column_types.h"
#include "data/db/sql/enum_traits.h"
#include "data/db/sql/row_cursor_reads.h"

#include <QStringList>

#include <unordered_map>

namespace {

// Ids travel as one JSON array, so any number of them binds as a single value.
QString idArray(const std::vector<std::int64_t>& ids) {
    QStringList texts;
    for (const std::int64_t id : ids) texts << QString::number(id);
    return QStringLiteral("[") + texts.join(u',') + u']';
}

// The filters of one query: SQL conditions and their bound values, in order.
class Conditions {
public:
    void add(const QString& condition, SqlValue value) {
        conditions_ << condition;
        params_.push_back(std::move(value));
    }
    void addItems(const QString& column, const StockBookReader::ItemIds& itemIds) {
        if (!itemIds) return;
        add(column + QStringLiteral(" IN (SELECT value FROM json_each(?))"), idArray(*itemIds));
    }
    // Runs that make one of the items or consume one: the component side goes through the
    // component-item index, so a posting does not read every run of the year.
    void addRunsTouching(const StockBookReader::ItemIds& itemIds) {
        if (!itemIds) return;
        conditions_ << QStringLiteral("(finished_item_id IN (SELECT value FROM json_each(?)) OR id IN (SELECT run_id FROM "
                                      "production_run_components WHERE component_item_id IN (SELECT value FROM json_each(?))))");
        params_.push_back(idArray(*itemIds));
        params_.push_back(idArray(*itemIds));
    }
    // Stored dates are whole seconds: a date is at or before `asOf` when its second is.
    void addAsOf(const QString& column, const std::optional<QDateTime>& asOf) {
        if (asOf) add(column + QStringLiteral(" <= ?"), dateTimeToUnixSeconds(*asOf));
    }

    QString where() const {
        return conditions_.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions_.join(QStringLiteral(" AND "));
    }
    const SqlParams& params() const { return params_; }

private:
    QStringList conditions_;
    SqlParams params_;
};

// A whole number as the general reader gives it: a value of any other kind is refused the same way.
std::int64_t integerAt(const RowCursor& row, int column) { return row.value(column).integer(); }

// A whole 64-bit number, or none for anything else (which a reader of amounts takes from the file itself).
std::optional<std::int64_t> wholeAt(const RowCursor& row, int column) {
    const SqlValue value = row.value(column);
    if (!value.isInteger()) return std::nullopt;
    return value.integer();
}

std::optional<QString> optionalText(const SqlValue& value) {
    if (value.isNull()) return std::nullopt;
    return value.text();
}

std::optional<QDateTime> optionalDate(const SqlValue& value) {
    if (value.isNull()) return std::nullopt;
    return dateTimeFromUnixSeconds(value.integer());
}

}  // namespace

StockBook::Item StockBookReader::itemOf(const StockItem& row) {
    return StockBook::Item{row.id, row.costingMethod, row.openingQtyMinor, row.openingValueMinor, row.openingGodownId};
}

std::vector<StockBook::Item> StockBookReader::items(const ItemIds& itemIds) {
    Conditions filter;
    filter.addItems(QStringLiteral("id"), itemIds);
    std::vector<StockBook::Item> items;
    db_.stockItems().selectEach(filter.where() + QStringLiteral(" ORDER BY id"), filter.params(),
                                [&items](StockItem row) { items.push_back(itemOf(row)); });
    return items;
}

StockBookReader::Query StockBookReader::voucherLinesQuery(const ItemIds& itemIds, const std::optional<QDateTime>& asOf, LineOrder order,
                                                          LineBatches batches, LineAmounts amounts) {
    Conditions filter;
    filter.add(QStringLiteral("v.status = ?"), enumName(VoucherStatus::posted));
    filter.addItems(QStringLiteral("l.stock_item_id"), itemIds);
    filter.addAsOf(QStringLiteral("v.voucher_date"), asOf);
    // The lines lead (through the item index for given items, else in stored order) and their
    // vouchers are found by id, so the cost follows the stock lines. Left to itself the planner would
    // walk every posted voucher in date order to avoid the sort, most of them without stock.
    return Query{QStringLiteral("SELECT l.id, l.stock_item_id, l.godown_id, v.voucher_type, v.voucher_date, l.quantity_minor, "
                                "l.rate_minor, l.voucher_id") +
                     (batches == LineBatches::read ? QStringLiteral(", l.batch_number, l.expiry_date") : QString()) +
                     (amounts == LineAmounts::read ? QStringLiteral(", l.amount_minor") : QString()) +
                     QStringLiteral(" FROM voucher_inventory_lines l CROSS JOIN vouchers v ON v.id = l.voucher_id") +
                     filter.where() + (order == LineOrder::byDate ? QStringLiteral(" ORDER BY v.voucher_date, l.id") : QString()),
                 filter.params()};
}

namespace {

// The type and date of a posted voucher, as its stock lines take them.
struct VoucherHeader {
    std::int64_t id = 0;
    VoucherType type = VoucherType::purchase;
    StockInstant date;
};

// Every stock line with its voucher's id, in the columns of `voucherLinesQuery` so that one
// reader takes both; the type and date are left empty, to be taken from the voucher found by id.
QString linesAloneSql(StockBookReader::LineBatches batches, StockBookReader::LineAmounts amounts) {
    return QStringLiteral("SELECT l.id, l.stock_item_id, l.godown_id, NULL, NULL, l.quantity_minor, l.rate_minor, l.voucher_id") +
           (batches == StockBookReader::LineBatches::read ? QStringLiteral(", l.batch_number, l.expiry_date") : QString()) +
           (amounts == StockBookReader::LineAmounts::read ? QStringLiteral(", l.amount_minor") : QString()) +
           QStringLiteral(" FROM voucher_inventory_lines l");
}

}  // namespace

std::vector<StockBook::VoucherLine> StockBookReader::voucherLines(const ItemIds& itemIds, const std::optional<QDateTime>& asOf,
                                                                  LineOrder order, LineBatches batches, LineAmounts amounts) {
    std::vector<StockBook::VoucherLine> lines;
    if (!itemIds) {
        // Room for every line at once: growing a vector of a whole year's lines step by step
        // copies it several times over. SQLite counts a table's rows from its pages, cheaply.
        const auto count = db_.customSelect(QStringLiteral("SELECT COUNT(*) FROM voucher_inventory_lines"));
        lines.reserve(std::size_t(count.front().at(0).integer()));
    }
    // Every line of the book in no order: the lines are read alone and the posted vouchers that
    // carry any are read once each beforehand, instead of each line looking up its voucher's row
    // (a fifth of SQLite's work on a year of lines). A line whose voucher is not among them is
    // not posted, or is dated after `asOf`, and is left out as the join leaves it out.
    const bool linesAlone = !itemIds && order == LineOrder::unordered;
    std::unordered_map<std::int64_t, VoucherHeader> postedHeaders;
    if (linesAlone) {
        Conditions filter;
        filter.add(QStringLiteral("v.status = ?"), enumName(VoucherStatus::posted));
        filter.addAsOf(QStringLiteral("v.voucher_date"), asOf);
        db_.customSelectEachInPlace(QStringLiteral("SELECT v.id, v.voucher_type, v.voucher_date FROM (SELECT DISTINCT voucher_id AS id "
                                                   "FROM voucher_inventory_lines) d CROSS JOIN vouchers v ON v.id = d.id") +
                                        filter.where(),
                                    filter.params(), [&](const RowCursor& row) {
                                        const std::int64_t id = row.integer(0);
                                        postedHeaders.emplace(id, VoucherHeader{id, enumAt<VoucherType>(row, 1), instantAt(row.integer(2))});
                                    });
    }
    const Query query = linesAlone ? Query{linesAloneSql(batches, amounts), {}} : voucherLinesQuery(itemIds, asOf, order, batches, amounts);
    // Read in place: a whole year's lines pass through here on every valuation, and making a
    // general row of each (a string for every voucher type) costs more than SQLite's own step.
    // Ids and dates are whole numbers by the schema and are taken as such; the quantity and the
    // rate are refused as before when they are anything else. The lines of one voucher mostly
    // come one after another: its type and date are worked out once for them.
    const bool withBatches = batches == LineBatches::read;
    const bool withAmounts = amounts == LineAmounts::read;
    const int amountColumn = withBatches ? 10 : 8;
    std::optional<VoucherHeader> last;
    db_.customSelectEachInPlace(query.sql, query.params, [&](const RowCursor& row) {
        const std::int64_t voucherId = row.integer(7);
        if (!last || last->id != voucherId) {
            if (linesAlone) {
                const auto found = postedHeaders.find(voucherId);
                if (found == postedHeaders.end()) return;
                last = found->second;
            } else {
                last = VoucherHeader{voucherId, enumAt<VoucherType>(row, 3), instantAt(row.integer(4))};
            }
        }
        lines.push_back(StockBook::VoucherLine{row.integer(0), row.integer(1), row.integer(2), last->type, last->date, integerAt(row, 5),
                                               integerAt(row, 6),
                                               withBatches ? StockBook::Batch{optionalText(row.value(8)), optionalDate(row.value(9))}
                                                           : StockBook::Batch{},
                                               withAmounts ? wholeAt(row, amountColumn) : std::nullopt});
    });
    return lines;
}

std::vector<StockBook::OpeningLayer> StockBookReader::openingLayers() {
    std::vector<StockBook::OpeningLayer> layers;
    db_.customSelectEach(QStringLiteral("SELECT id, stock_item_id, quantity_minor, rate_minor, layer_date, batch_number, expiry_date "
                                        "FROM stock_opening_layers ORDER BY layer_date, id"),
                         {}, [&](const ResultRow& row) {
                             layers.push_back(StockBook::OpeningLayer{row.at(0).integer(), row.at(1).integer(), row.at(2).integer(),
                                                                      row.at(3).integer(), instantAt(row.at(4).integer()),
                                                                      StockBook::Batch{optionalText(row.at(5)), optionalDate(row.at(6))}});
                         });
    return layers;
}

std::vector<StockBook::Transfer> StockBookReader::transfers(const ItemIds& itemIds, const std::optional<QDateTime>& asOf) {
    Conditions filter;
    filter.addItems(QStringLiteral("stock_item_id"), itemIds);
    filter.addAsOf(QStringLiteral("transfer_date"), asOf);
    std::vector<StockBook::Transfer> transfers;
    db_.customSelectEach(QStringLiteral("SELECT id, stock_item_id, from_godown_id, to_godown_id, quantity_minor, transfer_date "
                                        "FROM stock_transfers") +
                             filter.where() + QStringLiteral(" ORDER BY id"),
                         filter.params(), [&](const ResultRow& row) {
                             transfers.push_back(StockBook::Transfer{row.at(0).integer(), row.at(1).integer(), row.at(2).integer(),
                                                                     row.at(3).integer(), row.at(4).integer(),
                                                                     instantAt(row.at(5).integer())});
                         });
    return transfers;
}

std::vector<StockBook::Run> StockBookReader::runs(const std::optional<QDateTime>& asOf, const ItemIds& itemIds) {
    Conditions filter;
    filter.addAsOf(QStringLiteral("run_date"), asOf);
    filter.addRunsTouching(itemIds);
    std::vector<StockBook::Run> runs;
    db_.customSelectEach(QStringLiteral("SELECT id, run_date, finished_item_id, quantity_minor, finished_godown_id, additional_cost_minor "
                                        "FROM production_runs") +
                             filter.where() + QStringLiteral(" ORDER BY id"),
                         filter.params(), [&](const ResultRow& row) {
                             runs.push_back(StockBook::Run{row.at(0).integer(), instantAt(row.at(1).integer()), row.at(2).integer(),
                                                           row.at(3).integer(), row.at(4).integer(), row.at(5).integer(), {}});
                         });
    if (runs.empty()) return runs;

    std::unordered_map<std::int64_t, std::size_t> indexOf;
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        indexOf.emplace(runs[i].id, i);
        ids.push_back(runs[i].id);
    }
    db_.customSelectEach(QStringLiteral("SELECT run_id, component_item_id, godown_id, quantity_minor FROM production_run_components "
                                        "WHERE run_id IN (SELECT value FROM json_each(?)) ORDER BY id"),
                         {idArray(ids)}, [&](const ResultRow& row) {
                             runs[indexOf.at(row.at(0).integer())].components.push_back(
                                 StockBook::RunComponent{row.at(1).integer(), row.at(2).integer(), row.at(3).integer()});
                         });
    return runs;
}

std::vector<StockBook::CountLine> StockBookReader::countLines(const ItemIds& itemIds, const std::optional<QDateTime>& asOf) {
    Conditions filter;
    filter.addItems(QStringLiteral("l.stock_item_id"), itemIds);
    filter.addAsOf(QStringLiteral("c.count_date"), asOf);
    std::vector<StockBook::CountLine> lines;
    db_.customSelectEach(QStringLiteral("SELECT l.id, l.count_id, l.stock_item_id, c.godown_id, c.count_date, l.counted_quantity_minor "
                                        "FROM physical_stock_count_lines l JOIN physical_stock_counts c ON c.id = l.count_id") +
                             filter.where() + QStringLiteral(" ORDER BY l.id"),
                         filter.params(), [&](const ResultRow& row) {
                             lines.push_back(StockBook::CountLine{row.at(0).integer(), row.at(1).integer(), row.at(2).integer(),
                                                                  row.at(3).integer(), instantAt(row.at(4).integer()),
                                                                  row.at(5).integer()});
                         });
    return lines;
}

bool StockBookReader::anyCountRecorded() {
    return !db_.customSelect(QStringLiteral("SELECT 1 FROM physical_stock_count_lines LIMIT 1")).empty();
}

StockBook StockBookReader::wholeBook() {
    StockBook book;
    book.items = items(std::nullopt);
    book.voucherLines = voucherLines(std::nullopt, std::nullopt, LineOrder::unordered, LineBatches::leftOut, LineAmounts::read);
    book.openingLayers = openingLayers();
    book.runs = runs(std::nullopt);
    if (anyCountRecorded()) {
        book.transfers = transfers(std::nullopt, std::nullopt);
        book.countLines = countLines(std::nullopt, std::nullopt);
    }
    return book;
}
