#include "data/refusal/refused_state.h"
#include "data/repositories/zatca/zatca_ubl_names.h"
#include "data/repositories/zatca/zatca_xml.h"
#include "support/zatca_stand_in_gateway.h"
#include "zatca_invoice_books.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// Lets queued results arrive until `done` holds or five seconds pass.
bool waitUntil(const std::function<bool()>& done) {
    // The condition is asked before any event is processed and once more at the end, so a result
    // that arrives in the last round still counts. It runs many times and should therefore only
    // look, not change anything. The short sleep keeps the loop from spinning.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return done();
}

QByteArray json(const Json& value) { return QByteArray::fromStdString(value.dump()); }

// The status stays PASS even when errors are passed in. Callers wrap their entries in Json::array
// because a bare brace list of pairs that start with a string would become an object instead.
Json results(Json errors = Json::array(), Json warnings = Json::array()) {
    return {{"infoMessages", Json::array()}, {"warningMessages", warnings}, {"errorMessages", errors}, {"status", "PASS"}};
}

// The type is ERROR also for entries put among the warnings; the readers tell the kinds apart by
// the list an entry sits in.
Json message(const char* code, const char* text) { return {{"type", "ERROR"}, {"code", code}, {"message", text}}; }

// A company with one signed invoice on the production chain and a client of the stand-in gateway.
class SubmissionBooks : public ZatcaInvoiceBooks {
public:
    // Makes a new sale on every call, numbered S-1, S-2 and so on, so that one book can hold
    // several invoices. The simplified flag later decides whether the invoice is reported or
    // cleared.
    std::int64_t generate(bool simplified) {
        const std::int64_t voucherId = sale(QStringLiteral("S-%1").arg(++sales_));
        return repository.generateAndPersistInvoice(inputFor(voucherId, simplified), signer());
    }
    // The environment defaults to production, the chain that the default signer writes on the
    // invoice. The client trusts the certificate of this object's gateway and speaks to its
    // address, so it is of use only while the books exist.
    ZatcaApiClient client(ZatcaApiEnvironment environment = ZatcaApiEnvironment::production, int timeoutMs = 30000) {
        return ZatcaApiClient(environment, {gateway.baseAddress(), std::chrono::milliseconds(timeoutMs), {gateway.caCertificatePem()}});
    }

    ZatcaStandInGateway gateway;

private:
    int sales_ = 0;
};

// The cleared copy the authority would send: the same invoice with a stamped QR code, which the
// hash leaves out.
QString withQr(const QString& xml, const QString& oldQr, const QString& newQr) {
    // The old QR code has to occur in the document, otherwise the copy equals the original and the
    // case using it shows nothing about the stamped code.
    QString copy = xml;
    copy.replace(oldQr, newQr);
    return copy;
}

// One row of the outcome table: what the gateway says and what the invoice and the list must show
// afterwards.
struct OutcomeCase {
    const char* name;
    // Picks the endpoint as well: simplified invoices go to reporting, the others to clearance.
    bool simplified;
    // Builds the answer from the stored invoice.
    std::function<StandInAnswer(const ZatcaInvoice&)> answer;
    // The status expected in the row, which can differ from the words of the answer: one case says
    // NOT_REPORTED and still ends as reported.
    ZatcaClearanceStatus status;
    bool clearedAtSet;
    // Which document and QR the row keeps afterwards: the generated ones, or the cleared copy's.
    bool keepsClearedCopy;
    bool previouslySubmitted;
    // The texts as the list shows them, code and message joined, such as W1: Check buyer.
    QStringList listMessages;
};

TEST(ZatcaInvoiceSubmissionTest, EachAnsweredOutcomeIsRecordedAsTheTableSays) {
    const auto cleared = [](const QString& xml) {
        // The answer carries the cleared document as base64 of its UTF-8 bytes, so a case can pass
        // in any text, even one that is no XML.
        return Json{{"validationResults", results()}, {"clearanceStatus", "CLEARED"},
                    {"clearedInvoice", xml.toUtf8().toBase64().toStdString()}};
    };
    const std::vector<OutcomeCase> cases{
        {"reported with warnings", true,
         [](const ZatcaInvoice&) {
             return StandInAnswer{.status = 202, .body = json({{"validationResults", results(Json::array(), Json::array({message("W1", "Check buyer")}))},
                                             {"reportingStatus", "REPORTED"}})};
         },
         ZatcaClearanceStatus::reported, true, false, false, {"W1: Check buyer"}},
        {"already held, said in a message", true,
         [](const ZatcaInvoice&) {
             // A refusal in form only: the gateway already holds this hash, so the invoice counts
             // as reported and the list flags it as previously submitted.
             return StandInAnswer{.status = 409, .body = json({{"validationResults", results(Json::array({message("E9", "INVOICE HASH PREVIOUSLY SUBMITTED")}))},
                                             {"reportingStatus", "NOT_REPORTED"}})};
         },
         ZatcaClearanceStatus::reported, true, false, true, {"E9: INVOICE HASH PREVIOUSLY SUBMITTED"}},
        {"already held, said by the status", true,
         [](const ZatcaInvoice&) {
             // Here only the status tells of the earlier report. The list takes its flag from the
             // messages, and with none of them it stays false although the outcome is the same.
             return StandInAnswer{.status = 208, .body = json({{"validationResults", results()}, {"reportingStatus", "REPORTED_SUCCESSFULLY_EARLIER"}})};
         },
         ZatcaClearanceStatus::reported, true, false, false, {}},
        {"cleared copy with the same hash", false,
         [cleared](const ZatcaInvoice& row) {
             // Only the QR code differs and the hash leaves that out, so the copy is recognised as
             // the same invoice and replaces both the document and the QR code.
             return StandInAnswer{.status = 200, .body = json(cleared(withQr(row.ublXml, *row.qrCodeBase64, "U1RBTVBFRA==")))};
         },
         ZatcaClearanceStatus::cleared, true, true, false, {}},
        {"cleared copy of another invoice", false,
         [cleared](const ZatcaInvoice& row) {
             // Changing the item name changes the hash. The clearance still counts, but the row
             // keeps the document it generated rather than take one that belongs to another
             // invoice.
             QString other = row.ublXml;
             other.replace("Widget", "Gadget");
             return StandInAnswer{.status = 200, .body = json(cleared(other))};
         },
         ZatcaClearanceStatus::cleared, true, false, false, {}},
        {"cleared copy that is not XML", false,
         [cleared](const ZatcaInvoice&) { return StandInAnswer{.status = 200, .body = json(cleared("<Invoice"))}; },
         ZatcaClearanceStatus::cleared, true, false, false, {}},
        {"cleared without a copy", false,
         [](const ZatcaInvoice&) { return StandInAnswer{.status = 200, .body = json({{"validationResults", results()}, {"clearanceStatus", "CLEARED"}})}; },
         ZatcaClearanceStatus::cleared, true, false, false, {}},
        {"rejected", false,
         [](const ZatcaInvoice&) {
             // The plain string among the errors is no message, so the list shows only the first
             // entry while the stored answer keeps both.
             return StandInAnswer{.status = 400, .body = json({{"validationResults", results(Json::array({message("BR-01", "Bad"), "junk"}))},
                                             {"clearanceStatus", "NOT_CLEARED"}})};
         },
         ZatcaClearanceStatus::rejected, false, false, false, {"BR-01: Bad"}},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new book for every case, so the counts of requests, audit entries and list rows below
        // can be exact.
        SubmissionBooks books;
        const std::int64_t id = books.generate(c.simplified);
        // Read before submitting: the answer is built from the generated document, and the later
        // comparison needs it once the row may have been overwritten.
        const ZatcaInvoice before = books.invoice(id);
        const StandInAnswer answer = c.answer(before);
        books.gateway.answerWith([&answer](const StandInRequest&) { return answer; });
        // Moves the clock an hour past generation, so a clearing time taken from the wrong moment
        // would show.
        books.now = books.now.addSecs(3600);
        auto client = books.client();
        const ZatcaSubmissionResult result = books.repository.submitToZatca(id, client, ZatcaInvoiceBooks::csid());

        // Has to stop the test on failure, since the next line reads the first request.
        ASSERT_EQ(books.gateway.requests().size(), 1u);
        EXPECT_TRUE(books.gateway.requests().front().path.endsWith(c.simplified ? "/reporting/single" : "/clearance/single"));
        EXPECT_EQ(result.responseBody, QString::fromUtf8(answer.body));
        const ZatcaInvoice after = books.invoice(id);
        EXPECT_EQ(after.clearanceStatus, c.status);
        // The answer is kept word for word, also when its cleared copy was not taken over. The
        // list reads its messages from this text.
        EXPECT_EQ(after.zatcaSubmissionResponseJson, QString::fromUtf8(answer.body));
        EXPECT_EQ(after.clearedAt.has_value(), c.clearedAtSet);
        if (c.clearedAtSet) {
            EXPECT_EQ(after.clearedAt, books.now);
        }
        if (c.keepsClearedCopy) {
            // Document and QR code must change together, or the row would show a code that its own
            // document does not contain.
            EXPECT_EQ(after.ublXml, withQr(before.ublXml, *before.qrCodeBase64, "U1RBTVBFRA=="));
            EXPECT_EQ(after.qrCodeBase64, "U1RBTVBFRA==");
        } else {
            EXPECT_EQ(after.ublXml, before.ublXml);
            EXPECT_EQ(after.qrCodeBase64, before.qrCodeBase64);
        }
        EXPECT_EQ(books.auditCount("einvoice_submit"), 1);

        const auto list = books.repository.invoiceList();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].status, c.status);
        EXPECT_EQ(list[0].previouslySubmitted, c.previouslySubmitted);
        EXPECT_FALSE(list[0].attemptWithoutAnswer);
        QStringList texts;
        for (const auto& m : list[0].messages) texts << m.text();
        EXPECT_EQ(texts, c.listMessages);

        // Final: a second submission is refused and sends nothing.
        try {
            // This holds for the rejected case too: a rejected invoice is not sent a second time.
            books.repository.submitToZatca(id, client, ZatcaInvoiceBooks::csid());
            ADD_FAILURE() << "not refused";
        } catch (const RefusedState& refused) {
            EXPECT_EQ(refused.reason(), RefusalReason::eInvoiceAlreadySubmitted);
        }
        // Still the one request from the first submission, so the refusal came before anything was
        // sent.
        EXPECT_EQ(books.gateway.requests().size(), 1u);
    }
}

// Separates two kinds of failure. After a server error or a timeout nobody knows whether the
// invoice arrived, so a marker is kept; a refused login or a malformed request says that it was
// not processed, and the row stays as it was.
TEST(ZatcaInvoiceSubmissionTest, NoAnswerLeavesAMarkerAndOtherFailuresLeaveNothing) {
    SubmissionBooks books;
    const std::int64_t id = books.generate(true);
    const ZatcaInvoice before = books.invoice(id);
    const auto failureOf = [&](const StandInAnswer& answer, int timeoutMs = 30000) {
        // The answer is captured by value because the gateway keeps the handler after this call,
        // when the reference passed in may no longer be valid.
        books.gateway.answerWith([answer](const StandInRequest&) { return answer; });
        auto client = books.client(ZatcaApiEnvironment::production, timeoutMs);
        try {
            books.repository.submitToZatca(id, client, ZatcaInvoiceBooks::csid());
        } catch (const ZatcaApiException& e) {
            return e.failure();
        }
        // Reached only when the submission did not throw. The failure is recorded here, and the
        // value returned afterwards merely completes the function.
        ADD_FAILURE() << "no failure";
        return ZatcaApiFailure::invalidRequest;
    };

    EXPECT_EQ(failureOf({401, {}}), ZatcaApiFailure::unauthorized);
    // The same status as the rejected case of the table, but without validation results. It is
    // therefore a failed request and no judgement on the invoice.
    EXPECT_EQ(failureOf({400, R"({"code":"x","message":"y"})"}), ZatcaApiFailure::invalidRequest);
    EXPECT_EQ(books.invoice(id).zatcaSubmissionResponseJson, std::nullopt);

    // The clock stands three hours ahead of UTC, and the marker must hold UTC: 12:07:03.123
    // becomes 09:07:03.123Z.
    books.now = QDateTime(QDate(2025, 3, 5), QTime(12, 7, 3, 123), QTimeZone(3 * 3600));
    EXPECT_EQ(failureOf({500, "oops", "text/plain"}), ZatcaApiFailure::serverError);
    ZatcaInvoice row = books.invoice(id);
    // The status stays open, which is what allows the later attempts on the same invoice.
    EXPECT_EQ(row.clearanceStatus, ZatcaClearanceStatus::notSubmitted);
    // Compared as text, so the order of the members and the milliseconds are part of what is
    // checked.
    EXPECT_EQ(row.zatcaSubmissionResponseJson,
              R"({"kelvaroAttemptWithoutAnswer":true,"at":"2025-03-05T09:07:03.123Z","failure":"serverError"})");
    EXPECT_EQ(row.ublXml, before.ublXml);
    EXPECT_FALSE(row.clearedAt.has_value());
    auto list = books.repository.invoiceList();
    EXPECT_TRUE(list[0].attemptWithoutAnswer);
    EXPECT_TRUE(list[0].messages.empty());

    // The limit is 1000 ms here instead of the usual 30000, and the answer must come later than
    // that for the attempt to end as unreachable.
    EXPECT_EQ(failureOf({200, "{}", "application/json", {}, 2500}, 1000), ZatcaApiFailure::unreachable);
    // The newer marker has replaced the one from the server error. Neither attempt is audited,
    // because the entry belongs to an answered submission.
    EXPECT_TRUE(books.invoice(id).zatcaSubmissionResponseJson->contains(R"("failure":"unreachable")"));
    EXPECT_EQ(books.auditCount("einvoice_submit"), 0);

    // A later answered attempt replaces the marker.
    books.gateway.answerWith([](const StandInRequest&) {
        return StandInAnswer{.status = 200, .body = R"({"validationResults":{"status":"PASS"},"reportingStatus":"REPORTED"})"};
    });
    auto client = books.client();
    // The marker does not block another try, and the real answer then takes its place in the same
    // column.
    books.repository.submitToZatca(id, client, ZatcaInvoiceBooks::csid());
    EXPECT_EQ(books.invoice(id).clearanceStatus, ZatcaClearanceStatus::reported);
    list = books.repository.invoiceList();
    EXPECT_FALSE(list[0].attemptWithoutAnswer);
}

TEST(ZatcaInvoiceSubmissionTest, RefusalsSendNothing) {
    SubmissionBooks books;
    // Gives the reason of a refusal, or nothing if the submission went through. Other exceptions
    // pass on to the caller, so a different failure cannot be taken for a refusal.
    const auto reasonOf = [&](std::int64_t id, ZatcaApiClient& client, const ZatcaCsid& csid) -> std::optional<RefusalReason> {
        try {
            books.repository.submitToZatca(id, client, csid);
        } catch (const RefusedState& refused) {
            return refused.reason();
        }
        return std::nullopt;
    };
    auto production = books.client();
    const std::int64_t unsignedId =
        books.repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(books.sale("U-1")), std::nullopt);
    EXPECT_EQ(reasonOf(unsignedId, production, ZatcaInvoiceBooks::csid()), RefusalReason::eInvoiceUnsigned);

    // Signed, but for the simulation chain, so a production client must not send it.
    const std::int64_t simulationId = books.repository.generateAndPersistInvoice(
        ZatcaInvoiceBooks::inputFor(books.sale("SIM-1")), ZatcaInvoiceBooks::signer(ZatcaApiEnvironment::simulation));
    EXPECT_EQ(reasonOf(simulationId, production, ZatcaInvoiceBooks::csid()), RefusalReason::eInvoiceOtherOnboarding);

    // A certificate of another key, even on the invoice's own chain and for a legacy invoice.
    auto& material = zatca_fixtures::OpenSslMaterial::instance();
    material.openssl({"ecparam", "-name", "secp256k1", "-genkey", "-noout", "-out", "other-key.pem"});
    material.openssl({"req", "-new", "-x509", "-key", "other-key.pem", "-days", "2", "-subj", "/CN=Other", "-outform", "DER",
                      "-out", "other-cert.der"});
    // The certificate is base64 twice over: the helper gives the first round and toBase64 adds the
    // second.
    const ZatcaCsid otherKey{"2", QString::fromLatin1(material.certificateBase64("other-cert.der").toLatin1().toBase64()), "s"};
    const std::int64_t id = books.generate(true);
    EXPECT_EQ(reasonOf(id, production, otherKey), RefusalReason::eInvoiceOtherOnboarding);
    // The row now names no chain that could be compared, so the difference in keys must be enough
    // for the refusal.
    books.db().customStatement(QStringLiteral("UPDATE zatca_invoices SET environment = 'unrecorded' WHERE id = ?"), {id});
    EXPECT_EQ(reasonOf(id, production, otherKey), RefusalReason::eInvoiceOtherOnboarding);

    // A document without its invoice type code cannot say how it is sent.
    books.db().customStatement(QStringLiteral("UPDATE zatca_invoices SET ubl_xml = replace(ubl_xml, 'InvoiceTypeCode', 'Other') WHERE id = ?"),
                               {id});
    EXPECT_THROW(books.repository.submitToZatca(id, production, ZatcaInvoiceBooks::csid()), ZatcaXmlError);

    // A viewer is refused before anything is read.
    books.signedIn = books.viewer;
    EXPECT_THROW(books.repository.submitToZatca(id, production, ZatcaInvoiceBooks::csid()), std::exception);
    // Checked once at the end for all the attempts above: none of them reached the gateway.
    EXPECT_TRUE(books.gateway.requests().empty());
    // A refusal differs from an attempt without an answer: it must not leave a marker either.
    for (const auto& row : books.db().zatcaInvoices().select()) {
        EXPECT_EQ(row.clearanceStatus, ZatcaClearanceStatus::notSubmitted);
        EXPECT_FALSE(row.zatcaSubmissionResponseJson.has_value());
    }
}

// Generation and submission end to end against the checking stand-in: the gateway recomputes the
// hash with xmllint and verifies the signature with openssl before it reports or clears.
TEST(ZatcaInvoiceSubmissionTest, SignedInvoicesPassTheCheckingGatewayEndToEnd) {
    SubmissionBooks books;
    // The gateway now works out its answer from the request it receives, so acceptance depends on
    // the generated document and not on a prepared reply.
    books.gateway.answerWith(&ZatcaStandInGateway::checkingAnswer);
    const std::int64_t simplified = books.generate(true);
    const std::int64_t standard = books.generate(false);
    auto client = books.client();
    EXPECT_TRUE(books.repository.submitToZatca(simplified, client, ZatcaInvoiceBooks::csid()).accepted());
    EXPECT_TRUE(books.repository.submitToZatca(standard, client, ZatcaInvoiceBooks::csid()).accepted());
    EXPECT_EQ(books.invoice(simplified).clearanceStatus, ZatcaClearanceStatus::reported);
    EXPECT_EQ(books.invoice(standard).clearanceStatus, ZatcaClearanceStatus::cleared);

    // A document changed after signing is turned away by the same checks.
    const std::int64_t tampered = books.generate(true);
    // Alters the stored document only; the hash and signature made at generation stay and no
    // longer fit it.
    books.db().customStatement(QStringLiteral("UPDATE zatca_invoices SET ubl_xml = replace(ubl_xml, 'Widget', 'Gadget') WHERE id = ?"),
                               {tampered});
    const ZatcaSubmissionResult refused = books.repository.submitToZatca(tampered, client, ZatcaInvoiceBooks::csid());
    // The gateway has judged the invoice, so the result comes back as not accepted and no
    // exception is thrown.
    EXPECT_FALSE(refused.accepted());
    EXPECT_EQ(books.invoice(tampered).clearanceStatus, ZatcaClearanceStatus::rejected);
    // The altered invoice was generated last and therefore stands first in the list.
    EXPECT_EQ(books.repository.invoiceList().front().messages.front().code, "invoiceHash_QRCODE_INVALID");
}

// Follows one company through its onboarding: the credentials are empty at first and are then
// filled, and both generation and submission take from them what they need.
TEST(ZatcaInvoiceSubmissionTest, CredentialsOfTheOnboardingSignAndAuthoriseOnceTheyExist) {
    SubmissionBooks books;
    books.gateway.answerWith(&ZatcaStandInGateway::checkingAnswer);
    InMemoryZatcaCredentials credentials;
    auto client = books.client();
    // Without credentials the invoice is still generated and stored, with the chain none. It can
    // be kept but not sent.
    const std::int64_t before = books.repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(books.sale("A-1"), true), credentials);
    EXPECT_EQ(books.invoice(before).environment, "none");
    try {
        books.repository.submitToZatca(before, client, credentials);
        ADD_FAILURE() << "not refused";
    } catch (const RefusedState& refused) {
        EXPECT_EQ(refused.reason(), RefusalReason::eInvoiceNeedsOnboarding);
    }

    // Signer and CSID are set together, as submission compares the key of the one with the
    // certificate of the other.
    credentials.onboard(ZatcaInvoiceBooks::signer(), ZatcaInvoiceBooks::csid());
    const std::int64_t after = books.repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(books.sale("A-2"), true), credentials);
    EXPECT_EQ(books.invoice(after).environment, "production");
    EXPECT_TRUE(books.repository.submitToZatca(after, client, credentials).accepted());
    // One request in total, which also shows that the attempt before onboarding sent nothing.
    EXPECT_EQ(books.gateway.requests().size(), 1u);
    EXPECT_EQ(books.gateway.requests().front().header("Authorization").toStdString(),
              ZatcaInvoiceBooks::csid().basicAuthorization().toStdString());

    // A viewer never reaches the stored key.
    books.signedIn = books.viewer;
    // The count of reads is taken before the viewer tries. If it is unchanged afterwards, the
    // permission was checked before the credentials were opened, and not just before they were
    // used.
    const int reads = credentials.reads;
    EXPECT_THROW(books.repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(books.sale("A-3"), true), credentials),
                 std::exception);
    EXPECT_THROW(books.repository.submitToZatca(after, client, credentials), std::exception);
    EXPECT_EQ(credentials.reads, reads);
}

TEST(ZatcaInvoiceSubmissionTest, TheWatchedListFollowsGenerationAndSubmission) {
    SubmissionBooks books;
    QObject context;
    std::vector<std::vector<ZatcaInvoiceListItem>> seen;
    // The callback gets the whole list each time, not a change to it. The first delivery comes
    // without any change to the book and shows the empty list.
    books.repository.watchInvoices(&context, [&seen](std::vector<ZatcaInvoiceListItem> items) { seen.push_back(std::move(items)); });
    // The wait must succeed before the test goes on, because the lines after it read the last
    // delivery.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_TRUE(seen.back().empty());
    const std::int64_t first = books.generate(true);
    // Waits for the content and not for a number of deliveries, so the test does not depend on how
    // many of them one change causes.
    ASSERT_TRUE(waitUntil([&] { return !seen.back().empty(); }));
    const std::int64_t second = books.generate(false);
    ASSERT_TRUE(waitUntil([&] { return seen.back().size() == 2; }));
    // Newest first, so the first invoice has moved to the second place, where the checks below
    // look for it.
    EXPECT_EQ(seen.back()[0].id, second);
    EXPECT_EQ(seen.back()[1].id, first);
    EXPECT_EQ(seen.back()[1].voucherNumber, "S-1");
    EXPECT_EQ(seen.back()[1].icv, 1);
    EXPECT_EQ(seen.back()[1].chain, "production");
    EXPECT_TRUE(seen.back()[1].isSigned);
    EXPECT_EQ(seen.back()[1].invoiceHash, books.invoice(first).invoiceHash);
    EXPECT_EQ(seen.back()[1].qrCodeBase64, books.invoice(first).qrCodeBase64);

    books.gateway.answerWith([](const StandInRequest&) {
        return StandInAnswer{.status = 200, .body = R"({"validationResults":{"status":"PASS"},"reportingStatus":"REPORTED"})"};
    });
    auto client = books.client();
    books.repository.submitToZatca(first, client, ZatcaInvoiceBooks::csid());
    // Submitting does not alter the generation time, so the invoice keeps its place and only its
    // status changes.
    EXPECT_TRUE(waitUntil([&] { return seen.back()[1].status == ZatcaClearanceStatus::reported; }));
}

TEST(ZatcaInvoiceSubmissionTest, StoredAnswersAndDocumentsAreReadDefensively) {
    using R = ZatcaInvoiceRepository;
    EXPECT_TRUE(R::messagesFromResponse(std::nullopt).empty());
    for (const char* text : {"not json", "[1]", R"({"validationResults":[]})", R"({"kelvaroAttemptWithoutAnswer":true})"}) {
        EXPECT_TRUE(R::messagesFromResponse(QString(text)).empty()) << text;
    }
    // The warnings stand first in the text but come last in the result. The numeric code and the
    // entry without a message are dropped, which leaves E and W.
    const auto messages = R::messagesFromResponse(QString(
        R"({"validationResults":{"warningMessages":[{"code":"W","message":"w"}],"errorMessages":[{"code":"E","message":"e"},{"code":1,"message":"x"},{"code":"C"}]}})"));
    EXPECT_EQ(messages, (std::vector<ZatcaValidationMessage>{{"E", "e"}, {"W", "w"}}));
    EXPECT_TRUE(R::hadAttemptWithoutAnswer(QString(R"({"kelvaroAttemptWithoutAnswer":true,"at":"x"})")));
    // A number 1 is not the marker, nor is a bare true outside an object.
    for (const char* text : {R"({"kelvaroAttemptWithoutAnswer":1})", "true", "{", R"({"validationResults":{}})"}) {
        EXPECT_FALSE(R::hadAttemptWithoutAnswer(QString(text))) << text;
    }
    EXPECT_FALSE(R::hadAttemptWithoutAnswer(std::nullopt));

    // Declares the two namespaces, so that the prefixed elements in the fragments below are
    // well-formed and can be recognised.
    const QString head = QString::fromLatin1("<Invoice xmlns:cbc=\"" + ubl_names::basicNamespace + "\" xmlns:cac=\"" +
                                             ubl_names::aggregateNamespace + "\">");
    // The name attribute decides and not the 388, which is the same in all three documents: one
    // starting with 02 is simplified and one starting with 01 is not. A missing attribute reads as
    // not simplified, whereas a missing element is an error.
    EXPECT_TRUE(R::isSimplifiedDocument(head + R"(<cbc:InvoiceTypeCode name="0211010">388</cbc:InvoiceTypeCode></Invoice>)"));
    EXPECT_FALSE(R::isSimplifiedDocument(head + R"(<cbc:InvoiceTypeCode name="0100000">388</cbc:InvoiceTypeCode></Invoice>)"));
    EXPECT_FALSE(R::isSimplifiedDocument(head + R"(<cbc:InvoiceTypeCode>388</cbc:InvoiceTypeCode></Invoice>)"));
    EXPECT_THROW(R::isSimplifiedDocument(head + "</Invoice>"), ZatcaXmlError);
    // Two type codes are refused even though they agree, rather than one of them being chosen.
    EXPECT_THROW(R::isSimplifiedDocument(head + R"(<cbc:InvoiceTypeCode name="02"/><cbc:InvoiceTypeCode name="02"/></Invoice>)"),
                 ZatcaXmlError);
    // No entity is expanded and no document type is read.
    EXPECT_THROW(R::isSimplifiedDocument(R"(<!DOCTYPE a [<!ENTITY e "02">]><a/>)"), ZatcaXmlError);

    // The reference with the id PIH comes first and has to be passed over. Spaces around the id
    // and around the value are trimmed, so the result is Q1.
    EXPECT_EQ(R::qrOf(head + R"(<cac:AdditionalDocumentReference><cbc:ID>PIH</cbc:ID><cac:Attachment>)"
                             R"(<cbc:EmbeddedDocumentBinaryObject>P</cbc:EmbeddedDocumentBinaryObject></cac:Attachment>)"
                             R"(</cac:AdditionalDocumentReference><cac:AdditionalDocumentReference><cbc:ID> QR </cbc:ID>)"
                             R"(<cac:Attachment><cbc:EmbeddedDocumentBinaryObject> Q1 </cbc:EmbeddedDocumentBinaryObject>)"
                             R"(</cac:Attachment></cac:AdditionalDocumentReference></Invoice>)"),
              "Q1");
    // A QR reference without an attachment gives no value, just as a document without any
    // reference does; neither is an error.
    EXPECT_EQ(R::qrOf(head + R"(<cac:AdditionalDocumentReference><cbc:ID>QR</cbc:ID></cac:AdditionalDocumentReference></Invoice>)"),
              std::nullopt);
    EXPECT_EQ(R::qrOf(head + "</Invoice>"), std::nullopt);
}

}  // namespace
