/*
 * Puts the refusal's enum name into the message and keeps the reason for callers.
 */
#include "data/hr/employee_input_refused_exception.h"

EmployeeInputRefusedException::EmployeeInputRefusedException(EmployeeInputRefusal reason)
    : std::invalid_argument("The employee details were refused: " + enumName(reason).toStdString()), reason_(reason) {}
