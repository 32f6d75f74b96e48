#pragma once

// The settings menu: the six settings pages in a fixed order and the
// application's version at the foot.

#include "bloc/core/view/core_page_context.h"
#include "bloc/settings/view/settings_page.h"
#include "ui/widgets/standard_pages.h"

#include <QList>

class QLabel;

namespace softdesk {

enum class SettingsRow { application, notificationsAndSounds, scout, callHistory, voip, powerDialer };

// One row of the menu: the settings icon, the title and an empty cell
// (2 : 8 : 2 of the width), a thin rule under them; a click anywhere on it
// opens the row's page.
class SettingsMenuItem : public QWidget {
    Q_OBJECT
public:
    SettingsMenuItem(SettingsRow row, const QString& iconName, const QString& titleKey,
                     QWidget* parent = nullptr);
    SettingsRow row() const { return _row; }
    const QString& titleKey() const { return _titleKey; }

signals:
    void chosen();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    SettingsRow _row;
    QString _titleKey;
};

class SettingsView : public SimplePage {
    Q_OBJECT
public:
    static constexpr const char* kRouteName = "SettingsView";

    // Opens the menu over the shell from `context` (a widget of the shell).
    static void route(QWidget* context, CorePageContext shell);

    explicit SettingsView(CorePageContext shell, QWidget* parent = nullptr);

    // The route each row opens, built with the menu's one return handler.
    // The one place a settings page plugs into the menu.
    static SettingsPageRoute routeFor(SettingsRow row, CorePageContext shell,
                                      const ReturnButtonHandler& returnButtonHandler);
    // The six rows, in the menu's order.
    static const QList<SettingsRow>& rows();

    const QList<SettingsMenuItem*>& items() const { return _items; }
    SettingsMenuItem* item(SettingsRow row) const;
    QLabel* versionLabel() const { return _version; }
    const ReturnButtonHandler& returnButtonHandler() const { return _returnButtonHandler; }

    // Opens the row's page (what a click does).
    void open(SettingsRow row);
    // Copies the full version name and confirms it (what a click on the
    // version does).
    void copyVersion();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CorePageContext _shell;
    ReturnButtonHandler _returnButtonHandler;
    QList<SettingsMenuItem*> _items;
    QLabel* _version = nullptr;
};

}  // namespace softdesk
