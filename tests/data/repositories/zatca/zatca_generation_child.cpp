// A child process for the e-invoice crash test: generates signed e-invoices for the sales vouchers
// that have none, one after another, until it is killed or none is left. It prints
// "generated <voucher id> <icv>" after each generation has returned, so the parent knows which
// ones were acknowledged.

#include "core/platform/encrypted_file_secret_store.h"
#include "data/db/app_database.h"
#include "data/repositories/zatca/zatca_chain.h"
#include "data/repositories/zatca/zatca_credential_store.h"
#include "data/repositories/zatca/zatca_invoice_repository.h"
#include "data/repositories/zatca/zatca_onboarding_service.h"
#include "data/repositories/zatca/zatca_stored_signing_credentials.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: %s <documents folder> <temporary folder> <company file> <secrets file> <company id>\n", argv[0]);
        return 2;
    }
    const UserFolders folders{args[1], args[1], args[2]};
    auto db = AppDatabase::forFile(folders, args[3]);
    EncryptedFileSecretStore secrets(args[4], [](bool) { return std::optional<QString>(QStringLiteral("crash test passphrase")); },
                                     {10, 8, 1});
    const std::int64_t companyId = args[5].toLongLong();
    SecureZatcaCredentialStore records(secrets);
    ZatcaStoredSigningCredentials credentials(records, companyId);
    SecureZatcaChainTipStore tips(secrets, companyId);
    ZatcaInvoiceRepository repository(*db, nullptr, &tips);

    for (;;) {
        const auto next = db->customSelect(QStringLiteral("SELECT id, voucher_number FROM vouchers WHERE voucher_type = 'sales' AND id NOT IN "
                                                          "(SELECT voucher_id FROM zatca_invoices) ORDER BY id LIMIT 1"));
        if (next.empty()) return 0;
        // A simplified invoice of one line, as a compliance check sends it, for this voucher.
        const ZatcaSellerIdentity seller{QStringLiteral("Kelvaro Test"), QStringLiteral("300000000000003"), std::nullopt,
                                         ZatcaPartyAddress{QStringLiteral("King Fahd Road"), QStringLiteral("1234"), QStringLiteral("Al Olaya"),
                                                           QStringLiteral("Riyadh"), QStringLiteral("12211"), QStringLiteral("SA")}};
        ZatcaInvoiceInput input = ZatcaOnboardingService::complianceInput({true, ZatcaDocumentType::invoice}, seller,
                                                                          QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3)));
        input.voucherId = next.front().at(0).integer();
        input.invoiceNumber = next.front().at(1).text();
        const std::int64_t id = repository.generateAndPersistInvoice(input, credentials);
        const std::int64_t icv = db->customSelect(QStringLiteral("SELECT icv FROM zatca_invoices WHERE id = ?"), {id}).front().at(0).integer();
        std::printf("generated %lld %lld\n", static_cast<long long>(input.voucherId), static_cast<long long>(icv));
        std::fflush(stdout);
    }
}
