#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QScrollArea;
class StyledLabel;
class WorkspaceController;

// One header per open tab, named by its type's label, each with a close button; the active one
// is underlined. Clicking a header activates its tab.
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
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();

    WorkspaceController& workspace_;
    std::function<void()> onClose_;
    StyledLabel* empty_;
    QScrollArea* scroll_;
    QWidget* row_;
    QHBoxLayout* rowLayout_;
    QList<QWidget*> headers_;
    QStringList headerIds_;
    QString language_;
};
