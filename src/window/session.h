#pragma once

// The text and the options from one run to the next: the settings file read
// at start and written after every change of an option, the recovery file
// kept while the user types, the last text brought back, and the close that
// saves first (CloseGuard). Their failures are told in boxes.

#include "store/app_options.h"
#include "window/app_services.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QPlainTextEdit;
class QWidget;

namespace quillix {

class CloseGuard;
class HistoryController;
class NoticeBar;
class PassWriter;
class RecoveryKeeper;
class SettingsWriter;
class SheetCalculation;
class TextMirror;

class Session : public QObject {
    Q_OBJECT

public:
    // The sheet the text goes to and comes from, once the window has one.
    struct Sheet {
        QPlainTextEdit* area = nullptr;
        TextMirror* mirror = nullptr;
        PassWriter* writer = nullptr;
        HistoryController* history = nullptr;
        SheetCalculation* calculation = nullptr;
        // Where the text's protection failing is told.
        NoticeBar* notice_bar = nullptr;
    };

    // `options` and `services` must outlive the session; boxes open over
    // `root`.
    Session(const QString& config_file, AppOptions& options, const AppServices& services, QWidget* root,
            QObject* parent = nullptr);
    ~Session() override;

    // Reads the settings file into the options, before the sheet exists;
    // the last text waits for it.
    void load_settings();
    void attach(const Sheet& sheet);

    // The text changed: the recovery file follows.
    void text_changed();
    // The text read at start goes in, if it has not yet.
    void restore_pending_text();
    // Writes the options and the text on the settings writer's thread; a
    // failure is told in the error box once it has come back.
    void save_settings();
    // The close hook: true when the window may close.
    [[nodiscard]] bool close_requested();
    void end_without_asking();

    void show_message(MessageBoxRequest::Kind kind, const QString& title, const QString& text);

    [[nodiscard]] SettingsWriter& settings_writer() const { return *settings_writer_; }

private:
    // Writes the settings file now and waits: nullopt when it was written,
    // else why not.
    std::optional<QString> _write_settings();
    [[nodiscard]] QString _document_text() const;

    const QString config_file_;
    AppOptions& options_;
    const AppServices& services_;
    QWidget* root_;
    Sheet sheet_;
    RecoveryKeeper* recovery_ = nullptr;
    SettingsWriter* settings_writer_ = nullptr;
    std::unique_ptr<CloseGuard> close_guard_;
    // The text read at start, until it is put into the text area.
    std::optional<QString> pending_text_;
};

}  // namespace quillix
