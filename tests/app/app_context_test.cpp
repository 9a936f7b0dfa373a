#include "app/app_context.h"

#include "app/kelvaro_app.h"
#include "core/errors/friendly_error_message.h"
#include "core/preferences/locale_controller.h"
#include "core/preferences/theme_mode_controller.h"
#include "core/widgets/app_messenger.h"
#include "data/db/app_database.h"
#include "data/db/registry/app_registry_database.h"
#include "data/repositories/backup_repository.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/fiscal_year_repository.h"
#include "data/repositories/zatca/zatca_gateway_address.h"
#include "support/in_memory_secure_store.h"
#include "support/temp_folders.h"
#include "support/test_app_window.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(AppContextTest, TheGatewayAddressSettingIsUsedOnlyWhenItIsHttps) {
    const QUrl builtIn = ZatcaApiClientOptions().baseAddress;
    ASSERT_EQ(builtIn, QUrl(QStringLiteral("https://gw-fatoora.zatca.gov.sa")));
    struct Case {
        std::optional<QString> stored;
        // The address the clients use afterwards; none when the value is refused.
        std::optional<QString> used;
    };
    const std::vector<Case> cases{
        {std::nullopt, builtIn.toString()},
        {QStringLiteral("   "), builtIn.toString()},
        {QStringLiteral(" https://relay.example.test:8443 "), QStringLiteral("https://relay.example.test:8443")},
        {QStringLiteral("http://relay.example.test"), std::nullopt},
        {QStringLiteral("HTTP://relay.example.test"), std::nullopt},
        {QStringLiteral("ftp://relay.example.test"), std::nullopt},
        {QStringLiteral("relay.example.test"), std::nullopt},
        {QStringLiteral("https://"), std::nullopt},
        {QStringLiteral("https://user:pass@relay.example.test"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("(unset)")).toStdString());
        TempFolders temp;
        QMap<QString, QString> entries;
        if (c.stored) entries.insert(ZatcaGatewayAddressSetting::key(), *c.stored);
        AppContext context(temp.folders(), std::make_unique<InMemorySecureStore>(entries));
        if (c.used) {
            context.applyZatcaGatewayAddressSetting();
            EXPECT_EQ(context.zatcaApiClientOptions().baseAddress.toString(), *c.used);
            EXPECT_EQ(context.zatcaApiClientFactory()(ZatcaApiEnvironment::simulation)->endpoint(QStringLiteral("/compliance")).host(),
                      QUrl(*c.used).host());
            continue;
        }
        try {
            context.applyZatcaGatewayAddressSetting();
            ADD_FAILURE() << "not refused";
        } catch (const ZatcaGatewayAddressRefused& refused) {
            EXPECT_EQ(friendlyErrorMessage(AppLanguage::english, refused),
                      QStringLiteral("The ZATCA gateway address \"") + c.stored->trimmed() +
                          QStringLiteral("\" is not an https address, so it is not used."));
            EXPECT_TRUE(friendlyErrorMessage(AppLanguage::arabic, refused).startsWith(QStringLiteral("عنوان بوابة زاتكا")));
        }
        // The refused value is not used: the clients keep the built-in address.
        EXPECT_EQ(context.zatcaApiClientOptions().baseAddress, builtIn);
    }
}

// The list of companies missing, emptied or overwritten with random bytes: the next start builds
// it again from the company files, with every company, year and link as they were, keeps the old
// list under another name, and says so in one sentence that never calls a company file damaged.
TEST(AppContextTest, AListOfCompaniesMissingEmptyOrDamagedIsBuiltAgainFromTheCompanyFiles) {
    TempFolders temp;
    const QDateTime jan1(QDate(2025, 1, 1), QTime(0, 0));
    QDateTime now(QDate(2026, 1, 5), QTime(9, 0));
    QString companies;
    QString years;
    {
        AppContext context(temp.folders(), std::make_unique<InMemorySecureStore>(), [&now] { return now; });
        CompanyRepository& repo = context.companies();
        CreatedCompany parent = repo.createCompany(QStringLiteral("Al Noor Trading"), "SAR", "SAR", jan1, jan1.addDays(364), std::nullopt);
        auto owner = OperatorsCompanion::insert(QStringLiteral("Huda"), QStringLiteral("x"), QStringLiteral("y"));
        owner.role = OperatorRole::owner;
        const std::int64_t ownerId = parent.database->operators().insert(owner);
        parent.database->close();
        CreatedCompany branch = repo.createCompany(QString::fromUtf8("فرع جدة"), "USD", "$", jan1, jan1.addDays(364), parent.companyId);
        branch.database->close();
        BackupRepository backups(temp.folders());
        FiscalYearRepository yearClose(context.registry(), temp.folders(), [&backups](const QString& stem) { backups.deleteCompanyFile(stem); },
                                   [&now] { return now; });
        yearClose.closeYear(parent.companyId, parent.fiscalYearId, false, jan1.addYears(2).addDays(-1), jan1.addYears(1), ownerId)
            .database->close();
        for (const Company& c : context.registry().companies().select(QStringLiteral("ORDER BY id"))) companies += c.toString() + u'\n';
        for (const FiscalYear& y : context.registry().fiscalYears().select(QStringLiteral("ORDER BY id"))) years += y.toString() + u'\n';
    }
    ASSERT_EQ(years.count(u'\n'), 3) << years.toStdString();
    const QString registry = AppRegistryDatabase::filePath(temp.folders());
    QByteArray random(3 * 4096, 0);
    for (char& byte : random) byte = static_cast<char>(QRandomGenerator::global()->bounded(256));

    struct Case {
        const char* what;
        std::optional<QByteArray> bytes;  // none: the file removed
        RegistryRebuilt::Found found;
    };
    const Case cases[] = {
        {"removed", std::nullopt, RegistryRebuilt::Found::missing},
        {"emptied", QByteArray(), RegistryRebuilt::Found::empty},
        {"random bytes", random, RegistryRebuilt::Found::damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(registry);
        if (c.bytes) {
            QFile spoiled(registry);
            ASSERT_TRUE(spoiled.open(QIODevice::WriteOnly));
            spoiled.write(*c.bytes);
        }
        now = now.addSecs(60);
        AppContext context(temp.folders(), std::make_unique<InMemorySecureStore>(), [&now] { return now; });
        QString companiesAfter;
        QString yearsAfter;
        for (const Company& company : context.companies().companies()) companiesAfter += company.toString() + u'\n';
        for (const FiscalYear& y : context.registry().fiscalYears().select(QStringLiteral("ORDER BY id"))) yearsAfter += y.toString() + u'\n';
        EXPECT_EQ(companiesAfter, companies);
        EXPECT_EQ(yearsAfter, years);

        ASSERT_TRUE(context.registryRebuilt());
        const RegistryRebuilt& rebuilt = *context.registryRebuilt();
        EXPECT_EQ(rebuilt.found, c.found);
        if (c.bytes) {
            QFile kept(QDir(temp.folders().documents).filePath(rebuilt.setAsideAs));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << rebuilt.setAsideAs.toStdString();
            EXPECT_EQ(kept.readAll(), *c.bytes);
            EXPECT_EQ(registryRebuiltSentence(AppLanguage::english, rebuilt),
                      "The list of companies could not be read, so it was built again from the company files in the Documents "
                      "folder; the old list was kept as " + rebuilt.setAsideAs + ".");
        } else {
            EXPECT_TRUE(rebuilt.setAsideAs.isEmpty());
            EXPECT_EQ(registryRebuiltSentence(AppLanguage::english, rebuilt),
                      "The list of companies was missing, so it was built again from the company files in the Documents folder.");
        }
        EXPECT_TRUE(registryRebuiltSentence(AppLanguage::arabic, rebuilt).contains(QStringLiteral("قائمة الشركات")));
        EXPECT_FALSE(registryRebuiltSentence(AppLanguage::arabic, rebuilt).contains(QStringLiteral("ملف الشركة تالف")));
    }
    // The window says it, once, as it first shows, in the user's language.
    for (const QString language : {"en", "ar"}) {
        for (const QString& theme : picturedThemes()) {
            SCOPED_TRACE((language + u' ' + theme).toStdString());
            QFile spoiled(registry);
            ASSERT_TRUE(spoiled.open(QIODevice::WriteOnly | QIODevice::Truncate));
            spoiled.write(random);
            spoiled.close();
            now = now.addSecs(60);
            AppContext context(temp.folders(),
                               std::make_unique<InMemorySecureStore>(QMap<QString, QString>{
                                   {LocaleController::kStoreKey, language}, {ThemeModeController::kStoreKey, theme}}),
                               [&now] { return now; });
            ASSERT_TRUE(context.registryRebuilt());
            KelvaroApp window(context);
            window.resize(1100, 760);
            window.show();
            auto* messenger = window.findChild<AppMessenger*>();
            ASSERT_NE(messenger, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !messenger->currentText().isEmpty(); }, 5000));
            const AppLanguage expected = language == "ar" ? AppLanguage::arabic : AppLanguage::english;
            EXPECT_EQ(messenger->currentText(), registryRebuiltSentence(expected, *context.registryRebuilt()));
            EXPECT_EQ(context.companies().companies().size(), 2u);
            const QString dir = qEnvironmentVariable("KELVARO_SCREENSHOT_DIR");
            if (!dir.isEmpty()) {
                QDir().mkpath(dir);
                QTest::qWait(300);
                window.grab().save(QDir(dir).filePath(QStringLiteral("companies_list_rebuilt_%1_%2.png").arg(language, theme)));
            }
        }
    }
    // A sound list is left alone.
    AppContext again(temp.folders(), std::make_unique<InMemorySecureStore>(), [&now] { return now; });
    EXPECT_FALSE(again.registryRebuilt());
    EXPECT_EQ(again.companies().companies().size(), 2u);
}

}  // namespace
