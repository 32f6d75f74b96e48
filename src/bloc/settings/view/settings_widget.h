#pragma once

// The controls the settings pages are made of: section titles and labels,
// the compact check-box row and the drop-down of fixed values.

#include <QCheckBox>
#include <QComboBox>
#include <QList>
#include <QString>

#include <optional>

namespace softdesk {

class TrLabel;

// A section's title (settings title style) and a control's label (settings
// subtitle style), both translated and following the language.
TrLabel* settingsSectionTitle(const QString& key, QWidget* parent = nullptr);
TrLabel* settingsSubtitle(const QString& key, QWidget* parent = nullptr);

// A compact check box with its translated text; toggled() only for the
// user's own clicks, setValue() is silent. A text longer than the row
// wraps onto more lines beside the box.
class SettingsCheckRow : public QCheckBox {
    Q_OBJECT
public:
    explicit SettingsCheckRow(const QString& key, QWidget* parent = nullptr);
    void setValue(bool value);

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Where the text goes in a row of `width`, beside the box.
    QRect textRect(int width) const;

signals:
    void changedByUser(bool value);

protected:
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString _key;
};

// A framed drop-down of fixed values, each shown by its text (translated
// when asked). The shown entry is the one whose value equals the stored
// one; a stored value the list does not offer shows no entry, and nothing
// is sent until the user picks one.
class SettingsChoiceBox : public QComboBox {
    Q_OBJECT
public:
    struct Choice {
        QString value;
        QString text;
        bool translated = false;
    };
    explicit SettingsChoiceBox(QList<Choice> choices, QWidget* parent = nullptr);
    // Decimal texts shown as they stand ("7", "14", ...).
    static QList<Choice> numbers(const QList<int>& values);

    // Shows the entry of `value` (none when unknown) without sending.
    void setValue(const QString& value);
    // The shown entry's value; none when no entry is shown.
    std::optional<QString> value() const;
    const QList<Choice>& choices() const { return _choices; }
    // Picks the entry of `value` as the user does (tests, keyboard).
    bool choose(const QString& value);

signals:
    void chosen(const QString& value);

protected:
    void changeEvent(QEvent* event) override;

private:
    void fill();

    QList<Choice> _choices;
};

}  // namespace softdesk
