#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;

// A key that works on the current screen, shown at the bottom of the window. A hint with an
// action is also a button.
struct FunctionKeyHint {
    QString keyText;
    QString label;
    std::function<void()> action;
};

// The thin strip of hint chips under the workspace, scrolling sideways when it is too wide.
class FunctionKeyBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 26;

    explicit FunctionKeyBar(QWidget* parent);

    void setHints(std::vector<FunctionKeyHint> hints);
    const std::vector<FunctionKeyHint>& hints() const { return hints_; }
    // The chip of the hint at `index`, for tests and screenshots.
    QWidget* chip(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<FunctionKeyHint> hints_;
    QWidget* row_;
    QHBoxLayout* rowLayout_;
};
