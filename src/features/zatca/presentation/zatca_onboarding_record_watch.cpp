#include "features/zatca/presentation/zatca_onboarding_record_watch.h"

#include "app/app_context.h"
#include "data/db/app_database.h"
#include "data/providers/company_scope.h"
#include "data/repositories/zatca/zatca_credential_store.h"
#include "features/zatca/presentation/zatca_onboarding_changes.h"

ZatcaOnboardingRecordWatch::ZatcaOnboardingRecordWatch(AppContext& context, CompanyScope& scope, QObject* parent)
    : QObject(parent), context_(context), scope_(scope) {
    connect(&context_.zatcaOnboardingChanges(), &ZatcaOnboardingChanges::recordChanged, this, [this](qint64 companyId) {
        if (scope_.state().companyId == companyId) reload();
    });
    reload();
}

bool ZatcaOnboardingRecordWatch::isOnboarded() const {
    return loaded_ && !error_ && record_ && record_->stage == ZatcaOnboardingStage::onboarded;
}

void ZatcaOnboardingRecordWatch::reload() {
    const std::optional<std::int64_t> companyId = scope_.state().companyId;
    // Only the newest reading counts: an older one that arrives late would show a stale record.
    const int generation = ++generation_;
    ZatcaCredentialStore& store = context_.zatcaCredentials();
    scope_.database().submit<std::optional<ZatcaOnboardingRecord>>(
        this,
        [&store, companyId]() -> std::optional<ZatcaOnboardingRecord> {
            if (!companyId) return std::nullopt;
            return store.read(*companyId);
        },
        [this, generation](std::optional<ZatcaOnboardingRecord> record) {
            if (generation != generation_) return;
            loaded_ = true;
            error_ = nullptr;
            record_ = std::move(record);
            emit changed();
        },
        [this, generation](std::exception_ptr error) {
            if (generation != generation_) return;
            loaded_ = true;
            error_ = std::move(error);
            record_.reset();
            emit changed();
        });
}
