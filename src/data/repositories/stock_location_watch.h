#pragma once

#include "data/db/app_database.h"

#include <exception>
#include <functional>
#include <vector>

class QObject;
class TableWatch;

// The stock locations in storage order, now and after every change of the table, for the count
// and manufacturing panels, which offer every location by name.
TableWatch* watchStockLocations(AppDatabase& db, QObject* context, std::function<void(std::vector<Godown>)> onResult,
                                std::function<void(std::exception_ptr)> onError = {});
