/*
 * Pairs the lines of a bank statement with the vouchers of one ledger. match sets aside the lines
 * that already have a stored decision, loads what is still open of each voucher and hands the rest
 * to matchAgainst. That runs four passes from strict to loose: shared reference, same amount on a
 * near date, one line for several vouchers, several lines for one voucher. A line or voucher used
 * by one pass is closed to the later ones, so the order of the passes decides the outcome. The
 * result keeps statement order and answers questions by tier.
 */
#include "data/reconciliation/bank_reconciliation_matcher.h"

#include "data/db/app_database.h"
#include "data/db/sql/column_types.h"
#include "data/repositories/voucher_lookup_store.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

BigInt amountOf(const SqlValue& value) { return ColumnTraits<BigInt>::read(value); }
// Drops the time of day, so the gaps between dates are counted in whole days.
QDate dateOf(const SqlValue& value) { return ColumnTraits<QDateTime>::read(value).date(); }
std::optional<QString> optionalText(const SqlValue& value) {
    return value.isNull() ? std::nullopt : std::optional<QString>(value.text());
}

// A shared reference supports a match far apart in time, while an equal amount alone has to lie
// within the few days of the next constant.
constexpr qint64 kExactReferenceDays = 90;
constexpr qint64 kHighConfidenceDays = 3;
// Counted to each side of the date and inclusive, so a window spans 15 days.
constexpr qint64 kSplitDays = 7;
// Bounds the subset search: 12 amounts give at most 66 pairs, 220 triples and 495 fours, 781 sums
// in all.
constexpr std::size_t kSearchListLength = 12;

// Tests whether an amount can be one piece of a larger one: -30 can be part of -100, but 30 and
// -100 itself cannot. A whole of zero has no parts, since no number is both below and above zero.
bool sameSignAndSmaller(const BigInt& part, const BigInt& whole) {
    return whole > 0 ? part > 0 && part < whole : part < 0 && part > whole;
}

bool sharesToken(const std::set<QString>& tokens, const std::set<QString>& variants) {
    return std::any_of(variants.begin(), variants.end(), [&tokens](const QString& v) { return tokens.contains(v); });
}

// Depth-first choice of `left` more amounts from position `first` on, with `sum` the total so far.
// `chosen` works as a stack: on success it holds the indexes in ascending order, on failure it is
// back as it was on entry.
template <class T>
bool search(const std::vector<T>& amounts, const T& target, std::size_t first, int left, std::vector<std::size_t>& chosen,
            const T& sum) {
    if (left == 0) return sum == target;
    // Stops where too few amounts remain to fill the choice; with 5 amounts and 3 left to choose,
    // the last start is index 2.
    for (std::size_t i = first; i + static_cast<std::size_t>(left) <= amounts.size(); ++i) {
        chosen.push_back(i);
        // The explicit T gives the recursive call a plain value; big-integer arithmetic may yield
        // an expression type, and T would then be deduced in two different ways.
        if (search(amounts, target, i + 1, left - 1, chosen, T(sum + amounts[i]))) return true;
        chosen.pop_back();
    }
    return false;
}

// Tries pairs before triples and triples before fours, so the fewest pieces win, and among equal
// sizes the earliest indexes. For 50, 30, 20, 70 and target 100 it returns indexes 1 and 3 (30 +
// 70) and never reaches the triple 50 + 30 + 20.
template <class T>
std::optional<std::vector<std::size_t>> firstSubset(const std::vector<T>& amounts, const T& target) {
    for (int size = 2; size <= 4; ++size) {
        if (amounts.size() < static_cast<std::size_t>(size)) break;
        std::vector<std::size_t> chosen;
        if (search(amounts, target, 0, size, chosen, T(0))) return chosen;
    }
    return std::nullopt;
}

// The vouchers a posted reversal names by id. The connection's lookup tables index that link, so
// only the reversals are read; a file opened read-only has none and is read whole.
std::unordered_set<std::int64_t> namedAsReversed(AppDatabase& db) {
    const QString table =
        db.isReadOnly() ? QStringLiteral("main.vouchers") : VoucherLookupStore::catchUp(db) + QStringLiteral(".voucher_key_index");
    std::unordered_set<std::int64_t> named;
    // The set holds the ids of the vouchers that were reversed, not those of the reversals;
    // loadCandidates recognises the latter by their own columns.
    db.customSelectEach(QStringLiteral("SELECT reversal_of_voucher_id FROM %1 WHERE reversal_of_voucher_id IS NOT NULL AND status = ?")
                            .arg(table),
                        {enumName(VoucherStatus::posted)}, [&named](const ResultRow& row) { named.insert(row.at(0).integer()); });
    return named;
}

// Statement lines as the passes see them: where each stands in the statement and its day.
struct OpenLine {
    // A position in the lines given to matchAgainst; it still finds the line after these records
    // are sorted by day.
    std::size_t index = 0;
    qint64 day = 0;
};

}  // namespace

BigInt ReconciliationMatch::statementTotalMinor() const {
    BigInt total = 0;
    for (const BankStatementLine& line : lines) total += line.amountMinor;
    return total;
}

// Splits a match into voucher amounts for one of its lines; `position` counts within the match,
// not the statement. A single line applies every candidate at its full amount. Several lines share
// the one voucher: for a voucher of 100 and lines of 30, 45 and 25, positions 0 and 1 give 30 and
// 45, and position 2 gives 100 - 75 = 25. Without candidates, or with a position out of range, the
// result is empty.
AppliedAmounts ReconciliationMatch::appliedAmountsFor(std::size_t position) const {
    AppliedAmounts applied;
    if (candidates.empty() || position >= lines.size()) return applied;
    if (lines.size() == 1) {
        for (const LedgerCandidate& candidate : candidates) applied.emplace_back(candidate.voucherId, candidate.amountMinor);
        return applied;
    }
    const LedgerCandidate& voucher = candidates.front();
    if (position + 1 < lines.size()) {
        applied.emplace_back(voucher.voucherId, lines[position].amountMinor);
        return applied;
    }
    // The last line takes what the others left, so the links of the match add up to the voucher.
    BigInt rest = voucher.amountMinor;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) rest -= lines[i].amountMinor;
    applied.emplace_back(voucher.voucherId, rest);
    return applied;
}

// The pointers lead into `matches`, so they hold only while this result lives and that vector is
// not changed.
std::vector<const ReconciliationMatch*> BankReconciliationResult::ofTier(MatchTier tier) const {
    std::vector<const ReconciliationMatch*> found;
    for (const ReconciliationMatch& match : matches) {
        if (match.tier == tier) found.push_back(&match);
    }
    return found;
}

// Recorded lines are left out because an earlier decision settled them; what remains is what the
// passes newly found.
std::vector<const ReconciliationMatch*> BankReconciliationResult::matched() const {
    std::vector<const ReconciliationMatch*> found;
    for (const ReconciliationMatch& match : matches) {
        if (match.tier != MatchTier::unmatched && match.tier != MatchTier::recorded) found.push_back(&match);
    }
    return found;
}

// Counts matches, not lines: three lines paying one voucher count once.
std::size_t BankReconciliationResult::matchedCount() const { return matched().size(); }

// Splits are excluded: their amounts add up, but neither a shared reference nor a single equal
// amount supports them.
std::vector<const ReconciliationMatch*> BankReconciliationResult::autoAcceptable() const {
    std::vector<const ReconciliationMatch*> found;
    for (const ReconciliationMatch& match : matches) {
        if (match.tier == MatchTier::exactReference || match.tier == MatchTier::highConfidence) found.push_back(&match);
    }
    return found;
}

// An unmatched entry holds exactly one line, so the number of entries is also the number of lines.
std::size_t BankReconciliationResult::unmatchedStatementCount() const { return ofTier(MatchTier::unmatched).size(); }

// Identifies a statement line by its content, so a line read again finds its stored decision.
// Month and day are not padded: 5 March 2024, Fee, -250 and occurrence 1 give 2024-3-5|Fee|-250|1.
// The occurrence keeps lines apart that are equal in everything else.
QString BankReconciliationMatcher::lineKey(const QDate& date, const QString& description, const BigInt& amountMinor,
                                           std::int64_t occurrence) {
    return QString::number(date.year()) + u'-' + QString::number(date.month()) + u'-' + QString::number(date.day()) + u'|' +
           description + u'|' + bigIntToString(amountMinor) + u'|' + QString::number(occurrence);
}

QString BankReconciliationMatcher::lineKey(const BankStatementLine& line) {
    return lineKey(line.date, line.description, line.amountMinor, line.occurrence);
}

// Collects the spellings by which a statement might quote a voucher: the variants of its number
// and of a reference found in either narration. Missing and empty texts add nothing, and the set
// absorbs duplicates.
std::set<QString> BankReconciliationMatcher::referenceTokensFor(const std::optional<QString>& narration, const QString& number,
                                                                const std::optional<QString>& entryNarration) {
    std::set<QString> tokens = referenceVariants(number);
    for (const std::optional<QString>& text : {narration, entryNarration}) {
        if (!text || text->isEmpty()) continue;
        if (const std::optional<QString> reference = BankStatementParser::referenceInText(*text)) {
            tokens.merge(referenceVariants(*reference));
        }
    }
    return tokens;
}

// Looks for two to four amounts that add up exactly to the target, among the first 12 only.
// Callers therefore put the preferred amounts first; the returned indexes count in the order they
// were given.
std::optional<std::vector<std::size_t>> BankReconciliationMatcher::indicesSummingTo(const std::vector<BigInt>& amounts,
                                                                                   const BigInt& target) {
    const std::size_t count = std::min(amounts.size(), kSearchListLength);
    // Four amounts below 2^60 and a target below 2^62 add up within 64 bits: the common case
    // searches machine integers, anything larger the exact ones.
    static const BigInt amountBound = BigInt(1) << 60;
    static const BigInt targetBound = BigInt(1) << 62;
    const bool fits = abs(target) < targetBound &&
                      std::all_of(amounts.begin(), amounts.begin() + static_cast<std::ptrdiff_t>(count),
                                  [](const BigInt& a) { return abs(a) < amountBound; });
    if (fits) {
        std::vector<std::int64_t> small;
        small.reserve(count);
        for (std::size_t i = 0; i < count; ++i) small.push_back(amounts[i].convert_to<std::int64_t>());
        return firstSubset(small, target.convert_to<std::int64_t>());
    }
    return firstSubset(std::vector<BigInt>(amounts.begin(), amounts.begin() + static_cast<std::ptrdiff_t>(count)), target);
}

// Builds the open vouchers of a ledger with the amount each can still explain. Entries of 70 and
// 30 on one voucher make 100; an accepted link of 40 leaves 60, which can be matched again.
std::vector<LedgerCandidate> BankReconciliationMatcher::loadCandidates(AppDatabase& db, std::int64_t ledgerId) {
    return db.onWorker([&] {
        // What accepted decisions of this ledger took up, per voucher.
        std::unordered_map<std::int64_t, BigInt> applied;
        // Several statement lines may link to one voucher, so their amounts are summed. Decisions
        // other than accepted use up nothing.
        db.customSelectEach(QStringLiteral("SELECT v.voucher_id, v.applied_amount_minor FROM reconciled_bank_line_vouchers v "
                                           "JOIN reconciled_bank_lines l ON l.id = v.reconciled_bank_line_id "
                                           "WHERE l.ledger_id = ? AND l.decision = ?"),
                            {ledgerId, enumName(ReconciliationDecision::accepted)},
                            [&applied](const ResultRow& row) { applied[row.at(0).integer()] += amountOf(row.at(1)); });

        // Both sides of every posted reversal stay out: together they moved nothing through the bank.
        const std::unordered_set<std::int64_t> reversed = namedAsReversed(db);

        std::vector<LedgerCandidate> found;
        std::unordered_map<std::int64_t, std::size_t> position;
        // Finds or creates the single candidate of a voucher. The reference points into `found`,
        // and a later push_back may move its elements, so it must not be kept beyond the row being
        // read.
        const auto entryFor = [&](std::int64_t voucherId, const QString& number, const QDate& date) -> LedgerCandidate& {
            const auto [at, isNew] = position.emplace(voucherId, found.size());
            if (isNew) found.push_back(LedgerCandidate{voucherId, number, date, 0, {}});
            return found[at->second];
        };
        db.customSelectEach(QStringLiteral("SELECT v.id, v.voucher_number, v.voucher_date, v.narration, e.narration, e.amount_minor, "
                                           "v.reversal_of_voucher_id IS NOT NULL OR v.reversal_of_voucher_number IS NOT NULL "
                                           "FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id "
                                           "WHERE e.ledger_id = ? AND v.status = ? ORDER BY e.id"),
                            {ledgerId, enumName(VoucherStatus::posted)}, [&](const ResultRow& row) {
                                const std::int64_t id = row.at(0).integer();
                                // Column 6 marks a voucher that is itself a reversal, linked by id
                                // or by number; the set covers the vouchers that reversals name.
                                if (row.at(6).integer() != 0 || reversed.contains(id)) return;
                                LedgerCandidate& candidate = entryFor(id, row.at(1).text(), dateOf(row.at(2)));
                                // A voucher may touch the ledger in several entries: the amounts
                                // add up, and each entry's narration can contribute further
                                // tokens.
                                candidate.amountMinor += amountOf(row.at(5));
                                candidate.referenceTokens.merge(
                                    referenceTokensFor(optionalText(row.at(3)), candidate.voucherNumber, optionalText(row.at(4))));
                            });
        // A voucher carried from the year before stands for what was still open when the year closed.
        db.customSelectEach(QStringLiteral("SELECT b.voucher_id, v.voucher_number, v.voucher_date, v.narration, b.amount_minor "
                                           "FROM brought_forward_bank_items b JOIN vouchers v ON v.id = b.voucher_id "
                                           "WHERE b.ledger_id = ? ORDER BY b.rowid"),
                            {ledgerId}, [&](const ResultRow& row) {
                                LedgerCandidate& candidate = entryFor(row.at(0).integer(), row.at(1).text(), dateOf(row.at(2)));
                                // Assigned, not added: the amount brought forward replaces
                                // whatever the entries summed to, and links accepted since are
                                // still subtracted below.
                                candidate.amountMinor = amountOf(row.at(4));
                                candidate.referenceTokens = referenceTokensFor(optionalText(row.at(3)), candidate.voucherNumber);
                            });

        for (LedgerCandidate& candidate : found) {
            if (const auto taken = applied.find(candidate.voucherId); taken != applied.end()) candidate.amountMinor -= taken->second;
        }
        // Runs after the subtraction, so it removes vouchers fully used up as well as those whose
        // entries cancel out.
        std::erase_if(found, [](const LedgerCandidate& candidate) { return candidate.amountMinor == 0; });
        return found;
    });
}

// Assigns greedily: a pair once recorded is never undone for a better overall fit. The sort by
// date and then id makes the choice among equals independent of the order in which candidates
// arrive, and the later passes need the date order for their binary searches.
BankReconciliationResult BankReconciliationMatcher::matchAgainst(std::vector<LedgerCandidate> candidates,
                                                                 std::vector<SkippedStatementRow> skippedRows,
                                                                 const std::vector<BankStatementLine>& lines) {
    std::stable_sort(candidates.begin(), candidates.end(), [](const LedgerCandidate& a, const LedgerCandidate& b) {
        return a.voucherDate != b.voucherDate ? a.voucherDate < b.voucherDate : a.voucherId < b.voucherId;
    });
    // Runs parallel to `candidates`, so neither may be reordered from here on.
    std::vector<qint64> candidateDays;
    candidateDays.reserve(candidates.size());
    for (const LedgerCandidate& c : candidates) candidateDays.push_back(c.voucherDate.toJulianDay());
    // Candidate amounts with their positions, sorted: equal amounts stay in candidate order.
    std::vector<std::pair<BigInt, std::size_t>> byAmount;
    byAmount.reserve(candidates.size());
    for (std::size_t c = 0; c < candidates.size(); ++c) byAmount.emplace_back(candidates[c].amountMinor, c);
    std::sort(byAmount.begin(), byAmount.end());
    std::vector<bool> taken(candidates.size(), false);

    std::vector<ReconciliationMatch> found;
    found.reserve(lines.size());
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    // Gives for each line the index of its match in `found`, or `none` while the line is open.
    std::vector<std::size_t> matchOfLine(lines.size(), none);
    const auto dayOf = [&lines](std::size_t line) { return lines[line].date.toJulianDay(); };
    const auto gap = [&](std::size_t candidate, std::size_t line) { return std::abs(candidateDays[candidate] - dayOf(line)); };
    const auto record = [&](std::vector<std::size_t> lineIndexes, std::vector<std::size_t> candidateIndexes, MatchTier tier) {
        ReconciliationMatch match;
        match.tier = tier;
        for (const std::size_t l : lineIndexes) {
            match.lines.push_back(lines[l]);
            // The match is appended only at the end, so the present size is the index it will get.
            matchOfLine[l] = found.size();
        }
        match.statementIndexes = std::move(lineIndexes);
        // A candidate is taken once and never read again but for its date, which is kept apart.
        for (const std::size_t c : candidateIndexes) {
            match.candidates.push_back(std::move(candidates[c]));
            taken[c] = true;
        }
        found.push_back(std::move(match));
    };

    // The nearest untaken candidate of the line's exact amount that `accepts`, within `maxGap`
    // days; equal gaps go to the first in candidate order.
    const auto nearestOfAmount = [&](std::size_t line, qint64 maxGap, const auto& accepts) -> std::size_t {
        const BigInt& amount = lines[line].amountMinor;
        // byAmount is sorted by amount, so all candidates of this amount stand together from here
        // on.
        const auto first = std::lower_bound(byAmount.begin(), byAmount.end(), amount,
                                            [](const auto& entry, const BigInt& a) { return entry.first < a; });
        std::size_t best = none;
        qint64 bestGap = 0;
        for (auto at = first; at != byAmount.end() && at->first == amount; ++at) {
            const std::size_t c = at->second;
            // `taken` is tested first, because the contents of a taken candidate have been moved
            // away and `accepts` may read its tokens.
            if (taken[c] || !accepts(c)) continue;
            const qint64 g = gap(c, line);
            // The strict comparison keeps the earlier of two equal gaps: with gaps of 2, 1 and 1
            // the second candidate wins.
            if (g <= maxGap && (best == none || g < bestGap)) {
                best = c;
                bestGap = g;
            }
        }
        return best;
    };

    // References go first, so that a line naming its voucher is not beaten to it by another line
    // of the same amount and a nearer date.
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (!lines[l].reference) continue;
        const std::set<QString> variants = referenceVariants(*lines[l].reference);
        if (variants.empty()) continue;
        const std::size_t c = nearestOfAmount(l, kExactReferenceDays,
                                              [&](std::size_t i) { return sharesToken(candidates[i].referenceTokens, variants); });
        if (c != none) record({l}, {c}, MatchTier::exactReference);
    }

    // Accepts the amount alone, but only close in time: a line of the 10th takes a voucher of the
    // 12th (gap 2), not one of the 14th (gap 4).
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (matchOfLine[l] != none) continue;
        const std::size_t c = nearestOfAmount(l, kHighConfidenceDays, [](std::size_t) { return true; });
        if (c != none) record({l}, {c}, MatchTier::highConfidence);
    }

    // One line paid by several vouchers. Candidates are in date order, so those within the window
    // of a line's date stand together.
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (matchOfLine[l] != none) continue;
        const qint64 day = dayOf(l);
        // lower_bound and upper_bound include both ends: day 100 reaches candidates from day 93 to
        // day 107.
        const auto from = std::lower_bound(candidateDays.begin(), candidateDays.end(), day - kSplitDays) - candidateDays.begin();
        const auto to = std::upper_bound(candidateDays.begin(), candidateDays.end(), day + kSplitDays) - candidateDays.begin();
        std::vector<std::pair<qint64, std::size_t>> near;
        for (auto c = static_cast<std::size_t>(from); c < static_cast<std::size_t>(to); ++c) {
            // Only pieces smaller than the line qualify, so a voucher of the full amount is never
            // combined with others.
            if (!taken[c] && sameSignAndSmaller(candidates[c].amountMinor, lines[l].amountMinor)) near.emplace_back(gap(c, l), c);
        }
        if (near.size() < 2) continue;
        // Nearest dates come first, then candidate order. The search thus prefers close vouchers,
        // and the cut to 12 drops the most distant ones.
        std::sort(near.begin(), near.end());
        if (near.size() > kSearchListLength) near.resize(kSearchListLength);
        std::vector<BigInt> amounts;
        for (const auto& entry : near) amounts.push_back(candidates[entry.second].amountMinor);
        const auto subset = indicesSummingTo(amounts, lines[l].amountMinor);
        if (!subset) continue;
        std::vector<std::size_t> chosen;
        // The subset counts within `near`; this turns its indexes back into candidate positions.
        for (const std::size_t i : *subset) chosen.push_back(near[i].second);
        record({l}, std::move(chosen), MatchTier::split);
    }

    // Several lines paying one voucher, from the lines still open when this pass begins.
    std::vector<OpenLine> open;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (matchOfLine[l] == none) open.push_back({l, dayOf(l)});
    }
    // The window search below needs the days in ascending order, which a statement need not have.
    std::stable_sort(open.begin(), open.end(), [](const OpenLine& a, const OpenLine& b) { return a.day < b.day; });
    std::vector<qint64> openDays;
    for (const OpenLine& line : open) openDays.push_back(line.day);
    for (std::size_t c = 0; c < candidates.size() && !open.empty(); ++c) {
        if (taken[c]) continue;
        const qint64 day = candidateDays[c];
        const auto from = std::lower_bound(openDays.begin(), openDays.end(), day - kSplitDays) - openDays.begin();
        const auto to = std::upper_bound(openDays.begin(), openDays.end(), day + kSplitDays) - openDays.begin();
        std::vector<std::pair<qint64, std::size_t>> near;
        for (auto o = static_cast<std::size_t>(from); o < static_cast<std::size_t>(to); ++o) {
            const std::size_t l = open[o].index;
            // `open` is not shortened as matches are made, so each line is tested again for having
            // been used by an earlier candidate.
            if (matchOfLine[l] == none && sameSignAndSmaller(lines[l].amountMinor, candidates[c].amountMinor)) {
                near.emplace_back(gap(c, l), l);
            }
        }
        if (near.size() < 2) continue;
        std::sort(near.begin(), near.end());
        if (near.size() > kSearchListLength) near.resize(kSearchListLength);
        std::vector<BigInt> amounts;
        for (const auto& entry : near) amounts.push_back(lines[entry.second].amountMinor);
        const auto subset = indicesSummingTo(amounts, candidates[c].amountMinor);
        if (!subset) continue;
        std::vector<std::size_t> chosen;
        for (const std::size_t i : *subset) chosen.push_back(near[i].second);
        // `near` was in order of distance, but a match must list its lines in statement order:
        // match finds a match's place by its first index, and appliedAmountsFor gives the
        // remainder to the last line.
        std::sort(chosen.begin(), chosen.end());
        record(std::move(chosen), {c}, MatchTier::split);
    }

    BankReconciliationResult result;
    result.skippedRows = std::move(skippedRows);
    result.matches.reserve(lines.size());
    std::vector<bool> placed(found.size(), false);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (matchOfLine[l] == none) {
            result.matches.push_back(ReconciliationMatch{{lines[l]}, {l}, {}, MatchTier::unmatched});
        } else if (!placed[matchOfLine[l]]) {
            // A match of several lines stands once, at its first line.
            placed[matchOfLine[l]] = true;
            result.matches.push_back(std::move(found[matchOfLine[l]]));
        }
    }
    result.unmatchedCandidates.reserve(static_cast<std::size_t>(std::count(taken.begin(), taken.end(), false)));
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        // Taken candidates have been moved from; the others go out whole, still in date order.
        if (!taken[c]) result.unmatchedCandidates.push_back(std::move(candidates[c]));
    }
    return result;
}

// Combines stored decisions with fresh matching. The query for decisions does not filter on their
// outcome, so any stored decision, not just an accepted one, keeps its line out of the passes and
// returns it as recorded.
BankReconciliationResult BankReconciliationMatcher::match(AppDatabase& db, std::int64_t ledgerId,
                                                          std::vector<SkippedStatementRow> skippedRows,
                                                          const std::vector<BankStatementLine>& lines) {
    // The stored decisions by line key (a later row replaces an earlier one), and the vouchers
    // each one's links name, read by one join in the order the links were stored.
    std::unordered_map<QString, std::int64_t> decisionByKey;
    std::unordered_map<std::int64_t, std::vector<LedgerCandidate>> recordedVouchers;
    db.onWorker([&] {
        for (const ReconciledBankLine& row : db.reconciledBankLines().select(QStringLiteral("WHERE ledger_id = ? ORDER BY id"), {ledgerId})) {
            decisionByKey[lineKey(row.statementDate.date(), row.statementDescription, row.statementAmountMinor, row.occurrence)] = row.id;
        }
        // The left join keeps a link whose voucher row is not found; it then has an empty number
        // and a null date. The amount is what the link applied, not the voucher's total.
        db.customSelectEach(QStringLiteral("SELECT k.reconciled_bank_line_id, k.voucher_id, v.voucher_number, v.voucher_date, "
                                           "k.applied_amount_minor FROM reconciled_bank_line_vouchers k "
                                           "JOIN reconciled_bank_lines d ON d.id = k.reconciled_bank_line_id "
                                           "LEFT JOIN vouchers v ON v.id = k.voucher_id WHERE d.ledger_id = ? ORDER BY k.id"),
                            {ledgerId}, [&recordedVouchers](const ResultRow& row) {
                                recordedVouchers[row.at(0).integer()].push_back(LedgerCandidate{
                                    row.at(1).integer(), row.at(2).isNull() ? QString() : row.at(2).text(),
                                    row.at(3).isNull() ? QDate() : dateOf(row.at(3)), amountOf(row.at(4)), {}});
                            });
    });

    // Zero stands for no decision, which relies on row ids never being 0.
    std::vector<std::int64_t> decisionOfLine(lines.size(), 0);
    std::vector<BankStatementLine> openLines;
    std::vector<std::size_t> openIndexes;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (const auto decided = decisionByKey.find(lineKey(lines[l])); decided != decisionByKey.end()) {
            decisionOfLine[l] = decided->second;
        } else {
            // The two vectors grow together: openIndexes[k] is the statement position of
            // openLines[k].
            openLines.push_back(lines[l]);
            openIndexes.push_back(l);
        }
    }

    BankReconciliationResult passes = matchAgainst(loadCandidates(db, ledgerId), std::move(skippedRows), openLines);
    for (ReconciliationMatch& m : passes.matches) {
        for (std::size_t& index : m.statementIndexes) index = openIndexes[index];
    }

    BankReconciliationResult result;
    result.skippedRows = std::move(passes.skippedRows);
    result.unmatchedCandidates = std::move(passes.unmatchedCandidates);
    result.matches.reserve(lines.size());
    auto next = passes.matches.begin();
    for (std::size_t l = 0; l < lines.size(); ++l) {
        if (decisionOfLine[l] != 0) {
            const auto vouchers = recordedVouchers.find(decisionOfLine[l]);
            // A decision without links is still shown as recorded, with no candidates.
            result.matches.push_back(ReconciliationMatch{
                {lines[l]}, {l}, vouchers == recordedVouchers.end() ? std::vector<LedgerCandidate>() : vouchers->second,
                MatchTier::recorded});
        } else if (next != passes.matches.end() && next->statementIndexes.front() == l) {
            result.matches.push_back(std::move(*next++));
        }
    }
    return result;
}
