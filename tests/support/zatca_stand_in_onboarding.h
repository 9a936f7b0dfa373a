#pragma once

#include "support/zatca_stand_in_gateway.h"
#include "support/zatca_test_authority.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

// The stand-in gateway's answers to a whole onboarding: certificates issued on the CSR by the test
// authority, compliance documents checked for real (hash and signature), and the production
// certificate for the same key. A test may refuse the compliance certificate or one of the checks.
struct StandInOnboarding {
    // Answer the compliance certificate request with 400 and a validation message.
    bool refuseCompliance = false;
    // The compliance check (counted from 0 over the stand-in's life) answered NOT_REPORTED.
    int refuseCheck = -1;
    int checks = 0;
    // Every OTP header received, in order.
    QList<QByteArray> otps;
    // The last certificate signing request received, as PEM text.
    QString lastCsrPem;

    StandInAnswer answer(const StandInRequest& request) {
        using Json = nlohmann::ordered_json;
        if (request.path.endsWith("/compliance")) {
            otps << request.header("OTP");
            if (refuseCompliance) {
                return json(400, R"({"errors":[{"code":"Invalid-OTP","message":"The OTP is not valid"}]})");
            }
            const Json body = Json::parse(request.body.toStdString());
            lastCsrPem = QString::fromUtf8(QByteArray::fromBase64(QByteArray::fromStdString(body.at("csr").get<std::string>())));
            return certificate("1234567890123", "compliance-secret");
        }
        if (request.path.endsWith("/production/csids")) return certificate("30368", "production-secret");
        if (request.path.endsWith("/compliance/invoices")) {
            const int index = checks++;
            if (index == refuseCheck) {
                return json(400, R"({"validationResults":{"infoMessages":[],"warningMessages":[],"errorMessages":)"
                                 R"([{"type":"ERROR","code":"BR-KSA-01","message":"Refused by the stand-in"}],"status":"ERROR"},)"
                                 R"("reportingStatus":"NOT_REPORTED"})");
            }
            return ZatcaStandInGateway::checkingAnswer(request);
        }
        // Invoices signed with the issued certificates are reported or cleared after checking.
        if (request.path.endsWith("/single")) return ZatcaStandInGateway::checkingAnswer(request);
        return json(404, R"({"message":"unknown path"})");
    }

private:
    static StandInAnswer json(int status, QByteArray body) {
        StandInAnswer answer;
        answer.status = status;
        answer.body = std::move(body);
        return answer;
    }
    StandInAnswer certificate(const char* requestId, const char* secret) const {
        nlohmann::ordered_json answer;
        answer["requestID"] = requestId;
        answer["dispositionMessage"] = "ISSUED";
        answer["binarySecurityToken"] = ZatcaTestAuthority::instance().issue(lastCsrPem).toStdString();
        answer["secret"] = secret;
        return json(200, QByteArray::fromStdString(answer.dump()));
    }
};
