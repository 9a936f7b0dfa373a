#pragma once

#include "core/localization/app_language.h"

#include <QString>

#include <vector>

class AppLocalizations;

// One topic of the help centre in one language. The key does not depend on the language, so a
// selection survives a change of language; it is also the topic key of the quiz bank.
struct HelpTopic {
    QString key;
    QString title;
    // Paragraphs separated by one empty line.
    QString body;

    QStringList paragraphs() const;

    bool operator==(const HelpTopic&) const = default;
};

// Every topic, in the order the help centre lists them, in the language of `localizations`.
std::vector<HelpTopic> helpTopics(const AppLocalizations& localizations);
std::vector<HelpTopic> helpTopics(AppLanguage language);

// The topics whose title, or failing that whose body, contains the trimmed query in any letter
// case, in catalogue order; all of them for a blank query.
std::vector<HelpTopic> matchingHelpTopics(const std::vector<HelpTopic>& topics, const QString& query);
