#pragma once

#include "data/updates/update_checker.h"

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class StyledLabel;

// The small panel that tells, on request, whether a newer version is published: the program's
// version with a check button, then the result with its mark and, when a newer version exists or
// the answer could not be read, a button that opens the download page in the default browser.
// The page opened is always the update site's own download page, never an address from an
// answer. Nothing is checked until the button is pressed, and nothing is kept after the panel goes.
//
// Hosted at the end of a header row: `new UpdateCheckPanel(programVersion(),
// context.updateCheckOptions(), header)`.
class UpdateCheckPanel : public QWidget {
    Q_OBJECT

public:
    // Opens an address outside the program; false when it could not.
    using UrlOpener = std::function<bool(const QUrl&)>;

    UpdateCheckPanel(QString programVersion, UpdateCheckOptions options, QWidget* parent = nullptr);

    // The system's default browser unless replaced (tests never open a real one).
    void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

    bool isChecking() const { return checker_->isChecking(); }
    const std::optional<UpdateCheckResult>& lastResult() const { return result_; }

protected:
    bool event(QEvent* event) override;

private:
    void check();
    void openDownloadPage();
    void showResult(const UpdateCheckResult& result);
    void refresh();

    QString programVersion_;
    UpdateChecker* checker_;
    UrlOpener openUrl_;
    std::optional<UpdateCheckResult> result_;
    bool browserFailed_ = false;
    bool refocusCheckButton_ = false;

    StyledLabel* versionLine_;
    QPushButton* checkButton_;
    QWidget* resultRow_;
    QWidget* resultMark_;
    StyledLabel* message_;
    QPushButton* downloadButton_;
    StyledLabel* downloadAddress_;
};
