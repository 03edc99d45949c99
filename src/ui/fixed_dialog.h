#pragma once
// The program's two fixed-size dialogs (the entry dialog and the postal code search window)
// share their behaviour here: a title bar with only a close button, always on top, a size the
// user cannot change, FormShow run through the guard whenever the program shows the dialog,
// and Escape, which has no cancel button to press, doing nothing.
#include <QDialog>

class QKeyEvent;
class QShowEvent;

class TFixedDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFixedDialog(const QSize& size);

    // The window's show handler; an error in it ends the handler, and the dialog is shown
    // all the same.
    virtual void FormShow() = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
