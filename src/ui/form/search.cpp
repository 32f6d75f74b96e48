/*
 * Wraps a line edit in a row of fixed height and passes its text changes to the callback given at
 * construction. The placeholder is translated again when the language changes, and the font is set
 * through followDisplay.
 */
#include "ui/form/search.h"

#include "app/translations/app_translations.h"
#include "ui/painting/icons.h"
#include "ui/painting/styles.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>

namespace softdesk {

Search::Search(std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent), _field(new QLineEdit(this)) {
    setObjectName("Search");
    setFixedHeight(56);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    _field->setObjectName("SearchField");
    _field->setFixedWidth(260);
    _field->setMaxLength(kMaxLength);
    _field->setPlaceholderText(trKey("Search"));
    _field->addAction(kitIcon("search", styles::kGrey, 20), QLineEdit::LeadingPosition);
    _field->setStyleSheet(
        "QLineEdit { background: rgba(0, 0, 0, 12); border: none; border-radius: 20px; "
        "padding: 0 12px; min-height: 40px; }");
    row->addWidget(_field, 0, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(1);
    // textChanged also fires when code sets the text, so a programmatic change reaches the
    // callback as typing does.
    connect(_field, &QLineEdit::textChanged, this, [onChanged](const QString& text) {
        if (onChanged) onChanged(text);
    });
    followDisplay(this, [this] { _field->setFont(styles::font("Open Sans", styles::getFontSizeMedium())); });
}

// The placeholder is a stored string, so it would stay in the old language if it were not set
// again here.
void Search::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) _field->setPlaceholderText(trKey("Search"));
    QWidget::changeEvent(event);
}

}  // namespace softdesk
