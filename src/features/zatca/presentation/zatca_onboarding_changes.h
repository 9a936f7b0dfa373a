#pragma once

#include <QObject>

// Tells every screen that shows a company's onboarding that its record was written or removed, so
// they read it again. The record lives outside the company file, so the books' own change notices
// never carry it.
class ZatcaOnboardingChanges : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    void announce(qint64 companyId) { emit recordChanged(companyId); }

signals:
    void recordChanged(qint64 companyId);
};
