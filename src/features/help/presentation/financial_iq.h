#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One multiple-choice question of the quiz under a help topic.
struct IqQuestion {
    QString id;
    // The key of the help topic it belongs to.
    QString topic;
    QString promptEnglish;
    QString promptArabic;
    // Four answers each, the Arabic ones in the English order.
    QStringList optionsEnglish;
    QStringList optionsArabic;
    int correctIndex = 0;
    QString explanationEnglish;
    QString explanationArabic;

    // The Arabic text for "ar", the English one for any other language code.
    const QString& promptFor(const QString& languageCode) const;
    const QStringList& optionsFor(const QString& languageCode) const;
    const QString& whyFor(const QString& languageCode) const;
};

// The fixed bilingual question bank. Nothing about the answers is scored, stored or sent.
class FinancialIq {
public:
    static const std::vector<IqQuestion>& questions();
    // The questions on this topic, in bank order; none for a topic without a question.
    static std::vector<IqQuestion> forTopic(const QString& topicKey);
};
