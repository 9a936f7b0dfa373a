/*
 * Builds the message from the reason's enum name and keeps both arguments for the catcher.
 */
#include "data/hr/payroll_refused_exception.h"

PayrollRefusedException::PayrollRefusedException(PayrollRefusal reason, std::vector<std::int64_t> employeeIds)
    : std::runtime_error("The payroll run was refused: " + enumName(reason).toStdString()),
      reason_(reason),
      employeeIds_(std::move(employeeIds)) {}
