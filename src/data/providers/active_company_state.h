#pragma once

#include "data/repositories/fiscal_period.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class AppDatabase;

// Which company fiscal year is open. Immutable: every change makes a new state. The empty state
// has every field absent.
struct ActiveCompanyState {
    std::optional<std::int64_t> companyId;
    std::optional<std::int64_t> fiscalYearId;
    std::optional<QString> companyName;
    std::shared_ptr<AppDatabase> database;
    std::optional<FiscalPeriod> period;
    // A closed year opened only to look at it.
    bool isReadOnly = false;

    bool isOpen() const { return database != nullptr; }
};

// The company last left, so that the gateway can offer the way back to it.
struct PreviousSessionInfo {
    std::int64_t companyId = 0;
    QString companyName;

    bool operator==(const PreviousSessionInfo&) const = default;
};
