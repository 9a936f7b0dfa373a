/*
 * Carries the problems that refused an import, with their count in the message.
 */
#include "data/import/import_refused_exception.h"

#include <string>

// The base initialises before the member, so size() is read before the move.
ImportRefusedException::ImportRefusedException(std::vector<ImportProblem> problems)
    : std::runtime_error("The import was refused with " + std::to_string(problems.size()) + " problem(s)"),
      problems_(std::move(problems)) {}
