#include "core/widgets/file_dialogs.h"

#include "core/theme/app_theme.h"
#include "core/theme/text_style.h"
#include "l10n/app_localizations.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// A translucent colour as it shows over an opaque ground.
QColor opaqueOver(const QColor& ground, const QColor& top) { return lerpColor(ground, withOpacity(top, 1.0), top.alphaF()); }

QString ask(QWidget* parent, QFileDialog::AcceptMode mode, const QString& start, const QString& filter) {
    const AppLocalizations* l = AppLocalizations::of(parent);
    const bool opening = mode == QFileDialog::AcceptOpen;
    // Qt's own words in its dialog (its buttons' tips, its columns, its questions) in Arabic while
    // the dialog is open over an Arabic window, and only then: the rest of the program words itself.
    QTranslator qtWords;
    const bool translated = l && !l->isEnglish() &&
                            qtWords.load(QLocale(QLocale::Arabic), QStringLiteral("qtbase"), QStringLiteral("_"),
                                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
                            QCoreApplication::installTranslator(&qtWords);
    QString chosen;
    {
        QFileDialog dialog(parent, QString(), start, filter);
        dialog.setAcceptMode(mode);
        dialog.setFileMode(opening ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (parent) dialog.setLayoutDirection(parent->layoutDirection());
        // Under the window's style sheet the dialog's own parts take the platform's colours, not
        // a palette handed down: its labels, its lists and their column heads are coloured here.
        const AppTheme& theme = AppTheme::of(parent);
        dialog.setPalette(theme.palette());
        dialog.setStyleSheet(
            QStringLiteral("QLabel { color: %1; }\n"
                           "QListView#listView, QTreeView#treeView, QListView#sidebar { background: %2; color: %1;"
                           " selection-background-color: %3; selection-color: %1; }\n"
                           "QHeaderView, QHeaderView::section { background: %4; color: %5; border: none;"
                           " border-bottom: 1px solid %6; padding: 4px 6px; }\n")
                .arg(theme.scheme().onSurface.name(), theme.scheme().surface.name(), theme.scheme().secondary.name(),
                     theme.panel().name(), opaqueOver(theme.panel(), theme.scheme().onSurfaceVariant).name(),
                     opaqueOver(theme.panel(), theme.scheme().outline).name()));
        if (l) {
            dialog.setWindowTitle(opening ? l->text("Open", "فتح ملف") : l->text("Save As", "حفظ باسم"));
            dialog.setLabelText(QFileDialog::LookIn, l->text("Look in:", "البحث في:"));
            dialog.setLabelText(QFileDialog::FileName, l->text("File &name:", "ا&سم الملف:"));
            dialog.setLabelText(QFileDialog::FileType, l->text("Files of type:", "نوع الملفات:"));
            dialog.setLabelText(QFileDialog::Accept, opening ? l->text("&Open", "&فتح") : l->text("&Save", "&حفظ"));
            dialog.setLabelText(QFileDialog::Reject, l->text("Cancel", "إلغاء"));
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) chosen = dialog.selectedFiles().constFirst();
    }
    if (translated) QCoreApplication::removeTranslator(&qtWords);
    return chosen;
}

}  // namespace

QString askFileToOpen(QWidget* parent, const QString& folder, const QString& filter) {
    return ask(parent, QFileDialog::AcceptOpen, folder, filter);
}

QString askFileToSave(QWidget* parent, const QString& suggested, const QString& filter) {
    return ask(parent, QFileDialog::AcceptSave, suggested, filter);
}
