#pragma once

#include "core/money/big_int.h"
#include "data/db/enums.h"
#include "data/db/sql/read_stamp.h"
#include "data/repositories/audit_compliance_repository.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

class AppDatabase;

// What the integrity audit recomputes from the whole file, kept between runs so that the audit
// after a posting reads only what the posting added: the posted vouchers with the sums of their
// lines, the sums of every ledger's posted lines, the on-hand quantity of every item, and how far
// the compliance log's chain has been checked.
//
// Posted vouchers, their lines and the log's rows are only ever added with higher ids, so what
// was read stays true while the read stamp sees nothing else: a voucher or line changed or
// removed (a draft posted, a cancellation), a log row changed or removed, a rollback, another
// connection's commit or a connection opened anew means reading that part afresh. The quantities
// are replayed again after any write to a table the stock replay reads.
//
// Every call runs on the database's worker, inside a job the caller has handed to it.
class IntegrityAuditMemory {
public:
    struct PostedVoucher {
        std::int64_t id = 0;
        VoucherType type = VoucherType::journal;
        QString number;
        std::optional<std::int64_t> partyLedgerId;
        // The sum of its lines; zero for a voucher without lines.
        __int128 sum = 0;
        // The sum of its debit (positive) lines: its total.
        __int128 debit = 0;
    };

    struct PostedBooks {
        // Every posted voucher, by id.
        std::vector<PostedVoucher> vouchers;
        // The sum of each ledger's lines on posted vouchers; ledgers without any are absent.
        std::unordered_map<std::int64_t, __int128> ledgerSums;
        // The vouchers sharing a type and a number exactly, as places in `vouchers`, each group in
        // the order of its first voucher.
        std::vector<std::vector<std::size_t>> sameNumber;
    };

    const PostedBooks& postedBooks(AppDatabase& db);
    // Each item's on-hand quantity as its movements replay; items without any figure are absent.
    const std::map<std::int64_t, BigInt>& onHand(AppDatabase& db);
    // Whether the compliance log's hash chain is intact.
    bool chainIntact(AppDatabase& db);

    // What the compliance log records of the vouchers it saw posted: by a posting ("post",
    // "post_reference_voucher", with the voucher's number and lines) or by a reversal ("reverse",
    // naming the reversing voucher and its lines, not its number).
    struct RecordedPosting {
        std::optional<QString> number;
        // The sum of the recorded debit lines; none when the row could not be read.
        std::optional<__int128> debit;
    };
    struct PostingRecords {
        // By voucher id.
        std::unordered_map<std::int64_t, RecordedPosting> byVoucher;
        // Whether the log begins with a year close's "open_year" row: the file was made by a close,
        // which wrote the vouchers it carried (opening bills, open bank items, open orders) before
        // any row of the log.
        bool madeByClose = false;
    };
    const PostingRecords& postingRecords(AppDatabase& db);

    // How many times each part was read whole: once on first use, then only when what was held
    // could no longer be trusted.
    struct WholeReads {
        int books = 0;
        int stock = 0;
        int chain = 0;
        int records = 0;
    };
    const WholeReads& wholeReads() const { return wholeReads_; }

private:
    void readBooksWhole(AppDatabase& db);
    void readNewBooks(AppDatabase& db);
    void addVoucher(PostedVoucher voucher);
    void addLine(std::int64_t voucherId, std::int64_t ledgerId, __int128 amount);

    PostedBooks books_;
    std::unordered_map<std::int64_t, std::size_t> placeOfVoucher_;
    QHash<QString, std::size_t> groupOfNumber_;
    std::int64_t lastVoucherId_ = 0;
    std::int64_t lastEntryId_ = 0;
    ReadStamp booksStamp_;

    std::map<std::int64_t, BigInt> onHand_;
    ReadStamp stockStamp_;

    AuditComplianceRepository::ChainWalk chainWalk_;
    ReadStamp chainStamp_;

    PostingRecords records_;
    std::int64_t lastRecordId_ = 0;
    ReadStamp recordsStamp_;

    WholeReads wholeReads_;
};
