/*
 * Turns an address and its text into a clickable link or, where webUrl() gives nothing back, into
 * a plain label.
 */
#include "bloc/scout_info/scout_link_widget.h"

#include "ui/buttons/hyperlink_button.h"
#include "ui/helpers/uri_helper.h"
#include "ui/painting/styles.h"

#include <QLabel>

namespace softdesk {

QWidget* scoutLink(const QString& text, const QString& url, const QColor& color, double fontSize,
                   QWidget* parent) {
    // The button gets the address webUrl() returned, not the raw input.
    if (const QString address = UriHelper::webUrl(url); !address.isEmpty()) {
        auto* link = new HyperlinkButton(text, address, color, fontSize, parent);
        link->setObjectName(QStringLiteral("scoutLink"));
        return link;
    }
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("scoutLinkText"));
    // Without this QLabel would guess the format and could render markup in the text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(styles::font(QStringLiteral("Roboto"), fontSize));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, styles::kText);
    label->setPalette(palette);
    return label;
}

}  // namespace softdesk
