#pragma once

#include "core/money/big_int.h"
#include "data/reconciliation/bank_statement_parser.h"

#include <QDate>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>
#include <vector>

class AppDatabase;

// A voucher on a bank or cash ledger that still waits to be matched with the statement, with the
// part of its amount on that ledger that accepted decisions have not yet taken up.
struct LedgerCandidate {
    std::int64_t voucherId = 0;
    QString voucherNumber;
    QDate voucherDate;
    BigInt amountMinor;  // signed as on the ledger: money in positive; never zero
    // The forms of the voucher's number and of the references its narrations name; empty for the
    // vouchers of a recorded decision.
    std::set<QString> referenceTokens;

    bool operator==(const LedgerCandidate&) const = default;
};

// How a match was found, from the surest pass to the loosest; recorded is a line decided earlier.
enum class MatchTier { exactReference, highConfidence, split, unmatched, recorded };

// What each voucher of a match takes from one of its lines, in candidate order.
using AppliedAmounts = std::vector<std::pair<std::int64_t, BigInt>>;

struct ReconciliationMatch {
    // One line, or several for a split that pays one voucher, in statement order.
    std::vector<BankStatementLine> lines;
    // Where each of `lines` stands in the statement given to the matcher: the lines' identity,
    // since two lines of a statement may agree in every field.
    std::vector<std::size_t> statementIndexes;
    std::vector<LedgerCandidate> candidates;
    MatchTier tier = MatchTier::unmatched;

    const BankStatementLine& statementLine() const { return lines.front(); }
    BigInt statementTotalMinor() const;
    // The amounts the match's line at `position` (an index into `lines`) applies to its vouchers:
    // a one-line match gives every voucher its whole amount; in a match of several lines paying
    // one voucher every line gives its own amount except the last, which takes what is left.
    AppliedAmounts appliedAmountsFor(std::size_t position) const;
};

struct BankReconciliationResult {
    // One per statement line in statement order; a match of several lines stands once, at its first.
    std::vector<ReconciliationMatch> matches;
    // The candidates no line took, by voucher date and then voucher id.
    std::vector<LedgerCandidate> unmatchedCandidates;
    std::vector<SkippedStatementRow> skippedRows;

    // The matches found by a pass: neither unmatched nor recorded.
    std::vector<const ReconciliationMatch*> matched() const;
    std::size_t matchedCount() const;
    // The matches sure enough to accept without review.
    std::vector<const ReconciliationMatch*> autoAcceptable() const;
    std::vector<const ReconciliationMatch*> ofTier(MatchTier tier) const;
    std::size_t unmatchedStatementCount() const;
};

// Pairs statement lines with the posted vouchers of one bank or cash ledger. Lines decided earlier
// come back as recorded; the rest go through four passes, surest first: the same reference and
// amount, the same amount within a few days, one line paid by several vouchers, several lines
// paying one voucher. Nothing here writes to the database and nothing is kept between runs.
class BankReconciliationMatcher {
public:
    // One candidate per posted voucher with entries on the ledger (reversals and the vouchers a
    // posted reversal names left out), then one per item brought forward on the ledger from the
    // year before, the item's amount taking the place of the voucher's entries; each less what
    // accepted decisions of the ledger applied to it. Candidates that come to nil are dropped; the
    // order is that in which the vouchers were first met.
    static std::vector<LedgerCandidate> loadCandidates(AppDatabase& db, std::int64_t ledgerId);

    // The whole statement (decided lines too) against the ledger as the file holds it now.
    static BankReconciliationResult match(AppDatabase& db, std::int64_t ledgerId, std::vector<SkippedStatementRow> skippedRows,
                                          const std::vector<BankStatementLine>& lines);
    // The four passes over the given candidates, every line taken as undecided.
    static BankReconciliationResult matchAgainst(std::vector<LedgerCandidate> candidates, std::vector<SkippedStatementRow> skippedRows,
                                                 const std::vector<BankStatementLine>& lines);

    // The text that finds a line's decision again in a later reading of the same statement.
    static QString lineKey(const QDate& date, const QString& description, const BigInt& amountMinor, std::int64_t occurrence);
    static QString lineKey(const BankStatementLine& line);

    // The voucher number's forms, and those of the reference each narration names.
    static std::set<QString> referenceTokensFor(const std::optional<QString>& narration, const QString& number,
                                                const std::optional<QString>& entryNarration = std::nullopt);
    // A reference in comparable forms: upper-case letters and digits only, and the same of what
    // follows a leading word such as "cheque no." or "ref"; forms shorter than three are dropped.
    static std::set<QString> referenceVariants(const QString& text);

    // The first subset of two, then three, then four of the (at most twelve) amounts, in
    // lexicographic order of indexes, that adds up to the target; its indexes ascending.
    static std::optional<std::vector<std::size_t>> indicesSummingTo(const std::vector<BigInt>& amounts, const BigInt& target);
};
