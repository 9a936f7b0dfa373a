#pragma once

#include "core/widgets/watched_value.h"
#include "data/intelligence/pulse_score.h"

#include <QColor>
#include <QWidget>

#include <optional>

class AppContext;
class AppLocalizations;
class AppTheme;
class CompanyScope;
class QVBoxLayout;

// The company's financial health score from 0 to 100 in the colour of its band, what makes it up
// (each measured component with its score, its share of the total and the figure behind it) and
// which components were not counted and why. Worked out off the interface thread, again after
// every change of the books or of the operator signed in, and dropped with the tab.
class PulseScreen : public QWidget {
    Q_OBJECT

public:
    PulseScreen(AppContext& context, CompanyScope& scope, QWidget* parent);

    static QString componentLabel(const AppLocalizations& l, PulseComponent component);
    // The positive colour from 70, the warning colour from 40, the negative colour below.
    static QColor bandColour(const AppTheme& theme, int score);

    bool isLoaded() const { return pulse_.isLoaded() || pulse_.error(); }
    // The score as shown, or none while no score is shown.
    std::optional<int> shownScore() const { return shownScore_; }
    QColor scoreColour() const { return scoreColour_; }
    // The one sentence shown instead of a score (cannot be calculated, too little activity, an
    // error), or empty.
    QString message() const { return message_; }
    // The headings shown below the score, top to bottom.
    QStringList headings() const { return headings_; }
    // Each measured component as "label | score | Weight n% | evidence".
    QStringList componentRows() const { return componentRows_; }
    // Each component not counted as "label | reason".
    QStringList excludedRows() const { return excludedRows_; }

protected:
    bool event(QEvent* event) override;

private:
    void recompute();
    void rebuild();

    AppContext& context_;
    CompanyScope& scope_;
    // None when the score could not be worked out.
    WatchedValue<std::optional<PulseScore>> pulse_;
    QVBoxLayout* body_;
    std::optional<int> shownScore_;
    QColor scoreColour_;
    QString message_;
    QStringList headings_;
    QStringList componentRows_;
    QStringList excludedRows_;
};
