#include "features/help/presentation/help_topics.h"

#include "features/help/presentation/help_topic_texts.h"
#include "l10n/app_localizations.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <utility>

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

namespace {

bool hasArabicLetters(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
}

// The text as a search compares it: lower case, a no-break space as a plain one, no word joiner
// (the texts hold lines together with both; nobody types them), and the Arabic
// spellings a reader takes for one word made one. Diacritics and the stretching stroke are left
// out (a query is seldom vowelled, the texts often are), every alef with a hamza or madda is a
// bare alef, alef maqsura is ya, ta marbuta is ha, and waw or ya carrying a hamza are the bare
// letters, so "نسخة" and "نسخه", "أحدث" and "احدث" meet.
QString searchForm(const QString& text) {
    QString form;
    form.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x064B && u <= 0x065F) || u == 0x0670 || u == 0x0640 || u == 0x2060) continue;
        switch (u) {
        case 0x00A0: form += u' '; break;
        case 0x0622:
        case 0x0623:
        case 0x0625:
        case 0x0671: form += QChar(0x0627); break;
        case 0x0649:
        case 0x0626: form += QChar(0x064A); break;
        case 0x0629: form += QChar(0x0647); break;
        case 0x0624: form += QChar(0x0648); break;
        default: form += c.toLower();
        }
    }
    return form;
}

// An Arabic word of a query without its article: "النسخ" is looked for as "نسخ", which the text
// may carry as "نسخة", "بنسخة" or "النسخ". A word still being typed may be no more than the
// article so far, which any word then meets.
QString stemOf(const QString& word) {
    static const QString article = QStringLiteral("ال");
    return word.startsWith(article) ? word.mid(article.size()) : word;
}

QStringList wordsOf(const QString& text) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.split(space, Qt::SkipEmptyParts);
}

// Whether the words of `text` hold, one after another, words containing the stems in order.
bool holdsInSequence(const QStringList& words, const QStringList& stems) {
    if (stems.size() > words.size()) return false;
    for (qsizetype start = 0; start + stems.size() <= words.size(); ++start) {
        bool all = true;
        for (qsizetype i = 0; i < stems.size() && all; ++i) all = words[start + i].contains(stems[i]);
        if (all) return true;
    }
    return false;
}

}  // namespace

std::vector<HelpTopic> matchingHelpTopics(const std::vector<HelpTopic>& topics, const QString& query) {
    return HelpTopicSearch(topics).matching(query);
}

HelpTopicSearch::HelpTopicSearch(std::vector<HelpTopic> topics) : topics_(std::move(topics)) {}

const std::vector<HelpTopicSearch::Forms>& HelpTopicSearch::forms(bool withWords) const {
    if (forms_.empty()) {
        forms_.reserve(topics_.size());
        for (const HelpTopic& topic : topics_) forms_.push_back({searchForm(topic.title), searchForm(topic.body), {}, {}});
    }
    if (withWords && !hasWords_) {
        for (Forms& form : forms_) {
            form.titleWords = wordsOf(form.title);
            form.bodyWords = wordsOf(form.body);
        }
        hasWords_ = true;
    }
    return forms_;
}

std::vector<HelpTopic> HelpTopicSearch::matching(const QString& query) const {
    const QString needle = searchForm(query.trimmed());
    if (needle.isEmpty()) return topics_;
    const bool isArabic = hasArabicLetters(needle);
    const std::vector<Forms>& all = forms(isArabic);
    std::vector<HelpTopic> retained;
    if (!isArabic) {
        for (std::size_t i = 0; i < topics_.size(); ++i) {
            if (all[i].title.contains(needle) || all[i].body.contains(needle)) retained.push_back(topics_[i]);
        }
        return retained;
    }
    // Arabic joins the article and the prepositions to the word and marks gender and number on its
    // end, so a phrase is found word by word: each word of the query, less its article, within
    // the matching word of a run of words in the text.
    QStringList stems;
    for (const QString& word : wordsOf(needle)) stems << stemOf(word);
    for (std::size_t i = 0; i < topics_.size(); ++i) {
        if (holdsInSequence(all[i].titleWords, stems) || holdsInSequence(all[i].bodyWords, stems)) retained.push_back(topics_[i]);
    }
    return retained;
}
