/*
 * Builds a small grey text block of three centred rows, two of which pair a label with a link. The
 * constructor makes the links and labels, and a local helper wraps them into rows. Label font and
 * colour are set in a callback given to followDisplay; the policy link's caption is set again by
 * changeEvent.
 */
#include "ui/widgets/privacy_policy.h"

#include "app/translations/app_translations.h"
#include "env/env.h"
#include "ui/buttons/hyperlink_button.h"
#include "ui/elements/tr_label.h"
#include "ui/painting/styles.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace softdesk {

PrivacyPolicy::PrivacyPolicy(QWidget* parent) : QWidget(parent) {
    setObjectName("PrivacyPolicy");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(2);
    const double fs = styles::getFontSizeSmall();
    _policy = new HyperlinkButton(trKey("Privacy Policy"), Env::privacyPolicy(), styles::kGreen, fs);
    _mail = new HyperlinkButton(kDataProtectionEmail, QString("mailto:") + kDataProtectionEmail,
                                styles::kGreen, fs);
    auto* according = new TrLabel("According to ");
    auto* removal = new TrLabel("You can request the removal of personal data");
    auto* byMail = new TrLabel("by mail ");
    // Equal stretches on both sides keep the pair centred at any width. A null second widget
    // leaves the first one alone in its row.
    auto row = [this](QWidget* a, QWidget* b) {
        auto* holder = new QWidget(this);
        auto* r = new QHBoxLayout(holder);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(0);
        r->addStretch(1);
        r->addWidget(a);
        if (b) r->addWidget(b);
        r->addStretch(1);
        return holder;
    };
    column->addWidget(row(according, _policy));
    column->addWidget(row(removal, nullptr));
    column->addWidget(row(byMail, _mail));
    // The labels are locals, so their pointers are captured by copy; they live as long as this
    // widget, which owns them through the rows.
    followDisplay(this, [=] {
        const QFont f = styles::font("Open Sans", styles::getFontSizeSmall());
        for (QWidget* w : {static_cast<QWidget*>(according), static_cast<QWidget*>(removal),
                           static_cast<QWidget*>(byMail)}) {
            w->setFont(f);
            w->setStyleSheet(QString("color: %1;").arg(styles::css(styles::kGrey)));
        }
    });
}

void PrivacyPolicy::changeEvent(QEvent* event) {
    // The link was given a translated text rather than a key, so a language change must set it
    // again. The mail link shows an address and needs nothing.
    if (event->type() == QEvent::LanguageChange) _policy->setLinkText(trKey("Privacy Policy"));
    QWidget::changeEvent(event);
}

}  // namespace softdesk
