#pragma once

#include <QString>

#include <exception>
#include <optional>

class AppLocalizations;

// The short sentences of the operator screens for the refusals of operator management: a name
// taken or empty, a PIN too short, the last owner, and an action only an owner may take. Any
// other error gets no sentence here and is left to the caller.
std::optional<QString> operatorRefusalText(const AppLocalizations& localizations, std::exception_ptr error);

// "Only an owner can do this.": also what an action says while nobody is signed in.
QString onlyAnOwnerText(const AppLocalizations& localizations);
