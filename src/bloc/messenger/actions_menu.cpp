/*
 * Derives a fixed list of entries from three facts given at construction and offers them in a
 * popup under a custom-painted button. Each menu action calls choose(), the same path a
 * programmatic choice takes, and choose() emits selected() after checking the entry against the
 * stored list. The list is not recomputed later, so changed facts need a new button.
 */
#include "bloc/messenger/actions_menu.h"

#include "app/translations/app_translations.h"
#include "base/app_logs.h"
#include "ui/helpers/popup_placement.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QAction>
#include <QMenu>
#include <QPainter>

#include <memory>

namespace softdesk {

namespace {

// Marks the labels for translation extraction, since trKey() receives them only as run-time
// values. A label added in entries() belongs here too.
[[maybe_unused]] const char* const kActionsMenuTexts[] = {
    QT_TRANSLATE_NOOP("softdesk", "Call"),           QT_TRANSLATE_NOOP("softdesk", "Edit contact"),
    QT_TRANSLATE_NOOP("softdesk", "Create contact"), QT_TRANSLATE_NOOP("softdesk", "Add to existing"),
    QT_TRANSLATE_NOOP("softdesk", "Scout info"),     QT_TRANSLATE_NOOP("softdesk", "No scout info"),
    QT_TRANSLATE_NOOP("softdesk", "Transfer dialog")};

QIcon actionsMenuPicture(const QString& name) {
    // The picture is needed only while it is rendered, so the unique_ptr deletes it on return.
    const std::unique_ptr<SvgPicture> svg(AppIcons::getPopupMenuIcon(name));
    return QIcon(QPixmap::fromImage(svg->render(QSize(48, 48))));
}

}  // namespace

// With a client id, no CRM integration and an open dialog the result is Call, Edit contact, Scout
// info, Transfer dialog. With CRM integration and no dialog it is Call, then No scout info and
// Transfer dialog, both disabled.
QList<ActionItem> ActionsMenu::entries(const std::optional<QString>& clientId, bool crmIntegrationExists,
                                       bool hasOpenedDialog) {
    QList<ActionItem> out;
    out << ActionItem{call, QStringLiteral("Call"), QStringLiteral("call")};
    if (!crmIntegrationExists) {
        // Tests only whether an id is present; an empty string still counts as a linked client.
        if (clientId) {
            out << ActionItem{editContact, QStringLiteral("Edit contact"), QStringLiteral("edit")};
        } else {
            out << ActionItem{createContact, QStringLiteral("Create contact"), QStringLiteral("add_contact")};
            out << ActionItem{addToExisting, QStringLiteral("Add to existing"),
                              QStringLiteral("add_to_contact")};
        }
    }
    out << ActionItem{scoutInfo,
                      hasOpenedDialog ? QStringLiteral("Scout info") : QStringLiteral("No scout info"),
                      QStringLiteral("scout_info"), hasOpenedDialog};
    out << ActionItem{transfer, QStringLiteral("Transfer dialog"), QStringLiteral("transfer_dialog"),
                      hasOpenedDialog};
    return out;
}

ActionsMenu::ActionsMenu(std::optional<QString> clientId, bool crmIntegrationExists, bool hasOpenedDialog,
                         QWidget* parent)
    : QToolButton(parent),
      _items(entries(clientId, crmIntegrationExists, hasOpenedDialog)),
      _menu(new QMenu(this)) {
    setObjectName(QStringLiteral("ActionsMenu"));
    setFixedSize(48, 48);
    setCursor(Qt::PointingHandCursor);
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; } "
                       "QToolButton::menu-indicator { image: none; }"));
    _menu->setObjectName(QStringLiteral("ActionsMenuPopup"));
    _menu->setStyleSheet(
        styles::popupMenuStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; "
                                                   "padding: 0 16px 0 8px; color: rgba(0, 0, 0, 216); } "
                                                   "QMenu::item:disabled { color: #979797; } "
                                                   "QMenu::item:selected { background: #EEEEEE; }")));
    _menu->setFont(styles::font(QStringLiteral("Roboto"), styles::getFontSizeMedium()));
    for (const ActionItem& item : _items) {
        QAction* action = _menu->addAction(actionsMenuPicture(item.icon), trKey(item.label));
        action->setData(item.value);
        action->setEnabled(item.enabled);
        // Copied because the lambda outlives the loop's reference to the item.
        const int value = item.value;
        connect(action, &QAction::triggered, this, [this, value] { choose(value); });
    }
    keepMenuInWindow(_menu);
    setMenu(_menu);
}

void ActionsMenu::choose(int value) {
    log.d("ActionsMenu:choose " + QString::number(value));
    // Values are unique within the list, so at most one signal goes out, and returning with it
    // means _items is not touched after the receivers ran.
    for (const ActionItem& item : _items)
        if (item.value == value && item.enabled) return emit selected(value);
}

// The base paintEvent is not called, so the dots are all that is drawn.
void ActionsMenu::paintEvent(QPaintEvent*) {
    // Three green dots in a row.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(styles::kGreen);
    const QPointF centre = QRectF(rect()).center();
    const double r = 2.5;
    // In the 48 px button the centre is (24, 24), which puts the dots at x = 16, 24 and 32.
    for (int i = -1; i <= 1; ++i)
        p.drawEllipse(QPointF(centre.x() + i * 8.0, centre.y()), r, r);
}

}  // namespace softdesk
