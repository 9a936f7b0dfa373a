#include "features/help/presentation/help_topics.h"

#include "features/help/presentation/help_topic_texts.h"
#include "l10n/app_localizations.h"

#include <QStringList>

QStringList HelpTopic::paragraphs() const { return body.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts); }

std::vector<HelpTopic> helpTopics(const AppLocalizations& localizations) { return helpTopics(localizations.language()); }

std::vector<HelpTopic> helpTopics(AppLanguage language) {
    const bool english = language == AppLanguage::english;
    const HelpTopicSource* sources = helpTopicSources();
    std::vector<HelpTopic> topics;
    topics.reserve(static_cast<std::size_t>(helpTopicSourceCount()));
    for (int i = 0; i < helpTopicSourceCount(); ++i) {
        const HelpTopicSource& s = sources[i];
        topics.push_back({QString::fromLatin1(s.key), QString::fromUtf8(english ? s.englishTitle : s.arabicTitle),
                          QString::fromUtf8(english ? s.englishBody : s.arabicBody)});
    }
    return topics;
}

std::vector<HelpTopic> matchingHelpTopics(const std::vector<HelpTopic>& topics, const QString& query) {
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty()) return topics;
    std::vector<HelpTopic> retained;
    for (const HelpTopic& topic : topics) {
        if (topic.title.toLower().contains(needle) || topic.body.toLower().contains(needle)) retained.push_back(topic);
    }
    return retained;
}
