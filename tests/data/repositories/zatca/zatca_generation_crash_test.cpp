#include "core/platform/encrypted_file_secret_store.h"
#include "data/repositories/zatca/zatca_canonicalizer.h"
#include "data/repositories/zatca/zatca_chain.h"
#include "data/repositories/zatca/zatca_credential_store.h"
#include "data/repositories/zatca/zatca_stored_signing_credentials.h"
#include "data/repositories/zatca/zatca_invoice_books.h"
#include "support/child_lines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>

namespace {

constexpr std::int64_t kCompanyId = 5;

EncryptedFileSecretStore secretsAt(const QString& path) {
    return EncryptedFileSecretStore(path, [](bool) { return std::optional<QString>(QStringLiteral("crash test passphrase")); },
                                    {10, 8, 1});
}

// Kills a child process that generates signed e-invoices one after another at random moments,
// and checks after each kill that the chain in the file is whole (counter values 1..n, each
// invoice's previous hash the hash before it, the counter row at the last one), that every
// acknowledged invoice is there, and that the chain tip in the secret store is never ahead of
// the file: it is written after the commit, so a kill in between leaves it one behind at most.
class ZatcaGenerationCrashTest : public ::testing::Test {
protected:
    ZatcaGenerationCrashTest() {
        books.db().transaction([&] {
            for (int i = 1; i <= 400; ++i) books.sale(QStringLiteral("S-%1").arg(i), 1 + i % 200);
        });
        secretsPath = QDir(books.company().folders().applicationSupport).filePath(QStringLiteral("secrets.bin"));
        QDir().mkpath(QFileInfo(secretsPath).absolutePath());
        // The company is onboarded: the child signs with the production certificate of this record.
        auto secrets = secretsAt(secretsPath);
        ZatcaOnboardingRecord record;
        record.environment = ZatcaApiEnvironment::production;
        record.stage = ZatcaOnboardingStage::onboarded;
        record.seller = {QStringLiteral("Kelvaro Test"), QStringLiteral("300000000000003"), std::nullopt, std::nullopt};
        record.invoiceTypeMap = QStringLiteral("0100");
        record.privateKeyPem = ZatcaInvoiceBooks::signer().privateKeyPem();
        record.complianceCsid = ZatcaInvoiceBooks::csid();
        record.productionCsid = ZatcaInvoiceBooks::csid();
        record.updatedAt = QDateTime(QDate(2025, 1, 2), QTime(8, 0), Qt::UTC);
        SecureZatcaCredentialStore(secrets).write(kCompanyId, record);
    }

    // Starts the child, waits for a few acknowledgements, kills it at a random moment and gives
    // the counter values it acknowledged.
    std::set<std::int64_t> runAndKill(std::mt19937& random) {
        QProcess child;
        child.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/kelvaro_zatca_generation_child"));
        child.setArguments({books.company().folders().documents, books.company().folders().temporary,
                            QFileInfo(books.company().filePath()).completeBaseName(), secretsPath, QString::number(kCompanyId)});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        EXPECT_TRUE(child.waitForStarted(10000));
        std::set<std::int64_t> acknowledged;
        ChildLines lines(child);
        const auto readAcks = [&] {
            lines.read([&](const QList<QByteArray>& parts) {
                if (parts.size() == 3 && parts[0] == "generated") acknowledged.insert(parts[2].toLongLong());
            });
        };
        const std::size_t wanted = static_cast<std::size_t>(std::uniform_int_distribution<int>(1, 6)(random));
        while (acknowledged.size() < wanted && child.state() == QProcess::Running) {
            child.waitForReadyRead(10000);
            readAcks();
        }
        // Somewhere inside the next generation: its transaction, the tip's write or between them.
        QThread::usleep(std::uniform_int_distribution<unsigned long>(0, 40000)(random));
        child.kill();
        child.waitForFinished(10000);
        readAcks();
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "the child must still have been generating when it was killed";
        return acknowledged;
    }

    ZatcaInvoiceBooks books;
    QString secretsPath;
};

TEST_F(ZatcaGenerationCrashTest, AKilledGenerationLeavesCounterRowsAndTipConsistentAndTheChainGoesOn) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(QStringLiteral("seed %1").arg(seed).toStdString());
    std::mt19937 random(seed);
    const char* roundsText = std::getenv("KELVARO_ZATCA_CRASH_ROUNDS");
    const int rounds = roundsText && *roundsText ? std::atoi(roundsText) : 4;
    std::set<std::int64_t> acknowledged;
    std::int64_t generated = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
        const std::set<std::int64_t> acked = runAndKill(random);
        acknowledged.insert(acked.begin(), acked.end());

        // Read through a connection of its own, as the next run of the program would.
        auto opened = AppDatabase::forFile(books.company().folders(), QFileInfo(books.company().filePath()).completeBaseName());
        AppDatabase& db = *opened;
        EXPECT_EQ(db.customSelect(QStringLiteral("PRAGMA integrity_check")).front().at(0).text(), "ok");
        const auto rows = db.customSelect(QStringLiteral("SELECT icv, invoice_hash, previous_invoice_hash, environment FROM zatca_invoices "
                                                         "ORDER BY icv"));
        ASSERT_FALSE(rows.empty());
        QString previous = ZatcaHashChain::genesisHash();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].at(0).integer(), static_cast<std::int64_t>(i + 1)) << "a counter value was skipped or repeated";
            EXPECT_EQ(rows[i].at(2).text(), previous) << "icv " << i + 1;
            EXPECT_EQ(rows[i].at(3).text(), QStringLiteral("production"));
            previous = rows[i].at(1).text();
        }
        const auto n = static_cast<std::int64_t>(rows.size());
        EXPECT_GE(n, generated) << "an invoice of an earlier round is gone";
        generated = n;
        for (const std::int64_t icv : acknowledged) EXPECT_LE(icv, n) << "acknowledged but lost: " << icv;
        EXPECT_EQ(db.customSelect(QStringLiteral("SELECT COUNT(DISTINCT voucher_id) FROM zatca_invoices")).front().at(0).integer(), n);

        const auto counter = db.customSelect(QStringLiteral("SELECT last_icv, last_invoice_hash FROM zatca_invoice_counter WHERE environment = "
                                                            "'production'"));
        ASSERT_EQ(counter.size(), 1u);
        EXPECT_EQ(counter.front().at(0).integer(), n);
        EXPECT_EQ(counter.front().at(1).text(), previous);

        auto secrets = secretsAt(secretsPath);
        const std::optional<ZatcaChainTip> tip = SecureZatcaChainTipStore(secrets, kCompanyId).read(QStringLiteral("production"));
        ASSERT_TRUE(tip.has_value());
        EXPECT_LE(tip->icv, n) << "the tip is ahead of the file";
        EXPECT_GE(tip->icv, n - 1) << "more than the last tip write was lost";
        if (tip->icv >= 1 && tip->icv <= n) {
            EXPECT_EQ(tip->hash, rows[static_cast<std::size_t>(tip->icv - 1)].at(1).text());
        }
        // The onboarding record beside the tips survives every kill.
        SecureZatcaCredentialStore records(secrets);
        EXPECT_TRUE(ZatcaStoredSigningCredentials(records, kCompanyId).signer().has_value());
    }

    // Generation goes on in this process from where the killed ones stopped, without a repeated value.
    auto secrets = secretsAt(secretsPath);
    SecureZatcaCredentialStore records(secrets);
    ZatcaStoredSigningCredentials credentials(records, kCompanyId);
    SecureZatcaChainTipStore tips(secrets, kCompanyId);
    ZatcaInvoiceRepository repository(books.db(), nullptr, &tips);
    const std::int64_t voucher = books.sale(QStringLiteral("AFTER-1"));
    const std::int64_t id = repository.generateAndPersistInvoice(ZatcaInvoiceBooks::inputFor(voucher, true), credentials);
    EXPECT_EQ(books.invoice(id).icv, generated + 1);
    EXPECT_EQ(tips.read(QStringLiteral("production"))->icv, generated + 1);
}

}  // namespace
