/*
 * Runs a table of titles through portableFileName and compares each result with the expected name,
 * then creates a real file under that name to show that the file system accepts it. Arabic, Latin
 * and Japanese letters survive, while separators, control and direction marks, leading dots and
 * trailing dots or spaces go. A title with nothing left gives an empty name, or the second
 * argument when one is passed.
 */
#include "core/platform/portable_file_name.h"
#include "support/temp_folders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TEST(PortableFileName, KeepsEveryScriptAndRemovesOnlyWhatAFileNameCannotHold) {
    struct Case {
        QString text;
        QString name;
    };
    const QString ain(QChar(0x0639));
    // Two code points, e and a combining accent, taking 3 bytes in UTF-8 where the Arabic letter
    // takes 2. The long cases expect 66 x 3 = 198 and 100 x 2 = 200 bytes: the cut counts bytes,
    // up to 200, and leaves the accent on its letter.
    const QString accented = QStringLiteral("e\u0301");
    // The underscore goes after a reserved device name and before any extension: nul.report
    // becomes nul_.report, while CONSOLE and COM10 only begin like one and stay.
    const std::vector<Case> cases{
        {QStringLiteral("Trial Balance"), QStringLiteral("Trial Balance")},
        {QStringLiteral("ميزان المراجعة"), QStringLiteral("ميزان المراجعة")},
        {QStringLiteral("إقرار ضريبة القيمة المضافة"), QStringLiteral("إقرار ضريبة القيمة المضافة")},
        {QStringLiteral("Payslip: أحمد"), QStringLiteral("Payslip أحمد")},
        {QStringLiteral("كشف حساب ١٢٣ Müller 日本"), QStringLiteral("كشف حساب ١٢٣ Müller 日本")},
        {QStringLiteral("R&D (2025) — Q1, 'final' #2 v1.5"), QStringLiteral("R&D (2025) — Q1, 'final' #2 v1.5")},
        {QStringLiteral("Sales 2024/25"), QStringLiteral("Sales 202425")},
        {QStringLiteral("Wages 2026-07/A"), QStringLiteral("Wages 2026-07A")},
        {QStringLiteral("Wages يونيو"), QStringLiteral("Wages يونيو")},
        {QStringLiteral(" ../../etc/passwd "), QStringLiteral("etcpasswd")},
        {QStringLiteral("..\\..\\Windows\\win.ini"), QStringLiteral("Windowswin.ini")},
        {QStringLiteral("A<b>c:d\"e|f?g*h"), QStringLiteral("Abcdefgh")},
        {QStringLiteral("Line\tone\nTwo\r"), QStringLiteral("Line one Two")},
        {QStringLiteral("Bell\u0007 and\u009B escape\u007F"), QStringLiteral("Bell and escape")},
        {QStringLiteral("\u2067اسم\u2069 \u202Egpj.exe\u202C \u200Fx\u200E\u061C"), QStringLiteral("اسم gpj.exe x")},
        {QStringLiteral("...hidden"), QStringLiteral("hidden")},
        {QStringLiteral("Report. . "), QStringLiteral("Report")},
        {QStringLiteral("CON"), QStringLiteral("CON_")},
        {QStringLiteral("nul.report"), QStringLiteral("nul_.report")},
        {QStringLiteral("Com1"), QStringLiteral("Com1_")},
        {QStringLiteral("LPT9 .x"), QStringLiteral("LPT9_ .x")},
        {QStringLiteral("AUX"), QStringLiteral("AUX_")},
        {QStringLiteral("CONSOLE"), QStringLiteral("CONSOLE")},
        {QStringLiteral("COM10"), QStringLiteral("COM10")},
        {ain.repeated(150), ain.repeated(100)},
        {accented.repeated(100), accented.repeated(66)},
        {QStringLiteral(" /// "), QString()},
        {QString(), QString()},
    };
    TempFolders temp;
    const QDir folder(temp.path());
    for (const Case& c : cases) {
        const QString name = portableFileName(c.text);
        EXPECT_EQ(name, c.name) << c.text.toStdString();
        // With no name the file would be just ".pdf", which is hidden on Unix.
        if (name.isEmpty()) continue;
        // The file system takes the name as it is, and lists it among the files a user sees.
        QFile file(folder.filePath(name + QStringLiteral(".pdf")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        file.close();
        EXPECT_TRUE(folder.entryList(QDir::Files).contains(name + QStringLiteral(".pdf"))) << name.toStdString();
        file.remove();
    }
    EXPECT_EQ(portableFileName(QStringLiteral(" /// "), QStringLiteral("تقرير")), QStringLiteral("تقرير"));
    EXPECT_EQ(portableFileName(QStringLiteral("Trial Balance"), QStringLiteral("Report")), QStringLiteral("Trial Balance"));
}
