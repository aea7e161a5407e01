#pragma once

// The settings file: one INI section "Settings" with the options and the last
// text of the text area. Reading follows the rules for hand-edited files;
// values are literal (a "%" means nothing), so every value written reads back.
// Throughout this library a step that can fail for a reason worth telling
// gives std::optional<QString>: nullopt on success, else that reason.

#include "app/app_options.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillix {

enum class LoadStatus {
    NoFile,  // nothing at the path: the options keep their defaults
    NoSettings,  // no "Settings" section, or the file cannot be opened: silent
    Loaded,  // every option read (or its fallback taken)
    Failed,  // reading stopped at the first fault; `error` says which
};

struct LoadOutcome {
    LoadStatus status = LoadStatus::NoFile;
    // Short description of the fault when `status` is Failed; empty otherwise.
    QString error;
    // The text to restore into the text area; empty when there is none, when
    // `last_content` did not decode, or when the read failed.
    QString last_content;
};

// Reads the bytes of a settings file into `options`. Each option is set as
// soon as its key is read, so on a failure the options before the faulty key
// hold what was read and the later ones keep the values they had on entry.
// Never gives NoFile.
[[nodiscard]] LoadOutcome parse_settings(const QByteArray& bytes, AppOptions& options);

// Reads the settings file at `path` as parse_settings does its bytes. Nothing
// at the path gives NoFile; a folder, a pipe or a file that cannot be read
// gives NoSettings; a file too large to be one this program wrote, Failed.
[[nodiscard]] LoadOutcome read_settings_file(const QString& path, AppOptions& options);

// The whole file as written: the section, the eleven keys, `last_content` when
// `text` minus its trailing newlines is not empty, and an empty line; platform
// line ends, system encoding. Empty when a value cannot be represented in that
// encoding (the written form is never empty otherwise).
[[nodiscard]] QByteArray settings_file_bytes(const AppOptions& options, const QString& text);

// Replaces the file at `path` atomically: on any failure the old file stays as
// it was. Gives nullopt on success, else the description of the failure.
[[nodiscard]] std::optional<QString> write_settings_file(const QString& path, const AppOptions& options,
                                                         const QString& text);

// Titles and texts of the two message boxes; `error` is the description
// returned by the functions above.
[[nodiscard]] QString load_warning_title();
[[nodiscard]] QString load_warning_text(const QString& error);
[[nodiscard]] QString save_error_title();
[[nodiscard]] QString save_error_text(const QString& error);

}  // namespace quillix
