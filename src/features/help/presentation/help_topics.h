#pragma once

#include "core/localization/app_language.h"

#include <QString>
#include <QStringList>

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

// The topics of one language, searched as matchingHelpTopics searches them. Each text is put in
// the form a search compares the first time a query needs it and kept, rather than on every
// keystroke.
class HelpTopicSearch {
public:
    explicit HelpTopicSearch(std::vector<HelpTopic> topics);

    const std::vector<HelpTopic>& topics() const { return topics_; }
    std::vector<HelpTopic> matching(const QString& query) const;

private:
    // A topic's title and body as a search compares them; their words, once an Arabic query asks
    // for them.
    struct Forms {
        QString title;
        QString body;
        QStringList titleWords;
        QStringList bodyWords;
    };
    const std::vector<Forms>& forms(bool withWords) const;

    std::vector<HelpTopic> topics_;
    mutable std::vector<Forms> forms_;
    mutable bool hasWords_ = false;
};
