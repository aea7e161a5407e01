#pragma once

// For the cleanup() of widget tests: a modal widget a test leaves open would
// block a real user and hang the next test that waits in a modal loop, so it
// fails the test that left it, and is closed so that the next test starts
// clean.

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace quillix::testing {

inline void fail_on_open_modal_widget()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return;
    const QString description = modal->metaObject()->className() + QStringLiteral(" \"") + modal->windowTitle() + u'"';
    for (QWidget* open = modal; open; open = QApplication::activeModalWidget()) {
        open->hide();
        open->deleteLater();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QFAIL(qPrintable(QStringLiteral("a modal widget was left open: ") + description));
}

}  // namespace quillix::testing
