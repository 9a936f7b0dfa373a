// The two lists the e-invoicing screens read on every change of the books, checked against a
// plain reading of their rules over whole tables, on a book varied enough that each rule decides
// some rows: every voucher type and status, reversals by id and by number (posted and draft),
// numbers shared by several vouchers, dates and generation times that tie, invoices in every
// status (a rejected one makes its voucher invoiceable again) and stored answers of every shape.

#include "zatca_invoice_books.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace {

using Json = nlohmann::ordered_json;

// The rule as written: candidates are posted sales and credit notes that are no reversal; any
// posted reversal takes out the voucher it names by id or by number; a voucher with an invoice
// that is not rejected has one that stands. Newest date first, ties newest voucher first.
std::vector<Voucher> invoiceableByHand(AppDatabase& db) {
    // Holds the ids of vouchers with at least one invoice that is not rejected. One such invoice
    // is enough: a voucher with a rejected invoice and a reported one stays in the set, and a
    // voucher whose invoices are all rejected never enters it.
    std::set<std::int64_t> standing;
    for (const ZatcaInvoice& z : db.zatcaInvoices().select()) {
        if (z.clearanceStatus != ZatcaClearanceStatus::rejected) standing.insert(z.voucherId);
    }
    const std::vector<Voucher> all = db.vouchers().select();
    // An empty reversal number counts as no number at all, so a voucher that carries only an empty
    // string is still an ordinary voucher. VariedBook writes such rows on purpose.
    const auto isReversal = [](const Voucher& v) {
        return v.reversalOfVoucherId.has_value() || !v.reversalOfVoucherNumber.value_or(QString()).isEmpty();
    };
    // The reversals are gathered in a pass of their own before any candidate is judged, so the
    // result does not depend on whether a reversal is read before or after the voucher it names.
    std::set<std::int64_t> reversedIds;
    std::set<QString> reversedNumbers;
    for (const Voucher& v : all) {
        // The voucher type is not looked at here: a posted reversal of any type takes its target
        // out, while one in another status takes out nothing.
        if (v.status != VoucherStatus::posted || !isReversal(v)) continue;
        if (v.reversalOfVoucherId) reversedIds.insert(*v.reversalOfVoucherId);
        // A number can belong to several vouchers, and a reversal by number takes out all of them.
        // The empty check keeps a reversal by id that also holds an empty number from adding an
        // empty entry to the set.
        if (v.reversalOfVoucherNumber && !v.reversalOfVoucherNumber->isEmpty()) reversedNumbers.insert(*v.reversalOfVoucherNumber);
    }
    std::vector<Voucher> out;
    for (const Voucher& v : all) {
        if (v.status != VoucherStatus::posted || isReversal(v)) continue;
        if (v.voucherType != VoucherType::sales && v.voucherType != VoucherType::creditNote) continue;
        // The three exclusions are independent, and any one of them is enough. A reversed voucher
        // stays out even when its only invoice was rejected.
        if (standing.contains(v.id) || reversedIds.contains(v.id) || reversedNumbers.contains(v.voucherNumber)) continue;
        out.push_back(v);
    }
    // Ids are unique, so the id as second key leaves no two rows equal. That makes the order fully
    // determined, and the test can compare row by row although std::sort is not stable.
    std::sort(out.begin(), out.end(), [](const Voucher& a, const Voucher& b) {
        return a.voucherDate != b.voucherDate ? a.voucherDate > b.voucherDate : a.id > b.id;
    });
    return out;
}

// The stored answer read as a whole JSON document, member by member.
std::vector<ZatcaValidationMessage> messagesByHand(const std::optional<QString>& text) {
    if (!text) return {};
    // The two last arguments ask for no callback and no exceptions, so broken text gives a
    // discarded value instead of a throw. Empty text, a cut-off document and text after the
    // closing brace all end that way and yield no messages.
    const Json json = Json::parse(text->toStdString(), nullptr, false);
    // The contains check has to come first because the document is const: its operator[] cannot
    // add a missing member, and reading one that is absent is undefined.
    if (json.is_discarded() || !json.is_object() || !json.contains("validationResults")) return {};
    const Json& results = json["validationResults"];
    if (!results.is_object()) return {};
    std::vector<ZatcaValidationMessage> out;
    // Errors come before warnings whatever order the document has them in, and infoMessages is not
    // read. A missing or non-array list is skipped without losing the other one.
    for (const char* kind : {"errorMessages", "warningMessages"}) {
        if (!results.contains(kind) || !results[kind].is_array()) continue;
        for (const Json& entry : results[kind]) {
            // Entries are judged one at a time, so a bad one drops only itself. With E1, a numeric
            // code 2, an entry without a message, a plain string, null and E2 in one list, E1 and
            // E2 remain in that order.
            if (entry.is_object() && entry.contains("code") && entry["code"].is_string() && entry.contains("message") &&
                entry["message"].is_string()) {
                out.push_back({QString::fromStdString(entry["code"].get<std::string>()),
                               QString::fromStdString(entry["message"].get<std::string>())});
            }
        }
    }
    return out;
}

bool attemptWithoutAnswerByHand(const std::optional<QString>& text) {
    if (!text) return false;
    const Json json = Json::parse(text->toStdString(), nullptr, false);
    // Only the JSON boolean true is a marker. The string "true" compares unequal, and a marker
    // inside an array does not count because the document itself must be an object.
    return !json.is_discarded() && json.is_object() && json.contains("kelvaroAttemptWithoutAnswer") &&
           json["kelvaroAttemptWithoutAnswer"] == Json(true);
}

std::vector<ZatcaInvoiceListItem> invoiceListByHand(AppDatabase& db) {
    // Serves as the join from invoice to voucher number. Voucher numbers repeat, so the lookup
    // goes by voucher id.
    std::map<std::int64_t, QString> numbers;
    for (const Voucher& v : db.vouchers().select()) numbers[v.id] = v.voucherNumber;
    std::vector<ZatcaInvoice> rows = db.zatcaInvoices().select();
    // The newest generation time comes first and the higher id breaks ties, which leaves exactly
    // one valid order for the comparison by row.
    std::sort(rows.begin(), rows.end(), [](const ZatcaInvoice& a, const ZatcaInvoice& b) {
        return a.generatedAt != b.generatedAt ? a.generatedAt > b.generatedAt : a.id > b.id;
    });
    std::vector<ZatcaInvoiceListItem> out;
    for (const ZatcaInvoice& z : rows) {
        // An invoice without its voucher is left out, as an inner join would do. The check also
        // keeps the operator[] below from adding an empty number for an unknown id.
        if (!numbers.contains(z.voucherId)) continue;
        ZatcaInvoiceListItem item;
        item.id = z.id;
        item.voucherNumber = numbers[z.voucherId];
        item.icv = z.icv;
        item.qrCodeBase64 = z.qrCodeBase64;
        item.invoiceHash = z.invoiceHash;
        item.status = z.clearanceStatus;
        item.chain = z.environment;
        // A signature stored as an empty string counts as unsigned, the same as none at all.
        item.isSigned = !z.digitalSignatureBase64.value_or(QString()).isEmpty();
        item.attemptWithoutAnswer = attemptWithoutAnswerByHand(z.zatcaSubmissionResponseJson);
        item.messages = messagesByHand(z.zatcaSubmissionResponseJson);
        // Needs the messages filled in above. The phrase is matched in lower case, so the
        // capitalised form in the stored answers is found too, and a warning counts as much as an
        // error. A rejected invoice is never marked, whatever its messages say.
        item.previouslySubmitted = z.clearanceStatus != ZatcaClearanceStatus::rejected &&
                                   std::any_of(item.messages.begin(), item.messages.end(), [](const ZatcaValidationMessage& m) {
                                       return m.text().toLower().contains(QLatin1String("invoice hash previously submitted"));
                                   });
        out.push_back(std::move(item));
    }
    return out;
}

// Stored answers of every shape the list must read, including ones no gateway should send.
const std::vector<std::optional<QString>>& answers() {
    // A repeated member keeps its last value when parsed: the marker given as true and then false
    // reads as no marker, and code E1 repeated as E9 gives E9 with message a. Escapes in member
    // names are decoded before names are compared, so those spellings count as well, while a lone
    // surrogate makes the whole document unreadable. VariedBook draws from this list by its size,
    // so a new entry changes which row gets which answer.
    static const std::vector<std::optional<QString>> list = {
        std::nullopt,
        QString(),
        QStringLiteral(R"({"kelvaroAttemptWithoutAnswer":true,"at":"2025-03-05T09:07:03.123Z","failure":"serverError"})"),
        QStringLiteral(R"({"kelvaroAttemptWithoutAnswer":false})"),
        QStringLiteral(R"({"kelvaroAttemptWithoutAnswer":"true"})"),
        QStringLiteral(R"({"kelvaroAttemptWithoutAnswer":true,"kelvaroAttemptWithoutAnswer":false})"),
        QStringLiteral(R"({"kelvaroAttemptWithoutAnswer":false,"kelvaroAttemptWithoutAnswer":true})"),
        QStringLiteral(R"({"kelvaroAttemptWith\u006FutAnswer":true})"),
        QStringLiteral(R"([{"kelvaroAttemptWithoutAnswer":true}])"),
        QStringLiteral("not json"),
        QStringLiteral(R"({"validationResults":{"errorMessages":[{"code":"E","message":"e"}]}} trailing)"),
        QStringLiteral(R"({"validationResults":{"errorMessages":[{"code":"E","message":"e"}])"),
        QStringLiteral(R"({"validationResults":{"infoMessages":[],"warningMessages":[{"type":"WARNING","code":"BR-KSA-08",)"
                       R"("message":"Check the buyer's address"}],"errorMessages":[],"status":"WARNING"},"reportingStatus":"REPORTED"})"),
        QStringLiteral(R"({"reportingStatus":"NOT_REPORTED","validationResults":{"warningMessages":[{"code":"W1","message":"w1"}],)"
                       R"("errorMessages":[{"code":"E1","message":"Invoice Hash Previously Submitted"},{"code":2,"message":"x"},)"
                       R"({"code":"C"},"text",null,{"code":"E2","message":"\u0623\u062e\u0637\u0627\u0621 \"quoted\"",)"
                       R"("extra":{"code":"nested","message":"n"}}]}})"),
        QStringLiteral(R"({"validationResults":[{"errorMessages":[{"code":"E","message":"e"}]}]})"),
        QStringLiteral(R"({"validationResults":{"errorMessages":{"code":"E","message":"e"}}})"),
        QStringLiteral(R"({"validationResults":{"errorMessages":[{"code":"E1","message":"first"}]},)"
                       R"("validationResults":{"warningMessages":[{"code":"W2","message":"second"}]}})"),
        QStringLiteral(R"({"validationResults":{"errorMessages":[{"code":"E1","message":"a"}],"errorMessages":[{"code":"E2","message":"b"}]}})"),
        QStringLiteral(R"({"validationResults":{"errorMessages":[{"code":"E1","message":"a","code":"E9"}]}})"),
        QStringLiteral(R"({"validationResults":{"errorMessages":[{"code":"E1","message":"a"}]},"validationResults":3})"),
        QStringLiteral(R"({"validationResult\u0073":{"warningMessage\u0073":[{"c\u006fde":"W\n","message":"invoice hash previously submitted!"}]}})"),
        QStringLiteral(R"({"other":{"validationResults":{"errorMessages":[{"code":"N","message":"nested"}]}},)"
                       R"("validationResults":{"errorMessages":[{"code":"T","message":"top","more":[[{"code":"X","message":"x"}]]}]}})"),
        QStringLiteral(R"({"validationResults":{"errorMessages":[{"code":"E","message":"bad \ud800 escape"}]}})"),
        QStringLiteral("{\"validationResults\":{\"errorMessages\":[{\"code\":\"E\",\"message\":\"ت\"}]}}"),
        QStringLiteral(R"({"validationResults":{"errorMessages":[{"code":"E","message":"e"}]},"kelvaroAttemptWithoutAnswer":true})"),
        QStringLiteral(R"(  {"validationResults" : { "errorMessages" : [ { "code" : "E" , "message" : "spaced" } ] } }  )"),
    };
    return list;
}

// A book of a few hundred vouchers and e-invoices drawn from a fixed seed.
class VariedBook : public ZatcaInvoiceBooks {
public:
    VariedBook() {
        // With the seed fixed, a failing row can be found again in the next run. Adding, dropping
        // or moving a draw shifts the ones after it, and the tests still need more than 20
        // invoiceable vouchers and all three kinds of list rows from the result.
        std::mt19937 random(25);
        // Gives a number from 0 to n - 1 and takes exactly one value from the engine. A zero n
        // would divide by zero, so a draw from a list needs a list that is not empty.
        const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const auto types = enumValues<VoucherType>();
        const auto statuses = enumValues<VoucherStatus>();
        const auto outcomes = enumValues<ZatcaClearanceStatus>();
        std::vector<std::int64_t> ids;
        std::vector<QString> numbers;
        db().transaction([&] {
            for (int i = 0; i < 400; ++i) {
                // Mostly sales and credit notes, every other type now and then; numbers sometimes repeat.
                const VoucherType type = pick(3) ? (pick(4) ? VoucherType::sales : VoucherType::creditNote) : types[pick(types.size())];
                // Four in five are posted outright and the rest draw from all statuses, posted
                // among them, so a minority is left to show that other statuses are passed over.
                const VoucherStatus status = pick(5) ? VoucherStatus::posted : statuses[pick(statuses.size())];
                // About one voucher in fifteen takes over an earlier number, roughly 27 of the
                // 400. The list is empty for the first voucher, so that one gets a number of its
                // own.
                const QString number = pick(15) == 0 && !numbers.empty() ? numbers[pick(numbers.size())] : QStringLiteral("V-%1").arg(i);
                // Thirty days with three hours allow at most 90 different times for 400 vouchers,
                // so ties are certain and the id has to settle them.
                auto voucher = VouchersCompanion::insert(type, number, day(pick(30), 8 + pick(3)), status);
                if (pick(4) == 0) voucher.narration = std::optional(QStringLiteral("note %1").arg(i));
                if (status == VoucherStatus::posted) voucher.postedAt = std::optional(day(31));
                // A voucher can only name one inserted before it, because its own id and number
                // join the lists after the insert. The default case draws id and number
                // separately, so a single reversal may take out two different vouchers.
                if (!ids.empty() && pick(8) == 0) {
                    switch (pick(4)) {
                    case 0: voucher.reversalOfVoucherId = std::optional(ids[pick(ids.size())]); break;
                    case 1: voucher.reversalOfVoucherNumber = std::optional(numbers[pick(numbers.size())]); break;
                    case 2: voucher.reversalOfVoucherNumber = std::optional(QString()); break;
                    default:
                        voucher.reversalOfVoucherId = std::optional(ids[pick(ids.size())]);
                        voucher.reversalOfVoucherNumber = std::optional(numbers[pick(numbers.size())]);
                    }
                }
                ids.push_back(db().vouchers().insert(voucher));
                numbers.push_back(number);
            }
            // A reversal by a number no voucher carries takes nothing out.
            auto stray = VouchersCompanion::insert(VoucherType::creditNote, QStringLiteral("R-X"), day(5), VoucherStatus::posted);
            // The stray is a posted credit note, but naming a number makes it a reversal, so it
            // must not show up as a candidate itself.
            stray.reversalOfVoucherNumber = std::optional<QString>(QStringLiteral("NO-SUCH"));
            db().vouchers().insert(stray);

            std::int64_t icv = 0;
            for (int i = 0; i < 260; ++i) {
                // Vouchers are drawn with repetition, 260 times from 400, so many get no invoice
                // and some can get several with different statuses.
                const std::int64_t voucherId = ids[pick(ids.size())];
                const ZatcaClearanceStatus status = pick(2) ? ZatcaClearanceStatus::rejected : outcomes[pick(outcomes.size())];
                ++icv;
                auto row = ZatcaInvoicesCompanion::insert(voucherId, icv, QStringLiteral("uuid-%1").arg(icv), QStringLiteral("prev"),
                                                          QStringLiteral("hash-%1").arg(icv), QStringLiteral("<Invoice/>"), status);
                row.environment = QString(pick(3) ? "production" : "unrecorded");
                if (pick(6)) row.qrCodeBase64 = std::optional(QStringLiteral("QR-%1").arg(icv));
                // Half the rows get a signature field and one in five of those is empty, so about
                // 104 of the 260 count as signed.
                if (pick(2)) row.digitalSignatureBase64 = std::optional(pick(5) ? QStringLiteral("sig") : QString());
                row.zatcaSubmissionResponseJson = answers()[pick(answers().size())];
                // Only twelve generation times for 260 rows, so the id decides much of the list's
                // order.
                row.generatedAt = day(40 + pick(12), 9);
                db().zatcaInvoices().insert(row);
            }
            // Answers stored as bytes rather than text, one of them not UTF-8, and one a number:
            // each is read as the text it decodes to.
            const std::vector<SqlValue> oddAnswers = {
                SqlValue(QByteArray(R"({"validationResults":{"errorMessages":[{"code":"E","message":"bytes"}]}})")),
                SqlValue(QByteArray("{\"validationResults\":{\"errorMessages\":[{\"code\":\"E\",\"message\":\"\xff\xfe bad\"}]}}")),
                SqlValue(std::int64_t{5})};
            for (const SqlValue& answer : oddAnswers) {
                ++icv;
                // Raw SQL lets the answer be bound as bytes or as a number, where the field filled
                // above takes text. The rows go to the first voucher, continue the icv count and
                // share a time with the range drawn above.
                db().customStatement(QStringLiteral("INSERT INTO zatca_invoices (voucher_id, icv, environment, invoice_uuid, "
                                                    "previous_invoice_hash, invoice_hash, ubl_xml, clearance_status, "
                                                    "zatca_submission_response_json, generated_at) "
                                                    "VALUES (?, ?, 'production', ?, 'prev', 'h', '<Invoice/>', 'reported', ?, ?)"),
                                     {ids.front(), icv, QStringLiteral("uuid-%1").arg(icv), answer,
                                      dateTimeToUnixSeconds(day(45, 9))});
            }
        });
    }
};

// Compares the repository with the plain reading in three states of one book: as drawn, after a
// voucher's invoices are rejected, and after a new sale has been invoiced.
TEST(ZatcaInvoiceListsTest, InvoiceableVouchersFollowTheRuleOnAVariedBook) {
    VariedBook book;
    const std::vector<Voucher> expected = invoiceableByHand(book.db());
    // The book is varied enough that every exclusion removes some candidates and some remain.
    ASSERT_GT(expected.size(), 20u);
    const std::vector<Voucher> actual = book.repository.invoiceableVouchers();
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "row " << i;

    // An invoice rejected later frees its voucher again; a new standing one takes it out.
    const Voucher freed = [&] {
        // Finds a posted sale, itself no reversal, that an invoice keeps out of the list. The
        // query does not ask whether another voucher reverses it, which is why the count below is
        // conditional.
        const auto rows = book.db().customSelect(QStringLiteral(
            "SELECT v.id FROM vouchers v JOIN zatca_invoices z ON z.voucher_id = v.id WHERE z.clearance_status <> 'rejected' "
            "AND v.status = 'posted' AND v.voucher_type = 'sales' AND v.reversal_of_voucher_id IS NULL "
            "AND v.reversal_of_voucher_number IS NULL LIMIT 1"));
        return book.db().vouchers().selectSingle(QStringLiteral("WHERE id = ?"), {rows.at(0).at(0).integer()});
    }();
    // Rejects all invoices of the voucher, since a single one left standing would still keep it
    // out.
    book.db().customStatement(QStringLiteral("UPDATE zatca_invoices SET clearance_status = 'rejected' WHERE voucher_id = ?"), {freed.id});
    const std::vector<Voucher> after = book.repository.invoiceableVouchers();
    EXPECT_EQ(after, invoiceableByHand(book.db()));
    // The voucher was absent before because of its standing invoice. If it is still absent
    // afterwards, a reversal holds it out and the list must not have grown.
    const bool reversed = std::none_of(expected.begin(), expected.end(), [&](const Voucher& v) { return v.id == freed.id; }) &&
                          std::none_of(after.begin(), after.end(), [&](const Voucher& v) { return v.id == freed.id; });
    if (!reversed) {
        EXPECT_EQ(after.size(), expected.size() + 1);
    }
    // The new sale is invoiced at once and without a signer. An unsigned invoice stands too, so
    // both readings have to leave the voucher out.
    book.repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(book.sale("S-NEW", 3)), std::nullopt);
    EXPECT_EQ(book.repository.invoiceableVouchers(), invoiceableByHand(book.db()));
}

TEST(ZatcaInvoiceListsTest, TheInvoiceListFollowsTheRuleOnAVariedBook) {
    VariedBook book;
    const std::vector<ZatcaInvoiceListItem> expected = invoiceListByHand(book.db());
    const std::vector<ZatcaInvoiceListItem> actual = book.repository.invoiceList();
    ASSERT_EQ(actual.size(), expected.size());
    // Collects which kinds of row the book really contained, so that the comparison cannot pass on
    // a book without markers, held invoices or messages.
    std::set<QString> shapes;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ZatcaInvoiceListItem& a = actual[i];
        const ZatcaInvoiceListItem& e = expected[i];
        SCOPED_TRACE(testing::Message() << "row " << i << " id " << e.id);
        EXPECT_EQ(a.id, e.id);
        EXPECT_EQ(a.voucherNumber, e.voucherNumber);
        EXPECT_EQ(a.icv, e.icv);
        EXPECT_EQ(a.qrCodeBase64, e.qrCodeBase64);
        EXPECT_EQ(a.invoiceHash, e.invoiceHash);
        EXPECT_EQ(a.status, e.status);
        EXPECT_EQ(a.chain, e.chain);
        EXPECT_EQ(a.isSigned, e.isSigned);
        EXPECT_EQ(a.attemptWithoutAnswer, e.attemptWithoutAnswer);
        EXPECT_EQ(a.previouslySubmitted, e.previouslySubmitted);
        EXPECT_EQ(a.messages, e.messages);
        if (e.attemptWithoutAnswer) shapes.insert(QStringLiteral("marker"));
        if (e.previouslySubmitted) shapes.insert(QStringLiteral("held"));
        if (!e.messages.empty()) shapes.insert(QStringLiteral("messages"));
    }
    // The seed gives rows of each kind, so each reading above was exercised.
    EXPECT_EQ(shapes.size(), 3u);

    // The public readers of one stored answer agree with the list, answer by answer.
    for (const auto& text : answers()) {
        // Goes through the answers directly because the random draw of the book does not promise
        // that each of them was used.
        SCOPED_TRACE(text.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(ZatcaInvoiceRepository::messagesFromResponse(text), messagesByHand(text));
        EXPECT_EQ(ZatcaInvoiceRepository::hadAttemptWithoutAnswer(text), attemptWithoutAnswerByHand(text));
    }
}

}  // namespace
