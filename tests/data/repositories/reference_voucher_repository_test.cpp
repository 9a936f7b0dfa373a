/*
 * Tests the posting of orders and notes that leave the ledgers untouched, and the marking of
 * orders as fulfilled. The tests call the repository through a fixture that fixes its clock and
 * lets a test change who is signed in, and then read the voucher, line, sequence, audit and outbox
 * tables directly. refusalOf turns an exception into text so that refusals can be compared in
 * tables. Refused calls are also checked to leave nothing written.
 */
#include "data/repositories/reference_voucher_repository.h"

#include "data/rbac/access_guard.h"
#include "data/rbac/permission_denied_exception.h"
#include "data/refusal/refused_argument.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/voucher_numbering.h"
#include "data/repositories/voucher_posting_exceptions.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>

namespace {

class ReferenceVoucherRepositoryTest : public ::testing::Test {
protected:
    // rate is optional because a line may have none; passing std::nullopt tests that case, and
    // leaving the argument out gives 250.
    std::vector<ReferenceVoucherLineInput> oneLine(std::optional<BigInt> rate = BigInt(250)) const {
        return {ReferenceVoucherLineInput{.stockItemId = books.widget, .quantityMinor = 5, .rateMinor = rate, .godownId = books.mainStore}};
    }

    // A non-static member cannot be a default argument, so 0 is used to mean books.owner.
    std::int64_t post(VoucherType type, const QString& number, const QDateTime& date, std::int64_t operatorId = 0) {
        return repo.postReferenceVoucher(oneLine(), std::nullopt, operatorId ? operatorId : books.owner, std::nullopt, date, number, type);
    }

    std::int64_t auditCount(const char* action) {
        return books.db()
            .customSelect(QStringLiteral("SELECT count(*) FROM audit_compliance_log WHERE action = ?"), {QString::fromUtf8(action)})
            .front()
            .at(0)
            .integer();
    }

    std::int64_t nextNumberOf(VoucherType type) {
        const auto row = books.db().voucherNumberSequences().selectOne(QStringLiteral("WHERE voucher_type = ?"), {enumName(type)});
        return row ? row->nextNumber : -1;
    }

    BooksFixture books;
    std::optional<std::int64_t> signedIn = books.owner;
    AccessGuard guard{books.db(), [this] { return signedIn; }};
    // The clock is held at day 40, which no test uses as a voucher date, so the posting time and
    // the voucher date cannot be confused.
    ReferenceVoucherRepository repo{books.db(), &guard, [] { return BooksFixture::day(40); }};
};

// What a refused call threw, in a few words.
std::string refusalOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const PermissionDeniedException& e) {
        return "denied " + enumName(e.action()).toStdString() + " as " + enumName(e.role()).toStdString();
    } catch (const RefusedArgument& e) {
        return "refused " + enumName(e.reason()).toStdString();
    } catch (const ReservedVoucherNumberException&) {
        return "reserved";
    } catch (const VoucherNumberRequiredException&) {
        return "number required";
    } catch (const DuplicateVoucherNumberException&) {
        return "duplicate number";
    } catch (const std::invalid_argument& e) {
        // This general handler comes last because handlers are tried in order: a listed type that
        // derives from std::invalid_argument must meet its own handler first.
        return std::string("invalid: ") + e.what();
    }
    return "accepted";
}

TEST_F(ReferenceVoucherRepositoryTest, RefusalsComeInOrderAndWriteNothing) {
    // This order supplies the number for the duplicate case, and its single line is the one
    // counted after the loop.
    post(VoucherType::salesOrder, QStringLiteral("SO-0001"), BooksFixture::day(3));
    const std::int64_t inactive = books.operatorWith("Gone", OperatorRole::owner, false);
    struct Case {
        const char* name;
        VoucherType type;
        bool withLines;
        const char* number;
        std::int64_t operatorId;
        std::string expected;
    };
    // Several rows carry more than one fault, and the expected text shows which check wins. The
    // first has a wrong type, no lines, a reserved number and a viewer, and the type is reported;
    // the second has no type fault, and the missing lines are reported. " rev-12" is recognised as
    // reserved despite its leading space and lower case, and "so-0001" collides with SO-0001.
    const Case cases[] = {
        {"a ledger type fails first", VoucherType::purchase, false, "rev-1", books.viewer,
         "invalid: VoucherType.purchase is not a reference voucher type"},
        {"no lines before the reserved number", VoucherType::salesOrder, false, "rev-7", books.owner,
         "refused referenceVoucherNeedsLines"},
        {"reserved number", VoucherType::deliveryNote, true, " rev-12", books.owner, "reserved"},
        {"viewer before the duplicate", VoucherType::salesOrder, true, "SO-0001", books.viewer, "denied postOrders as viewer"},
        {"a deactivated operator counts as viewer", VoucherType::salesOrder, true, "SO-0002", inactive,
         "denied postOrders as viewer"},
        {"someone other than the signed-in operator", VoucherType::salesOrder, true, "SO-0002", books.manager,
         "denied postOrders as viewer"},
        {"blank number", VoucherType::receiptNote, true, "  ", books.owner, "number required"},
        {"duplicate of any case", VoucherType::salesOrder, true, "so-0001", books.owner, "duplicate number"},
    };
    const std::int64_t vouchersBefore = books.count("vouchers");
    const std::int64_t auditBefore = books.count("audit_compliance_log");
    for (const Case& c : cases) {
        EXPECT_EQ(refusalOf([&] {
                      repo.postReferenceVoucher(c.withLines ? oneLine() : std::vector<ReferenceVoucherLineInput>{}, std::nullopt,
                                                c.operatorId, std::nullopt, BooksFixture::day(4), QString::fromUtf8(c.number), c.type);
                  }),
                  c.expected)
            << c.name;
    }
    EXPECT_EQ(books.count("vouchers"), vouchersBefore);
    EXPECT_EQ(books.count("reference_voucher_lines"), 1);
    EXPECT_EQ(books.count("audit_compliance_log"), auditBefore);

    // The guard's lambda reads signedIn when it is called, so this applies at once. Passing the
    // owner's id does not help: with nobody signed in the role falls back to viewer.
    signedIn = std::nullopt;
    EXPECT_EQ(refusalOf([&] { post(VoucherType::salesOrder, QStringLiteral("SO-0009"), BooksFixture::day(4)); }),
              "denied postOrders as viewer")
        << "nobody signed in";
}

TEST_F(ReferenceVoucherRepositoryTest, PostingWritesLinesAuditAndOutboxAndMovesOnlyItsOwnSequence) {
    VoucherNumbering(books.db()).advancePast(VoucherType::salesOrder, QStringLiteral("SO-0004"));
    ASSERT_EQ(nextNumberOf(VoucherType::salesOrder), 5);

    // One line without a rate and one with 1235, so that both a null and a value are followed
    // through storage and the audit snapshot.
    std::vector<ReferenceVoucherLineInput> lines = oneLine(std::nullopt);
    lines.push_back(ReferenceVoucherLineInput{.stockItemId = books.gadget, .quantityMinor = 2, .rateMinor = BigInt(1235), .lineOrder = 1});
    // A number given in lower case still counts as the sales order form: so-0042 moves the counter
    // from 5 to 43, while the audit snapshot keeps the text as it was passed.
    const std::int64_t id = repo.postReferenceVoucher(lines, QStringLiteral("For March"), books.owner, books.customer,
                                                      BooksFixture::day(10, 14), QStringLiteral("so-0042"), VoucherType::salesOrder);
    EXPECT_EQ(nextNumberOf(VoucherType::salesOrder), 43);
    repo.postReferenceVoucher(oneLine(), std::nullopt, books.owner, std::nullopt, BooksFixture::day(11), QStringLiteral("X-9"),
                              VoucherType::salesOrder);
    EXPECT_EQ(nextNumberOf(VoucherType::salesOrder), 43) << "a number of another form leaves the counter";

    const Voucher v = books.db().vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {id});
    EXPECT_EQ(v.status, VoucherStatus::posted);
    EXPECT_EQ(v.partyLedgerId, books.customer);
    // voucherDate is what the caller passed, with its hour; postedAt comes from the repository's
    // clock.
    EXPECT_EQ(v.voucherDate, BooksFixture::day(10, 14));
    EXPECT_EQ(v.postedAt, BooksFixture::day(40));
    EXPECT_EQ(books.count("voucher_entries"), 0) << "orders touch no ledger";
    EXPECT_EQ(books.balanceOf(books.customer), 0);

    const auto stored = repo.linesFor(id);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].stockItemId, books.widget);
    EXPECT_FALSE(stored[0].rateMinor.has_value());
    EXPECT_EQ(stored[0].godownId, books.mainStore);
    EXPECT_EQ(stored[1].rateMinor, BigInt(1235));
    EXPECT_EQ(stored[1].lineOrder, 1);

    // Selecting by action and entity id picks this order's row and leaves out the one for X-9.
    const auto audit = books.db().customSelect(
        QStringLiteral("SELECT canonical_snapshot_json FROM audit_compliance_log WHERE action = 'post_reference_voucher' AND entity_id = ?"),
        {id});
    ASSERT_EQ(audit.size(), 1u);
    const auto snapshot = nlohmann::json::parse(audit.front().at(0).text().toStdString());
    EXPECT_EQ(snapshot["voucherNumber"], "so-0042");
    EXPECT_EQ(snapshot["partyLedgerId"], books.customer);
    // A missing rate is written as null, and rates and quantities as strings, so "1235" is
    // compared as text, not as a number.
    EXPECT_TRUE(snapshot["lines"][0]["rateMinor"].is_null());
    EXPECT_EQ(snapshot["lines"][1]["rateMinor"], "1235");
    EXPECT_EQ(snapshot["lines"][1]["quantityMinor"], "2");

    const auto outbox = books.db().customSelect(
        QStringLiteral("SELECT payload_json FROM delta_sync_queue WHERE entity_sync_uuid = ?"), {v.syncUuid});
    ASSERT_EQ(outbox.size(), 1u);
    const auto payload = nlohmann::json::parse(outbox.front().at(0).text().toStdString());
    EXPECT_EQ(payload["status"], "posted");
    EXPECT_EQ(payload["voucherType"], "salesOrder");
}

TEST_F(ReferenceVoucherRepositoryTest, FulfilmentIsWrittenOnlyOnChangeAndOnlyOnOrders) {
    const std::int64_t order = post(VoucherType::purchaseOrder, QStringLiteral("PO-0001"), BooksFixture::day(2));
    const std::int64_t note = post(VoucherType::receiptNote, QStringLiteral("RN-0001"), BooksFixture::day(2));

    // Marking an order adds a row to order_fulfilments and reopening removes it. The repeated call
    // finds the state already as asked and writes nothing, so two calls leave one row and one
    // audit entry.
    repo.setFulfilled(true, books.owner, order);
    repo.setFulfilled(true, books.owner, order);
    EXPECT_TRUE(repo.isFulfilled(order));
    EXPECT_EQ(books.count("order_fulfilments"), 1);
    EXPECT_EQ(auditCount("mark_order_fulfilled"), 1);
    repo.setFulfilled(false, books.owner, order);
    repo.setFulfilled(false, books.owner, order);
    EXPECT_FALSE(repo.isFulfilled(order));
    EXPECT_EQ(books.count("order_fulfilments"), 0);
    EXPECT_EQ(auditCount("reopen_order"), 1);

    EXPECT_EQ(refusalOf([&] { repo.setFulfilled(true, books.owner, note); }), "refused notAnOrder");
    signedIn = books.viewer;
    // No voucher has this id, so a lookup made first would not have ended in this denial.
    EXPECT_EQ(refusalOf([&] { repo.setFulfilled(true, books.viewer, 999999); }), "denied markOrdersFulfilled as viewer")
        << "the role is tested before the voucher is read";
    signedIn = books.owner;
    // The accountant's id is passed while the owner is signed in, so the guard rates the caller as
    // viewer.
    EXPECT_EQ(refusalOf([&] { repo.setFulfilled(true, books.accountant, order); }), "denied markOrdersFulfilled as viewer")
        << "an operator who is not signed in cannot act";
    EXPECT_EQ(books.count("order_fulfilments"), 0);
}

TEST_F(ReferenceVoucherRepositoryTest, OpenOrdersAreUnfulfilledPostedOrdersOldestFirst) {
    // The latest order is posted first, so its place at the end of openOrders cannot come from
    // insertion order.
    const std::int64_t lateSales = post(VoucherType::salesOrder, QStringLiteral("SO-0003"), BooksFixture::day(9));
    const std::int64_t first = post(VoucherType::purchaseOrder, QStringLiteral("PO-0001"), BooksFixture::day(5));
    const std::int64_t second = post(VoucherType::salesOrder, QStringLiteral("SO-0001"), BooksFixture::day(5));
    const std::int64_t fulfilled = post(VoucherType::salesOrder, QStringLiteral("SO-0002"), BooksFixture::day(1));
    post(VoucherType::deliveryNote, QStringLiteral("DN-0001"), BooksFixture::day(1));
    const std::int64_t laterNote = post(VoucherType::deliveryNote, QStringLiteral("DN-0002"), BooksFixture::day(7));
    // Dated day 1, this draft would come ahead of the day 5 orders if status were ignored.
    books.rawVoucher(VoucherType::salesOrder, QStringLiteral("SO-0100"), BooksFixture::day(1), {}, VoucherStatus::draft);
    repo.setFulfilled(true, books.owner, fulfilled);

    std::vector<std::int64_t> ids;
    for (const Voucher& v : repo.openOrders()) ids.push_back(v.id);
    // The two orders of day 5 come before day 9, the earlier posted one first. The fulfilled
    // order, the draft and the delivery notes are left out.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{first, second, lateSales}));

    const auto notes = repo.byType(VoucherType::deliveryNote);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes.front().id, laterNote) << "newest date first";
    // The four are SO-0001, SO-0002, which is fulfilled, SO-0003 and the draft SO-0100.
    EXPECT_EQ(repo.byType(VoucherType::salesOrder).size(), 4u) << "every status is listed";
}

}  // namespace
