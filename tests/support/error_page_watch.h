#pragma once

// Whether a page has shown its error page since the watch was made. On a
// loaded machine a page can show its error and reload on the service's
// return between two polls of a test, so the test watches for the switch
// instead of polling for the error page.

#include "ui/widgets/standard_pages.h"

#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

namespace softdesk::test {

class ErrorPageWatch {
public:
    explicit ErrorPageWatch(QWidget* page) {
        if (!page) return;
        for (QStackedWidget* stack : page->findChildren<QStackedWidget*>()) {
            QObject::connect(stack, &QStackedWidget::currentChanged, page, [this, stack] {
                if (qobject_cast<ErrorPage*>(stack->currentWidget())) _seen = true;
            });
            if (qobject_cast<ErrorPage*>(stack->currentWidget()) && stack->currentWidget()->isVisible())
                _seen = true;
        }
    }
    bool seen() const { return _seen; }

private:
    bool _seen = false;
};

}  // namespace softdesk::test
