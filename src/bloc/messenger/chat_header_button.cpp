/*
 * Creates and styles two tool buttons; the caller connects their signals, and a non-null parent
 * owns them.
 */
#include "bloc/messenger/chat_header_button.h"

#include "app/translations/app_translations.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QToolButton>

namespace softdesk {

QToolButton* makeCloseDialogButton(QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setFixedSize(20, 20);
    button->setProperty("focusShape", QStringLiteral("round"));
    button->setCursor(Qt::PointingHandCursor);
    // The 20 px button less a 2 px border on both sides leaves 16 px, so the 14 px icon has 1 px
    // of room all round.
    button->setIcon(kitIcon(QStringLiteral("check"), styles::kGreen, 14));
    button->setIconSize(QSize(14, 14));
    button->setToolTip(trKey(QStringLiteral("Close dialog")));
    button->setStyleSheet(
        QStringLiteral("QToolButton { background: white; border: 2px solid %1; border-radius: 10px; }")
            .arg(styles::kGreen.name()));
    return button;
}

QToolButton* makeChatHistoryButton(QWidget* parent, int size) {
    auto* button = new QToolButton(parent);
    button->setFixedSize(size, size);
    button->setProperty("focusShape", QStringLiteral("round"));
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(kitIcon(QStringLiteral("history"), Qt::white, 22));
    button->setIconSize(QSize(22, 22));
    // A radius of half the side makes the square a disc; the division is integral, so 40 gives 20
    // and 41 also gives 20.
    button->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: %2px; }")
                              .arg(styles::kGreen.name())
                              .arg(size / 2));
    return button;
}

}  // namespace softdesk
