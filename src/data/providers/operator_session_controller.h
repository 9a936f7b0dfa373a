#pragma once

#include <QObject>

#include <cstdint>
#include <optional>

// Who has signed in to the open company, if anyone. Every change of the open company empties it,
// so switching company, closing a year or opening a closed one signs the operator out.
class OperatorSessionController : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::optional<std::int64_t>& operatorId() const { return operatorId_; }
    bool isSignedIn() const { return operatorId_.has_value(); }

    void signIn(std::int64_t operatorId);
    void clear();

signals:
    void changed();

private:
    std::optional<std::int64_t> operatorId_;
};
