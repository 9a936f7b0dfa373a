#pragma once

class SecretStore;
class SecureStore;

// Moves every e-invoicing entry ("kelvaro.zatca." keys: onboarding records and chain tips) that
// an earlier version or an earlier product left among the interface preferences, which are stored
// in the clear, into the secret store, then removes it from the preferences. A value already in
// the secret store was written later and wins. Asks the secret store for nothing when the
// preferences hold no such entry; returns how many entries were moved.
int moveSecretsOutOfPreferences(SecureStore& preferences, SecretStore& secrets);
