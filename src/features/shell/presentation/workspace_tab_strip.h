#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QScrollArea;
class StyledLabel;
class TabStripEndMark;
class WorkspaceController;

// One header per open tab, named by its type's label, each with a close button; the active one
// is underlined. Clicking a header activates its tab. When the headers are more than the strip
// holds, the row slides so that the active header is always shown whole, and a mark at each end
// of the strip shows whether more tabs lie beyond it; clicking a mark brings in the nearest of them.
class WorkspaceTabStrip : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 40;

    // `onClose` runs after a tab was closed with its close button.
    WorkspaceTabStrip(WorkspaceController& workspace, std::function<void()> onClose, QWidget* parent);

    // The labels of the headers in order, or the placeholder word while no tab is open.
    QStringList headerTexts() const;
    // The header of the tab at `index`, and its close button.
    QWidget* header(int index) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    // Lays the headers out at their full width and slides the row so that the active header is
    // shown whole; the end marks show while the row is wider than the strip.
    void placeRow();
    // Enables each end mark while tabs lie beyond its end.
    void markWhatLiesBeyond();
    // Activates the header nearest to the strip's start (or end) among those not wholly shown there.
    void bringInBeyond(bool atStart);

    WorkspaceController& workspace_;
    std::function<void()> onClose_;
    StyledLabel* empty_;
    TabStripEndMark* startMark_;
    TabStripEndMark* endMark_;
    QScrollArea* scroll_;
    QWidget* row_;
    QHBoxLayout* rowLayout_;
    QList<QWidget*> headers_;
    QStringList headerIds_;
    QString language_;
    bool placing_ = false;
};
