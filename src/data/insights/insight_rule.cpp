#include "data/insights/insight_rule.h"

#include "data/db/app_database.h"
#include "data/db/date_cuts.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <tuple>
#include <unordered_map>

QDateTime InsightMoment::windowStart(int days) const {
    const QDateTime back = now.addMSecs(-qint64(days) * 86'400'000);
    if (!yearStart) return back;
    const QDateTime first(yearStart->toLocalTime().date(), QTime(0, 0));
    return first > back ? first : back;
}

namespace {

// Dense places for ledger ids, in the order the ids are first met. Ledger ids are row ids, small
// and close together, so a table indexed by the id serves them; an id beyond it goes to a map.
class LedgerSlots {
public:
    std::uint32_t of(std::int64_t id) {
        if (id >= 0 && id < kDirectIds) {
            const auto at = static_cast<std::size_t>(id);
            if (at >= direct_.size()) direct_.resize(std::max(at + 1, direct_.size() * 2), kNone);
            std::uint32_t& slot = direct_[at];
            if (slot == kNone) slot = count_++;
            return slot;
        }
        const auto [found, added] = others_.try_emplace(id, count_);
        if (added) ++count_;
        return found->second;
    }
    std::size_t count() const { return count_; }

private:
    static constexpr std::int64_t kDirectIds = 1 << 16;
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> direct_;
    std::unordered_map<std::int64_t, std::uint32_t> others_;
    std::uint32_t count_ = 0;
};

}  // namespace

namespace {

// The lines of the vouchers dated within one stretch, as read, with what the read saw of their
// order; ledger slots are this stretch's own, in the order its lines first name each ledger.
struct LinesPart {
    std::vector<PostedLine> lines;
    std::vector<std::int64_t> ledgersBySlot;
    // Whether the vouchers came in date and id order, and where each voucher whose lines came out
    // of line order begins.
    bool vouchersInOrder = true;
    std::vector<std::size_t> unorderedVouchers;
};

// The posted lines of the vouchers dated from `from` (when given) and before `to` (when given).
LinesPart readPart(AppDatabase& db, std::optional<std::int64_t> from, std::optional<std::int64_t> to) {
    LinesPart part;
    std::vector<PostedLine>& lines = part.lines;
    LedgerSlots ledgers;
    // Through the date index the vouchers usually come in date and id order already, each with its
    // lines together but in ledger order: the order is checked as the rows come, and only the
    // vouchers whose lines came out of line order are sorted afterwards. Any other order the
    // database chose is sorted whole.
    std::size_t voucherStart = 0;
    // The voucher's id is taken from the line, beside the other columns read from the lines' index.
    QString sql = QStringLiteral("SELECT v.voucher_date, e.voucher_id, e.id, e.ledger_id, e.amount_minor FROM vouchers v "
                                 "JOIN voucher_entries e ON e.voucher_id = v.id WHERE v.status = ?");
    SqlParams params{enumName(VoucherStatus::posted)};
    if (from) {
        sql += QStringLiteral(" AND v.voucher_date >= ?");
        params.emplace_back(*from);
    }
    if (to) {
        sql += QStringLiteral(" AND v.voucher_date < ?");
        params.emplace_back(*to);
    }
    db.customSelectEachInPlace(sql, params, [&](const RowCursor& row) {
        const std::int64_t ledgerId = row.integer(3);
        const std::size_t known = ledgers.count();
        const PostedLine line{row.integer(0), row.integer(1), row.integer(2), ledgerId, row.integer(4), ledgers.of(ledgerId)};
        if (ledgers.count() != known) part.ledgersBySlot.push_back(ledgerId);
        if (!lines.empty()) {
            const PostedLine& last = lines.back();
            if (line.voucherId != last.voucherId) {
                voucherStart = lines.size();
                if (std::tie(line.date, line.voucherId) < std::tie(last.date, last.voucherId)) part.vouchersInOrder = false;
            } else if (line.lineId < last.lineId && (part.unorderedVouchers.empty() || part.unorderedVouchers.back() != voucherStart)) {
                part.unorderedVouchers.push_back(voucherStart);
            }
        }
        lines.push_back(line);
    });
    return part;
}

// The window's dates cut into `parts` stretches of equal length up to the latest posted voucher,
// the last open at its end, so that together they hold every voucher of the window once.
std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> windowParts(AppDatabase& db, std::int64_t from, std::size_t parts) {
    std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> ranges;
    const std::vector<ResultRow> latest =
        parts < 2 ? std::vector<ResultRow>()
                  : db.customSelect(QStringLiteral("SELECT MAX(voucher_date) FROM vouchers WHERE status = ?"), {enumName(VoucherStatus::posted)});
    if (latest.empty() || !latest.front().at(0).isInteger() || latest.front().at(0).integer() <= from) return {{from, std::nullopt}};
    std::int64_t start = from;
    for (const std::int64_t cut : dateCuts(from, latest.front().at(0).integer(), parts)) {
        ranges.push_back({start, cut});
        start = cut;
    }
    ranges.push_back({start, std::nullopt});
    return ranges;
}

}  // namespace

PostedLines PostedLines::read(AppDatabase& db, std::int64_t fromSecond) {
    return db.onWorker([&] {
        // The window is cut into as many stretches of dates as the database reads at once, each
        // read on a connection of its own; the stretches follow one another in date order.
        std::vector<std::function<LinesPart(AppDatabase&)>> jobs;
        for (const auto& [from, to] : windowParts(db, fromSecond, db.readingConnections())) {
            jobs.push_back([from, to](AppDatabase& on) { return readPart(on, from, to); });
        }
        std::vector<LinesPart> parts = db.readTogether(jobs);

        PostedLines read;
        read.from_ = fromSecond;
        std::vector<PostedLine>& lines = read.lines_;
        std::size_t count = 0;
        for (const LinesPart& part : parts) count += part.lines.size();
        lines.reserve(count);
        // The slots of all the lines, in the order the lines in date order first name each ledger:
        // the first stretch's own, then each new ledger of the next.
        LedgerSlots ledgers;
        bool vouchersInOrder = true;
        std::vector<std::size_t> unorderedVouchers;
        for (const LinesPart& part : parts) {
            std::vector<std::uint32_t> slotOf;
            slotOf.reserve(part.ledgersBySlot.size());
            for (const std::int64_t ledgerId : part.ledgersBySlot) slotOf.push_back(ledgers.of(ledgerId));
            vouchersInOrder = vouchersInOrder && part.vouchersInOrder;
            for (const std::size_t start : part.unorderedVouchers) unorderedVouchers.push_back(lines.size() + start);
            for (PostedLine line : part.lines) {
                line.ledgerSlot = slotOf[line.ledgerSlot];
                lines.push_back(line);
            }
        }
        read.ledgerCount_ = ledgers.count();
        if (!vouchersInOrder) {
            std::sort(lines.begin(), lines.end(), [](const PostedLine& a, const PostedLine& b) {
                return std::tie(a.date, a.voucherId, a.lineId) < std::tie(b.date, b.voucherId, b.lineId);
            });
            return read;
        }
        for (const std::size_t start : unorderedVouchers) {
            const auto first = lines.begin() + static_cast<std::ptrdiff_t>(start);
            const auto end = std::find_if(first, lines.end(), [&](const PostedLine& line) { return line.voucherId != first->voucherId; });
            std::sort(first, end, [](const PostedLine& a, const PostedLine& b) { return a.lineId < b.lineId; });
        }
        return read;
    });
}

std::span<const PostedLine> PostedLines::since(std::int64_t second) const {
    const auto first = std::lower_bound(lines_.begin(), lines_.end(), second, [](const PostedLine& line, std::int64_t s) { return line.date < s; });
    return {first, lines_.end()};
}

std::vector<Insight> InsightRule::evaluate(AppDatabase& db, const InsightMoment& moment) const {
    const std::optional<std::int64_t> from = linesFrom(moment);
    return evaluate(db, moment, from ? PostedLines::read(db, *from) : PostedLines());
}

std::optional<std::int64_t> InsightRule::linesFrom(const InsightMoment&) const { return std::nullopt; }

namespace insight_values {

QString day(const QDateTime& moment) { return moment.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

QString dayAfter(const QDateTime& moment, double days) { return day(moment.addDays(std::llround(days))); }

std::int64_t firstSecondAtOrAfter(const QDateTime& moment) {
    const qint64 ms = moment.toMSecsSinceEpoch();
    // Ceiling division: a stored second before the moment's fraction lies before it.
    return ms >= 0 ? (ms + 999) / 1000 : -((-ms) / 1000);
}

std::vector<Insight> firstInOrder(std::vector<Insight> insights, const std::function<bool(const Insight&, const Insight&)>& before,
                                  std::size_t limit) {
    // Positions are sorted rather than the insights themselves, which are moved once.
    std::vector<std::size_t> order(insights.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return before(insights[a], insights[b]); });
    std::vector<Insight> first;
    for (std::size_t i = 0; i < order.size() && first.size() < limit; ++i) first.push_back(std::move(insights[order[i]]));
    return first;
}

}  // namespace insight_values
