#include "core/widgets/file_dialogs.h"

#include "core/theme/app_theme.h"
#include "core/theme/text_style.h"
#include "l10n/app_localizations.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QStylePainter>
#include <QTextOption>
#include <QTranslator>
#include <QTreeView>

#include <array>
#include <utility>
#include <vector>

namespace {

// A translucent colour as it shows over an opaque ground.
QColor opaqueOver(const QColor& ground, const QColor& top) { return lerpColor(ground, withOpacity(top, 1.0), top.alphaF()); }

// Qt's dialog with the program's words on its labels and buttons. Its button box puts Qt's own
// words back whenever the language changes, as it does once Qt's catalogue is installed for the
// Arabic dialog, after the dialog is made: the program's words are set again once the dialog and
// every part of it have taken the change.
class WordedFileDialog : public QFileDialog {
public:
    WordedFileDialog(QWidget* parent, const QString& folder, const QString& filter) : QFileDialog(parent, QString(), folder, filter) {}

    void setWords(std::vector<std::pair<DialogLabel, QString>> words) {
        words_ = std::move(words);
        applyWords();
    }

protected:
    bool event(QEvent* event) override {
        const bool handled = QFileDialog::event(event);
        if (event->type() == QEvent::LanguageChange) applyWords();
        return handled;
    }

private:
    void applyWords() {
        for (const auto& [label, text] : words_) setLabelText(label, text);
    }

    std::vector<std::pair<DialogLabel, QString>> words_;
};

// The size, type and date of each entry in the window's language: Qt writes them in English
// whatever catalogue is loaded (it has no words for the type names it uses, and its sizes and
// dates follow the system's locale, not the window's).
class FileDetailsInLanguage : public QIdentityProxyModel {
public:
    FileDetailsInLanguage(const AppLocalizations& l, QObject* parent)
        : QIdentityProxyModel(parent), l_(l), locale_(l.isEnglish() ? QLocale(QLocale::English, QLocale::UnitedStates)
                                                                      : QLocale(QLocale::Arabic, QLocale::SaudiArabia)) {}

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() == 0) return QIdentityProxyModel::data(index, role);
        const QModelIndex entry = mapToSource(index);
        const bool isFolder = files->isDir(entry);
        switch (index.column()) {
        case 1: return isFolder ? QString() : sizeText(files->size(entry));
        case 2: return isFolder ? l_.text("Folder", "مجلد") : l_.text("%1 file", "ملف %1").arg(files->fileInfo(entry).suffix().toUpper()).trimmed();
        case 3: return locale_.toString(files->lastModified(entry), QLocale::ShortFormat);
        default: return QIdentityProxyModel::data(index, role);
        }
    }

private:
    // Bytes below a kilobyte as they are, a larger size in the largest unit of 1024 it reaches,
    // to two decimals.
    QString sizeText(qint64 bytes) const {
        const std::array<QString, 5> units = {l_.text("bytes", "بايت"), l_.text("KB", "كيلوبايت"), l_.text("MB", "ميغابايت"),
                                              l_.text("GB", "غيغابايت"), l_.text("TB", "تيرابايت")};
        if (bytes < 1024) return QStringLiteral("%1 %2").arg(locale_.toString(bytes), units[0]);
        double amount = double(bytes) / 1024;
        std::size_t unit = 1;
        for (; amount >= 1024 && unit + 1 < units.size(); ++unit) amount /= 1024;
        return QStringLiteral("%1 %2").arg(locale_.toString(amount, 'f', 2), units[unit]);
    }

    const AppLocalizations l_;
    const QLocale locale_;
};

// Draws the box naming the folder looked in, right to left: its icon at the line's start and the
// path beside it, read left to right, cut at its start when it does not fit so that the folder the
// user is in still shows. The style sheet's drawing shifts the path out of its box instead.
class LookInPathPainter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QComboBox*>(watched);
        if (!box || event->type() != QEvent::Paint) return false;
        QStylePainter painter(box);
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.frame = true;
        option.iconSize = box->iconSize();
        option.subControls = QStyle::SC_All;
        painter.drawComplexControl(QStyle::CC_ComboBox, option);

        QRect room = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
        const QIcon icon = box->itemIcon(box->currentIndex());
        if (!icon.isNull()) {
            const QRect iconBox = QStyle::alignedRect(box->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter, option.iconSize, room);
            icon.paint(&painter, iconBox, Qt::AlignCenter, box->isEnabled() ? QIcon::Normal : QIcon::Disabled);
            const int besideIcon = option.iconSize.width() + kIconSpacing;
            if (box->layoutDirection() == Qt::RightToLeft) room.setRight(room.right() - besideIcon);
            else room.setLeft(room.left() + besideIcon);
        }
        QTextOption layout(QStyle::visualAlignment(box->layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter));
        layout.setTextDirection(Qt::LeftToRight);
        layout.setWrapMode(QTextOption::NoWrap);
        painter.setPen(box->palette().color(QPalette::Text));
        painter.drawText(QRectF(room), box->fontMetrics().elidedText(box->currentText(), Qt::ElideLeft, room.width()), layout);
        return true;
    }

private:
    static constexpr int kIconSpacing = 6;
};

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
        WordedFileDialog dialog(parent, start, filter);
        dialog.setAcceptMode(mode);
        dialog.setFileMode(opening ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        if (parent) dialog.setLayoutDirection(parent->layoutDirection());
        // Under the window's style sheet the dialog's own parts take the platform's colours, not
        // a palette handed down: its labels, its lists and their column heads are coloured here.
        // The heads are padded at their sides only: their height is reckoned without a padding
        // above and below their words, which would push them past the heads' foot.
        const AppTheme& theme = AppTheme::of(parent);
        dialog.setPalette(theme.palette());
        dialog.setStyleSheet(
            QStringLiteral("QLabel { color: %1; }\n"
                           "QListView#listView, QTreeView#treeView, QListView#sidebar { background: %2; color: %1;"
                           " selection-background-color: %3; selection-color: %1; }\n"
                           "QHeaderView, QHeaderView::section { background: %4; color: %5; border: none;"
                           " border-bottom: 1px solid %6; padding: 0px 6px; }\n")
                .arg(theme.scheme().onSurface.name(), theme.scheme().surface.name(), theme.scheme().secondary.name(),
                     theme.panel().name(), opaqueOver(theme.panel(), theme.scheme().onSurfaceVariant).name(),
                     opaqueOver(theme.panel(), theme.scheme().outline).name()));
        if (l) {
            dialog.setWindowTitle(opening ? l->text("Open", "فتح ملف") : l->text("Save As", "حفظ باسم"));
            dialog.setWords({{QFileDialog::LookIn, l->text("Look in:", "البحث في:")},
                             {QFileDialog::FileName, l->text("File &name:", "ا&سم الملف:")},
                             {QFileDialog::FileType, l->text("Files of type:", "نوع الملفات:")},
                             {QFileDialog::Accept, opening ? l->text("&Open", "&فتح") : l->text("&Save", "&حفظ")},
                             {QFileDialog::Reject, l->text("Cancel", "إلغاء")}});
        }
        // Qt's English details are left as they are; over an Arabic window they speak Arabic.
        if (l && !l->isEnglish()) {
            dialog.setProxyModel(new FileDetailsInLanguage(*l, &dialog));
            // Every column of details as wide as its longest text, so that no size, type or date is
            // cut, and the names in the room left, so that every column stands in the list.
            if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
                details->header()->setSectionResizeMode(0, QHeaderView::Stretch);
                for (int column = 1; column < details->header()->count(); ++column) {
                    details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
                }
            }
        }
        if (dialog.layoutDirection() == Qt::RightToLeft) {
            if (auto* lookIn = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"))) {
                lookIn->installEventFilter(new LookInPathPainter(lookIn));
            }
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
