#pragma once

#include "core/export/save_exported_file.h"
#include "core/widgets/watched_value.h"
#include "data/db/tables/voucher_attachments_table.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

class AppContext;
class CompanyScope;
class QPushButton;
class QVBoxLayout;
class StyledLabel;

// The files kept with a voucher, oldest first: attach a file from disk, save a stored one back to
// disk, or remove one. A refused or unreadable attach says why under the header and stays usable.
class VoucherAttachmentsSection : public QWidget {
    Q_OBJECT

public:
    // Asks which file to attach; nothing when the user cancels.
    using OpenFileDialog = std::function<std::optional<QString>()>;

    VoucherAttachmentsSection(AppContext& context, CompanyScope& scope, std::int64_t voucherId, QWidget* parent);
    ~VoucherAttachmentsSection() override;

    // Replaces the open and save dialogs (the native ones by default).
    void setFileDialogs(OpenFileDialog open, SaveAsDialog saveAs);

    bool isLoaded() const { return attachments_.isLoaded(); }
    QPushButton* attachButton() const { return attach_; }
    QString errorText() const;
    bool isAttaching() const { return attaching_; }
    // Each file as "name | size · date", or the empty sentence.
    QStringList rowTexts() const;
    QPushButton* downloadButton(int row) const;
    QPushButton* removeButton(int row) const;

    void attach();
    void download(std::int64_t attachmentId, const QString& fileName);
    void remove(std::int64_t attachmentId);

    // 1023 B, 1.0 KB, 1024.0 KB, 1.0 MB.
    static QString formatFileSize(std::int64_t bytes);
    // The name to suggest and the extension of a stored file name: "report.final" and "pdf".
    static std::pair<QString, QString> splitFileName(const QString& fileName);

protected:
    bool event(QEvent* event) override;

private:
    void redraw();
    void setAttaching(bool attaching);

    AppContext& context_;
    CompanyScope& scope_;
    std::int64_t voucherId_;
    WatchedValue<std::vector<VoucherAttachment>> attachments_;
    OpenFileDialog openDialog_;
    SaveAsDialog saveAsDialog_;
    bool attaching_ = false;
    std::set<std::int64_t> downloading_;
    StyledLabel* title_;
    QPushButton* attach_;
    StyledLabel* error_;
    QVBoxLayout* list_;
};
