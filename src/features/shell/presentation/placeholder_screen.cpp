/*
 * Shows a translated title above a one-sentence note, and keeps both in step with the UI scope.
 * The constructor builds the two labels and fills them once; each scope-change event that reaches
 * the widget fills them again from the two titles it was given.
 */
#include "features/shell/presentation/placeholder_screen.h"

#include "core/widgets/scrolled_column.h"
#include "core/widgets/styled_label.h"
#include "core/widgets/ui_scope.h"
#include "l10n/app_localizations.h"

#include <QVBoxLayout>

PlaceholderScreen::PlaceholderScreen(QString englishTitle, QString arabicTitle, QWidget* parent)
    : QWidget(parent), englishTitle_(std::move(englishTitle)), arabicTitle_(std::move(arabicTitle)) {
    setObjectName(QStringLiteral("placeholderScreen"));
    QWidget* column = addScrolledColumn(this, 720, QMargins(32, 28, 32, 28), ColumnPlacement::start);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    title_ = new StyledLabel(TextStyles::heading(), column);
    note_ = new StyledLabel(TextStyles::secondary(), column);
    note_->setWordWrap(true);
    layout->addWidget(title_);
    layout->addWidget(note_);
    layout->addStretch();
    // Comes last because it writes to both labels, which must exist by now.
    retranslate();
}

QString PlaceholderScreen::title() const { return title_->text(); }

void PlaceholderScreen::retranslate() {
    const AppLocalizations* l = AppLocalizations::of(this);
    // Without localizations the labels keep the text they hold, and the next scope change tries
    // again.
    if (!l) return;
    title_->setText(l->text(englishTitle_, arabicTitle_));
    note_->setText(l->text("This screen is not part of this version yet.", "هذه الشاشة ليست جزءًا من هذا الإصدار بعد."));
}

bool PlaceholderScreen::event(QEvent* event) {
    if (event->type() == kUiScopeChangedEvent) retranslate();
    return QWidget::event(event);
}
