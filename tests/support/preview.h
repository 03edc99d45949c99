#pragma once
// The label preview as the user finds it: the visible top-level window holding the page view.
#include "ui/page_view.h"

#include <QApplication>
#include <QWidget>

namespace testsupport {

inline QWidget* OpenPreviewWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->findChild<PageView*>())
            return w;
    return nullptr;
}

inline PageView* OpenPreview()
{
    QWidget* window = OpenPreviewWindow();
    return window ? window->findChild<PageView*>() : nullptr;
}

}  // namespace testsupport
