#pragma once
// The context menus of the windows, opened and answered as a user does.
#include <QApplication>
#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include "waiting.h"

namespace testsupport {

// Right-clicks window at the point at (in its coordinates) through its native window, as the mouse
// does, and picks the item with the text pick from the menu that opens (none of that text: the
// menu is closed). Returns the menu's item texts in order, a separator as an empty text; empty when
// no menu opened within the limit.
inline QStringList RightClickMenu(QWidget* window, const QPoint& at, const QString& pick)
{
    QStringList texts;
    bool done = false;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || done)
            return;
        done = true;
        for (QAction* a : menu->actions())
            texts << (a->isSeparator() ? QString() : a->text());
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->text() == pick) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        menu->close();
    });
    // As for a user: no dialog blocks the window (one that a test before closed may still be on
    // its way out on a busy machine).
    if (!WaitFor([&] {
            QWidget* modal = QApplication::activeModalWidget();
            return !modal || modal == window;
        }))
        return texts;
    timer.start();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    WaitFor([&] { return done; });
    return texts;
}

}  // namespace testsupport
