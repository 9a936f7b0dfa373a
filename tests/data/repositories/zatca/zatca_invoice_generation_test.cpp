/*
 * Runs invoice generation against a real database and checks what it leaves behind: the invoice
 * row, the counter of its chain, the tip in the secret store and the audit row. The tests cover
 * where a chain takes its next number and previous hash from, which vouchers may be invoiced, and
 * what remains after a refusal or failure. The last one lets two connections compete for a single
 * chain. Throughout, an invoice carries the hash of the one before it, and a failed attempt uses
 * up no number.
 */
#include "data/rbac/permission_denied_exception.h"
#include "data/refusal/refused_state.h"
#include "data/repositories/zatca/zatca_format_error.h"
#include "zatca_invoice_books.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// The previous hash expected wherever a chain has no earlier invoice hash to continue from.
const QString genesis = ZatcaHashChain::genesisHash();

// One row to place in zatca_invoice_counter before generation; without an environment it is a
// legacy row.
struct CounterRow {
    std::optional<QString> environment;
    std::int64_t lastIcv;
    std::optional<QString> hash;
};

struct GenerationCase {
    const char* name;
    // Without a signer the invoice is unsigned and belongs to the chain "none".
    std::optional<ZatcaApiEnvironment> signer;
    std::vector<CounterRow> rows;
    // Written under the chain that the case generates on, never under another one.
    std::optional<ZatcaChainTip> tip;
    // Adds an older invoice that has a signature but no environment, the sign that a legacy
    // counter has numbered signed invoices.
    bool signedUnrecordedInvoice = false;
    std::int64_t icv;
    QString previousHash;
    // Counter rows afterwards; "NEW" stands for the new invoice's hash.
    std::map<QString, std::pair<std::int64_t, QString>> countersAfter;
};

// Each case starts from given counter rows and perhaps a tip, generates one invoice and compares
// number, previous hash and all counter rows.
TEST(ZatcaInvoiceGenerationTest, NumbersEachChainFromItsCounterItsTipAndLegacyRows) {
    using E = ZatcaApiEnvironment;
    // The tip wins only when it is strictly ahead: tip 7 over counter 5 gives 8 after H7, while
    // tip 7 beside counter 7 gives 8 after K7, the counter's own hash. Adopting a row relabels it,
    // so it vanishes under its old name: legacy 12 becomes simulation 13. An unsigned invoice
    // takes over a legacy row only if no signed invoice without an environment exists; otherwise
    // it starts "none" at 1 and the legacy row keeps its 6.
    const std::vector<GenerationCase> cases{
        {"first production invoice", E::production, {}, {}, false, 1, genesis, {{"production", {1, "NEW"}}}},
        {"tip ahead of the counter", E::production, {{"production", 5, "K5"}}, ZatcaChainTip{7, "H7"}, false, 8, "H7",
         {{"production", {8, "NEW"}}}},
        {"tip equal to the counter", E::production, {{"production", 7, "K7"}}, ZatcaChainTip{7, "H7"}, false, 8, "K7",
         {{"production", {8, "NEW"}}}},
        {"tip behind the counter", E::simulation, {{"simulation", 9, "K9"}}, ZatcaChainTip{3, "H3"}, false, 10, "K9",
         {{"simulation", {10, "NEW"}}}},
        {"counter without a hash", E::production, {{"production", 4, std::nullopt}}, {}, false, 5, genesis,
         {{"production", {5, "NEW"}}}},
        {"unsigned beside an unrecorded row", std::nullopt, {{"unrecorded", 3, "U3"}}, {}, false, 1, genesis,
         {{"unrecorded", {3, "U3"}}, {"none", {1, "NEW"}}}},
        {"unsigned beside a legacy row that served signed invoices", std::nullopt, {{std::nullopt, 6, "L6"}}, {}, true, 1, genesis,
         {{"(none)", {6, "L6"}}, {"none", {1, "NEW"}}}},
        {"unsigned adopts an unsigned legacy row", std::nullopt, {{std::nullopt, 6, "L6"}}, {}, false, 7, "L6",
         {{"none", {7, "NEW"}}}},
        {"signed adopts a legacy row", E::simulation, {{std::nullopt, 12, "L12"}}, {}, false, 13, "L12",
         {{"simulation", {13, "NEW"}}}},
        {"signed adopts an unrecorded row", E::developerPortal, {{"unrecorded", 2, "U2"}}, {}, true, 3, "U2",
         {{"developerPortal", {3, "NEW"}}}},
        {"other chains are left alone", E::production, {{"simulation", 40, "S"}, {"none", 2, "N"}}, {}, false, 1, genesis,
         {{"simulation", {40, "S"}}, {"none", {2, "N"}}, {"production", {1, "NEW"}}}},
    };
    for (const GenerationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // New books for each case, so no counter, tip or audit row carries over to the next.
        ZatcaInvoiceBooks books;
        for (const CounterRow& row : c.rows) books.counter(row.environment, row.lastIcv, row.hash);
        if (c.signedUnrecordedInvoice) {
            // The older invoice needs a voucher of its own, since a standing invoice on S-1 would
            // make the generation below refuse.
            const std::int64_t old = books.sale("OLD-1", 1);
            auto legacy = ZatcaInvoicesCompanion::insert(old, 1, "legacy-uuid", genesis, "OLDHASH", "<Invoice/>",
                                                         ZatcaClearanceStatus::reported);
            // The signature alone marks this invoice as signed; its environment is left unset.
            legacy.digitalSignatureBase64 = std::optional<QString>("c2ln");
            books.db().zatcaInvoices().insert(legacy);
        }
        const QString chain = ZatcaChain::of(c.signer);
        if (c.tip) books.tips.write(chain, *c.tip);

        const std::int64_t voucherId = books.sale("S-1");
        const std::optional<ZatcaSigner> signer =
            c.signer ? std::optional(ZatcaInvoiceBooks::signer(*c.signer)) : std::nullopt;
        const ZatcaInvoice row = books.invoice(books.repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(voucherId), signer));

        EXPECT_EQ(row.icv, c.icv);
        EXPECT_EQ(row.previousInvoiceHash, c.previousHash);
        EXPECT_EQ(row.environment, chain);
        EXPECT_EQ(row.clearanceStatus, ZatcaClearanceStatus::notSubmitted);
        // Recomputing the hash from the stored XML shows that what was saved is the document that
        // was hashed, not a state from before a later edit.
        EXPECT_EQ(row.invoiceHash, ZatcaHashChain::hashInvoiceXml(row.ublXml));
        EXPECT_TRUE(row.ublXml.contains("<cbc:UUID>" + row.invoiceUuid + "</cbc:UUID>"));
        // The QR code is kept twice, inside the XML and in its own column, and the two must agree.
        EXPECT_EQ(ZatcaInvoiceRepository::qrOf(row.ublXml), row.qrCodeBase64);
        EXPECT_EQ(row.digitalSignatureBase64.has_value() && !row.digitalSignatureBase64->isEmpty(), c.signer.has_value());
        EXPECT_EQ(row.publicKeyBase64.has_value(), c.signer.has_value());
        auto expectedCounters = c.countersAfter;
        // The new hash is not known when the table is written, so the placeholder is filled in
        // from the generated row.
        for (auto& [name, value] : expectedCounters) {
            if (value.second == "NEW") value.second = row.invoiceHash;
        }
        // Compares the whole map, so a stray extra row or a changed foreign chain fails as well.
        EXPECT_EQ(books.counters(), expectedCounters);
        // The tip ends at the new invoice in every case, also where it started behind the counter
        // or was absent.
        EXPECT_EQ(books.tips.read(chain), (ZatcaChainTip{c.icv, row.invoiceHash}));
        EXPECT_EQ(books.auditCount("einvoice_generate"), 1);
    }
}

// The first invoice is a standard one and the second simplified, which shows that both kinds share
// one chain and one counter.
TEST(ZatcaInvoiceGenerationTest, ConsecutiveInvoicesChainAndTheAuditRowDescribesEach) {
    ZatcaInvoiceBooks books;
    const std::int64_t first = books.repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(books.sale("S-1")),
                                                                          ZatcaInvoiceBooks::signer());
    const std::int64_t second = books.repository.generateAndPersistInvoice(
        ZatcaInvoiceBooks::inputFor(books.sale("S-2"), true), ZatcaInvoiceBooks::signer());
    EXPECT_EQ(books.invoice(second).icv, 2);
    EXPECT_EQ(books.invoice(second).previousInvoiceHash, books.invoice(first).invoiceHash);
    EXPECT_NE(books.invoice(second).invoiceUuid, books.invoice(first).invoiceUuid);
    EXPECT_TRUE(ZatcaInvoiceRepository::isSimplifiedDocument(books.invoice(second).ublXml));
    EXPECT_FALSE(ZatcaInvoiceRepository::isSimplifiedDocument(books.invoice(first).ublXml));

    const auto audit = books.db().customSelect(
        QStringLiteral("SELECT entity_type, entity_id, operator_id, canonical_snapshot_json FROM audit_compliance_log "
                       "WHERE action = 'einvoice_generate' ORDER BY id DESC LIMIT 1")).front();
    EXPECT_EQ(audit.at(0).text(), "zatca_invoice");
    EXPECT_EQ(audit.at(1).integer(), second);
    EXPECT_EQ(audit.at(2).integer(), books.owner);
    const ZatcaInvoice row = books.invoice(second);
    const Json snapshot = Json::parse(audit.at(3).text().toStdString());
    // The two-argument call fills %1 and %2 with the texts, and the second call puts the voucher
    // id in %3, without quotes because it is a number in the JSON.
    EXPECT_EQ(snapshot, Json::parse(QStringLiteral(R"({"chain":"production","icv":2,"invoiceHash":"%1","status":"notSubmitted","uuid":"%2","voucherId":%3})")
                                        .arg(row.invoiceHash, row.invoiceUuid).arg(row.voucherId).toStdString()));
    // No secret reaches the audit log.
    EXPECT_FALSE(audit.at(3).text().contains("PRIVATE"));
}

// Tries a second invoice for the same voucher under each status of the first: three are refused,
// and only "rejected" opens the way.
TEST(ZatcaInvoiceGenerationTest, AStandingInvoiceRefusesAnotherUntilTheAuthorityRejectsIt) {
    ZatcaInvoiceBooks books;
    const std::int64_t voucherId = books.sale("S-1");
    const std::int64_t first = books.repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(voucherId), std::nullopt);
    for (const auto status : {ZatcaClearanceStatus::notSubmitted, ZatcaClearanceStatus::reported, ZatcaClearanceStatus::cleared}) {
        // No WHERE is needed, as the books hold just this one invoice.
        books.db().customStatement(QStringLiteral("UPDATE zatca_invoices SET clearance_status = ?"), {enumName(status)});
        try {
            books.repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(voucherId), std::nullopt);
            ADD_FAILURE() << "not refused";
        } catch (const RefusedState& refused) {
            EXPECT_EQ(refused.reason(), RefusalReason::eInvoiceAlreadyMade);
            EXPECT_STREQ(refused.what(), ("Voucher " + std::to_string(voucherId) + " already has an e-invoice that stands.").c_str());
        }
    }
    // Still 1 after three refusals: a refused attempt takes no number.
    EXPECT_EQ(books.counters().at("none").first, 1);
    books.db().customStatement(QStringLiteral("UPDATE zatca_invoices SET clearance_status = 'rejected'"));
    const std::int64_t again = books.repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(voucherId), std::nullopt);
    // The rejected invoice keeps its place in the chain: its successor gets 2, not 1 again, and
    // points to the rejected one's hash.
    EXPECT_EQ(books.invoice(again).icv, 2);
    EXPECT_EQ(books.invoice(again).previousInvoiceHash, books.invoice(first).invoiceHash);
}

// Makes generation fail in three ways, by a counter conflict, an unreadable certificate and a
// missing permission, and checks after each that the books are as before.
TEST(ZatcaInvoiceGenerationTest, AFailedGenerationKeepsNothingAndLeavesTheTipAlone) {
    ZatcaInvoiceBooks books;
    books.counter(std::nullopt, 12, QStringLiteral("L12"));
    const std::int64_t voucherId = books.sale("S-1");
    // The counter must still stand under "(none)" at 12, which shows that the adoption of the
    // legacy row was undone together with the invoice.
    const auto unchanged = [&] {
        EXPECT_EQ(books.db().zatcaInvoices().select().size(), 0u);
        EXPECT_EQ(books.counters(), (std::map<QString, std::pair<std::int64_t, QString>>{{"(none)", {12, "L12"}}}));
        EXPECT_FALSE(books.tips.read("simulation").has_value());
        EXPECT_EQ(books.auditCount("einvoice_generate"), 0);
    };

    // Another writer advances the counter between its read and its update.
    books.db().customStatement(QStringLiteral("CREATE TRIGGER bump AFTER INSERT ON zatca_invoices BEGIN "
                                              "UPDATE zatca_invoice_counter SET last_icv = last_icv + 1; END"));
    // The trigger fires on the invoice's own insert, after the counter was read as 12, and moves
    // it to 13. The update that expects 12 then finds no such row, which is the conflict.
    try {
        books.repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(voucherId), ZatcaInvoiceBooks::signer(ZatcaApiEnvironment::simulation));
        ADD_FAILURE() << "no conflict";
    } catch (const ZatcaChainConflictException& conflict) {
        EXPECT_EQ(conflict.lastIcvRead(), 12);
        EXPECT_STREQ(conflict.what(), "ZatcaChainConflictException: the invoice chain advanced past ICV 12 while this invoice "
                                      "was being generated; regenerate it.");
    }
    // The trigger's step to 13 ran inside the same transaction, so the rollback takes it back to
    // 12 too.
    unchanged();
    // Without this, every later generation in the test would meet the same conflict.
    books.db().customStatement(QStringLiteral("DROP TRIGGER bump"));

    // A certificate that cannot be read fails the assembly.
    const ZatcaSigner broken(QStringLiteral("AAAA"), QString::fromLatin1(zatca_fixtures::OpenSslMaterial::instance().file("key.pem")),
                             ZatcaApiEnvironment::simulation);
    // Any standard exception will do; what counts is that nothing is kept.
    EXPECT_THROW(books.repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(voucherId), broken), std::exception);
    unchanged();

    // A viewer is refused before the tip is even read.
    books.signedIn = books.viewer;
    books.secrets.setFailing(true);
    EXPECT_THROW(books.repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(voucherId), std::nullopt),
                 PermissionDeniedException);
    // The store has to work again before unchanged(), which reads the tip from it.
    books.secrets.setFailing(false);
    unchanged();

    // After all of that the chain goes on from the legacy row, which it now adopts.
    books.signedIn = books.accountant;
    const std::int64_t id = books.repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(voucherId),
                                                                       ZatcaInvoiceBooks::signer(ZatcaApiEnvironment::simulation));
    // 12 + 1: the three failures left no gap, and the voucher could still be invoiced.
    EXPECT_EQ(books.invoice(id).icv, 13);
    EXPECT_EQ(books.invoice(id).previousInvoiceHash, "L12");
    EXPECT_EQ(books.tips.read("simulation"), (ZatcaChainTip{13, books.invoice(id).invoiceHash}));
}

// Places one voucher for each reason to be listed or left out and compares the ids in order.
TEST(ZatcaInvoiceGenerationTest, InvoiceableVouchersArePostedSalesAndCreditNotesNotReversedAndWithoutAStandingInvoice) {
    ZatcaInvoiceBooks books;
    const std::int64_t sale = books.sale("S-1", 5);
    const std::int64_t note = books.voucher(VoucherType::creditNote, "CN-1", 9);
    const std::int64_t later = books.sale("S-2", 20);
    books.voucher(VoucherType::purchase, "P-1", 6);
    books.voucher(VoucherType::journal, "J-1", 6);
    books.voucher(VoucherType::sales, "D-1", 6, VoucherStatus::draft);
    const std::int64_t reversedById = books.sale("S-3", 7);
    auto reversal = VouchersCompanion::insert(VoucherType::sales, "R-1", BooksFixture::day(8), VoucherStatus::posted);
    // A reversal can name its original by id, as here for S-3, or by number, as below for S-4;
    // either way both the original and the posted reversal drop out of the list.
    reversal.reversalOfVoucherId = std::optional(reversedById);
    books.db().vouchers().insert(reversal);
    books.sale("S-4", 7);
    auto byNumber = VouchersCompanion::insert(VoucherType::creditNote, "R-2", BooksFixture::day(8), VoucherStatus::posted);
    byNumber.reversalOfVoucherNumber = std::optional<QString>("S-4");
    books.db().vouchers().insert(byNumber);
    // A draft reversal reverses nothing.
    const std::int64_t draftReversed = books.sale("S-5", 3);
    auto draftReversal = VouchersCompanion::insert(VoucherType::sales, "R-3", BooksFixture::day(8), VoucherStatus::draft);
    draftReversal.reversalOfVoucherId = std::optional(draftReversed);
    books.db().vouchers().insert(draftReversal);
    const std::int64_t invoiced = books.sale("S-6", 4);
    const std::int64_t rejected = books.sale("S-7", 2);

    books.repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(invoiced), std::nullopt);
    const std::int64_t rejectedInvoice = books.repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(rejected), std::nullopt);
    // Limited to S-7's invoice, so that the one of S-6 still stands and keeps its voucher out.
    books.db().customStatement(QStringLiteral("UPDATE zatca_invoices SET clearance_status = 'rejected' WHERE id = ?"), {rejectedInvoice});

    std::vector<std::int64_t> ids;
    for (const Voucher& v : books.repository.invoiceableVouchers()) ids.push_back(v.id);
    // Newest day first: S-2 on day 20, CN-1 on 9, S-1 on 5, S-5 on 3 and S-7 on 2. S-5 stays
    // because its reversal is a draft, S-7 because its invoice was rejected.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{later, note, sale, draftReversed, rejected}));
    // The count works on a repository without guard or tips, as the year-end close builds it.
    EXPECT_EQ(ZatcaInvoiceRepository(books.db()).invoiceableVouchers().size(), 5u);
}

// Two connections to one file generate at once: the write lock and the conditional counter update
// keep every counter value unique and every invoice chained to the one before it.
TEST(ZatcaInvoiceGenerationTest, TwoGenerationsRacingOnOneChainNeverShareACounterValue) {
    // The books must outlive both threads, which use their folders and tip store by reference.
    ZatcaInvoiceBooks books;
    constexpr int perWriter = 6;
    std::vector<std::int64_t> vouchers;
    // Twelve vouchers, made before the threads start, so that the writers compete only in
    // generating invoices.
    for (int i = 0; i < 2 * perWriter; ++i) vouchers.push_back(books.sale(QStringLiteral("S-%1").arg(i)));
    const QString name = QFileInfo(books.company().filePath()).completeBaseName();

    // Atomic because both threads raise it.
    std::atomic<int> conflicts = 0;
    const auto writer = [&](int offset) {
        // Each thread opens its own connection to the file, so the two meet at the database's lock
        // and not inside one shared object.
        const auto db = AppDatabase::forFile(books.company().folders(), name);
        ZatcaInvoiceRepository repository(*db, nullptr, &books.tips);
        for (int i = 0; i < perWriter; ++i) {
            // Repeats the same voucher until it succeeds. This works because a conflict keeps
            // nothing: a leftover invoice would make the next try a refusal instead.
            for (;;) {
                try {
                    // Offset 0 takes the even places and offset 1 the odd ones, so no voucher is
                    // tried by both: offset 1 with i = 2 takes place 5.
                    repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(vouchers[offset + 2 * i]), std::nullopt);
                    break;
                } catch (const ZatcaChainConflictException&) {
                    ++conflicts;
                }
            }
        }
        db->close();
    };
    std::thread a(writer, 0);
    std::thread b(writer, 1);
    // Both writers must be done before the rows are read, or the count of twelve could not be
    // relied on.
    a.join();
    b.join();

    const auto rows = books.db().zatcaInvoices().select(QStringLiteral("ORDER BY icv"));
    ASSERT_EQ(rows.size(), 2u * perWriter);
    QString previous = genesis;
    // Walks the chain by number: the values must run from 1 to 12 without a gap, each row pointing
    // to the hash before it, whichever thread wrote it.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].icv, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(rows[i].previousInvoiceHash, previous);
        previous = rows[i].invoiceHash;
    }
    EXPECT_EQ(books.counters().at("none"), std::make_pair(std::int64_t{2 * perWriter}, previous));
    // At most, not equal: the tip is written after the commit, so the writers' tip writes may land
    // in another order than their commits.
    EXPECT_LE(books.tips.read("none")->icv, 2 * perWriter);
}

}  // namespace
