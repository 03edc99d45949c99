#pragma once
// Secrets in the desktop's keyring (Secret Service, KWallet) through QtKeychain, never in a file.
// Where no keyring answers, a secret lives in this process only, for the rest of the run.
#include <QString>
#include <optional>

namespace Keyring {

// The secret kept under key; none when neither the keyring nor this run has one.
std::optional<QString> Read(const QString& key);
// Keeps secret under key in the keyring, and for this run; false when no keyring took it.
bool Write(const QString& key, const QString& secret);
// Forgets the secret of this run (a wrong password), leaving the keyring as it is.
void ForgetForRun(const QString& key);

}  // namespace Keyring
