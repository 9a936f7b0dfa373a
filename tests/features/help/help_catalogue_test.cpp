/*
 * Checks the help centre's texts, its question bank and its search against expectations written
 * out here. Titles, order and a few whole texts are compared word for word, while the rest is held
 * to general rules: both languages present, no stray Latin words in Arabic, and keys that the
 * program really binds. The helpers above the tests flatten the catalogue into labelled texts,
 * index it by topic key and pick keyboard shortcuts out of prose with one shared pattern. The last
 * test lays the shortcut topic out at several widths to see where its lines break.
 */
#include "core/localization/app_language.h"
#include "core/theme/app_theme.h"
#include "features/help/presentation/financial_iq.h"
#include "features/help/presentation/help_topics.h"
#include "features/shell/presentation/shell_keyboard_map.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QSet>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <map>

// Readable failure messages for texts and lists of texts.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to be declared in the namespace
// QString belongs to, between these two macros.
QT_END_NAMESPACE

namespace {

// One expected topic. The key is plain ASCII and is the same in both languages; the titles are
// UTF-8, which is why they are decoded with fromUtf8 when compared.
struct TitleRow {
    const char* key;
    const char* english;
    const char* arabic;
};

// Every topic of the help centre in its order, with its titles in both languages.
const TitleRow kTitles[] = {
    {"ledgers", "Ledgers", "الحسابات"},
    {"ledgerGroups", "Ledger Groups", "مجموعات الحسابات"},
    {"voucherPayment", "Payment Voucher", "مستند الدفع"},
    {"voucherReceipt", "Receipt Voucher", "مستند القبض"},
    {"voucherContra", "Contra Voucher", "مستند التحويل الداخلي"},
    {"voucherJournal", "Journal Voucher", "مستند اليومية"},
    {"voucherSales", "Sales Voucher", "مستند المبيعات"},
    {"voucherPurchase", "Purchase Voucher", "مستند المشتريات"},
    {"creditNote", "Credit Note", "إشعار دائن"},
    {"debitNote", "Debit Note", "إشعار مدين"},
    {"stockItems", "Stock Items", "أصناف المخزون"},
    {"units", "Units", "الوحدات"},
    {"godowns", "Godowns (Storage Locations)", "المخازن (مواقع التخزين)"},
    {"stockTransfer", "Stock Transfer", "تحويل المخزون"},
    {"currencies", "Currencies", "العملات"},
    {"exchangeRates", "Exchange Rates", "أسعار الصرف"},
    {"trialBalance", "Trial Balance", "ميزان المراجعة"},
    {"profitAndLoss", "Profit & Loss", "الأرباح والخسائر"},
    {"balanceSheet", "Balance Sheet", "الميزانية العمومية"},
    {"dayBook", "Day Book", "دفتر اليومية"},
    {"dashboard", "Dashboard", "لوحة التحكم"},
    {"reportHub", "Report Hub", "مركز التقارير"},
    {"cashFlowWarning", "Cash Flow Warning", "تحذير التدفق النقدي"},
    {"unusualAmountAlert", "Unusual Amount Alert", "تنبيه مبلغ غير معتاد"},
    {"stockRunningLow", "Stock Running Low Alert", "تحذير قرب نفاد المخزون"},
    {"possibleDuplicate", "Possible Duplicate Alert", "تنبيه تكرار محتمل"},
    {"overdueCollections", "Overdue Collections Reminder", "تذكير تحصيلات متأخرة"},
    {"manualOverrideLog", "Manual Override Log", "سجل التجاوزات اليدوية"},
    {"commandCentre", "Financial Command Centre", "مركز القيادة المالي"},
    {"collections", "Collections Intelligence", "ذكاء التحصيل"},
    {"supplierIntelligence", "Supplier Intelligence", "ذكاء الموردين"},
    {"cashForecast", "Cash Flow Forecast", "توقعات التدفق النقدي"},
    {"marginIntelligence", "Margin Intelligence", "ذكاء هوامش الربح"},
    {"continuousAudit", "Continuous Audit", "التدقيق المستمر"},
    {"pulse", "Kelvaro Pulse", "نبض كلفارو"},
    {"approvalThresholds", "Approval Thresholds", "حدود الموافقة"},
    {"reviewingApproval", "Reviewing an Approval Request", "مراجعة طلب موافقة"},
    {"commandPalette", "Command Palette", "لوحة الأوامر"},
    {"naturalLanguageSearch", "Natural Language Search", "البحث باللغة الطبيعية"},
    {"yearEnd", "Year-End Closing", "إقفال السنة المالية"},
    {"backup", "Backup", "النسخ الاحتياطي"},
    {"restore", "Restore", "الاستعادة"},
    {"zatca", "e-Invoicing (ZATCA)", "الفوترة الإلكترونية (زاتكا)"},
    {"hrPayroll", "HR & Payroll", "الموارد البشرية والرواتب"},
    {"eosb", "End-of-Service Benefit (EOSB)", "مكافأة نهاية الخدمة"},
    {"switchCompany", "Switch Company", "تبديل الشركة"},
    {"switchUser", "Switch User", "تبديل المستخدم"},
    {"manageOperators", "Manage Operators", "إدارة المشغّلين"},
    {"voucherNumbers", "Voucher Numbers and Dates", "أرقام المستندات وتواريخها"},
    {"updates", "Updates", "التحديثات"},
    {"keyboardShortcuts", "Keyboard Shortcuts", "اختصارات لوحة المفاتيح"},
    {"languageAndTheme", "Language and Theme", "اللغة والمظهر"},
    {"billWiseTracking", "Bill-by-Bill Tracking", "التتبع فاتورة بفاتورة"},
    {"partyDetails", "Party Details", "بيانات الجهة"},
    {"automaticTax", "Automatic Tax on Vouchers", "الضريبة التلقائية على المستندات"},
    {"outstandingReport", "Outstanding Receivables / Payables", "الذمم المدينة والدائنة المستحقة"},
    {"companyLogin", "Opening a Company and Logging In", "فتح شركة وتسجيل الدخول"},
    {"companySettings", "Company Settings", "إعدادات الشركة"},
    {"printInvoice", "Printing an Invoice", "طباعة الفاتورة"},
    {"salesPurchaseRegister", "Sales / Purchase Register", "سجل المبيعات / المشتريات"},
    {"vatReturn", "VAT Return", "إقرار ضريبة القيمة المضافة"},
    {"stockSummary", "Stock Summary", "ملخص المخزون"},
    {"stockAgeing", "Stock Ageing", "أعمار المخزون"},
    {"cashBankSummary", "Cash & Bank Summary", "ملخص النقدية والبنوك"},
    {"ratioAnalysis", "Ratio Analysis", "تحليل النسب"},
    {"dataIntegrityAudit", "Data Integrity Audit", "تدقيق سلامة البيانات"},
    {"bankReconciliation", "Bank Reconciliation", "مطابقة كشف الحساب البنكي"},
    {"salesOrder", "Sales Order", "أمر البيع"},
    {"purchaseOrder", "Purchase Order", "أمر الشراء"},
    {"deliveryNote", "Delivery Note", "إذن التسليم"},
    {"receiptNote", "Receipt Note", "إذن الاستلام"},
    {"recurringVouchers", "Recurring Vouchers", "المستندات المتكررة"},
    {"budgets", "Budgets", "الميزانيات"},
    {"fixedAssets", "Fixed Assets & Depreciation", "الأصول الثابتة والإهلاك"},
    {"voucherAttachments", "Attaching Files to a Voucher", "إرفاق ملفات بمستند"},
    {"voucherAuditHistory", "Voucher Audit History", "سجل تدقيق القيد"},
    {"costCentres", "Cost Centres", "مراكز التكلفة"},
    {"costCentreSummary", "Cost Centre Summary", "ملخص مراكز التكلفة"},
    {"batchExpiry", "Batch & Expiry Tracking", "تتبع الدفعات وتواريخ الانتهاء"},
};

// The topics that have no question; every other topic has exactly one.
const QSet<QString> kWithoutQuestion{"voucherNumbers", "updates", "languageAndTheme", "vatReturn"};

// Keys that work inside a screen rather than from the shell, where each is bound.
const QSet<QString> kScreenKeys{
    "Ctrl+Enter",    // voucher entry: post
    "Alt+C",         // voucher entry: create the missing ledger
    "Ctrl+Shift+H",  // voucher detail: audit history
    "Esc",           // report hub: back from a report
};

// A key or shortcut as the texts write it: "F5", "Ctrl+Alt+Shift+P", "Ctrl+PgDown", "Esc".
const QRegularExpression kKeyPattern(
    QStringLiteral("(?:(?:Ctrl|Alt|Shift)\\+)+(?:F\\d{1,2}|PgUp|PgDown|Tab|Enter|[A-Z])(?![A-Za-z0-9])|(?<![A-Za-z0-9])F\\d{1,2}(?![0-9])|\\bEsc\\b"));

// Counts occurrences, so a key named twice counts twice: "Ctrl+K or Alt+G" gives 2. The iterator
// advances in the loop's last clause, where the match itself is thrown away.
int keysIn(const QString& text) {
    int count = 0;
    for (auto it = kKeyPattern.globalMatch(text); it.hasNext(); it.next()) ++count;
    return count;
}

// Collects the distinct keys a text names, so repeats merge and two texts can be compared whatever
// order they name their keys in. The pattern has no capturing groups, so captured() is the whole
// key with its modifiers.
QSet<QString> keysNamedIn(const QString& text) {
    QSet<QString> keys;
    for (auto it = kKeyPattern.globalMatch(text); it.hasNext();) keys.insert(it.next().captured());
    return keys;
}

// The keys bound by the shell as the texts would write them, asked for in the role of an owner.
QSet<QString> shellKeys() {
    QSet<QString> keys;
    for (const ShellShortcut& shortcut : shellShortcutsFor(OperatorRole::owner)) keys.insert(shortcut.keyText());
    return keys;
}

// Indexes the topics of one language for lookups by key. The map sorts by key and so loses the
// catalogue's order; tests that care about order go through helpTopics itself. Looking up a
// missing key with at() throws, which fails the test that asked.
std::map<QString, HelpTopic> byKey(AppLanguage language) {
    std::map<QString, HelpTopic> topics;
    for (HelpTopic& topic : helpTopics(language)) topics[topic.key] = topic;
    return topics;
}

// Finds the first question on a topic and returns a reference into the bank, so the result is good
// only as long as the bank's own container lives.
const IqQuestion& questionOn(const QString& topic) {
    for (const IqQuestion& question : FinancialIq::questions()) {
        if (question.topic == topic) return question;
    }
    // A reference has no empty value to return, so a missing question throws, and GoogleTest
    // reports the exception as a failure that names the topic.
    throw std::logic_error("no question on " + topic.toStdString());
}

// Latin words an Arabic text may hold: key names, a paper size, and names the program writes as
// they are (a folder, a file name part, the reversal prefix).
const QSet<QString> kLatinInArabic{"Ctrl", "Alt", "Shift", "Enter", "Tab", "PgUp", "PgDown", "Esc", "A4",
                                   "Kelvaro", "Backups", "before", "restore", "REV", "g", "t", "l"};

// Lists the Latin words left in an Arabic text once its shortcuts are taken out. Without that
// removal "Ctrl+K" would leave a "K" to be reported. Words split at anything but letters and
// digits, so "before-restore" comes out as "before" and "restore", and a bare figure is not a word
// since a word has to start with a letter.
QStringList latinWordsIn(const QString& arabic) {
    QString rest = arabic;
    // This removes from the local copy; the caller's text is untouched.
    rest.remove(kKeyPattern);
    QStringList words;
    static const QRegularExpression latin(QStringLiteral("[A-Za-z][A-Za-z0-9]*"));
    for (auto it = latin.globalMatch(rest); it.hasNext();) words << it.next().captured();
    return words;
}

// Goes by the Unicode script of each character, so figures, spaces and Latin letters do not make a
// text Arabic.
bool hasArabicLetters(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; });
}

// Every text of the catalogue and the bank in one language, each with where it comes from.
std::vector<std::pair<QString, QString>> allTexts(AppLanguage language) {
    // The labels are built from topic keys and question ids and never from the language, so the
    // lists of both languages can be walked side by side and their labels compared.
    const bool english = language == AppLanguage::english;
    std::vector<std::pair<QString, QString>> texts;
    for (const HelpTopic& topic : helpTopics(language)) {
        texts.emplace_back(topic.key + " title", topic.title);
        texts.emplace_back(topic.key + " body", topic.body);
    }
    for (const IqQuestion& q : FinancialIq::questions()) {
        texts.emplace_back(q.id + " prompt", english ? q.promptEnglish : q.promptArabic);
        const QStringList& options = english ? q.optionsEnglish : q.optionsArabic;
        // Options are numbered from 1 in the label, for the reader of a failure message.
        for (int i = 0; i < options.size(); ++i) texts.emplace_back(q.id + " option " + QString::number(i + 1), options[i]);
        texts.emplace_back(q.id + " explanation", english ? q.explanationEnglish : q.explanationArabic);
    }
    return texts;
}

}  // namespace

TEST(HelpCatalogueTest, HoldsEveryTopicInOrderWithItsTitlesInBothLanguages) {
    const std::vector<HelpTopic> english = helpTopics(AppLanguage::english);
    const std::vector<HelpTopic> arabic = helpTopics(AppLanguage::arabic);
    // Both sizes are asserted before the loop, since it uses one index for the expected rows and
    // for both catalogues.
    ASSERT_EQ(english.size(), std::size(kTitles));
    ASSERT_EQ(arabic.size(), std::size(kTitles));
    for (std::size_t i = 0; i < std::size(kTitles); ++i) {
        SCOPED_TRACE(kTitles[i].key);
        EXPECT_EQ(english[i].key, QString::fromLatin1(kTitles[i].key));
        // A topic is looked up across languages by its key, so a key that differed would break the
        // pairing that the other tests rely on.
        EXPECT_EQ(arabic[i].key, english[i].key) << "keys do not depend on the language";
        EXPECT_EQ(english[i].title, QString::fromUtf8(kTitles[i].english));
        EXPECT_EQ(arabic[i].title, QString::fromUtf8(kTitles[i].arabic));
    }
}

TEST(HelpCatalogueTest, EveryTextExistsInBothLanguagesAndArabicIsWrittenInArabic) {
    const auto english = allTexts(AppLanguage::english);
    const auto arabic = allTexts(AppLanguage::arabic);
    // The pairing by index below only works if both lists are equally long.
    ASSERT_EQ(english.size(), arabic.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
        SCOPED_TRACE(english[i].first.toStdString());
        // A label that differs means the lists have slipped, for example by an option present in
        // one language only. The test stops there, as each later pair would compare unrelated
        // texts.
        ASSERT_EQ(arabic[i].first, english[i].first);
        for (const QString& text : {english[i].second, arabic[i].second}) {
            EXPECT_FALSE(text.trimmed().isEmpty());
            // Text equal to its trimmed self has no blanks or line ends at either edge.
            EXPECT_EQ(text, text.trimmed());
            EXPECT_FALSE(text.contains(QStringLiteral("\n\n\n"))) << "paragraphs are parted by one empty line";
        }
        EXPECT_FALSE(hasArabicLetters(english[i].second)) << english[i].second.toStdString();
        const QString& text = arabic[i].second;
        // Only a figure or a key stands the same in both languages.
        if (!hasArabicLetters(text)) {
            // With no Arabic letter in it, an Arabic entry passes only if it is the very text of
            // the English one, so a sentence left in English would pass here too but is caught by
            // its Latin words below.
            EXPECT_EQ(text, english[i].second);
        }
        // Each Latin word has to be on the short list above, so a term newly kept in Latin must be
        // added there.
        for (const QString& word : latinWordsIn(text)) EXPECT_TRUE(kLatinInArabic.contains(word)) << word.toStdString();
    }
    // A body's paragraphs are never empty, and both languages have as many.
    const auto arabicTopics = byKey(AppLanguage::arabic);
    for (const HelpTopic& topic : helpTopics(AppLanguage::english)) {
        SCOPED_TRACE(topic.key.toStdString());
        const QStringList paragraphs = topic.paragraphs();
        // Paragraphs are compared by number, so a paragraph added to one language alone fails
        // here. The lookup throws if the Arabic side lacks the topic.
        EXPECT_EQ(arabicTopics.at(topic.key).paragraphs().size(), paragraphs.size());
        for (const QString& paragraph : paragraphs) EXPECT_EQ(paragraph, paragraph.trimmed());
    }
}

TEST(HelpCatalogueTest, TheWrittenOutBodiesStandWordForWord) {
    const auto english = byKey(AppLanguage::english);
    const auto arabic = byKey(AppLanguage::arabic);
    // These bodies are repeated in full, so an edit to one of them in the catalogue has to be made
    // here as well.
    EXPECT_EQ(english.at("units").body,
              "A unit is simply the measure a stock item is counted in, like pieces, kilograms, or boxes. You set up units before you "
              "can create a stock item, since every item needs exactly one unit attached to it.");
    EXPECT_EQ(arabic.at("units").body,
              "الوحدة هي ببساطة المقياس الذي يُحسب به صنف المخزون، مثل قطعة أو كيلوغرام أو صندوق. تُنشئ الوحدات قبل أن تتمكن من إنشاء "
              "صنف مخزون، لأن كل صنف يحتاج إلى وحدة واحدة مرتبطة به بالضبط.");
    EXPECT_EQ(english.at("commandPalette").body,
              "Pressing Ctrl+K from anywhere opens the command palette, where you can type to jump straight to any screen or action in "
              "the app by name, without needing to remember exactly where it lives in the menu.");
    EXPECT_EQ(arabic.at("commandPalette").body,
              "الضغط على Ctrl+K من أي مكان يفتح لوحة الأوامر، حيث يمكنك الكتابة للانتقال مباشرة إلى أي شاشة أو إجراء في التطبيق باسمه، "
              "دون الحاجة لتذكّر مكانه بالضبط في القوائم.");
    // The backup body runs to four paragraphs, the last saying who may back up.
    const QStringList backup = english.at("backup").paragraphs();
    // Asserted and not merely expected, because the lines below index the first and the last of
    // the four.
    ASSERT_EQ(backup.size(), 4);
    EXPECT_TRUE(backup[0].contains("Create Backup Now") && backup[0].contains("Kelvaro Backups"));
    EXPECT_TRUE(backup[3].contains("manager or an owner"));
    EXPECT_TRUE(english.at("restore").body.contains("before-restore"));
    // The file name part is not translated, so the Arabic body holds the same Latin text as the
    // English one.
    EXPECT_TRUE(arabic.at("restore").body.contains("before-restore"));
}

TEST(HelpCatalogueTest, TheKeysATopicNamesAreTheOnesTheShellBinds) {
    const QSet<QString> shell = shellKeys();
    const auto arabic = byKey(AppLanguage::arabic);
    for (const HelpTopic& topic : helpTopics(AppLanguage::english)) {
        SCOPED_TRACE(topic.key.toStdString());
        // First direction: whatever key a body names must be bound, either by the shell or by one
        // of the screens listed in `kScreenKeys`. A shortcut that was moved or dropped leaves its
        // old name in a text and fails here.
        const QSet<QString> named = keysNamedIn(topic.body);
        for (const QString& key : named) EXPECT_TRUE(shell.contains(key) || kScreenKeys.contains(key)) << key.toStdString();
        // Compared as sets, since the Arabic sentence may name the keys in another order or a
        // different number of times.
        EXPECT_EQ(keysNamedIn(arabic.at(topic.key).body), named) << "the Arabic body names the same keys";
    }
    // A topic on a screen the shell opens by a key names that very key.
    const std::pair<const char*, WorkspaceTabType> screens[] = {
        {"voucherPayment", WorkspaceTabType::payment}, {"voucherReceipt", WorkspaceTabType::receipt},
        {"voucherContra", WorkspaceTabType::contra}, {"voucherJournal", WorkspaceTabType::journal},
        {"voucherSales", WorkspaceTabType::sales}, {"voucherPurchase", WorkspaceTabType::purchase},
        {"creditNote", WorkspaceTabType::creditNote}, {"debitNote", WorkspaceTabType::debitNote},
        {"ledgers", WorkspaceTabType::ledgerList}, {"stockItems", WorkspaceTabType::inventory},
        {"currencies", WorkspaceTabType::currencies}, {"dashboard", WorkspaceTabType::dashboard},
        {"reportHub", WorkspaceTabType::reports}, {"commandCentre", WorkspaceTabType::commandCentre},
        {"collections", WorkspaceTabType::collections}, {"supplierIntelligence", WorkspaceTabType::supplierIntelligence},
        {"cashForecast", WorkspaceTabType::cashForecast}, {"marginIntelligence", WorkspaceTabType::marginIntelligence},
        {"continuousAudit", WorkspaceTabType::continuousAudit}, {"pulse", WorkspaceTabType::pulse},
        {"approvalThresholds", WorkspaceTabType::approvals}, {"yearEnd", WorkspaceTabType::yearEndClosing},
        {"backup", WorkspaceTabType::backupRestore}, {"zatca", WorkspaceTabType::zatcaInvoicing},
        {"hrPayroll", WorkspaceTabType::hrPayroll}, {"manageOperators", WorkspaceTabType::manageOperators},
        {"companySettings", WorkspaceTabType::companyProfile}, {"dataIntegrityAudit", WorkspaceTabType::dataIntegrityAudit},
        {"bankReconciliation", WorkspaceTabType::bankReconciliation}, {"salesOrder", WorkspaceTabType::salesOrder},
        {"purchaseOrder", WorkspaceTabType::purchaseOrder}, {"deliveryNote", WorkspaceTabType::deliveryNote},
        {"receiptNote", WorkspaceTabType::receiptNote}, {"recurringVouchers", WorkspaceTabType::recurringVouchers},
        {"budgets", WorkspaceTabType::budgets}, {"fixedAssets", WorkspaceTabType::fixedAssets},
        {"costCentres", WorkspaceTabType::costCentres},
    };
    // Second direction: the shell's key for a screen is looked up and must appear in that screen's
    // topic. A text that leaves its key out satisfies the first loop, which looks only at keys
    // that are named.
    const auto english = byKey(AppLanguage::english);
    for (const auto& [topic, type] : screens) {
        const std::optional<QString> key = shortcutTextFor(type);
        // A screen without a shortcut has none to look for, so an empty result here means the
        // table above lists a screen that the shell does not open by key.
        ASSERT_TRUE(key.has_value()) << topic;
        EXPECT_TRUE(keysNamedIn(english.at(topic).body).contains(*key)) << topic << " should name " << key->toStdString();
    }
    // These three act on the shell and open no tab, so their keys are looked up by effect and not
    // by tab type.
    EXPECT_TRUE(keysNamedIn(english.at("switchCompany").body).contains(shortcutTextFor(ShellShortcut::Effect::switchCompany)));
    EXPECT_TRUE(keysNamedIn(english.at("switchUser").body).contains(shortcutTextFor(ShellShortcut::Effect::switchUser)));
    EXPECT_TRUE(keysNamedIn(english.at("commandPalette").body).contains(shortcutTextFor(ShellShortcut::Effect::openPalette)));
    // The shortcuts topic names every key of the shell's map.
    const QSet<QString> listed = keysNamedIn(english.at("keyboardShortcuts").body);
    // Only one direction is needed here: the first loop has already checked that the topic names
    // no key that is bound nowhere.
    for (const QString& key : shell) EXPECT_TRUE(listed.contains(key)) << "keyboardShortcuts leaves out " << key.toStdString();
}

TEST(FinancialIqTest, HasOneQuestionOnEveryTopicButFourWithTheRightAnswerFirst) {
    const std::vector<HelpTopic> topics = helpTopics(AppLanguage::english);
    // Built by walking the catalogue, so the expected list carries its order as well as its
    // topics.
    QStringList expected;
    for (const HelpTopic& topic : topics) {
        if (!kWithoutQuestion.contains(topic.key)) expected << topic.key;
    }
    QStringList bankTopics;
    for (const IqQuestion& q : FinancialIq::questions()) {
        SCOPED_TRACE(q.id.toStdString());
        bankTopics << q.topic;
        // With one question to a topic, the topic's key doubles as the question's id.
        EXPECT_EQ(q.id, q.topic);
        // The bank stores the right answer first in both languages, so whoever writes a question
        // must keep the first options of the two lists in step.
        EXPECT_EQ(q.correctIndex, 0);
        // The sizes are asserted before the answers are compared. Putting the four answers in a
        // set merges equal ones, so a repeated answer gives a size below 4.
        ASSERT_EQ(q.optionsEnglish.size(), 4);
        ASSERT_EQ(q.optionsArabic.size(), 4);
        EXPECT_EQ(QSet<QString>(q.optionsEnglish.begin(), q.optionsEnglish.end()).size(), 4) << "four different answers";
        EXPECT_EQ(QSet<QString>(q.optionsArabic.begin(), q.optionsArabic.end()).size(), 4) << "four different answers";
        // Asking by topic has to find the same single question that walking the bank finds.
        EXPECT_EQ(FinancialIq::forTopic(q.topic).size(), 1u);
    }
    // One comparison covers three things: a missing question, a second question on a topic and a
    // question out of order each make the lists differ.
    EXPECT_EQ(bankTopics, expected) << "one question per topic, in the catalogue's order";
    // The 79 topics listed above less the 4 without a question leave 75. Adding a topic with its
    // question means raising this number as well as extending the titles.
    EXPECT_EQ(bankTopics.size(), 75);
    for (const QString& topic : kWithoutQuestion) EXPECT_TRUE(FinancialIq::forTopic(topic).empty()) << topic.toStdString();
    // A topic that does not exist gives an empty result, not an error.
    EXPECT_TRUE(FinancialIq::forTopic("noSuchTopic").empty());
}

TEST(FinancialIqTest, PicksTheLanguageByItsCode) {
    // Any question would do for the language rule; this one's prompts are also written out in the
    // test after this.
    const IqQuestion& q = questionOn("restore");
    EXPECT_EQ(q.promptFor("ar"), "استعدت نسخة الأمس. ماذا يحدث لقيود اليوم؟");
    // Only the Arabic code is expected to give Arabic. A regional English code and a language the
    // bank does not have, such as "fr", both fall back to English.
    for (const QString code : {"en", "en_GB", "fr", ""}) {
        EXPECT_EQ(q.promptFor(code), "You restore yesterday's backup. What happens to today's entries?") << code.toStdString();
        EXPECT_EQ(q.optionsFor(code), q.optionsEnglish);
        EXPECT_EQ(q.whyFor(code), q.explanationEnglish);
    }
    // The options and the explanation follow the same code as the prompt, so a question is never
    // shown half in one language.
    EXPECT_EQ(q.optionsFor("ar"), q.optionsArabic);
    EXPECT_EQ(q.whyFor("ar"), q.explanationArabic);
}

TEST(FinancialIqTest, TheFourWrittenOutQuestionsStandWordForWord) {
    // The expected wording of a question. Index 0 is English and index 1 Arabic throughout, and
    // the options stand in the bank's own order, with the right answer first.
    struct Given {
        const char* topic;
        const char* prompt[2];
        const char* options[2][4];
        const char* explanation[2];
    };
    const Given given[] = {
        {"ledgers",
         {"What is a ledger, in accounting terms?", "ما هو الحساب من الناحية المحاسبية؟"},
         {{"A named account that transactions are recorded against", "A printed book of invoices", "A summary of the year's profit",
           "A list of customers"},
          {"حساب مُسمّى تُسجَّل عليه المعاملات", "دفتر مطبوع للفواتير", "ملخّص لأرباح السنة", "قائمة بالعملاء"}},
         {"Every amount you post has to land in a ledger. Cash, a customer, rent expense — each is a ledger, and its balance is the sum "
          "of everything posted to it.",
          "كل مبلغ تُرحّله لا بد أن يستقر في حساب. النقد، أو عميل، أو مصروف الإيجار — كلٌ منها حساب، ورصيده هو مجموع كل ما رُحِّل إليه."}},
        {"voucherSales",
         {"You sell on 30-day credit. When is the revenue recognised?", "تبيع بأجل 30 يومًا. متى يُعترف بالإيراد؟"},
         {{"On the invoice date, not when the money arrives", "When the customer pays", "Half now, half on payment",
           "At the end of the month"},
          {"في تاريخ الفاتورة، لا عند وصول المال", "عندما يدفع العميل", "نصفه الآن ونصفه عند السداد", "في نهاية الشهر"}},
         {"Revenue is earned when you deliver, not when you are paid. The gap between the two is working capital, and it is what the "
          "receivables and cash forecast screens exist to track.",
          "يتحقق الإيراد عند التسليم لا عند القبض. والفجوة بينهما هي رأس المال العامل، وهي ما وُجدت شاشتا الذمم المدينة وتوقعات التدفق "
          "النقدي لمتابعته."}},
        {"backup",
         {"What makes a backup actually useful?", "ما الذي يجعل النسخة الاحتياطية مفيدة فعلًا؟"},
         {{"Having restored one successfully at least once", "Taking it every day", "Storing it on the same machine",
           "Keeping only the most recent one"},
          {"أن تكون قد استعدتها بنجاح مرة واحدة على الأقل", "أخذها كل يوم", "حفظها على الجهاز نفسه", "الاحتفاظ بالأحدث فقط"}},
         {"An untested backup is a hope, not a plan. Most backup failures are discovered during the first restore, which is the worst "
          "possible moment to find out.",
          "النسخة غير المُختبرة أمنية لا خطة. ومعظم إخفاقات النسخ تُكتشف عند أول استعادة، وهي أسوأ لحظة ممكنة لاكتشافها."}},
        {"restore",
         {"You restore yesterday's backup. What happens to today's entries?", "استعدت نسخة الأمس. ماذا يحدث لقيود اليوم؟"},
         {{"They are gone — the file is replaced by the older one", "They are merged in automatically", "They are kept and flagged",
           "They are exported first"},
          {"تختفي — إذ يُستبدل الملف بالأقدم", "تُدمج تلقائيًا", "تُحفظ ويوضع عليها علامة", "تُصدَّر أولًا"}},
         {"A restore is a replacement, not a merge. Take a backup of the current state before restoring an older one, or you trade one "
          "loss for another.",
          "الاستعادة استبدال لا دمج. خذ نسخة من الحالة الراهنة قبل استعادة أقدم منها، وإلا استبدلت خسارة بأخرى."}},
    };
    // The two languages are checked field by field, so a failure shows which text differs; the
    // trace adds the topic.
    for (const Given& g : given) {
        SCOPED_TRACE(g.topic);
        const IqQuestion& q = questionOn(QString::fromLatin1(g.topic));
        EXPECT_EQ(q.promptEnglish, QString::fromUtf8(g.prompt[0]));
        EXPECT_EQ(q.promptArabic, QString::fromUtf8(g.prompt[1]));
        // The option at one position is compared in both languages, which also fixes the order of
        // the answers and not only their wording.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(q.optionsEnglish[i], QString::fromUtf8(g.options[0][i]));
            EXPECT_EQ(q.optionsArabic[i], QString::fromUtf8(g.options[1][i]));
        }
        EXPECT_EQ(q.explanationEnglish, QString::fromUtf8(g.explanation[0]));
        EXPECT_EQ(q.explanationArabic, QString::fromUtf8(g.explanation[1]));
    }
}

TEST(HelpSearchTest, FindsTrimmedQueriesInTitlesOrBodiesInAnyCase) {
    const std::vector<HelpTopic> english = helpTopics(AppLanguage::english);
    const std::vector<HelpTopic> arabic = helpTopics(AppLanguage::arabic);
    // Reduces a result to its keys in the order given, so that comparing two lists checks both
    // what was found and how it is ordered.
    const auto keysOf = [](const std::vector<HelpTopic>& topics) {
        QStringList keys;
        for (const HelpTopic& t : topics) keys << t.key;
        return keys;
    };
    // What a reader would find by looking: every topic whose title or body holds the word in any case.
    const auto byEye = [](const std::vector<HelpTopic>& topics, const QString& word) {
        // A plain substring search, kept apart from the search under test, so that expected
        // results follow the texts when these are edited.
        QStringList keys;
        for (const HelpTopic& t : topics) {
            if (t.title.contains(word, Qt::CaseInsensitive) || t.body.contains(word, Qt::CaseInsensitive)) keys << t.key;
        }
        return keys;
    };
    // The blanks around the word must be dropped and its capitals ignored, which makes this the
    // same as searching for "ledger".
    const QStringList ledger = keysOf(matchingHelpTopics(english, "  LEDGER "));
    EXPECT_EQ(ledger, byEye(english, "ledger"));
    // The two topics with the word in their titles come first because they are first in the
    // catalogue; the comparison above has already shown that the results keep its order.
    EXPECT_EQ(ledger.mid(0, 2), QStringList({"ledgers", "ledgerGroups"}));
    // More than ten hits cannot come from titles alone, so this fails if bodies stop being
    // searched.
    EXPECT_GT(ledger.size(), 10) << "bodies count, not only titles";

    // A row of the table below. The topics are pointed to, not copied, and `expected` is the
    // complete result in order, so a surplus hit fails as much as a missing one.
    struct Case {
        const std::vector<HelpTopic>* topics;
        QString query;
        QStringList expected;
    };
    const Case cases[] = {
        {&english, "", keysOf(english)},
        {&english, "   ", keysOf(english)},
        {&english, "zzz no such words", {}},
        {&english, "GODOWNS", {"godowns"}},
        {&english, "before-restore", {"restore"}},
        {&arabic, " المخازن ", byEye(arabic, "المخازن")},
        {&arabic, "مستند الدفع", byEye(arabic, "مستند الدفع")},
        {&arabic, "LEDGER", {}},
    };
    // A query of nothing but spaces finds the whole catalogue, while words that occur nowhere find
    // nothing. "LEDGER" finds nothing in the Arabic texts, as the search does not reach over into
    // the English ones.
    for (const Case& c : cases) EXPECT_EQ(keysOf(matchingHelpTopics(*c.topics, c.query)), c.expected) << c.query.toStdString();
    // The rows that use `byEye` would also pass if both sides were empty, so this makes sure the
    // Arabic query really finds its topic.
    EXPECT_TRUE(keysOf(matchingHelpTopics(arabic, "مستند الدفع")).contains("voucherPayment"));
}

TEST(HelpSearchTest, AnArabicQueryFindsTheWordsInTheFormsTheTextsWriteThem) {
    const std::vector<HelpTopic> arabic = helpTopics(AppLanguage::arabic);
    // As in the test before this, results are compared by key.
    const auto keysOf = [](const std::vector<HelpTopic>& topics) {
        QStringList keys;
        for (const HelpTopic& t : topics) keys << t.key;
        return keys;
    };
    // Unlike the complete lists of the test before this, a row here names only some topics that
    // must be found and some that must not. The second list guards against a search so lenient
    // that it matches nearly everything.
    struct Case {
        QString query;
        QStringList found;
        QStringList notFound;
    };
    const Case cases[] = {
        // The restore topic speaks of "نسخة احتياطية", not of "النسخ الاحتياطي".
        {"النسخ الاحتياطي", {"backup", "restore"}, {"ledgers", "units"}},
        // Ta marbuta typed as ha, and a query without its article.
        {"نسخه احتياطيه", {"backup", "restore"}, {"ledgers"}},
        {"الاستعاده", {"restore"}, {"units"}},
        // Without the hamza the texts write: "إصدار أحدث".
        {"اصدار احدث", {"restore"}, {"units"}},
        // Without the vowel marks the texts carry: "رُحِّل".
        {"رحل اليه", {"ledgers"}, {"units"}},
        // Half typed: the article of the next word so far.
        {"النسخ ال", {"backup", "restore"}, {"units"}},
        {"مستند الدفع", {"voucherPayment"}, {"units"}},
        // A key with the name the sidebar gives its screen.
        {"Ctrl+Alt+L دفتر الأستاذ", {"keyboardShortcuts"}, {"units"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        // The queries go to the Arabic topics as they would be typed, without any preparation by
        // the test.
        const QStringList found = keysOf(matchingHelpTopics(arabic, c.query));
        for (const QString& key : c.found) EXPECT_TRUE(found.contains(key)) << key.toStdString();
        for (const QString& key : c.notFound) EXPECT_FALSE(found.contains(key)) << key.toStdString();
        // The found keys are sorted by their place in the catalogue and compared with the result
        // as it came. If the search ranked its hits in some other way, the two lists would differ.
        QStringList inOrder = found;
        std::sort(inOrder.begin(), inOrder.end(), [&](const QString& a, const QString& b) {
            const QStringList all = keysOf(arabic);
            // indexOf gives a key's place in the catalogue, so "ledgers" at 0 sorts before "units"
            // at 11.
            return all.indexOf(a) < all.indexOf(b);
        });
        EXPECT_EQ(found, inOrder) << "the catalogue's order stays";
    }
    // Whatever the text holds as typed is found, every title finds its own topic, and an English
    // query is matched as it is, spaces and all.
    for (const HelpTopic& topic : arabic) {
        // The query is the exact title, so however the search adapts Arabic words, it must not
        // lose a text that matches as it stands.
        EXPECT_TRUE(keysOf(matchingHelpTopics(arabic, topic.title)).contains(topic.key)) << topic.title.toStdString();
        // Takes the third and fourth words of the body, as section counts from 0: "a b c d e"
        // gives "c d". This tries a phrase from inside each topic without writing one out for
        // each.
        const QString phrase = topic.body.section(u' ', 2, 3);
        EXPECT_TRUE(keysOf(matchingHelpTopics(arabic, phrase)).contains(topic.key)) << phrase.toStdString();
    }
    const std::vector<HelpTopic> english = helpTopics(AppLanguage::english);
    // The whole result is compared, so the shortcuts topic must be the only hit. It writes a key
    // and its screen with a no-break space between them, which nobody types into a search box.
    EXPECT_EQ(keysOf(matchingHelpTopics(english, "ctrl+alt+l ledgers")), QStringList{"keyboardShortcuts"})
        << "a no-break space in the text meets a typed space";
    EXPECT_EQ(keysOf(matchingHelpTopics(english, "Ctrl+Alt+T e-invoicing")), QStringList{"keyboardShortcuts"})
        << "so does a hyphen held to its word";
    // English words must stand in the text in the order typed. The words of "groups ledger" both
    // occur in the topic's title, but the other way round, so it is not found.
    EXPECT_TRUE(keysOf(matchingHelpTopics(english, "ledger groups")).contains("ledgerGroups"));
    EXPECT_FALSE(keysOf(matchingHelpTopics(english, "groups ledger")).contains("ledgerGroups"));
}

TEST(HelpCatalogueTest, TheShortcutListsNeverPartAKeyFromWhatItOpens) {
    // Laid out as the help shows them, at the widths of a narrow and a wide window, every entry of
    // the shortcut lists ("Ctrl+Alt+L دفتر الأستاذ") stands on one line, and no line ends with a key.
    const QFont font = AppTheme::light().typography().body.font();
    // An entry is a key followed by one or more words, each joined on by a no-break space, and it
    // ends at an ordinary space or a punctuation mark. The shared key pattern can be embedded
    // because it is wrapped in a group of its own; without the group its alternatives would split
    // the larger pattern.
    static const QRegularExpression entry(QStringLiteral("(?:") + kKeyPattern.pattern() + QStringLiteral(")(?:\u00A0[^ ,،.;:]+)+"));
    // Matches a line whose last thing is a key, with or without a Latin or Arabic comma after it.
    static const QRegularExpression endsWithKey(QStringLiteral("(?:") + kKeyPattern.pattern() + QStringLiteral(")[,،]?$"));
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::arabic}) {
        const HelpTopic topic = byKey(language).at("keyboardShortcuts");
        // Counts the entries of one language over all paragraphs, for the check after the loops.
        int entries = 0;
        for (const QString& paragraph : topic.paragraphs()) {
            // A key is held only to what it opens, never to another key: a run between ordinary
            // spaces names at most one, so "Ctrl+K or Alt+G" may wrap between its keys.
            for (const QString& run : paragraph.split(u' ', Qt::SkipEmptyParts)) {
                // The split is at ordinary spaces only, so a key and its words joined by no-break
                // spaces stay together as one run.
                EXPECT_LE(keysIn(run), 1) << run.toStdString();
            }
            for (const int width : {260, 300, 340, 420, 560, 700}) {
                // A fresh layout for each width breaks the paragraph anew; nothing carries over
                // from the width before.
                QTextLayout layout(paragraph, font);
                QTextOption option;
                // The direction is set from the language, so the Arabic paragraphs are laid out
                // from right to left as a reader sees them.
                option.setTextDirection(language == AppLanguage::arabic ? Qt::RightToLeft : Qt::LeftToRight);
                option.setWrapMode(QTextOption::WordWrap);
                layout.setTextOption(option);
                // Lines can only be created between beginLayout and endLayout, and createLine
                // returns an invalid line once the text is used up, which ends the loop.
                layout.beginLayout();
                QStringList lines;
                for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                    // The width has to be set before the line's length is read, because setting it
                    // is what decides how much text fits on the line.
                    line.setLineWidth(width);
                    lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
                }
                layout.endLayout();
                SCOPED_TRACE(lines.join(u'|').toStdString());
                // The last line is left out, since nothing follows it there that could have been
                // parted from its key. A paragraph of a single line is therefore not checked at
                // all by this loop.
                for (qsizetype i = 0; i + 1 < lines.size(); ++i) EXPECT_FALSE(lines[i].contains(endsWithKey)) << width;
                for (auto it = entry.globalMatch(paragraph); it.hasNext();) {
                    const QString whole = it.next().captured().trimmed();
                    // Each paragraph is gone through once for each of the six widths, so entries
                    // are counted at one width only; otherwise the total would be six times too
                    // high.
                    if (width == 260) ++entries;
                    // The entry must be found whole within one line. If a break fell inside it,
                    // its halves would stand on two lines and neither would contain it.
                    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(whole); }))
                        << width << " splits " << whole.toStdString();
                }
            }
        }
        // Without a minimum the checks above would pass on a topic that has no entries, for
        // instance if its no-break spaces were replaced by ordinary ones.
        EXPECT_GE(entries, 39) << "every voucher and screen key is written as an entry";
    }
}
