#pragma once

// The settings file: one INI section "Settings" with the options and the last
// text of the text area. Reading follows the rules for hand-edited files;
// values are literal (a "%" means nothing), so every value written reads back.
// Throughout this library a step that can fail for a reason worth telling
// gives std::optional<QString>: nullopt on success, else that reason.

#include "store/app_options.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quillix {

// "calculator_settings.ini" in the user's home folder: the one file whose
// options and text a window edits.
[[nodiscard]] QString settings_file_path();

enum class LoadStatus {
    NoFile,  // nothing at the path: the options keep their defaults
    NoSettings,  // no "Settings" section, or the file cannot be opened: silent
    Loaded,  // every option read (or its fallback taken)
    Flawed,  // read, but something could not be; `error` says what
};

struct LoadOutcome {
    LoadStatus status = LoadStatus::NoFile;
    // What could not be read, when `status` is Flawed: the first fault, and
    // how many more there were; empty otherwise.
    QString error;
    // The text to restore into the text area; empty when there is none or
    // when it could not be read.
    QString last_content;
    // The file held a text that cannot be read back (it does not decode, is
    // given twice, or the file is too large to read): the file is the only
    // copy of that text and must not be replaced unseen.
    bool text_unreadable = false;
    // When the text was saved, where the file says so.
    std::optional<QDateTime> text_saved_at;
};

// Reads the bytes of a settings file into `options`. A flaw costs only what
// it touches: an option whose value does not convert, or whose key is given
// twice or stands on a line that is not valid text, keeps the value it had on
// entry; every other option is read (or takes its fallback) all the same.
// Never gives NoFile.
[[nodiscard]] LoadOutcome parse_settings(const QByteArray& bytes, AppOptions& options);

// Reads the settings file at `path` as parse_settings does its bytes. Nothing
// at the path gives NoFile; a folder, a pipe or a file that cannot be read
// gives NoSettings; a file too large to be one this program wrote is not
// read, and counts as a flawed file with an unreadable text.
[[nodiscard]] LoadOutcome read_settings_file(const QString& path, AppOptions& options);

// The whole file as written: the section, the option keys, `text_saved_at`
// when `saved_at` is valid, `last_content` when `text` minus its trailing
// newlines is not empty, and an empty line; platform line ends, system
// encoding. Empty when a value cannot be represented in that encoding (the
// written form is never empty otherwise).
[[nodiscard]] QByteArray settings_file_bytes(const AppOptions& options, const QString& text,
                                             const QDateTime& saved_at = {});

// Replaces the file at `path` atomically: on any failure the old file stays as
// it was. A file that would be too large to be read back is not written. Gives
// nullopt on success, else the description of the failure.
[[nodiscard]] std::optional<QString> write_settings_file(const QString& path, const AppOptions& options,
                                                         const QString& text, const QDateTime& saved_at = {});

// Titles and texts of the two message boxes; `error` is the description
// returned by the functions above.
[[nodiscard]] QString load_warning_title();
[[nodiscard]] QString load_warning_text(const QString& error);
// The whole warning for the settings file at `path` as read into `outcome`,
// or nullopt when there is nothing to tell. A text that cannot be read back
// lives only in that file, which the next save replaces: the file is copied
// aside first. A damaged file that is never rewritten meets every start; its
// content is copied and told of once, and the starts after that are silent.
[[nodiscard]] std::optional<QString> load_warning(const QString& path, const LoadOutcome& outcome);
// The sentence added to the warning when the file was copied to `copy`
// because its text could not be read.
[[nodiscard]] QString text_set_aside_text(const QString& copy);
// The same when the copy could not be made.
[[nodiscard]] QString text_not_set_aside_text();
// The title of the box that tells of the recovery file at start.
[[nodiscard]] QString recovery_notice_title();
[[nodiscard]] QString save_error_title();
[[nodiscard]] QString save_error_text(const QString& error);

}  // namespace quillix
