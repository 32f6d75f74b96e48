#include "ui/elements/tr_label.h"

#include "app/translations/app_translations.h"

#include <QEvent>

namespace softdesk {

TrLabel::TrLabel(QString key, QWidget* parent) : QLabel(parent), _key(std::move(key)) {
    setTextFormat(Qt::PlainText);
    setText(trKey(_key));
}

void TrLabel::setKey(QString key) {
    _key = std::move(key);
    setText(trKey(_key));
}

void TrLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) setText(trKey(_key));
    QLabel::changeEvent(event);
}

}  // namespace softdesk
