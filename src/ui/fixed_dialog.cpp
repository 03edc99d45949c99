/*
 * Gives the fixed dialogs their title-bar flags and fixed size, runs FormShow through Guard when
 * the program shows them, and swallows a bare Escape.
 */
#include "ui/fixed_dialog.h"

#include "ui/guard.h"

#include <QKeyEvent>
#include <QShowEvent>

TFixedDialog::TFixedDialog(const QSize& size)
{
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFixedSize(size);
}

void TFixedDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show, one the window system sends, does not run FormShow again.
    if (!event->spontaneous())
        Guard([this] { FormShow(); });
}

void TFixedDialog::keyPressEvent(QKeyEvent* event)
{
    // No cancel button: Escape neither closes nor hides the dialog.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape with a modifier still goes on to QDialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
