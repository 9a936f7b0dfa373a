/*
 * Drives the API client against a local HTTPS gateway and checks both sides of the exchange: the
 * request that the gateway recorded and the result or exception that the client gave back. The
 * main test is a table of operations and prepared answers; run() folds issued credentials into the
 * same result type as invoice answers, so one loop can compare them as text, and expectedFor()
 * supplies the request each operation should send. The other tests pin exact encodings,
 * connections that must fail before a request is sent, and values derived from a CSID. The gateway
 * keeps its requests in a growing list, so the tests compare counts or look at the last one.
 */
#include "data/repositories/zatca/zatca_api_client.h"
#include "support/zatca_stand_in_gateway.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::ordered_json;

enum class Operation { compliance, production, report, clear, check };

// Used by the operations that need credentials; asking for the compliance CSID is the one that
// goes without.
const ZatcaCsid complianceCsid{QStringLiteral("1234"), QStringLiteral("VE9LRU4="), QStringLiteral("s3cret")};

// What a request must look like on the wire. The order of headers and bodyMembers counts, since
// both are compared as whole lists.
struct Expected {
    QByteArray path;
    QList<QByteArray> headers;
    std::vector<std::string> bodyMembers;
};

// The four common headers come first, then the one that identifies the sender: OTP for the
// compliance CSID, where no credentials exist yet, and Authorization elsewhere. Clearance adds its
// own header at the end.
Expected expectedFor(Operation operation) {
    const QList<QByteArray> common{"Accept-Version", "Accept-Language", "Accept", "Content-Type"};
    const std::vector<std::string> invoice{"invoiceHash", "uuid", "invoice"};
    switch (operation) {
        case Operation::compliance: return {"/e-invoicing/simulation/compliance", common + QList<QByteArray>{"OTP"}, {"csr"}};
        case Operation::production:
            return {"/e-invoicing/simulation/production/csids", common + QList<QByteArray>{"Authorization"}, {"compliance_request_id"}};
        case Operation::report:
            return {"/e-invoicing/simulation/invoices/reporting/single", common + QList<QByteArray>{"Authorization"}, invoice};
        case Operation::clear:
            return {"/e-invoicing/simulation/invoices/clearance/single",
                    common + QList<QByteArray>{"Authorization", "Clearance-Status"}, invoice};
        case Operation::check:
            return {"/e-invoicing/simulation/compliance/invoices", common + QList<QByteArray>{"Authorization"}, invoice};
    }
    // Not reached for the five listed operations; it gives the function a return value after a
    // switch without a default.
    return {};
}

// Runs one operation; a CSID comes back as a result whose body names its fields.
ZatcaSubmissionResult run(ZatcaApiClient& client, Operation operation) {
    // The Arabic letter makes the document more than plain ASCII, so its encoding matters in the
    // request.
    const QString xml = QStringLiteral("<Invoice>\u0627</Invoice>");
    switch (operation) {
        case Operation::compliance: {
            // The OTP is passed with blanks and a line break around it on purpose. It travels as a
            // header value, where a line break can't be sent, so the client has to trim it.
            const ZatcaCsid csid = client.requestComplianceCsid(QStringLiteral("-----BEGIN CERTIFICATE REQUEST-----\n"), " 123456 \n");
            // The three fields are joined with a bar and put where an invoice answer has its body,
            // so an issued CSID reads as "7|VE9L|abc" and compares with Case::text like any other
            // result.
            return {std::nullopt, std::nullopt, std::nullopt, {}, csid.requestId + u'|' + csid.binarySecurityToken + u'|' + csid.secret};
        }
        case Operation::production: {
            const ZatcaCsid csid = client.requestProductionCsid(complianceCsid);
            return {std::nullopt, std::nullopt, std::nullopt, {}, csid.requestId + u'|' + csid.binarySecurityToken + u'|' + csid.secret};
        }
        case Operation::report: return client.reportSimplified("aGFzaA==", complianceCsid, xml, "uuid-1");
        case Operation::clear: return client.clearStandard("aGFzaA==", complianceCsid, xml, "uuid-1");
        case Operation::check: return client.checkComplianceInvoice("aGFzaA==", complianceCsid, xml, "uuid-1");
    }
    return {};
}

// Writes compact JSON. The table uses the same call for the served bytes and for the expected
// response body, so the two match to the byte.
QByteArray json(const Json& value) { return QByteArray::fromStdString(value.dump()); }

// Builds the validationResults object. The status is WARNING in every row, even with empty lists,
// as the table compares the raw body and not this field.
Json validation(Json errors, Json warnings = Json::array()) {
    return {{"infoMessages", Json::array()}, {"warningMessages", warnings}, {"errorMessages", errors}, {"status", "WARNING"}};
}

// One row of the table. The members with defaults stand last so that a row can leave them out.
struct Case {
    const char* name;
    Operation operation;
    StandInAnswer answer;
    // No failure: the call returns; `text` is then the response body or the CSID's fields.
    std::optional<ZatcaApiFailure> failure;
    // The HTTP status expected in the exception. It stays empty when no complete answer arrived in
    // time, and isn't looked at in rows that succeed.
    std::optional<int> status;
    // In a failing row this is the exception's full message.
    QString text;
    // Messages of the authority in the form "code: text", compared in failing rows only.
    QStringList messages;
    // Limits the whole exchange, not just silence on the line: the row whose answer keeps arriving
    // in pieces must fail after 1000 ms just like the one that stays silent.
    int timeoutMs = 30000;
    // The oversized row serves 5000 bytes against a limit of 2000. The failure still carries
    // status 200, because the answer's head had arrived.
    qint64 maxAnswerBytes = 16 * 1024 * 1024;
};

TEST(ZatcaApiClientTest, EveryOperationSendsItsRequestAndReadsEachKindOfAnswer) {
    ZatcaStandInGateway gateway;
    // nlohmann reads a braced list of string-keyed pairs as an object, so Json::array states
    // outright that this is a list with one object in it.
    const Json oneError = Json::array({{{"type", "ERROR"}, {"code", "BR-KSA-01"}, {"message", "Bad seller"}}});
    const Json oneWarning = Json::array({{{"type", "WARNING"}, {"code", "BR-KSA-W"}, {"message", "Check buyer"}}});
    const Json csidBody = {{"requestID", 7}, {"dispositionMessage", "ISSUED"}, {"binarySecurityToken", "VE9L"}, {"secret", "abc"}};
    const Json reported = {{"validationResults", validation(Json::array(), oneWarning)}, {"reportingStatus", "REPORTED"}};
    // The cleared invoice travels as base64 of its UTF-8 bytes, d8 a7 being the same Arabic letter
    // that run() sends.
    const Json cleared = {{"validationResults", validation(Json::array())}, {"clearanceStatus", "CLEARED"},
                          {"clearedInvoice", QByteArray("<Invoice>cleared \xd8\xa7</Invoice>").toBase64().toStdString()}};
    const Json refused = {{"validationResults", validation(oneError)}, {"reportingStatus", "NOT_REPORTED"}};
    // 506 characters of HTML, for which the expected message gives just the status, whereas the
    // short plain text "Forbidden" is quoted.
    const QByteArray html = "<html><body>" + QByteArray(480, 'x') + "</body></html>";
    const QByteArray big(5000, 'y');
    using F = ZatcaApiFailure;

    // The status alone doesn't decide the outcome. A 400 or 409 with validation results is an
    // ordinary result that tells the caller why the invoice was refused, while the same status
    // without them is a failure. The reverse holds for 200: a body that isn't an object, lacks
    // validation results or has a field of the wrong type fails. For invoices 202 and 208 also
    // count as answers, but a CSID answered with 201 fails even though its body is complete.
    const std::vector<Case> cases{
        {"compliance CSID issued", Operation::compliance, {200, json(csidBody)}, {}, {}, "7|VE9L|abc"},
        {"production CSID, text request id", Operation::production,
         {200, json({{"requestID", "99"}, {"binarySecurityToken", "UFJE"}, {"secret", "x"}})}, {}, {}, "99|UFJE|x"},
        {"CSID answer 201", Operation::compliance, {201, json(csidBody)}, F::unexpectedResponse, 201, "ZATCA answered HTTP 201."},
        {"CSID without requestID", Operation::production,
         {200, json({{"binarySecurityToken", "VE9L"}, {"secret", "abc"}, {"errors", oneError}})}, F::unexpectedResponse, 200,
         "ZATCA answered without issuing a certificate.", {"BR-KSA-01: Bad seller"}},
        {"CSID with empty secret", Operation::compliance, {200, json({{"requestID", 1}, {"binarySecurityToken", "VE9L"}, {"secret", ""}})},
         F::unexpectedResponse, 200, "ZATCA answered without issuing a certificate."},
        {"reported with warnings", Operation::report, {202, json(reported)}, {}, {}, QString::fromUtf8(json(reported))},
        {"cleared copy", Operation::clear, {200, json(cleared)}, {}, {}, QString::fromUtf8(json(cleared))},
        {"already reported", Operation::check, {208, json(reported)}, {}, {}, QString::fromUtf8(json(reported))},
        {"400 with validation results", Operation::report, {400, json(refused)}, {}, {}, QString::fromUtf8(json(refused))},
        {"409 with validation results", Operation::clear, {409, json(refused)}, {}, {}, QString::fromUtf8(json(refused))},
        {"400 with a code only", Operation::report, {400, json({{"code", "Invalid-Request"}, {"message", "Bad body"}})},
         F::invalidRequest, 400, "ZATCA answered HTTP 400.", {"Invalid-Request: Bad body"}},
        {"409 without validation results", Operation::report, {409, json({{"errors", oneError}})}, F::unexpectedResponse, 409,
         "ZATCA answered HTTP 409.", {"BR-KSA-01: Bad seller"}},
        {"401 empty", Operation::report, {401, {}}, F::unauthorized, 401, "ZATCA answered HTTP 401."},
        {"403 short text", Operation::production, {403, "Forbidden", "text/plain"}, F::unauthorized, 403,
         "ZATCA answered \"Forbidden\"."},
        {"500 with errors", Operation::clear, {500, json({{"errors", oneError}})}, F::serverError, 500, "ZATCA answered HTTP 500.",
         {"BR-KSA-01: Bad seller"}},
        {"502 short text", Operation::report, {502, " Bad Gateway\n", "text/plain"}, F::serverError, 502,
         "ZATCA answered \"Bad Gateway\"."},
        {"503 long page", Operation::report, {503, html, "text/html"}, F::serverError, 503, "ZATCA answered HTTP 503."},
        {"200 not JSON", Operation::report, {200, "<html/>", "text/html"}, F::unexpectedResponse, 200,
         "ZATCA answered with a body that is not a JSON object."},
        {"200 JSON array", Operation::compliance, {200, "[1]"}, F::unexpectedResponse, 200,
         "ZATCA answered with a body that is not a JSON object."},
        {"200 without validation results", Operation::report, {200, json({{"reportingStatus", "REPORTED"}})},
         F::unexpectedResponse, 200, "ZATCA answered HTTP 200."},
        {"status of the wrong type", Operation::report, {200, json({{"validationResults", validation(Json::array())}, {"reportingStatus", 1}})},
         F::unexpectedResponse, 200, "ZATCA answered HTTP 200."},
        {"cleared copy not base64", Operation::clear,
         {200, json({{"validationResults", validation(Json::array())}, {"clearanceStatus", "CLEARED"}, {"clearedInvoice", "**"}})},
         F::unexpectedResponse, 200, "ZATCA answered HTTP 200."},
        {"redirect not followed", Operation::report, {302, {}, "text/plain", {{"Location", "/elsewhere"}}}, F::unexpectedResponse, 302,
         "ZATCA answered HTTP 302."},
        {"slow answer", Operation::report, {200, json(reported), "application/json", {}, 2500}, F::unreachable, {},
         "ZATCA did not answer within 1 second.", {}, 1000},
        {"answer that never falls silent but never ends", Operation::report, {200, json(reported), "application/json", {}, 0, 100},
         F::unreachable, {}, "ZATCA did not answer within 1 second.", {}, 1000},
        {"oversized answer", Operation::report, {200, big, "text/plain"}, F::unexpectedResponse, 200,
         "ZATCA answered with a body larger than 2000 bytes.", {}, 30000, 2000},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The gateway is shared by all rows and its list keeps growing, so the count is taken
        // before the call.
        const std::size_t before = gateway.requests().size();
        // Captures the row by reference, which holds because the next row installs its own handler
        // before it sends anything.
        gateway.answerWith([&c](const StandInRequest&) { return c.answer; });
        // Each row gets a new client because the time and size limits are fixed when it is built.
        // The gateway's own authority is added, as the connection would fail without it.
        ZatcaApiClient client(ZatcaApiEnvironment::simulation,
                              {gateway.baseAddress(), std::chrono::milliseconds(c.timeoutMs), {gateway.caCertificatePem()}, c.maxAnswerBytes});
        if (c.failure) {
            try {
                // Another type of exception isn't caught here and reaches GoogleTest, which
                // reports it as a failure.
                run(client, c.operation);
                ADD_FAILURE() << "no failure";
            } catch (const ZatcaApiException& e) {
                EXPECT_EQ(e.failure(), *c.failure);
                EXPECT_EQ(e.statusCode(), c.status);
                EXPECT_EQ(e.message(), c.text);
                EXPECT_EQ(e.authorityMessages(), c.messages);
            }
        } else {
            const ZatcaSubmissionResult result = run(client, c.operation);
            EXPECT_EQ(result.responseBody, c.text);
        }

        // Exactly one request, nothing retried or followed, with the operation's path, headers
        // in order and body members in order.
        ASSERT_EQ(gateway.requests().size(), before + 1);
        // The assertion above guarantees that the list isn't empty, which back() needs. It holds
        // for timed-out rows as well: the request arrived, and the client gave up waiting for the
        // answer.
        const StandInRequest& request = gateway.requests().back();
        const Expected expected = expectedFor(c.operation);
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, expected.path);
        // Asks about the named headers alone, so those that the network library adds, such as
        // Host, don't affect the comparison.
        EXPECT_EQ(request.headerOrder({"Accept-Version", "Accept-Language", "Accept", "Content-Type", "Authorization", "OTP",
                                       "Clearance-Status"}),
                  expected.headers);
        EXPECT_EQ(request.header("Accept-Version"), "V2");
        EXPECT_EQ(request.header("Accept-Language"), "en");
        EXPECT_EQ(request.header("Accept"), "application/json");
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        // Json is the ordered variant, which keeps members as they were sent. The default type
        // would sort them by key and hide a change of order.
        const Json body = Json::parse(request.body.toStdString());
        std::vector<std::string> members;
        for (const auto& [key, value] : body.items()) members.push_back(key);
        EXPECT_EQ(members, expected.bodyMembers);
    }
}

TEST(ZatcaApiClientTest, RequestValuesAndAnswersAreEncodedAsTheGatewayExpects) {
    ZatcaStandInGateway gateway;
    // The production environment appears in paths as "core", which the endpoint check below pins
    // together with the base address.
    ZatcaApiClient client(ZatcaApiEnvironment::production, {gateway.baseAddress(), std::chrono::seconds(30), {gateway.caCertificatePem()}});
    EXPECT_EQ(client.endpoint("/compliance").toString(), gateway.baseAddress().toString() + "/e-invoicing/core/compliance");

    gateway.answerWith([](const StandInRequest&) {
        return StandInAnswer{.status = 200, .body = R"({"requestID":7,"binarySecurityToken":"VE9L","secret":"abc"})"};
    });
    const QString pem = QStringLiteral("-----BEGIN CERTIFICATE REQUEST-----\nMIIB\n-----END CERTIFICATE REQUEST-----\n");
    const ZatcaCsid issued = client.requestComplianceCsid(pem, "\t 123456 ");
    // The gateway sends requestID as the number 7, and the client hands it on as text.
    EXPECT_EQ(issued, (ZatcaCsid{"7", "VE9L", "abc"}));
    EXPECT_EQ(gateway.requests().back().header("OTP"), "123456");
    // The whole PEM text is encoded, armour lines included, although its content is base64
    // already.
    EXPECT_EQ(Json::parse(gateway.requests().back().body.toStdString())["csr"], pem.toUtf8().toBase64().toStdString());
    EXPECT_EQ(gateway.requests().back().header("Authorization"), "");

    // The handler installed above still answers, so this call also receives a complete CSID; just
    // the request matters here.
    client.requestProductionCsid(issued);
    // The user part is the token exactly as it was issued, not decoded, followed by a colon and
    // the secret.
    EXPECT_EQ(gateway.requests().back().header("Authorization"), "Basic " + QByteArray("VE9L:abc").toBase64());
    // Compared as raw text to show that the id goes back as the string "7" and not as a number.
    EXPECT_EQ(gateway.requests().back().body, R"({"compliance_request_id":"7"})");

    const QString xml = QString::fromUtf8("<Invoice>\xd8\xa7</Invoice>");
    gateway.answerWith([](const StandInRequest&) {
        return StandInAnswer{.status = 200, .body = R"({"validationResults":{"errorMessages":[{"code":"X","message":"Invoice Hash previously submitted"},)"
                                  R"("skip",{"code":3}],"status":"PASS"},"clearanceStatus":"NOT_CLEARED","clearedInvoice":"PEE+"})"};
    });
    const ZatcaSubmissionResult result = client.clearStandard("aGFzaA==", issued, xml, "u-1");
    // The whole body is compared byte for byte, which fixes the order of members, the lack of
    // spaces and the base64 of the UTF-8 invoice.
    EXPECT_EQ(gateway.requests().back().body,
              QByteArray(R"({"invoiceHash":"aGFzaA==","uuid":"u-1","invoice":")") + xml.toUtf8().toBase64() + "\"}");
    EXPECT_EQ(gateway.requests().back().header("Clearance-Status"), "1");
    // "PEE+" decodes to the three bytes of <A>, so the result holds the readable invoice and not
    // its encoded form.
    EXPECT_EQ(result.clearedInvoice, "<A>");
    // The text entry "skip" isn't an object and is dropped. The entry with a numeric code and no
    // message is kept, as "3" with empty text.
    EXPECT_EQ(result.messages, (std::vector<ZatcaValidationMessage>{{"X", "Invoice Hash previously submitted"}, {"3", ""}}));
    EXPECT_FALSE(result.accepted());
    // NOT_CLEARED isn't an acceptance, yet the message about an earlier submission shows that the
    // authority already has the invoice. The checks below add that an earlier-report status is
    // enough by itself, while NOT_CLEARED without such a message isn't.
    EXPECT_TRUE(result.heldAlready());
    EXPECT_TRUE((ZatcaSubmissionResult{"REPORTED_SUCCESSFULLY_EARLIER"}.heldAlready()));
    EXPECT_TRUE((ZatcaSubmissionResult{"REPORTED"}.accepted()));
    EXPECT_FALSE((ZatcaSubmissionResult{"REPORTED", "NOT_CLEARED"}.heldAlready()));

    client.close();
    // A call after close() is a mistake of the caller, so it ends in a logic_error and not in the
    // exception used for gateway failures.
    EXPECT_THROW(client.reportSimplified("h", issued, xml, "u"), std::logic_error);
}

TEST(ZatcaApiClientTest, UnreachableGatewaysAndUntrustedCertificatesFailWithoutAnAnswer) {
    // Returns the exception as a value so that each block can inspect it, or nothing when the call
    // succeeds.
    const auto failureOf = [](ZatcaApiClient& client) -> std::optional<ZatcaApiException> {
        try {
            client.reportSimplified("h", complianceCsid, "<a/>", "u");
        } catch (const ZatcaApiException& e) {
            return e;
        }
        return std::nullopt;
    };
    {
        // Listening on port 0 lets the system choose a free port. Closing the server again leaves
        // an address where nobody answers, so the connection is refused.
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        ZatcaApiClient client(ZatcaApiEnvironment::simulation, {QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port))});
        const auto failure = failureOf(client);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->failure(), ZatcaApiFailure::unreachable);
        // No HTTP answer arrived, so there is no status to report.
        EXPECT_EQ(failure->statusCode(), std::nullopt);
        EXPECT_TRUE(failure->message().startsWith("Could not reach ZATCA: ")) << failure->message().toStdString();
        // The message must go on after the prefix, so that the reason for the failure isn't lost.
        EXPECT_GT(failure->message().size(), QString("Could not reach ZATCA: ").size());
    }
    ZatcaStandInGateway gateway;
    {
        // The stand-in's authority is not trusted without being added: nothing is sent.
        ZatcaApiClient client(ZatcaApiEnvironment::simulation, {gateway.baseAddress()});
        const auto failure = failureOf(client);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->failure(), ZatcaApiFailure::unreachable);
        EXPECT_TRUE(gateway.requests().empty());
    }
    {
        // Here the authority is trusted but the certificate names another host, which shows that
        // the client checks the name as well as the issuer. The handshake fails first, so the list
        // of requests stays empty.
        gateway.presentCertificateForAnotherHost();
        ZatcaApiClient client(ZatcaApiEnvironment::simulation, {gateway.baseAddress(), std::chrono::seconds(30), {gateway.caCertificatePem()}});
        const auto failure = failureOf(client);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->failure(), ZatcaApiFailure::unreachable);
        EXPECT_TRUE(failure->message().startsWith("Could not reach ZATCA: "));
        EXPECT_TRUE(gateway.requests().empty());
    }
    // The base address is checked in the constructor, before any connection: plain http is
    // refused, and so is an address without a scheme.
    EXPECT_THROW(ZatcaApiClient(ZatcaApiEnvironment::production, {QUrl("http://localhost:1")}), std::invalid_argument);
    EXPECT_THROW(ZatcaApiClient(ZatcaApiEnvironment::production, {QUrl("localhost")}), std::invalid_argument);
}

TEST(ZatcaApiClientTest, CsidDerivesItsCertificateAndAuthorisation) {
    // The token is base64 of text that is the certificate's base64 itself, so decoding it once
    // yields the certificate string.
    const ZatcaCsid csid{"1", QString::fromLatin1(QByteArray("MIIBcert").toBase64()), "p\u00e4ss"};
    EXPECT_EQ(csid.certificateBase64(), "MIIBcert");
    // Token and secret are turned into UTF-8 before the base64 step. The ä becomes two bytes, c3
    // a4, where Latin-1 would give one and a different header.
    EXPECT_EQ(csid.basicAuthorization(), "Basic " + QString::fromLatin1((csid.binarySecurityToken + ":p\u00e4ss").toUtf8().toBase64()));
    EXPECT_EQ(zatcaPathSegment(ZatcaApiEnvironment::developerPortal), "developer-portal");
    EXPECT_EQ(zatcaPathSegment(ZatcaApiEnvironment::simulation), "simulation");
    EXPECT_EQ(zatcaPathSegment(ZatcaApiEnvironment::production), "core");
}

}  // namespace
