#pragma once

// The text a recovery file holds, for tests that check what a crash would
// leave to the next run.

#include "store/recovery_file.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillix::testing {

// The text of a recovery file as the next run reads it; nullopt for a file
// that is no recovery file or does not decode.
inline std::optional<QString> recovered_text(const QByteArray& bytes)
{
    std::optional<RecoveredText> recovered = read_recovery_bytes(bytes);
    if (!recovered)
        return std::nullopt;
    return std::move(recovered->text);
}

}  // namespace quillix::testing
