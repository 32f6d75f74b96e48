/*
 * Builds the labels, check-box rows and drop-downs that settings pages are made of. Both controls
 * keep the program's changes apart from the user's: setValue() runs under a signal blocker, while
 * a click or a pick goes out through changedByUser or chosen. Controls hold translation keys and
 * look the text up again on LanguageChange. The check row replaces QCheckBox's own geometry:
 * sizing, hit testing and painting all start from textRect(), so a change there moves all of them
 * together.
 */
#include "bloc/settings/view/settings_widget.h"

#include "app/translations/app_translations.h"
#include "bloc/settings/settings_update.h"
#include "ui/elements/tr_label.h"
#include "ui/painting/styles.h"

#include <QEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyleOptionButton>

namespace softdesk {

namespace {
// The style comes as a function, not a value, so that each run of the callback asks for the font
// and colour afresh.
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
    // Narrower than its text, it grows a line down instead.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum, QSizePolicy::CheckBox);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // clicked() is not emitted by setChecked(), as toggled() is, so a value set by the program
    // never leaves as changedByUser.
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
    // A new text or font can change the number of wrapped lines, so the layout has to ask for the
    // height again.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::FontChange) updateGeometry();
}

namespace {
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
}

// Only the left edge and the width count; the height is 0 and callers set their own.
// QRect::right() is the last pixel inside the box, hence the + 1: a box ending at 15 with a
// spacing of 6 puts the text at 22, and a row of 200 leaves it 178. A row narrower than the box
// still gets a width of 1.
QRect SettingsCheckRow::textRect(int width) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, width, QCheckBox::sizeHint().height());
    const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    const int left = box.right() + 1 + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
    return QRect(left, 0, qMax(1, width - left), 0);
}

QSize SettingsCheckRow::minimumSizeHint() const {
    // The box and a short word; the text wraps to the rest.
    return {textRect(0).left() + fontMetrics().horizontalAdvance(QStringLiteral("MMMMMM")),
            QCheckBox::minimumSizeHint().height()};
}

// Wrapping depends on the width alone; 1 << 20 is just a height that does not get in the way. With
// a one-line row of 24 and a font height of 16 the padding is 8, so two lines measuring 32 need
// 40.
int SettingsCheckRow::heightForWidth(int width) const {
    const QRect area = textRect(width);
    const int textHeight =
        fontMetrics().boundingRect(QRect(0, 0, area.width(), 1 << 20), kTextFlags, text()).height();
    // The one-line row's own padding above and below the text.
    const int padding = qMax(0, QCheckBox::sizeHint().height() - fontMetrics().height());
    return qMax(QCheckBox::sizeHint().height(), textHeight + padding);
}

bool SettingsCheckRow::hitButton(const QPoint& pos) const {
    // The box and its text, on every line of it; not the empty row beside.
    const QRect area = textRect(width());
    // The advance is that of the whole text on one line. With the text at 22 and 178 wide, an
    // advance of 90 takes clicks up to x = 111, while a wrapped text of 300 is cut to 178 and
    // takes the full column.
    const int textWidth = qMin(area.width(), fontMetrics().horizontalAdvance(text()));
    return rect().contains(pos) && pos.x() < area.left() + textWidth;
}

void SettingsCheckRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    QRect area = textRect(width());
    area.setTop(0);
    area.setHeight(height());
    // The box sits by the text's first line.
    const int lines =
        fontMetrics().boundingRect(QRect(0, 0, area.width(), 1 << 20), kTextFlags, text()).height();
    // `lines` is the height of the wrapped text in pixels, not a count. In a row of 40 with 32 of
    // text and a font height of 16, the first line's middle is 4 + 8 = 12, so a box 14 high starts
    // at 5.
    const int firstLine = (height() - lines) / 2 + fontMetrics().height() / 2;
    QStyleOptionButton box = option;
    box.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    box.rect.moveTop(firstLine - box.rect.height() / 2);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, this);
    style()->drawItemText(&p, area, kTextFlags, palette(), isEnabled(), text(), QPalette::WindowText);
}

SettingsChoiceBox::SettingsChoiceBox(QList<Choice> choices, QWidget* parent)
    : QComboBox(parent), _choices(std::move(choices)) {
    setObjectName(QStringLiteral("SettingsChoiceBox"));
    setCursor(Qt::PointingHandCursor);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    fill();
    setCurrentIndex(-1);
    // activated() comes from a user's pick and not from setCurrentIndex(). It also comes when the
    // entry already shown is picked again, so chosen() can repeat a value.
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

// clear() drops the index and the first addItem() selects entry 0, so the old index is kept aside
// and put back; -1 stays -1. The blocker hides these passing changes from listeners.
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
    // Index -1 shows no entry, and value() then returns nullopt.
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
            // The blocker must end with this inner block, or it would swallow the activated()
            // below too.
            const QSignalBlocker blocker(this);
            setCurrentIndex(i);
        }
        // setCurrentIndex() does not emit activated(), so it is sent by hand; the constructor's
        // connection turns it into chosen(). Among equal values the first entry wins.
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
