#pragma once

#include "core/platform/secret_store.h"
#include "core/platform/user_folders.h"
#include "core/widgets/uncaught_error_notice.h"
#include "data/db/registry/registry_rebuild.h"
#include "data/repositories/zatca/zatca_api_client.h"
#include "data/updates/update_checker.h"

#include <QDateTime>

#include <functional>
#include <memory>

class ActiveCompanyController;
class CommandRegistry;
class ReportHubSearchQuery;
class WorkspaceController;
class AppRegistryDatabase;
class CompanyRepository;
class LocaleController;
class OperatorSessionController;
class PendingVoucherNarrationController;
class PreviousSessionController;
class SecureStore;
class SecureUiPreferenceStore;
class ZatcaCredentialStore;
class ZatcaOnboardingService;
class AccessGuard;
class ZatcaOnboardingChanges;
class ThemeModeController;

// What outlives a company switch, built once per run and handed explicitly to the window and its
// screens: the user's folders, the interface preferences, the registry with its company
// repository, the open-company and operator-session controllers and the uncaught-error notice.
// Whatever belongs to one open company fiscal year lives in that year's CompanyScope instead.
class AppContext {
public:
    // `secretStore` holds the e-invoicing secrets; without one they are kept in memory for the run
    // only, which is what tests want and the program never does (main passes the platform's).
    AppContext(UserFolders folders, std::unique_ptr<SecureStore> secureStore,
               std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); },
               std::unique_ptr<SecretStore> secretStore = nullptr);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    const UserFolders& folders() const { return folders_; }
    QDateTime now() const { return clock_(); }
    const std::function<QDateTime()>& clock() const { return clock_; }

    // The interface preferences, stored in the clear: never a secret.
    SecureStore& secureStore() const { return *secureStore_; }
    // Signing keys, certificate secrets and e-invoice chain tips, keyed by company id.
    SecretStore& secretStore() const { return *secretStore_; }
    // The companies' e-invoicing onboarding records, over the secret store.
    ZatcaCredentialStore& zatcaCredentials() const { return *zatcaCredentials_; }
    // Tells the screens that a company's onboarding record was written or removed.
    ZatcaOnboardingChanges& zatcaOnboardingChanges() const { return *zatcaOnboardingChanges_; }
    // Makes a client of the tax authority's gateway for one environment; the caller closes it.
    using ZatcaApiClientFactory = std::function<std::unique_ptr<ZatcaApiClient>(ZatcaApiEnvironment)>;
    ZatcaApiClientFactory zatcaApiClientFactory() const;
    // The gateway's address, time limit and any extra trusted authorities of every client made from
    // now on (tests point them at a stand-in gateway).
    void setZatcaApiClientOptions(ZatcaApiClientOptions options) { zatcaApiClientOptions_ = std::move(options); }
    const ZatcaApiClientOptions& zatcaApiClientOptions() const { return zatcaApiClientOptions_; }
    // Points the gateway clients at the address the interface preferences hold, if any. An address
    // that is not https fails with ZatcaGatewayAddressRefused and the built-in one stays.
    void applyZatcaGatewayAddressSetting();
    // The onboarding service over this run's credentials and gateway clients, for the open company
    // whose access guard is given. Its gateways are built on whichever thread runs it.
    std::unique_ptr<ZatcaOnboardingService> makeZatcaOnboardingService(const AccessGuard* guard) const;
    // The update site, time limit and any extra trusted authorities of every update check made from
    // now on (tests point them at a stand-in site).
    void setUpdateCheckOptions(UpdateCheckOptions options) { updateCheckOptions_ = std::move(options); }
    const UpdateCheckOptions& updateCheckOptions() const { return updateCheckOptions_; }
    // Points the update check at the web host the interface preferences hold, if any. A value that
    // is not a host fails with UpdateSiteRefused and the built-in host stays.
    void applyUpdateSiteSetting();
    SecureUiPreferenceStore& uiPreferenceStore() const { return *uiPreferenceStore_; }
    LocaleController& locale() const { return *locale_; }
    ThemeModeController& themeMode() const { return *themeMode_; }

    AppRegistryDatabase& registry() const { return *registry_; }
    // Set when this run found the list of companies missing, empty or damaged and built it again
    // from the company files, before anything opened it.
    const std::optional<RegistryRebuilt>& registryRebuilt() const { return registryRebuilt_; }
    CompanyRepository& companies() const { return *companies_; }

    OperatorSessionController& operatorSession() const { return *operatorSession_; }
    PreviousSessionController& previousSession() const { return *previousSession_; }
    PendingVoucherNarrationController& pendingNarration() const { return *pendingNarration_; }
    ActiveCompanyController& activeCompany() const { return *activeCompany_; }

    // The open tabs and the palette's commands survive sign-outs and company switches.
    WorkspaceController& workspace() const { return *workspace_; }
    CommandRegistry& commandRegistry() const { return *commandRegistry_; }
    ReportHubSearchQuery& reportHubSearch() const { return *reportHubSearch_; }

    UncaughtErrorNotice& uncaughtErrors() { return uncaughtErrors_; }
    const UncaughtErrorNotice& uncaughtErrors() const { return uncaughtErrors_; }

private:
    UserFolders folders_;
    std::function<QDateTime()> clock_;
    std::unique_ptr<SecureStore> secureStore_;
    std::unique_ptr<SecretStore> secretStore_;
    std::unique_ptr<ZatcaCredentialStore> zatcaCredentials_;
    std::unique_ptr<ZatcaOnboardingChanges> zatcaOnboardingChanges_;
    ZatcaApiClientOptions zatcaApiClientOptions_;
    UpdateCheckOptions updateCheckOptions_;
    std::unique_ptr<SecureUiPreferenceStore> uiPreferenceStore_;
    std::unique_ptr<LocaleController> locale_;
    std::unique_ptr<ThemeModeController> themeMode_;
    std::optional<RegistryRebuilt> registryRebuilt_;
    std::unique_ptr<AppRegistryDatabase> registry_;
    std::unique_ptr<CompanyRepository> companies_;
    std::unique_ptr<OperatorSessionController> operatorSession_;
    std::unique_ptr<PreviousSessionController> previousSession_;
    std::unique_ptr<PendingVoucherNarrationController> pendingNarration_;
    std::unique_ptr<ActiveCompanyController> activeCompany_;
    std::unique_ptr<WorkspaceController> workspace_;
    std::unique_ptr<CommandRegistry> commandRegistry_;
    std::unique_ptr<ReportHubSearchQuery> reportHubSearch_;
    UncaughtErrorNotice uncaughtErrors_;
};
