#include "core/localization/app_language.h"
#include "features/help/presentation/financial_iq.h"
#include "features/help/presentation/help_topics.h"
#include "support/external_tool.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Words the dictionaries do not hold but the texts rightly use: the program's and the
// authorities' names, their abbreviations, and the program's word for registering with the
// tax authority.
const QSet<QString> kEnglishWords{"Kelvaro", "ZATCA", "Zakat", "GOSI", "WPS", "EOSB", "HR", "onboarded"};
const QSet<QString> kArabicWords{"كلفارو", "زاتكا", "الفوترة", "المحاسبية"};

// Key names ("Ctrl+Alt+Shift+P", "F5", "Esc") are not words; they are checked against the shell's
// key map elsewhere.
const QRegularExpression kKeys(
    QStringLiteral("(?:(?:Ctrl|Alt|Shift)\\+)+(?:F\\d{1,2}|PgUp|PgDown|Tab|Enter|[A-Z])(?![A-Za-z0-9])|(?<![A-Za-z0-9])F\\d{1,2}(?![0-9])|\\bEsc\\b"));

QStringList textsIn(AppLanguage language) {
    const bool english = language == AppLanguage::english;
    QStringList texts;
    for (const HelpTopic& topic : helpTopics(language)) texts << topic.title << topic.body;
    for (const IqQuestion& q : FinancialIq::questions()) {
        texts << (english ? q.promptEnglish : q.promptArabic) << (english ? q.optionsEnglish : q.optionsArabic)
              << (english ? q.explanationEnglish : q.explanationArabic);
    }
    return texts;
}

// The words hunspell does not know in these texts, less the listed ones, sorted and joined by spaces.
std::string misspelt(const QString& dictionary, QString text, const QSet<QString>& known) {
    text.replace(kKeys, QStringLiteral(" "));
    const ToolResult result = runTool(QStringLiteral("hunspell"), {"-d", dictionary, "-l", "-i", "utf-8"}, text.toUtf8());
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    QStringList words;
    for (const QString& word : QString::fromUtf8(result.out).split(u'\n', Qt::SkipEmptyParts)) {
        if (!known.contains(word) && !words.contains(word)) words << word;
    }
    words.sort();
    return words.join(u' ').toStdString();
}

}  // namespace

TEST(HelpSpellingTest, HunspellFindsNoMisspeltWordInTheTopicsAndQuestions) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("hunspell")).isEmpty()) << "hunspell is missing (see scripts/install-deps)";
    for (const char* dictionary : {"/usr/share/hunspell/en_GB.dic", "/usr/share/hunspell/ar.dic"}) {
        ASSERT_TRUE(QFileInfo::exists(QString::fromLatin1(dictionary))) << dictionary << " (see scripts/install-deps)";
    }
    // The English texts follow United Kingdom spelling, as the program's English does.
    EXPECT_EQ(misspelt(QStringLiteral("en_GB"), textsIn(AppLanguage::english).join(u'\n'), kEnglishWords), "");
    // Latin words inside the Arabic texts are key names and file names, checked by the catalogue test.
    QString arabic = textsIn(AppLanguage::arabic).join(u'\n');
    arabic.replace(kKeys, QStringLiteral(" "));
    arabic.replace(QRegularExpression(QStringLiteral("[A-Za-z][A-Za-z0-9-]*")), QStringLiteral(" "));
    EXPECT_EQ(misspelt(QStringLiteral("ar"), arabic, kArabicWords), "");

    // The check itself catches a slip in either language.
    EXPECT_EQ(misspelt(QStringLiteral("en_GB"), QStringLiteral("The ledgr balance"), kEnglishWords), "ledgr");
    EXPECT_FALSE(misspelt(QStringLiteral("ar"), QStringLiteral("الحسابات المستندتت"), kArabicWords).empty());
}
