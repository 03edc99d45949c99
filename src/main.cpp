#include "address.h"
#include "forms.h"
#include "start.h"
#include "store/paths.h"
#include "ui/fonts.h"
#include "ui/one_program.h"
#include "ui/translations.h"

#include <QApplication>

namespace {

// Another start on this book asked: the window the user works in comes to the front (the
// dialog or box in front of it included), restored when it was minimised.
void ComeForward()
{
    QWidget* window = Form1 && Form1->isVisible() ? static_cast<QWidget*>(Form1) : Form3;
    if (!window)
        return;
    if (window->windowState() & Qt::WindowMinimized)
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // One program per book: a second start hands over to the running one and ends.
    if (!OneProgram::Claim(ExeFolder(), ComeForward))
        return 0;
    // Only the splash window's close ends the program; hidden windows keep nothing alive.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallFontSubstitutions();
    InstallQtTranslations(QLocale::system());
    CreateForms();
    Form3->show();
    const int code = app.exec();
    DestroyForms();
    return code;
}
