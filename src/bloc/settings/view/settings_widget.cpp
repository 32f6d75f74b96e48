#include "bloc/settings/view/settings_widget.h"

#include "app/translations/app_translations.h"
#include "bloc/settings/settings_update.h"
#include "ui/elements/tr_label.h"
#include "ui/painting/styles.h"

#include <QEvent>
#include <QSignalBlocker>

namespace softdesk {

namespace {
TrLabel* styledLabel(const QString& key, QWidget* parent, styles::TextStyle (*style)()) {
    auto* label = new TrLabel(key, parent);
    label->setWordWrap(true);
    followDisplay(label, [label, style] {
        const styles::TextStyle s = style();
        label->setFont(s.font);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(styles::css(s.color)));
    });
    return label;
}
}  // namespace

TrLabel* settingsSectionTitle(const QString& key, QWidget* parent) {
    TrLabel* label = styledLabel(key, parent, &styles::getTextStyleForSettingsTitle);
    label->setObjectName(QStringLiteral("SettingsSectionTitle"));
    return label;
}

TrLabel* settingsSubtitle(const QString& key, QWidget* parent) {
    TrLabel* label = styledLabel(key, parent, &styles::getTextStyleForSettingsSubTitle);
    label->setObjectName(QStringLiteral("SettingsSubtitle"));
    return label;
}

SettingsCheckRow::SettingsCheckRow(const QString& key, QWidget* parent)
    : QCheckBox(trKey(key), parent), _key(key) {
    setObjectName(QStringLiteral("SettingsCheckRow"));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QCheckBox::clicked, this, [this](bool checked) { emit changedByUser(checked); });
    followDisplay(this, [this] { setFont(styles::font("Open Sans", styles::getFontSizeMedium())); });
}

void SettingsCheckRow::setValue(bool value) {
    const QSignalBlocker blocker(this);
    setChecked(value);
}

void SettingsCheckRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) setText(trKey(_key));
    QCheckBox::changeEvent(event);
}

SettingsChoiceBox::SettingsChoiceBox(QList<Choice> choices, QWidget* parent)
    : QComboBox(parent), _choices(std::move(choices)) {
    setObjectName(QStringLiteral("SettingsChoiceBox"));
    setCursor(Qt::PointingHandCursor);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    fill();
    setCurrentIndex(-1);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index >= 0 && index < _choices.size()) emit chosen(_choices.at(index).value);
    });
    followDisplay(this, [this] { setFont(styles::font("Open Sans", styles::getFontSizeMedium())); });
}

QList<SettingsChoiceBox::Choice> SettingsChoiceBox::numbers(const QList<int>& values) {
    QList<Choice> out;
    for (int v : values)
        out.push_back({settingsChoiceText(v), settingsChoiceText(v), false});
    return out;
}

void SettingsChoiceBox::fill() {
    const QSignalBlocker blocker(this);
    const int current = currentIndex();
    clear();
    for (const Choice& c : _choices)
        addItem(c.translated ? trKey(c.text) : c.text, c.value);
    setCurrentIndex(current);
}

void SettingsChoiceBox::setValue(const QString& value) {
    QList<QString> values;
    for (const Choice& c : _choices)
        values.push_back(c.value);
    const std::optional<qsizetype> index = settingsChoiceIndex(values, value);
    const QSignalBlocker blocker(this);
    setCurrentIndex(index ? int(*index) : -1);
}

std::optional<QString> SettingsChoiceBox::value() const {
    const int index = currentIndex();
    if (index < 0 || index >= _choices.size()) return std::nullopt;
    return _choices.at(index).value;
}

bool SettingsChoiceBox::choose(const QString& value) {
    for (int i = 0; i < _choices.size(); ++i) {
        if (_choices.at(i).value != value) continue;
        {
            const QSignalBlocker blocker(this);
            setCurrentIndex(i);
        }
        emit activated(i);
        return true;
    }
    return false;
}

void SettingsChoiceBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) fill();
    QComboBox::changeEvent(event);
}

}  // namespace softdesk
