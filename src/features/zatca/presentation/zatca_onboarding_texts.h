#pragma once

#include "data/repositories/zatca/zatca_api_environment.h"
#include "data/repositories/zatca/zatca_onboarding_record.h"

#include <QString>

#include <optional>

class AppLocalizations;

// The name of a gateway environment as the user reads it.
QString zatcaEnvironmentLabel(const AppLocalizations& l, ZatcaApiEnvironment environment);

// One sentence on how far the open company's onboarding has come: none, unfinished, or onboarded
// with its environment.
QString zatcaOnboardingSummary(const AppLocalizations& l, const std::optional<ZatcaOnboardingRecord>& record);
