#pragma once

#include <QObject>
#include <QString>

#include <optional>

// A narration proposed for the next voucher entry screen, which takes it once.
class PendingVoucherNarrationController : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::optional<QString>& narration() const { return narration_; }
    void set(QString narration);
    void clear();

signals:
    void changed();

private:
    std::optional<QString> narration_;
};
