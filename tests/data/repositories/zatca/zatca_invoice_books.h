/*
 * Sets up books in which e-invoices can be generated without a gateway or an operating system
 * keychain. A test adds vouchers and, where it needs them, counter rows, turns a voucher into an
 * invoice input, passes it with a signer to the repository and reads back the invoice, the
 * counters and the audit log. The repository, guard and tip store share the fixture's database,
 * secret store, signed-in user and clock, so changing one of these members affects the next call.
 */
#pragma once

#include "core/platform/in_memory_secret_store.h"

#include "data/rbac/access_guard.h"
#include "data/repositories/books_fixture.h"
#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "data/repositories/zatca/zatca_invoice_repository.h"
#include "support/in_memory_secure_store.h"
#include "support/zatca_fixtures.h"

#include <optional>

// Credentials kept in memory: none until the test onboards the company.
class InMemoryZatcaCredentials : public ZatcaSigningCredentials {
public:
    std::optional<ZatcaSigner> signer() override {
        // Both getters raise the same count, so fetching signer and certificate once each adds
        // two.
        ++reads;
        return signer_;
    }
    std::optional<ZatcaCsid> productionCsid() override {
        ++reads;
        return csid_;
    }
    void onboard(ZatcaSigner signer, ZatcaCsid csid) {
        signer_ = std::move(signer);
        csid_ = std::move(csid);
    }

    int reads = 0;

private:
    std::optional<ZatcaSigner> signer_;
    std::optional<ZatcaCsid> csid_;
};

// A company with sales vouchers to invoice, the chain tips of company 1 in an in-memory secure
// store, and an e-invoice repository over the guard of whoever the test signs in.
class ZatcaInvoiceBooks : public BooksFixture {
public:
    ZatcaInvoiceBooks() { signedIn = owner; }

    // Writes straight to the table, past the guard, so a test can place drafts and any voucher
    // type whoever is signed in.
    std::int64_t voucher(VoucherType type, const QString& number, int dayNumber, VoucherStatus status = VoucherStatus::posted) {
        return db().vouchers().insert(VouchersCompanion::insert(type, number, day(dayNumber), status));
    }
    std::int64_t sale(const QString& number, int dayNumber = 10) { return voucher(VoucherType::sales, number, dayNumber); }

    // The number comes from the voucher's id, not from its own number: voucher 7 gives INV-7.
    static ZatcaInvoiceInput inputFor(std::int64_t voucherId, bool simplified = false) {
        ZatcaInvoiceInput input = simplified ? zatca_fixtures::anonymousSimplified() : zatca_fixtures::standardInvoice();
        input.voucherId = voucherId;
        input.invoiceNumber = QStringLiteral("INV-%1").arg(voucherId);
        return input;
    }

    static ZatcaSigner signer(ZatcaApiEnvironment environment = ZatcaApiEnvironment::production) {
        const auto& material = zatca_fixtures::OpenSslMaterial::instance();
        return ZatcaSigner(material.certificateBase64(), QString::fromLatin1(material.file("key.pem")), environment);
    }
    // The production certificate of the fixture's key, as the gateway issues it.
    static ZatcaCsid csid() {
        // The certificate text is already base64 and is encoded a second time here.
        return {QStringLiteral("1"),
                QString::fromLatin1(zatca_fixtures::OpenSslMaterial::instance().certificateBase64().toLatin1().toBase64()),
                QStringLiteral("secret")};
    }

    ZatcaInvoice invoice(std::int64_t id) { return db().zatcaInvoices().selectSingle(QStringLiteral("WHERE id = ?"), {id}); }

    // An absent environment or hash is stored as NULL; a NULL environment is what makes a legacy
    // row.
    void counter(const std::optional<QString>& environment, std::int64_t lastIcv, const std::optional<QString>& hash) {
        db().customStatement(QStringLiteral("INSERT INTO zatca_invoice_counter (last_icv, last_invoice_hash, environment) VALUES (?, ?, ?)"),
                             {lastIcv, hash ? SqlValue(*hash) : SqlValue(), environment ? SqlValue(*environment) : SqlValue()});
    }
    // chain -> (last_icv, last_invoice_hash or "-") of every counter row, legacy rows under "(none)".
    std::map<QString, std::pair<std::int64_t, QString>> counters() {
        std::map<QString, std::pair<std::int64_t, QString>> out;
        for (const auto& r : db().zatcaInvoiceCounter().select()) {
            // Rows with the same environment would overwrite each other here, so this map cannot
            // show duplicates.
            out[r.environment.value_or(QStringLiteral("(none)"))] = {r.lastIcv, r.lastInvoiceHash.value_or(QStringLiteral("-"))};
        }
        return out;
    }

    std::int64_t auditCount(const QString& action) {
        return db().customSelect(QStringLiteral("SELECT COUNT(*) FROM audit_compliance_log WHERE action = ?"), {action})
            .front().at(0).integer();
    }

    std::optional<std::int64_t> signedIn;
    QDateTime now{QDate(2025, 3, 31), QTime(10, 0)};
    // The lambdas read the members at each call, so a test can switch users without building a new
    // guard.
    AccessGuard guard{db(), [this] { return signedIn; }, [this] { return now; }};
    InMemorySecretStore secrets;
    SecureZatcaChainTipStore tips{secrets, 1};
    // Must stay below guard, secrets and tips: members are built in order of declaration, and this
    // one is handed the addresses of guard and tips.
    ZatcaInvoiceRepository repository{db(), &guard, &tips, [this] { return now; }};
};
