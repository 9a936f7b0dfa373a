/*
 * Builds the long-lived objects of one run in dependency order and takes them down in a controlled
 * order. The constructor first prepares the stores and preferences, then lets the registry be
 * rebuilt if needed, and only then opens it and makes what depends on it. Two settings read from
 * the preferences can replace the gateway address and the update site. Gateway clients and
 * onboarding services are made on demand from the options held at that moment.
 */
#include "app/app_context.h"

#include "core/platform/in_memory_secret_store.h"
#include "core/platform/secure_store.h"
#include "core/preferences/locale_controller.h"
#include "core/preferences/secure_ui_preference_store.h"
#include "core/preferences/theme_mode_controller.h"
#include "data/db/registry/app_registry_database.h"
#include "data/providers/active_company_controller.h"
#include "data/providers/operator_session_controller.h"
#include "data/providers/pending_voucher_narration_controller.h"
#include "data/providers/previous_session_controller.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/zatca/zatca_api_onboarding_gateway.h"
#include "data/repositories/zatca/zatca_credential_store.h"
#include "data/repositories/zatca/zatca_gateway_address.h"
#include "data/repositories/zatca/zatca_onboarding_service.h"
#include "data/updates/update_site.h"
#include "features/reports/presentation/report_hub_search_query.h"
#include "features/shell/presentation/command_palette/command_registry.h"
#include "features/shell/presentation/workspace/workspace_controller.h"
#include "features/zatca/presentation/zatca_onboarding_changes.h"

#include <QDebug>
#include <QUuid>

namespace {

// A list that cannot be rebuilt (a folder that cannot be written) is left as it was found, and
// the registry then tells what is wrong with it when it is read.
std::optional<RegistryRebuilt> rebuildRegistry(const UserFolders& folders, const QDateTime& now) {
    try {
        // This runs inside the constructor's initializer list, so an exception let out here would
        // end the construction of the whole context.
        return rebuildRegistryIfNeeded(folders, now);
    } catch (const std::exception& error) {
        qWarning().noquote() << "The list of companies could not be rebuilt:" << error.what();
        return std::nullopt;
    }
}

}  // namespace

// Members are initialised in the header's declaration order, which this list follows, and later
// entries use earlier ones. The rebuild needs folders_ and clock_ and must come before registry_,
// so that nothing has the registry open while it is being replaced. Moving a member in the header
// can therefore hand an unset pointer to another's constructor.
AppContext::AppContext(UserFolders folders, std::unique_ptr<SecureStore> secureStore,
                       std::function<QDateTime()> clock, std::unique_ptr<SecretStore> secretStore)
    : folders_(std::move(folders)), clock_(std::move(clock)), secureStore_(std::move(secureStore)),
      secretStore_(secretStore ? std::move(secretStore) : std::make_unique<InMemorySecretStore>()),
      zatcaCredentials_(std::make_unique<SecureZatcaCredentialStore>(*secretStore_)),
      zatcaOnboardingChanges_(std::make_unique<ZatcaOnboardingChanges>()),
      uiPreferenceStore_(std::make_unique<SecureUiPreferenceStore>(*secureStore_)),
      locale_(std::make_unique<LocaleController>(*uiPreferenceStore_)),
      themeMode_(std::make_unique<ThemeModeController>(*uiPreferenceStore_)),
      registryRebuilt_(rebuildRegistry(folders_, clock_())), registry_(AppRegistryDatabase::defaults(folders_)),
      companies_(std::make_unique<CompanyRepository>(*registry_, folders_, clock_)),
      operatorSession_(std::make_unique<OperatorSessionController>()),
      previousSession_(std::make_unique<PreviousSessionController>()),
      pendingNarration_(std::make_unique<PendingVoucherNarrationController>()),
      activeCompany_(std::make_unique<ActiveCompanyController>(*operatorSession_, *previousSession_, clock_, secretStore_.get(),
                                                             CompanyYearRecords{registry_.get(), folders_})),
      workspace_(std::make_unique<WorkspaceController>()), commandRegistry_(std::make_unique<CommandRegistry>()),
      reportHubSearch_(std::make_unique<ReportHubSearchQuery>()) {}

AppContext::~AppContext() {
    // The open company goes first, while everything it was built with still exists.
    activeCompany_.reset();
    // The wait comes before any member is destroyed: locale_ and themeMode_, which were built on
    // this store, are declared after it and so go before it does.
    uiPreferenceStore_->waitForDone();
    // Reads of the registry still queued (a list of companies being watched) run now, while the
    // repositories they call exist; the registry would otherwise run them after those are gone.
    registry_->close();
}

AppContext::ZatcaApiClientFactory AppContext::zatcaApiClientFactory() const {
    // The options are captured by copy, so a factory works without this context, and later changes
    // to the options reach only factories made afterwards.
    return [options = zatcaApiClientOptions_](ZatcaApiEnvironment environment) {
        return std::make_unique<ZatcaApiClient>(environment, options);
    };
}

// Replaces the address alone and leaves the other options as they are. When read fails, the
// assignment is never reached. A later setZatcaApiClientOptions overwrites the whole set, this
// address included, so the order of the two calls matters.
void AppContext::applyZatcaGatewayAddressSetting() {
    if (const std::optional<QUrl> address = ZatcaGatewayAddressSetting::read(*secureStore_))
        zatcaApiClientOptions_.baseAddress = *address;
}

void AppContext::applyUpdateSiteSetting() {
    if (const std::optional<UpdateSite> site = UpdateSiteSetting::read(*secureStore_)) updateCheckOptions_.site = *site;
}

// Each service gets its own client factory, fixed to the options of this moment, and a source of
// random UUIDs as text of 36 characters, hyphens kept and braces left out.
std::unique_ptr<ZatcaOnboardingService> AppContext::makeZatcaOnboardingService(const AccessGuard* guard) const {
    return std::make_unique<ZatcaOnboardingService>(
        ZatcaApiOnboardingGateway::factory(zatcaApiClientFactory()), *zatcaCredentials_, clock_,
        [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }, guard);
}
