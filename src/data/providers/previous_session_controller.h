#pragma once

#include "data/providers/active_company_state.h"

#include <QObject>

// The note of the company last left; the gateway offers the way back to it.
class PreviousSessionController : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    const std::optional<PreviousSessionInfo>& note() const { return note_; }
    void setNote(PreviousSessionInfo note);
    void clear();

signals:
    void changed();

private:
    std::optional<PreviousSessionInfo> note_;
};
