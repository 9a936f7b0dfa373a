#pragma once

#include "core/localization/app_language.h"

#include <QString>

// A text the interface shows in English or Arabic, both written at the point of use.
struct BilingualText {
    QString english;
    QString arabic;

    const QString& in(AppLanguage language) const { return language == AppLanguage::english ? english : arabic; }

    bool operator==(const BilingualText&) const = default;
};
