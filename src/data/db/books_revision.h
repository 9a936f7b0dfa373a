#pragma once

#include "data/db/sql/database.h"

#include <QObject>

// Counts the committed changes of an open company database. Reports, the dashboard and the
// status bar watch it and recompute when it moves.
class BooksRevision : public QObject {
    Q_OBJECT

public:
    explicit BooksRevision(Database& db, QObject* parent = nullptr);
    int value() const { return value_; }

signals:
    void changed(int revision);

private:
    int value_ = 0;
};
