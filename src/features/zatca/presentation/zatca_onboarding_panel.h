#pragma once

#include "data/repositories/zatca/zatca_onboarding_record.h"
#include "data/repositories/zatca/zatca_onboarding_service.h"

#include <QThreadPool>
#include <QWidget>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class AppContext;
class CompanyScope;
class ChoiceBox;
class ErrorState;
class FormField;
class ProgressRing;
class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class StyledLabel;
class ZatcaOnboardingRecordWatch;

// Onboards the open company with the tax authority, resumes an unfinished onboarding or removes
// one. `onClose` is the host's action that puts its pane back.
class ZatcaOnboardingPanel : public QWidget {
    Q_OBJECT

public:
    ZatcaOnboardingPanel(AppContext& context, CompanyScope& scope, std::function<void()> onClose,
                         QWidget* parent = nullptr);
    // Waits for a run still talking to the gateway: it uses this company's access guard.
    ~ZatcaOnboardingPanel() override;

    // For tests: the field named as in the form ("otp", "legalName", ...), the error and note lines.
    QLineEdit* field(const QString& name) const;
    QString errorText() const;
    bool showsResumableNote() const;
    bool isBusy() const { return busy_; }

protected:
    bool event(QEvent* event) override;

private:
    using Operation = std::function<ZatcaOnboardingRecord(ZatcaOnboardingService&, std::int64_t,
                                                          const ZatcaOnboardingProgressReport&)>;

    void prefill();
    void buildContent();
    void buildForm();
    void buildExistingView();
    void showState();
    void refresh();
    void retranslate();
    void start();
    void run(Operation operation);
    void askToRemove();
    void remove();
    void setError(std::optional<QString> text, bool resumable);
    QString stepText() const;
    // Runs `job` off the interface thread and hands its result or error back on it, while the
    // panel exists.
    template <class R>
    void inBackground(std::function<R()> job, std::function<void(R)> onResult, std::function<void(std::exception_ptr)> onError);

    AppContext& context_;
    CompanyScope& scope_;
    std::function<void()> onClose_;
    std::optional<std::int64_t> companyId_;

    // The stored record as last read, or as a run or removal just left it until it is read again.
    ZatcaOnboardingRecordWatch* recordWatch_ = nullptr;
    std::optional<ZatcaOnboardingRecord> record_;

    bool busy_ = false;
    std::optional<ZatcaOnboardingProgress> progress_;
    std::optional<QString> error_;
    bool resumable_ = false;
    QString egsSerial_;

    QWidget* column_ = nullptr;
    StyledLabel* title_ = nullptr;
    QToolButton* close_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    ProgressRing* loading_ = nullptr;
    ErrorState* loadError_ = nullptr;
    QWidget* content_ = nullptr;
    StyledLabel* summary_ = nullptr;

    QWidget* form_ = nullptr;
    FormField* environmentBox_ = nullptr;
    ChoiceBox* environment_ = nullptr;
    std::map<QString, QLineEdit*> fields_;
    std::map<QString, FormField*> boxes_;
    QCheckBox* standard_ = nullptr;
    QCheckBox* simplified_ = nullptr;
    QPushButton* start_ = nullptr;

    QWidget* existing_ = nullptr;
    StyledLabel* environmentLabel_ = nullptr;
    StyledLabel* environmentValue_ = nullptr;
    StyledLabel* nameLabel_ = nullptr;
    StyledLabel* nameValue_ = nullptr;
    StyledLabel* vatLabel_ = nullptr;
    StyledLabel* vatValue_ = nullptr;
    QPushButton* resume_ = nullptr;
    QPushButton* remove_ = nullptr;

    QProgressBar* progressBar_ = nullptr;
    StyledLabel* step_ = nullptr;
    StyledLabel* error_line_ = nullptr;
    StyledLabel* resumableNote_ = nullptr;

    // Last, so that it is the first to go: its destruction waits for a run still going, while
    // everything that run reports to still exists.
    QThreadPool pool_;
};
