#pragma once

#include "data/repositories/zatca/zatca_onboarding_record.h"

#include <QObject>

#include <exception>
#include <optional>

class AppContext;
class CompanyScope;

// The open company's onboarding record as the e-invoicing screens show it: nothing while it is
// read, then the record (or its absence) or the error of reading it. It is read again whenever
// the record of this company is announced as changed. The secret store may have to ask another
// process, so the reading runs on the company's worker, never on the interface thread.
class ZatcaOnboardingRecordWatch : public QObject {
    Q_OBJECT

public:
    ZatcaOnboardingRecordWatch(AppContext& context, CompanyScope& scope, QObject* parent);

    bool isLoaded() const { return loaded_; }
    std::exception_ptr error() const { return error_; }
    const std::optional<ZatcaOnboardingRecord>& record() const { return record_; }
    // Present and at the onboarded stage; a record still loading or unreadable counts as not.
    bool isOnboarded() const;

    void reload();

signals:
    void changed();

private:
    AppContext& context_;
    CompanyScope& scope_;
    bool loaded_ = false;
    std::exception_ptr error_;
    std::optional<ZatcaOnboardingRecord> record_;
    int generation_ = 0;
};
