#pragma once

// The frame every settings page stands in, the return handler that leaves a
// page, and the route a menu row opens.

#include "bloc/core/view/core_page_context.h"
#include "ui/widgets/standard_pages.h"

#include <QList>
#include <QPointer>

#include <functional>

class QScrollArea;
class QShortcut;

namespace softdesk {

// Leaves a settings page: asks the shell to upload the record (showing the
// outcome), then closes the page. Takes nothing, gives nothing.
using ReturnButtonHandler = std::function<void()>;

// The one return handler of a settings menu: adds the upload request with
// the result shown to the shell's controller of `shell`, then pops the top
// route of the navigator `menu` stands in.
ReturnButtonHandler settingsReturnButtonHandler(CorePageContext shell, QWidget* menu);

// A settings page's route: the name it stands under on the navigator and
// the page it builds.
struct SettingsPageRoute {
    QString name;
    std::function<QWidget*()> build;
};

// The frame of a settings page: the sections in a column aligned to the
// top, in a vertical scroll view with a scroll bar, under the app bar with
// the title and the back arrow. The back arrow, Esc and Alt+Left each run
// the return handler; a page runs it at most once, however fast the user
// presses, so one leave is one upload.
class SettingsPage : public SimplePage {
    Q_OBJECT
public:
    SettingsPage(const QList<QWidget*>& sections, ReturnButtonHandler returnButtonHandler,
                 const QString& titleKey, QWidget* parent = nullptr);

    QScrollArea* scrollArea() const { return _scroll; }
    QWidget* content() const { return _content; }
    // A system back request (Esc, Alt+Left): refused as a pop, answered by
    // the return handler.
    void requestBack();

protected:
    void showEvent(QShowEvent* event) override;

private:
    SettingsPage(QWidget* body, const QList<QWidget*>& sections, ReturnButtonHandler once,
                 const QString& titleKey, QWidget* parent);

    ReturnButtonHandler _returnOnce;
    QScrollArea* _scroll = nullptr;
    QWidget* _content = nullptr;
};

}  // namespace softdesk
