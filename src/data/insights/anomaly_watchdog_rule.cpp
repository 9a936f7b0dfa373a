#include "data/insights/anomaly_watchdog_rule.h"

#include "data/db/app_database.h"
#include "data/insights/insights_engine.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <span>
#include <vector>

namespace {

// What the window holds of one ledger: the baseline's size and its sums, added up in the order of
// the lines, as the mean and the deviation are defined over them.
struct LedgerTally {
    bool isSeen = false;
    std::uint32_t rank = 0;  // the order of its first line in the window
    std::size_t baselineCount = 0;
    std::size_t recentCount = 0;
    double sum = 0;
    double mean = 0;
    double squares = 0;
    bool isJudged = false;  // enough baseline and something recent
};

double magnitude(const PostedLine& line) { return std::fabs(static_cast<double>(line.amount)); }

}  // namespace

std::optional<std::int64_t> AnomalyWatchdogRule::linesFrom(const InsightMoment& moment) const {
    return insight_values::firstSecondAtOrAfter(moment.windowStart(kWindowDays));
}

std::vector<Insight> AnomalyWatchdogRule::evaluate(AppDatabase& db, const InsightMoment& moment, const PostedLines& lines) const {
    const std::span<const PostedLine> window = lines.since(*linesFrom(moment));
    // A posting dated exactly at the recent start still belongs to the baseline.
    const qint64 recentStartMs = moment.now.addMSecs(-qint64(kRecentDays) * 86'400'000).toMSecsSinceEpoch();
    const auto isBaseline = [recentStartMs](const PostedLine& line) { return line.date * 1000 <= recentStartMs; };

    // Two passes over the window instead of a list per ledger: the first counts and sums each
    // ledger's baseline, the second adds up the squared deviations from its mean. Each ledger's
    // sums take its lines in the window's order, so they come out exactly as over a list of them.
    std::vector<LedgerTally> tallies(lines.ledgerCount());
    std::uint32_t ranked = 0;
    for (const PostedLine& line : window) {
        LedgerTally& tally = tallies[line.ledgerSlot];
        if (!tally.isSeen) {
            tally.isSeen = true;
            tally.rank = ranked++;
        }
        if (isBaseline(line)) {
            ++tally.baselineCount;
            tally.sum += magnitude(line);
        } else {
            ++tally.recentCount;
        }
    }
    bool anyJudged = false;
    for (LedgerTally& tally : tallies) {
        tally.isJudged = tally.baselineCount >= kMinimumBaseline && tally.recentCount > 0;
        if (tally.isJudged) tally.mean = tally.sum / static_cast<double>(tally.baselineCount);
        anyJudged = anyJudged || tally.isJudged;
    }
    if (!anyJudged) return {};
    for (const PostedLine& line : window) {
        LedgerTally& tally = tallies[line.ledgerSlot];
        if (!tally.isJudged || !isBaseline(line)) continue;
        const double offset = magnitude(line) - tally.mean;
        tally.squares += offset * offset;
    }
    std::vector<double> ceilings(tallies.size(), 0);
    for (std::size_t slot = 0; slot < tallies.size(); ++slot) {
        LedgerTally& tally = tallies[slot];
        if (!tally.isJudged) continue;
        const double deviation = std::sqrt(tally.squares / static_cast<double>(tally.baselineCount));
        // A flat baseline flags nothing.
        if (deviation == 0) {
            tally.isJudged = false;
            continue;
        }
        ceilings[slot] = tally.mean + 3 * deviation;
    }

    struct Flag {
        std::uint32_t rank;    // of its ledger
        std::int64_t ledgerId;
        std::int64_t voucherId;
        std::int64_t amount;   // signed, as stored
        std::int64_t average;  // the baseline's mean, whole minor units
    };
    std::vector<Flag> flags;
    for (const PostedLine& line : window) {
        const LedgerTally& tally = tallies[line.ledgerSlot];
        if (!tally.isJudged || isBaseline(line) || !(magnitude(line) > ceilings[line.ledgerSlot])) continue;
        flags.push_back({tally.rank, line.ledgerId, line.voucherId, line.amount, std::llround(tally.mean)});
    }
    // Ledger by ledger in the order each first posted in the window, each ledger's in line order.
    std::stable_sort(flags.begin(), flags.end(), [](const Flag& a, const Flag& b) { return a.rank < b.rank; });
    if (flags.empty()) return {};

    // Numbers for every flagged voucher, as they decide which flags are kept; names only for the
    // ledgers of those kept.
    std::map<std::int64_t, QString> numbers;
    for (const Flag& flag : flags) {
        if (numbers.contains(flag.voucherId)) continue;
        const auto rows = db.customSelect(QStringLiteral("SELECT voucher_number FROM vouchers WHERE id = ?"), {flag.voucherId});
        if (rows.empty()) throw MissingRowException(QStringLiteral("No row of vouchers matches"));
        numbers.emplace(flag.voucherId, ColumnTraits<QString>::read(rows.front().at(0)));
    }
    // Voucher numbers compared character code by character code, so V-10 comes before V-9; equal
    // ones keep the order they were flagged in.
    std::stable_sort(flags.begin(), flags.end(), [&](const Flag& a, const Flag& b) {
        return QString::compare(numbers.at(a.voucherId), numbers.at(b.voucherId), Qt::CaseSensitive) < 0;
    });
    if (flags.size() > kLimit) flags.resize(kLimit);

    std::map<std::int64_t, QString> names;
    const std::int64_t places = InsightsEngine::baseDecimalPlaces(db);
    std::vector<Insight> insights;
    for (const Flag& flag : flags) {
        if (!names.contains(flag.ledgerId)) {
            names[flag.ledgerId] = db.ledgers().selectSingle(QStringLiteral("WHERE id = ?"), {flag.ledgerId}).name;
        }
        const QString& number = numbers.at(flag.voucherId);
        const QString& name = names.at(flag.ledgerId);
        Insight insight;
        insight.id = QStringLiteral("anomaly-") + number + QLatin1Char('-') + name;
        insight.severity = InsightSeverity::warning;
        insight.kind = InsightKind::unusualAmount;
        insight.args.insert(QStringLiteral("ledger"), name);
        insight.args.insert(QStringLiteral("voucher"), number);
        insight.args.insert(QStringLiteral("amount"), InsightsEngine::wholeMajorUnits(boost::multiprecision::abs(BigInt(flag.amount)), places));
        insight.args.insert(QStringLiteral("average"), InsightsEngine::wholeMajorUnits(flag.average, places));
        insights.push_back(std::move(insight));
    }
    return insights;
}
