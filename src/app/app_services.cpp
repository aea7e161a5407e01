/*
 * Builds the platform's set of modal-box callbacks: each lambda opens a Qt dialog and turns its
 * outcome into the return convention the header gives for that callback. The failed-close
 * question, the quit confirmation and the text-file chooser are left empty here.
 */
#include "app/app_services.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace quillix {

AppServices AppServices::platform()
{
    AppServices services;
    services.show_message = [](QWidget* parent, const MessageBoxRequest& request) {
        if (request.kind == MessageBoxRequest::Kind::Warning)
            QMessageBox::warning(parent, request.title, request.text);
        else
            QMessageBox::critical(parent, request.title, request.text);
    };
    services.choose_color = [](QWidget* parent, const QString& title, const QColor& initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, parent, title);
        // QColorDialog gives an invalid colour on cancel, which becomes nullopt.
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };
    services.choose_pdf_file = [](QWidget* parent, const QString& title, const QString& suggested) {
        // getSaveFileName gives an empty string on cancel, the header's sign of a cancelled
        // choice.
        return QFileDialog::getSaveFileName(parent, title, suggested, QStringLiteral("PDF 文件 (*.pdf)"));
    };
    services.confirm_replace = [](QWidget* parent, const QString& title, const QString& text) {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
        QPushButton* replace = box.addButton(QStringLiteral("替换"), QMessageBox::AcceptRole);
        // Cancel is the default button, so Return alone never replaces a file.
        box.setDefaultButton(box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole));
        box.exec();
        // Only the replace button gives true; any other way of closing the box gives false.
        return box.clickedButton() == replace;
    };
    services.confirm_print = [](QWidget* parent, QPrinter& printer) {
        QPrintDialog dialog(&printer, parent);
        // The dialog writes the user's choices into `printer` before it returns.
        return dialog.exec() == QDialog::Accepted;
    };
    return services;
}

}  // namespace quillix
