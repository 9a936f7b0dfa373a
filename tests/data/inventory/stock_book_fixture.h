/*
 * Builds a StockBook in memory, with no database behind it, for tests that hand it straight to a
 * replay. The adding helpers append to the public book, which a test may also edit itself between
 * two replays. Voucher lines, transfers and count lines draw their ids from one counter, so those
 * ids rise in call order across the three kinds, while item, run and count ids are the caller's.
 */
#pragma once

#include "data/inventory/stock_book.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>
#include <optional>

// Small hand-made books for the replay tests: days count from 1 January 2025, local time.
inline StockInstant dayAt(int day, int hour = 0) {
    // Day 0 is 1 January, so dayAt(31) is 1 February at midnight.
    return StockInstant::fromDateTime(QDateTime(QDate(2025, 1, 1).addDays(day), QTime(hour, 0)));
}

class StockBookFixture {
public:
    static constexpr std::int64_t kGodownA = 1;
    static constexpr std::int64_t kGodownB = 2;

    StockBook book;

    void item(std::int64_t id, std::optional<CostingMethod> method = CostingMethod::fifo, std::int64_t openingQty = 0,
                          std::int64_t openingValue = 0, std::optional<std::int64_t> openingGodown = kGodownA) {
        // An item with no opening quantity gets no opening location, even though the parameter
        // defaults to A.
        book.items.push_back(StockBook::Item{id, method, BigInt(openingQty), BigInt(openingValue),
                                             openingQty != 0 ? openingGodown : std::nullopt});
    }

    // Voucher lines in the order given; give them in date order, as the database reads them.
    void line(VoucherType type, std::int64_t itemId, StockInstant date, std::int64_t quantity, std::int64_t rate,
              std::int64_t godown = kGodownA, StockBook::Batch batch = {}) {
        book.voucherLines.push_back(StockBook::VoucherLine{nextId_++, itemId, godown, type, date, quantity, rate, std::move(batch)});
    }
    void purchase(std::int64_t itemId, StockInstant date, std::int64_t quantity, std::int64_t rate = 1,
                  std::int64_t godown = kGodownA) {
        line(VoucherType::purchase, itemId, date, quantity, rate, godown);
    }
    void sale(std::int64_t itemId, StockInstant date, std::int64_t quantity, std::int64_t godown = kGodownA) {
        // Callers give the sold quantity as a positive number: a sale of 5 is stored as -5.
        line(VoucherType::sales, itemId, date, -quantity, 999, godown);
    }

    void transfer(std::int64_t itemId, StockInstant date, std::int64_t quantity, std::int64_t from, std::int64_t to) {
        book.transfers.push_back(StockBook::Transfer{nextId_++, itemId, from, to, quantity, date});
    }

    // The run, to add its components to at once (the reference lasts until the next run).
    StockBook::Run& run(std::int64_t runId, StockInstant date, std::int64_t finishedItemId, std::int64_t quantity,
                        std::int64_t additionalCost, std::int64_t godown = kGodownA) {
        book.runs.push_back(StockBook::Run{runId, date, finishedItemId, quantity, godown, additionalCost, {}});
        return book.runs.back();
    }

    // Calls that share a countId add further lines to the same count; each line still gets an id
    // of its own.
    void count(std::int64_t countId, std::int64_t itemId, StockInstant date, std::int64_t counted, std::int64_t godown = kGodownA) {
        book.countLines.push_back(StockBook::CountLine{nextId_++, countId, itemId, godown, date, counted});
    }

    // The reference points into book.items, so adding another item may invalidate it. An unknown
    // id throws.
    const StockBook::Item& itemRow(std::int64_t id) const {
        for (const auto& item : book.items) {
            if (item.id == id) return item;
        }
        throw std::out_of_range("no such item in the fixture");
    }

private:
    std::int64_t nextId_ = 1;
};
